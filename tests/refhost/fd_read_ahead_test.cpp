// FdFile's read-ahead blocks: every Read answers what a pread of its size
// at the file's position would, the position stays exact, and the file is
// read once per block however small the module's Reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kq/input_file.h"

namespace {

constexpr uint32_t kBlock = kq::FdFile::kBlockSize;

// Bytes that differ from block to block and within a block.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 251) % 256);
    return bytes;
}

struct TempFile {
    std::string path;
    TempFile() {
        char name[] = "/tmp/kq_read_ahead_XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) std::abort();
        close(fd);
        path = name;
    }
    explicit TempFile(const std::string& contents) : TempFile() {
        std::ofstream(path, std::ios::binary) << contents;
    }
    ~TempFile() { unlink(path.c_str()); }
};

// Read system calls made by this process so far (-1 without /proc/self/io).
long read_calls() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long value = 0;
    while (io >> key >> value)
        if (key == "syscr:") return value;
    return -1;
}

// Counts the read system calls made since it was started, not its own.
class ReadCalls {
public:
    ReadCalls() {
        long idle = read_calls();
        own_ = read_calls() - idle;
        start_ = read_calls();
    }
    bool available() const { return start_ >= 0; }
    long since() const { return read_calls() - start_ - own_; }

private:
    long own_ = 0;
    long start_ = 0;
};

struct Result {
    int32_t rc;
    std::string bytes;
};

Result read(HostFile* f, uint32_t size) {
    std::string buf(size, '\0');
    uint32_t count = 0;
    int32_t rc = f->read(f, buf.data(), size, &count);
    buf.resize(count);
    return {rc, buf};
}

uint64_t tell64(HostFile* f) {
    uint64_t pos = 0;
    f->tell64(f, &pos);
    return pos;
}

// Seek target and Read size, run in order on the file and on the bytes in memory.
struct Step {
    int64_t target;
    uint32_t size;
};

struct ReadAheadCase {
    const char* name;
    std::size_t fileSize;
    std::vector<Step> steps;
};

class ReadAheadTest : public ::testing::TestWithParam<ReadAheadCase> {};

TEST_P(ReadAheadTest, ReadsAndPositionsAsTheBytesInMemory) {
    const std::string bytes = pattern(GetParam().fileSize);
    TempFile temp(bytes);
    auto file = kq::FdFile::open(temp.path);
    kq::MemoryFile memory(bytes.data(), bytes.size());
    HostFile* f = file->host_file();
    HostFile* m = memory.host_file();
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE(testing::Message() << "at " << step.target << " reading " << step.size);
        ASSERT_EQ(f->seek64(f, 0, step.target), 0);
        m->seek64(m, 0, step.target);
        Result got = read(f, step.size);
        Result want = read(m, step.size);
        EXPECT_EQ(got.rc, 0);
        EXPECT_EQ(got.bytes.size(), want.bytes.size());
        EXPECT_TRUE(got.bytes == want.bytes);
        EXPECT_EQ(tell64(f), tell64(m));
    }
    EXPECT_EQ(file->bytes_read(), memory.bytes_read());
}

