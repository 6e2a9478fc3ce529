// The host files as the module calls them: through the HostFile entries.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "kq/input_file.h"

namespace {

// Each digit equals its own offset, so the text a read returns also tells where it began. The
// parameterised tests call the HostFile function pointers on an input built by the variant's make,
// which holds descriptor and memory files to the same answers. The plain FdFile tests cover what
// only a descriptor has: errors on opening, failed reads and a descriptor used by two files.
const std::string kBytes = "0123456789";

struct TempPath {
    std::string path;
    explicit TempPath(const std::string& contents) {
        // mkstemp writes the chosen name over the X's, so this has to be a writable array.
        char name[] = "/tmp/kq_input_file_XXXXXX";
        int fd = mkstemp(name);
        // ASSERT macros cannot be used in a constructor, so a failed setup ends the process.
        if (fd < 0 || write(fd, contents.data(), contents.size()) != ssize_t(contents.size()))
            std::abort();
        close(fd);
        path = name;
    }
    ~TempPath() { unlink(path.c_str()); }
};

// The same checks run over a file descriptor and over memory.
struct Variant {
    const char* name;
    std::function<std::unique_ptr<kq::InputFile>(const TempPath&)> make;
};

class InputFileTest : public ::testing::TestWithParam<Variant> {
protected:
    // The order of these three matters: the file has to exist before make opens it, and f is
    // borrowed from input. Destruction runs backwards, so input goes before the path is unlinked.
    TempPath temp{kBytes};
    std::unique_ptr<kq::InputFile> input = GetParam().make(temp);
    HostFile* f = input->host_file();

