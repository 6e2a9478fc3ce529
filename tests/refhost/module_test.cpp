// Loading modules by path, the errors for unusable ones, and the order in
// which a Document calls a module's entry points.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "kq/document.h"
#include "kq/error.h"
#include "kq/input_file.h"
#include "kq/module.h"

namespace {

// Failed loads are turned into their message, or an empty string when loading succeeds, so that
// the tests can search the text. The call order test opens the recording module directly as well
// as through kq::Module; dlopen gives both the same loaded library, so they share one record.
std::string error_of(const std::string& path) {
    try {
        kq::Module m(path);
    } catch (const kq::ModuleError& e) {
        return e.what();
    }
    return "";
}

TEST(Module, DefaultPathIsTheModuleBesideTheHostLibrary) {
    std::string path = kq::Module::default_path();
    Dl_info self{};
    // Looking up the address of a function in the host library yields the file that library was
    // loaded from.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&kq::Module::default_path), &self), 0);
    std::string hostLib = self.dli_fname;
    // With /a/libhost.so this expects /a/libkq_tw.so. Without a slash, npos + 1 wraps to 0 and the
    // bare name is left.
    EXPECT_EQ(path, hostLib.substr(0, hostLib.rfind('/') + 1) + "libkq_tw.so");
    EXPECT_EQ(access(path.c_str(), R_OK), 0) << path;
    kq::Module m;
    EXPECT_EQ(m.path(), path);
    EXPECT_EQ(m.save_size(), TW_SAVE_SIZE);
}

TEST(Module, ErrorsNameTheLibraryAndCarryTheLoaderText) {
    std::string missing = error_of("/nonexistent/libkq_tw.so");
    EXPECT_NE(missing.find("cannot load /nonexistent/libkq_tw.so"), std::string::npos) << missing;
    EXPECT_NE(missing.find("No such file"), std::string::npos) << missing;

    std::string noEntry = error_of(NOT_A_MODULE_PATH);
    // The path macro has to be a string literal, since it is joined to the next one at compile
    // time.
    EXPECT_NE(noEntry.find(NOT_A_MODULE_PATH ": lacks VwGetRtns: "), std::string::npos) << noEntry;
    EXPECT_NE(noEntry.find("undefined symbol"), std::string::npos) << noEntry;

    std::string emptySeek = error_of(FAKE_EMPTY_SEEK_PATH);
    EXPECT_NE(emptySeek.find("routine table entry 4 (VwStreamSeek) is empty"), std::string::npos)
        << emptySeek;
}

using TakeCalls = const char* (*)();

TEST(Module, DocumentCallsTheEntryPointsInTheHostOrder) {
    void* fake = dlopen(FAKE_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(fake, nullptr) << dlerror();
    auto takeCalls = reinterpret_cast<TakeCalls>(dlsym(fake, "fake_take_calls"));
    ASSERT_NE(takeCalls, nullptr);
    // Drops whatever was recorded before, so the comparison starts from an empty record.
    takeCalls();
    {
        // The inner scope destroys the document before the record is taken, so that VwLocalDown
        // and VwFreeProc are in it.
        kq::Module module(FAKE_MODULE_PATH);
        EXPECT_EQ(module.save_size(), 16u);
        kq::MemoryFile file("x", 1);
        kq::Sink sink;
        kq::Document doc(module, file, sink);
        EXPECT_EQ(doc.info().formatId, 120);
        EXPECT_EQ(doc.read(), kq::ReadEnd::InputEnd);
        kq::Bookmark mark = doc.bookmark();
        // This read puts 7 over the 42 that the bookmark's tell left, so the seek can print 42
        // only if resume restores the saved bytes first.
        doc.read();
        doc.resume(mark);
    }
    EXPECT_EQ(std::string(takeCalls()),
              "VwGetRtns 30\n"
              "VwGetInfo 2\n"
              "VwAllocProc\n"
              "VwLocalUp\n"
              "VwSetSoRtn 1\nVwSetSoRtn 2\nVwSetSoRtn 4\nVwSetSoRtn 5\n"
              "VwSetSoRtn 18\nVwSetSoRtn 31\nVwSetSoRtn 33\nVwSetSoRtn 141\n"
              "VwSetUser\n"
              "VwStreamOpen\n"
              "VwStreamRead\n"
              "VwStreamTell\n"
              "VwStreamRead\n"
              "VwStreamSeek 42\n" // the bookmark's copy is back in the record
              "VwLocalDown\n"
              "VwFreeProc\n");
    // Until here this handle keeps the library, its record and takeCalls alive after the Module is
    // gone.
    dlclose(fake);
}

} // namespace