constexpr int64_t B = kBlock;

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadAheadTest,
    ::testing::Values(
        ReadAheadCase{"WithinOneBlock", 3 * kBlock, {{10, 100}, {5000, 2048}, {20, 7}}},
        ReadAheadCase{"AcrossBlockEnds", 3 * kBlock, {{B - 3, 8}, {2 * B - 2048, 4096}, {B - 1, 2}}},
        ReadAheadCase{"BackInsideTheBlocksRead", 3 * kBlock, {{B + 500, 2048}, {B + 100, 2048}, {3, 9}}},
        // The text moves on through more blocks than are kept; the table at
        // the end stays.
        ReadAheadCase{"FarAndBack",
                      8 * kBlock + 777,
                      {{0, 2048}, {8 * B + 700, 2048}, {B, 2048}, {8 * B + 10, 100},
                       {5 * B, 2048}, {8 * B + 700, 2048}, {2048, 2048}}},
        ReadAheadCase{"ReadsOfABlockOrMoreGoStraight",
                      3 * kBlock + 5,
                      {{7, kBlock}, {B / 2, kBlock + 9}, {2 * B, 2 * kBlock}, {9, 3}}},
        ReadAheadCase{"EndOfFile",
                      2 * kBlock + 100,
                      {{2 * B + 90, 2048}, {2 * B + 100, 2048}, {2 * B + 5000, 16},
                       {2 * B - 10, 2048}, {B, 0}}},
        ReadAheadCase{"FileEndsAtABlockEnd", 2 * kBlock, {{2 * B - 4, 2048}, {2 * B, 2048}, {B - 1, 1}}},
        ReadAheadCase{"EmptyFile", 0, {{0, 2048}, {5, 1}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(FdReadAhead, AgreesWithTheBytesInMemoryOverRandomSeeksAndReads) {
    const std::string bytes = pattern(5 * kBlock + 1234);
    TempFile temp(bytes);
    auto file = kq::FdFile::open(temp.path);
    kq::MemoryFile memory(bytes.data(), bytes.size());
    HostFile* f = file->host_file();
    HostFile* m = memory.host_file();
    std::mt19937 random(6);
    for (int i = 0; i < 3000; ++i) {
        uint16_t origin = uint16_t(random() % 3);
        int64_t offset = int64_t(random() % (bytes.size() + 100)) - (origin == 0 ? 0 : int64_t(bytes.size() / 2));
        uint32_t size = random() % 8 == 0 ? uint32_t(random() % (kBlock + kBlock / 2)) : uint32_t(random() % 4096);
        ASSERT_EQ(f->seek64(f, origin, offset), m->seek64(m, origin, offset)) << i;
        Result got = read(f, size);
        Result want = read(m, size);
        ASSERT_EQ(got.rc, want.rc) << i;
        ASSERT_TRUE(got.bytes == want.bytes) << i;
        ASSERT_EQ(tell64(f), tell64(m)) << i;
    }
}

TEST(FdReadAhead, ShortReadsAskedForStayShort) {
    const std::string bytes = pattern(2 * kBlock);
    TempFile temp(bytes);
    auto file = kq::FdFile::open(temp.path);
    file->set_max_read(5);
    HostFile* f = file->host_file();
    ASSERT_EQ(f->seek64(f, 0, B - 2), 0);
    EXPECT_EQ(read(f, 2048).bytes, bytes.substr(B - 2, 5));
    EXPECT_EQ(read(f, 2048).bytes, bytes.substr(B + 3, 5));
    EXPECT_EQ(tell64(f), uint64_t(B + 8));
}

TEST(FdReadAhead, ReadsTheFileOncePerBlockForSmallReads) {
    const std::string bytes = pattern(4 * kBlock + 10);
    TempFile temp(bytes);
    auto file = kq::FdFile::open(temp.path);
    HostFile* f = file->host_file();
    ReadCalls forward;
    ASSERT_TRUE(forward.available()) << "no /proc/self/io";
    std::string all;
    for (Result r; !(r = read(f, 2048)).bytes.empty();) all += r.bytes;
    EXPECT_TRUE(all == bytes);
    // Five blocks; the last one is short, and its fill reads on until a
    // pread answers 0.
    EXPECT_EQ(forward.since(), 6);
    // The last four blocks are kept: going back into them reads nothing.
    ReadCalls back;
    ASSERT_EQ(f->seek64(f, 0, 4 * B + 3), 0);
    EXPECT_EQ(read(f, 4).bytes, bytes.substr(4 * B + 3, 4));
    ASSERT_EQ(f->seek64(f, 0, 2 * B), 0);
    EXPECT_EQ(read(f, 4).bytes, bytes.substr(2 * B, 4));
    EXPECT_EQ(back.since(), 0);
    // The first block is not: going back there reads it again.
    ReadCalls first;
    ASSERT_EQ(f->seek64(f, 0, 10), 0);
    EXPECT_EQ(read(f, 4).bytes, bytes.substr(10, 4));
    EXPECT_EQ(first.since(), 1);
}

TEST(FdReadAhead, TellsTheExactPositionPastFourGibibytes) {
    TempFile temp;
    const int64_t far = (int64_t{5} << 30) + 7;
    {
        int fd = open(temp.path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "tail", 4, far), 4); // a sparse file
        close(fd);
    }
    auto file = kq::FdFile::open(temp.path);
    HostFile* f = file->host_file();
    ASSERT_EQ(f->seek64(f, 0, far - 2), 0);
    EXPECT_EQ(read(f, 2048).bytes, std::string("\0\0tail", 6));
    EXPECT_EQ(tell64(f), uint64_t(far + 4));
    uint32_t pos32 = 0;
    EXPECT_EQ(f->tell(f, &pos32), -1); // beyond 32 bits
    EXPECT_EQ(read(f, 2048).bytes, "");

    file->set_64bit(false);
    ASSERT_EQ(f->seek(f, 0, 100), 0);
    EXPECT_EQ(read(f, 10).bytes, std::string(10, '\0'));
    EXPECT_EQ(f->tell(f, &pos32), 0);
    EXPECT_EQ(pos32, 110u);
}

} // namespace