    std::string read(uint32_t size, int32_t expectResult = 0) {
        char buf[64] = {};
        // No read here can deliver 99 bytes, so an entry that leaves count unset cannot pass for
        // an empty read.
        uint32_t count = 99;
        EXPECT_EQ(f->read(f, buf, size, &count), expectResult);
        return std::string(buf, count);
    }
    uint32_t tell() {
        uint32_t pos = 12345;
        f->tell(f, &pos);
        return pos;
    }
};

TEST_P(InputFileTest, ReadDeliversWhatThereIsAndZeroBytesAtTheEnd) {
    EXPECT_EQ(read(4), "0123");
    EXPECT_EQ(read(64), "456789");
    // The end of the file is a success with count 0, not an error, and stays so when asked again.
    EXPECT_EQ(read(64), "");
    EXPECT_EQ(read(64), "");
    // Counts bytes delivered, 4 + 6, not the sizes asked for.
    EXPECT_EQ(input->bytes_read(), 10u);
    EXPECT_EQ(input->read_error(), 0);
}

TEST_P(InputFileTest, MaxReadMakesShortReads) {
    input->set_max_read(3);
    EXPECT_EQ(read(64), "012");
    // The limit is only an upper bound: a request for 2 still gets 2, so the position ends at 3 +
    // 2 + 3 = 8.
    EXPECT_EQ(read(2), "34");
    EXPECT_EQ(read(64), "567");
    EXPECT_EQ(tell(), 8u);
}

TEST_P(InputFileTest, SeekFromEachOriginAndRefusesNegativeTargets) {
    EXPECT_EQ(f->seek(f, 0, 7), 0);
    EXPECT_EQ(read(1), "7");
    // Reading "7" left the position at 8, and 8 - 3 = 5.
    EXPECT_EQ(f->seek(f, 1, -3), 0);
    EXPECT_EQ(read(1), "5");
    EXPECT_EQ(f->seek(f, 2, -1), 0);
    EXPECT_EQ(read(5), "9");
    EXPECT_EQ(f->seek(f, 0, -1), -1);
    // The position is 10 here, so the target would be -1. Origin 3 below is refused because only
    // 0, 1 and 2 exist.
    EXPECT_EQ(f->seek(f, 1, -11), -1);
    EXPECT_EQ(f->seek(f, 3, 0), -1);
    EXPECT_EQ(tell(), 10u); // failed seeks leave the position alone
    EXPECT_EQ(f->seek(f, 0, 100), 0); // past the end, as with lseek
    EXPECT_EQ(read(5), "");
}

TEST_P(InputFileTest, OffersSixtyFourBitPositioningUnlessTurnedOff) {
    EXPECT_EQ(f->getInfo(f, HOSTFILE_INFO_NO_64BIT, nullptr), 0);
    ASSERT_NE(f->seek64, nullptr);
    ASSERT_NE(f->tell64, nullptr);
    // This is 5368709123, above the 32-bit range; its low 32 bits are 1073741827.
    const int64_t far = (int64_t{5} << 30) + 3;
    EXPECT_EQ(f->seek64(f, 0, far), 0);
    uint64_t pos64 = 0;
    f->tell64(f, &pos64);
    EXPECT_EQ(pos64, uint64_t(far));
    uint32_t pos32 = 0;
    EXPECT_EQ(f->tell(f, &pos32), -1); // does not fit 32 bits: the low bits, and a failure
    EXPECT_EQ(pos32, uint32_t(far));
    EXPECT_EQ(read(8), "");

    // The entries change in the HostFile already handed out, so f need not be fetched again.
    input->set_64bit(false);
    EXPECT_EQ(f->seek64, nullptr);
    EXPECT_EQ(f->tell64, nullptr);
    EXPECT_EQ(f->seek(f, 0, 2), 0);
    EXPECT_EQ(read(1), "2");
}

INSTANTIATE_TEST_SUITE_P(
    Variants, InputFileTest,
    ::testing::Values(
        Variant{"Fd", [](const TempPath& temp) -> std::unique_ptr<kq::InputFile> {
                    return kq::FdFile::open(temp.path);
                }},
        Variant{"Memory", [](const TempPath&) -> std::unique_ptr<kq::InputFile> {
                    return std::make_unique<kq::MemoryFile>(kBytes.data(), kBytes.size());
                }}),
    [](const auto& p) { return std::string(p.param.name); });

// Gives the errno value carried by the exception, or 0 with what untouched if the file opens.
int open_error(const std::string& path, std::string* what) {
    try {
        kq::FdFile::open(path);
    } catch (const std::system_error& e) {
        *what = e.what();
        return e.code().value();
    }
    return 0;
}

TEST(FdFile, OpenFailsNamingThePath) {
    std::string what;
    EXPECT_EQ(open_error("/nonexistent/a.tw", &what), ENOENT);
    EXPECT_EQ(what.rfind("/nonexistent/a.tw: ", 0), 0u) << what;
    // open(2) itself accepts a directory for reading, so this checks that the refusal comes on
    // opening and not at the first read.
    EXPECT_EQ(open_error("/tmp", &what), EISDIR);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_EQ(open_error("/dev/fd/" + std::to_string(fds[0]), &what), ESPIPE);
    close(fds[0]);
    close(fds[1]);
}

TEST(FdFile, FailedReadIsReportedAndRemembered) {
    TempPath temp(kBytes);
    // A write-only descriptor is valid, yet reading from it fails with EBADF.
    int fd = open(temp.path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    kq::FdFile file(fd, true);
    HostFile* f = file.host_file();
    char buf[4];
    uint32_t count = 7;
    EXPECT_EQ(f->read(f, buf, sizeof buf, &count), -1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(file.read_error(), EBADF);
}

TEST(FdFile, ReadsAtItsOwnPositionWhateverTheDescriptorOffset) {
    TempPath temp(kBytes);
    auto a = kq::FdFile::open(temp.path);
    // Both files use one descriptor. If they relied on its kernel offset, the read by a would move
    // b; instead b starts at 0 and a goes on at 4.
    kq::FdFile b(a->fd());
    char buf[4];
    uint32_t count = 0;
    HostFile* fa = a->host_file();
    HostFile* fb = b.host_file();
    fa->read(fa, buf, 4, &count);
    fb->read(fb, buf, 2, &count);
    EXPECT_EQ(std::string(buf, count), "01");
    fa->read(fa, buf, 2, &count);
    EXPECT_EQ(std::string(buf, count), "45");
}

} // namespace
