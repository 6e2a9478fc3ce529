// The generator's promises: a seed gives the same bytes, the size asked for
// is the size written, the document has the format's shape, and memory does
// not grow with the size.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "twgen/byte_sink.h"
#include "twgen/generator.h"
#include "twgen/tw_writer.h"
#include "twgen_test_support.h"

namespace twgentest {
namespace {

using ::testing::Each;
using ::testing::Le;

// Generates documents from fixed seeds and checks their bytes, mostly in memory, against the
// options asked for and the GenStats that come back. The shape tests search the document for the
// body's end, the table entries and the control bytes, and use switch_numbers() to collect the
// layouts the body refers to. The memory test cannot measure inside this process, whose peak other
// tests have already raised, so it forks a child for each size and gets the figure back through a
// pipe.
const char* const kMixes[] = {"default", "prose", "tables", "layouts", "plain"};

TEST(Generator, SameSeedAndOptionsGiveTheSameBytes) {
    for (const char* mix : kMixes) {
        SCOPED_TRACE(mix);
        EXPECT_EQ(generated(generator_options(200000, 42, mix)), generated(generator_options(200000, 42, mix)));
        // Without a second seed that must differ, a generator that ignored its seed would pass.
        EXPECT_NE(generated(generator_options(200000, 42, mix)), generated(generator_options(200000, 43, mix)));
    }
}

TEST(Generator, WritesExactlyTheSizeAskedFor) {
    struct Case {
        uint64_t size;
        const char* mix;
        int layouts;
    };
    // The sizes include 65536 and 65537, on and just past 64 KiB, and 4097, just past 4 KiB, where
    // an error at a block's edge would show as a byte too many or too few.
    const Case cases[] = {
        {300, "default", 0},     {1000, "default", 0},   {4097, "tables", 0},
        {65536, "default", 0},   {65537, "layouts", 0},  {250000, "plain", 0},
        {300000, "layouts", 996}, {131072, "prose", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " " + c.mix);
        twgen::GenStats stats;
        std::string doc = generated(generator_options(c.size, 7, c.mix, c.layouts), &stats);
        EXPECT_EQ(doc.size(), c.size);
        EXPECT_EQ(stats.bytes, c.size);
    }
}

TEST(Generator, ASizeBelowTheSmallestDocumentGivesTheSmallest) {
    for (int layouts : {1, 5, 300}) {
        twgen::GenOptions o = generator_options(0, 3, "default", layouts);
        const uint64_t smallest = twgen::minimum_size(o);
        EXPECT_EQ(generated(o).size(), smallest);
        // One byte below the minimum still gives the minimum, and one byte above is met exactly,
        // so no size just past the smallest document is out of reach.
        o.size = smallest - 1;
        EXPECT_EQ(generated(o).size(), smallest);
        o.size = smallest + 1;
        EXPECT_EQ(generated(o).size(), smallest + 1);
    }
}

TEST(Generator, DocumentHasBodyEndTableAndEndOfFileMark) {
    twgen::GenStats stats;
    const std::string doc = generated(generator_options(100000, 5, "default", 30), &stats);
    const size_t bodyEnd = doc.find(twgen::kBodyEnd);
    ASSERT_NE(bodyEnd, std::string::npos);
    EXPECT_EQ(doc.find(twgen::kBodyEnd, bodyEnd + 1), std::string::npos);
    EXPECT_EQ(doc.substr(bodyEnd - 3, 3), twgen::kParagraphEnd); // it begins a line
    EXPECT_EQ(doc.back(), twgen::kEndOfFile);
    EXPECT_EQ(doc.find(twgen::kEndOfFile), doc.size() - 1);

    // The table: entries 1 .. 30 in order, each a ruler and a code line.
    std::string table = doc.substr(bodyEnd + twgen::kBodyEnd.size());
    for (int n = 1; n <= 30; ++n) {
        char head[16];
        std::snprintf(head, sizeof head, "LYT %03d;MR", n);
        ASSERT_TRUE(table.starts_with(head)) << n;
        // An entry is two lines, so the second CR found is the one that ends its code line.
        // Erasing up to two bytes past it brings the next entry to the front, and after entry 30
        // nothing but the end mark may remain.
        const size_t ruler = table.find('\r'), code = table.find('\r', ruler + 1);
        ASSERT_NE(code, std::string::npos);
        table.erase(0, code + 2); // CR LF after the code line
    }
    EXPECT_EQ(table, "\x1A");
    EXPECT_EQ(stats.layouts, 30);
}

TEST(Generator, EveryWindowIsUsedWhenTheTableHoldsMoreThan200Layouts) {
    twgen::GenStats stats;
    const std::string doc = generated(generator_options(600000, 11, "layouts", 996), &stats);
    EXPECT_EQ(stats.windowsUsed, 0x1Fu);
    const std::vector<int> numbers = switch_numbers(doc);
    EXPECT_EQ(numbers.size(), stats.switchLines);
    // Window 0 holds layouts 1 to 199 and each later one 200 numbers: 399 / 200 gives 1 and 996 /
    // 200 gives 4. switch_numbers() reads three characters for a number, so it is at most 999 and
    // the index stays below 5.
    bool window[5] = {};
    for (int n : numbers) window[n <= 199 ? 0 : n / 200] = true;
    for (bool used : window) EXPECT_TRUE(used);
    EXPECT_THAT(numbers, Each(Le(twgen::kMaxLayoutNumber)));
}

TEST(Generator, SwitchLinesReferenceOnlyLayoutsOfTheTable) {
    for (int layouts : {1, 7, 24, 250}) {
        SCOPED_TRACE(layouts);
        for (int n : switch_numbers(generated(generator_options(200000, 9, "layouts", layouts)))) {
            // The lower bound also catches a switch line without a readable number, which
            // switch_numbers() returns as 0.
            EXPECT_GE(n, 1);
            EXPECT_LE(n, layouts);
        }
    }
}

TEST(Generator, PlainMixHasNoControlBytesButParagraphEnds) {
    const std::string doc = generated(generator_options(50000, 2, "plain"));
    const std::string body = doc.substr(0, doc.find(twgen::kBodyEnd));
    for (char c : body) {
        // Where char is signed, an accented letter would be negative and fail the comparison with
        // 0x20; as an unsigned byte it is 0x80 or more and passes.
        auto b = static_cast<unsigned char>(c);
        EXPECT_TRUE(b >= 0x20 || b == '\r' || b == '\n' || b == 0x14) << int(b);
    }
}

TEST(Generator, DefaultMixUsesAccentsAttributesAndCodes) {
    const std::string doc = generated(generator_options(300000, 4, "default"));
    for (char code : {'\x12', '\x1F', '\x1D', '\x19', '\x18', '\x1C', '\x09', '\x08'})
        EXPECT_NE(doc.find(code), std::string::npos) << int(code);
    EXPECT_NE(doc.find(twgen::kIndentAtTab), std::string::npos);
    EXPECT_NE(doc.find("..PAGE"), std::string::npos);
    EXPECT_NE(doc.find("\n..HEAD"), std::string::npos);
    EXPECT_NE(doc.find("\n..FOOT"), std::string::npos);
    EXPECT_NE(doc.find("\n..."), std::string::npos);
    EXPECT_NE(doc.find("\n..TWFMT "), std::string::npos);
    const auto accented = static_cast<size_t>(
        std::count_if(doc.begin(), doc.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
    EXPECT_GT(accented, 100u);
}

// Peak resident memory (KiB) of a child process while it generates `size`
// bytes to /dev/null. Both children start as copies of this process.
long peak_kib(uint64_t size) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
        int fd = open("/dev/null", O_WRONLY);
        twgen::FdSink sink(fd, "/dev/null");
        twgen::generate(generator_options(size, 1, "default", 996), sink);
        sink.flush();
        std::ifstream status("/proc/self/status");
        // Stays -1 when the status file has no VmHWM line, so the caller's check above zero fails
        // instead of comparing a made-up figure.
        long hwm = -1;
        for (std::string key; status >> key;)
            if (key == "VmHWM:") status >> hwm;
        // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
        // which would otherwise run a second time in the child.
        if (write(pipefd[1], &hwm, sizeof hwm) != sizeof hwm) _exit(1);
        _exit(0);
    }
    // With the parent's write end closed, a child that dies before writing makes the read below
    // return 0; left open, it would block the read forever.
    close(pipefd[1]);
    long hwm = -1;
    if (read(pipefd[0], &hwm, sizeof hwm) != sizeof hwm) hwm = -1;
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return hwm;
}

TEST(Generator, MemoryDoesNotGrowWithTheSize) {
    // A generator that kept the document in memory would need about 23 MiB more for the larger
    // size, far above the 2048 KiB allowed below.
    const long small = peak_kib(1 << 20);
    const long large = peak_kib(24u << 20);
    ASSERT_GT(small, 0);
    ASSERT_GT(large, 0);
    // 24 times the document, the same memory within a few pages of slack.
    EXPECT_LT(large - small, 2048) << "peak KiB: " << small << " for 1 MiB, " << large << " for 24 MiB";
}

} // namespace
} // namespace twgentest
