// Documents driven through the reference host: the sink sees exactly the
// calls the module makes, over every kind of host file and read size, and
// reads end as the module says.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "documents.h"
#include "kq/document.h"
#include "kq/input_file.h"
#include "kq/module.h"
#include "recording_sink.h"
#include "test_document.h"

namespace kqtest {
namespace {

// The function-local static is built on first use and then shared by the tests here, so it
// outlives every Document made from it.
const kq::Module& module() {
    static const kq::Module m;
    return m;
}

// Reads until the text or the input ends; the read results in order.
std::vector<kq::ReadEnd> read_all(kq::Document& doc) {
    // Only Stopped leads to another read, so the last element is the TextEnd or InputEnd that
    // finished the document.
    std::vector<kq::ReadEnd> ends;
    do ends.push_back(doc.read());
    while (ends.back() == kq::ReadEnd::Stopped);
    return ends;
}

struct TempFile {
    std::string path;
    explicit TempFile(const std::string& bytes) {
        char name[] = "/tmp/kq_document_XXXXXX";
        int fd = mkstemp(name);
        // A short write aborts too, since a cut-off file would look like a wrong result from the
        // host. The empty document passes, as 0 bytes written equals its size.
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
        close(fd);
        path = name;
    }
    ~TempFile() { unlink(path.c_str()); }
};

// One way of serving a document's bytes: from a descriptor or from memory, with a cap on each Read
// and with or without the 64-bit calls. A maxRead of 0 must still deliver the whole document.
struct HostCase {
    bool fd;
    uint32_t maxRead;
    bool has64;
};

// gtest needs parameter names that are unique and made of letters, digits and underscores, so each
// HostCase field goes into the name: Letter with {true, 7, false} becomes Letter_Fd_Read7_32.
std::string case_name(const ::testing::TestParamInfo<std::tuple<NamedDocument, HostCase>>& info) {
    const NamedDocument& doc = std::get<0>(info.param);
    const HostCase& host = std::get<1>(info.param);
    return std::string(doc.name) + (host.fd ? "_Fd" : "_Memory") + "_Read"
           + std::to_string(host.maxRead) + (host.has64 ? "_64" : "_32");
}

class DocumentCalls : public ::testing::TestWithParam<std::tuple<NamedDocument, HostCase>> {};

// The expected calls depend on the document's bytes alone, so all six host cases must give the
// same list for a document.
TEST_P(DocumentCalls, SinkSeesWhatARecordingHostSees) {
    const auto& [doc, host] = GetParam();
    TempFile temp(doc.bytes);
    std::unique_ptr<kq::InputFile> file;
    if (host.fd) file = kq::FdFile::open(temp.path);
    else file = std::make_unique<kq::MemoryFile>(doc.bytes.data(), doc.bytes.size());
    file->set_max_read(host.maxRead);
    file->set_64bit(host.has64);

    RecordingSink sink;
    kq::Document d(module(), *file, sink);
    EXPECT_EQ(d.info().formatId, 120);
    EXPECT_STREQ(d.info().formatName, "TotalWord");
    read_all(d);
    EXPECT_EQ(sink.calls, decode_calls(doc.bytes));
    // A failed host read also ends as InputEnd, so only this check tells a complete read from a
    // broken one.
    EXPECT_EQ(file->read_error(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    AllHosts, DocumentCalls,
    ::testing::Combine(::testing::ValuesIn(test_documents()),
                       ::testing::Values(HostCase{true, 0, true}, HostCase{true, 1, true},
                                         HostCase{true, 7, false}, HostCase{false, 0, false},
                                         HostCase{false, 2, true}, HostCase{false, 5, false})),
    case_name);

TEST(Document, ReadsEndAtTheTextEndTheInputEndOrAStop) {
    const std::string text = test_documents()[0].bytes;
    kq::MemoryFile withEnd(text.data(), text.size());
    kq::Sink quiet;
    kq::Document a(module(), withEnd, quiet);
    EXPECT_EQ(a.read(), kq::ReadEnd::TextEnd);

    const std::string noEnd = "one\x14..two\n";
    kq::MemoryFile plain(noEnd.data(), noEnd.size());
    // This sink asks to stop at every break, yet the read that runs out of input must report
    // InputEnd, not Stopped.
    RecordingSink stopping;
    stopping.stopAtBreaks = true;
    kq::Document b(module(), plain, stopping);
    EXPECT_THAT(read_all(b), ::testing::ElementsAre(kq::ReadEnd::Stopped, kq::ReadEnd::InputEnd));
    EXPECT_EQ(stopping.calls.back(), "break 2 0");
}

TEST(Document, SectionMakesOneSectionCall) {
    kq::MemoryFile empty("", 0);
    RecordingSink sink;
    kq::Document d(module(), empty, sink);
    d.section();
    EXPECT_THAT(sink.calls, ::testing::ElementsAre("section 0 0 0"));
}

// Throws at the n-th character; the read stops at the next break.
struct ThrowingSink : RecordingSink {
    // Counts down past zero and throws only on exactly 0, so the sink works again afterwards. With
    // n = 2, 'a' is recorded, 'b' throws before it is recorded, and later characters would be
    // recorded if they arrived.
    int charsLeft;
    explicit ThrowingSink(int n) : charsLeft(n) {}
    void on_char(uint16_t ch) override {
        if (--charsLeft == 0) throw std::runtime_error("sink full");
        RecordingSink::on_char(ch);
    }
};

// The same sink with the module calling direct_put_char instead of the trampoline.
struct DirectThrowingSink final : ThrowingSink {
    using ThrowingSink::ThrowingSink;
    SoPutCharFn put_char_routine() const noexcept override {
        return &kq::direct_put_char<DirectThrowingSink>;
    }
};

void expect_exception_held_until_the_read_ends(ThrowingSink& sink) {
    const std::string text = "ab\ncd\x14..next";
    kq::MemoryFile file(text.data(), text.size());
    kq::Document d(module(), file, sink);
    try {
        d.read();
        // Without this, a read that swallowed the exception would pass unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "sink full");
    }
    // Nothing after the throw reached the sink, and the read stopped at the
    // paragraph end: the next read goes on from there.
    EXPECT_EQ(sink.calls.back(), "char 97");
    // Emptied so that the characters gathered below come from the second read alone, which must
    // also not throw the held exception again.
    sink.calls.clear();
    EXPECT_EQ(d.read(), kq::ReadEnd::InputEnd);
    std::string chars;
    // Break lines are in the list too, so only those starting with "char " are turned back into
    // text: "char 110" gives 'n'.
    for (const std::string& c : sink.calls)
        if (c.rfind("char ", 0) == 0) chars += char(std::stoi(c.substr(5)));
    EXPECT_EQ(chars, "next");
}

TEST(Document, ExceptionFromTheSinkStopsTheReadAndIsRethrown) {
    ThrowingSink sink(2);
    expect_exception_held_until_the_read_ends(sink);
}

TEST(Document, ExceptionFromADirectCharacterRoutineIsHeldAlike) {
    DirectThrowingSink sink(2);
    expect_exception_held_until_the_read_ends(sink);
}

// A character routine of the sink's own, told apart from on_char.
struct OwnRoutineSink final : RecordingSink {
    static int32_t put_char(uint16_t ch, void* user1, void*) noexcept {
        // The pointer arrives as a kq::Sink* turned into void*, so it is cast back to that type
        // first and only then down to the derived sink.
        static_cast<OwnRoutineSink*>(static_cast<kq::Sink*>(user1))->calls.push_back(call_line<SO_PUTCHAR>(ch));
        return 0;
    }
    // Leaves a line that matches no expected call, so a character sent here instead of to put_char
    // fails the comparison.
    void on_char(uint16_t) override { calls.push_back("on_char"); }
    SoPutCharFn put_char_routine() const noexcept override { return &put_char; }
};

TEST(Document, ASinksOwnCharacterRoutineGetsEveryCharacterWithTheSink) {
    for (const NamedDocument& doc : test_documents()) {
        SCOPED_TRACE(doc.name);
        kq::MemoryFile file(doc.bytes.data(), doc.bytes.size());
        OwnRoutineSink sink;
        kq::Document d(module(), file, sink);
        read_all(d);
        EXPECT_EQ(sink.calls, decode_calls(doc.bytes));
    }
}

TEST(Document, FailedHostReadShowsAsReadErrorAfterTheInputEnd) {
    // Opening for writing only succeeds, but every read on the descriptor then fails with EBADF.
    // The module just sees its input end.
    int fd = open("/dev/null", O_WRONLY);
    ASSERT_GE(fd, 0);
    kq::FdFile writeOnly(fd, true);
    kq::Sink quiet;
    kq::Document d(module(), writeOnly, quiet);
    EXPECT_EQ(d.read(), kq::ReadEnd::InputEnd);
    EXPECT_EQ(writeOnly.read_error(), EBADF);
}

} // namespace
} // namespace kqtest
