// A bookmark's byte form: it resumes exactly where the bookmark was taken,
// on a fresh document in this process and in another process, and a form
// that is damaged, cut short or foreign (another module version, another
// state size) is refused, never resumed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "documents.h"
#include "kq/document.h"
#include "kq/error.h"
#include "kq/input_file.h"
#include "kq/module.h"
#include "recording_sink.h"
#include "segments.h"
#include "twgen/byte_sink.h"
#include "twgen/generator.h"

// Each document is read once with a stop at every break, which gives the calls of each read and a
// bookmark per stop; these calls are the yardstick for both resume tests. One test writes all
// forms to a scratch folder and has a single child process, started with this process's environ,
// resume them; the other parses each form here and resumes a new Document. The layout test pins
// where the fields of a form lie. The refusal tests rely on those places: they change chosen
// bytes, usually renew the check sum, and expect parse to throw.
extern char** environ;

namespace kqtest {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// One module, made on first use, serves the whole test program, so parse compares a form with the
// same version and state size that serialize wrote into it.
const kq::Module& module() {
    static const kq::Module m;
    return m;
}

// A document read straight through, stopping at every break: the calls of
// each read and the bookmark taken after each stop.
struct StraightRead {
    std::vector<Segment> segments;
    // marks[k] is taken after segments[k] is complete, so what a resume from it must give begins
    // at segments[k + 1].
    std::vector<kq::Bookmark> marks;
};

// file and sink are declared before doc and so outlive it, as doc works through both. The
// bookmarks are returned after all three are gone, so a test resumes them without the document
// they came from.
StraightRead straight_read(const std::string& bytes) {
    kq::MemoryFile file(bytes.data(), bytes.size());
    RecordingSink sink;
    sink.stopAtBreaks = true;
    kq::Document doc(module(), file, sink);
    StraightRead r;
    r.segments = read_segments(doc, sink, &r.marks);
    return r;
}

// The reads after bookmark k of a straight read.
std::vector<Segment> after(const StraightRead& r, std::size_t k) {
    // With 4 segments and k = 1 this gives segments 2 and 3. It needs k + 1 <= segments.size(),
    // which holds for a bookmark followed by at least one more read; otherwise the range would
    // start past its end.
    return {r.segments.begin() + static_cast<long>(k) + 1, r.segments.end()};
}

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failure ends only
// this function, so the calling test is marked as failed but runs on.
void write_file(const fs::path& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    ASSERT_TRUE(out.good()) << path;
}

std::vector<NamedDocument> documents_to_resume() {
    std::vector<NamedDocument> docs = test_documents();
    static const char* const samples[][2] = {
        {"sampleLetter", "letter.tw"}, {"sampleReport", "report.tw"}, {"sampleTables", "tables.tw"}};
    for (const auto& [name, file] : samples)
        docs.push_back({name, file_text(fs::path(KQ_SAMPLES_DIR) / file)});
    static const char* const mixes[][2] = {
        {"generatedDefault", "default"}, {"generatedTables", "tables"},
        {"generatedLayouts", "layouts"}, {"generatedProse", "prose"}};
    for (const auto& [name, mix] : mixes) {
        twgen::StringSink sink;
        twgen::generate(twgen::generator_options(8 * 1024, 11, mix), sink);
        docs.push_back({name, sink.bytes()});
    }
    return docs;
}

// A folder of the test's own, removed at the end.
struct ScratchDir {
    fs::path path;
    ScratchDir() {
        // mkdtemp writes the final name over the X's in place, so it needs a writable string of
        // its own; the changed pattern is then the path.
        std::string pattern = (fs::temp_directory_path() / "kq-bookmark-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ~ScratchDir() {
        // The error_code overload reports a failed removal through its argument instead of
        // throwing, which a destructor must not do.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Runs the program with these arguments (no shell) and returns its standard
// output; the exit status goes to *status.
std::string run(const std::vector<std::string>& args, int* status) {
    int out[2];
    if (pipe(out) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output becomes the pipe's write end, and the read end, which only the
    // parent uses, is closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which stay alive and unchanged for the whole
    // call. posix_spawn searches no PATH, so args[0] must be a path to the program.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end before it reads: as long as one is open, read never
    // reports the end and the loop below would hang.
    close(out[1]);
    std::string text;
    // The output is drained before waitpid, because a child that fills the pipe blocks until
    // someone reads and would never exit. If the start fails, the status becomes -1, which
    // WIFEXITED does not take for a normal exit, so the caller's check fails.
    if (rc == 0) {
        char buf[65536];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
        waitpid(pid, status, 0);
    } else {
        *status = -1;
    }
    close(out[0]);
    return text;
}

// The helper's output: per bookmark, the calls of each read.
std::vector<std::vector<Segment>> parse_output(const std::string& text) {
    // Starts with one open run, and each "==" closes it and opens the next. "a", "b", "--", "c",
    // "--", "==" gives one run of two segments, {a, b} and {c}, plus an empty run.
    std::vector<std::vector<Segment>> runs(1);
    Segment segment;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t nl = text.find('\n', from);
        // A last line without a line feed is taken up to the end of the text; from then passes the
        // size and the loop ends.
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(from, nl - from);
        from = nl + 1;
        if (line == "--") {
            runs.back().push_back(segment);
            segment.clear();
        } else if (line == "==") {
            runs.emplace_back();
        } else {
            segment.push_back(line);
        }
    }
    // Drops the run opened by the last "==". Output that breaks off before its "==" loses that
    // unfinished run here, and empty output gives no runs, so the caller sees too few.
    runs.pop_back(); // after the last "=="
    return runs;
}

class ByteForm : public ::testing::TestWithParam<NamedDocument> {};

TEST_P(ByteForm, ResumesEveryStopInAnotherProcess) {
    const StraightRead straight = straight_read(GetParam().bytes);
    ScratchDir dir;
    const fs::path document = dir.path / "document.tw";
    write_file(document, GetParam().bytes.data(), GetParam().bytes.size());
    // The order counts: program, document, then the forms in the order of the bookmarks, so that
    // run k of the output belongs to bookmark k.
    std::vector<std::string> args = {KQ_RESUME_FROM_BYTES, document.string()};
    for (std::size_t k = 0; k < straight.marks.size(); ++k) {
        const Bytes form = straight.marks[k].serialize();
        const fs::path path = dir.path / ("mark" + std::to_string(k));
        write_file(path, form.data(), form.size());
        args.push_back(path.string());
    }
    if (straight.marks.empty()) GTEST_SKIP() << "no stop to resume";

    int status = 0;
    const std::vector<std::vector<Segment>> resumed = parse_output(run(args, &status));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // Must be fatal: the loop below indexes by resumed.size(), and after() needs a k that is a
    // bookmark of the straight read.
    ASSERT_EQ(resumed.size(), straight.marks.size());
    for (std::size_t k = 0; k < resumed.size(); ++k)
        EXPECT_EQ(resumed[k], after(straight, k)) << "bookmark " << k;
}

// The parsed state holds no keyword address: the resumed record keeps its
// own, through which the module finds every marker.
TEST_P(ByteForm, ResumesEveryStopOnAFreshDocument) {
    const std::string& bytes = GetParam().bytes;
    const StraightRead straight = straight_read(bytes);
    for (std::size_t k = 0; k < straight.marks.size(); ++k) {
        const kq::Bookmark mark = kq::Bookmark::parse(module(), straight.marks[k].serialize());
        kq::MemoryFile file(bytes.data(), bytes.size());
        RecordingSink sink;
        // The resumed read must stop at breaks as the straight one did, or its calls would be
        // split into other segments and compare unequal.
        sink.stopAtBreaks = true;
        kq::Document doc(module(), file, sink);
        doc.resume(mark);
        EXPECT_EQ(read_segments(doc, sink), after(straight, k)) << "bookmark " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, ByteForm, ::testing::ValuesIn(documents_to_resume()),
                         [](const auto& p) { return std::string(p.param.name); });

// A bookmark of the paragraphs document, taken at its third stop.
kq::Bookmark some_bookmark() {
    StraightRead r = straight_read(test_documents()[1].bytes);
    if (r.marks.size() < 3) std::abort();
    return r.marks[2];
}

// The form's layout, as bookmark.cpp writes it.
constexpr std::size_t kVersionLengthAt = 6;
// The version text follows its two length bytes at 6 and 7; its length varies, so whatever comes
// after it is found through size_at.
constexpr std::size_t kVersionAt = 8;

uint32_t fnv1a(const unsigned char* bytes, std::size_t size) {
    uint32_t h = 2166136261u;
    // The byte is mixed in before the multiplication, the order that makes this FNV-1a and not
    // FNV-1; the product wraps modulo 2^32.
    for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 16777619u;
    return h;
}

// Puts a valid check sum on a form changed on purpose, so that what refuses
// it is the check the change is aimed at.
Bytes resigned(Bytes form) {
    // Cuts off the old sum, so the new one covers everything before it. The form must hold at
    // least 4 bytes, or the subtraction wraps. The sum goes back low byte first: 0x11223344 is
    // stored as 44 33 22 11.
    form.resize(form.size() - 4);
    uint32_t h = fnv1a(form.data(), form.size());
    for (int i = 0; i < 4; ++i) form.push_back(static_cast<unsigned char>(h >> (8 * i)));
    return form;
}

std::size_t size_at(const Bytes& form) {
    // The length is a 16-bit number, low byte first. For a version of 5 characters the bytes are 5
    // and 0, so the state size stands at 8 + 5 = 13.
    return kVersionAt + (form[kVersionLengthAt] | form[kVersionLengthAt + 1] << 8);
}

void expect_refused(const Bytes& form, const std::string& what) {
    EXPECT_THROW(kq::Bookmark::parse(module(), form), kq::BookmarkError) << what;
}

TEST(ByteFormLayout, HoldsTheVersionAndSizeButNoAddress) {
    const kq::Bookmark mark = some_bookmark();
    const Bytes form = mark.serialize();
    const std::string& version = module().version();
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(std::string(form.begin(), form.begin() + 4), "KQBM");
    EXPECT_EQ(std::string(form.begin() + kVersionAt, form.begin() + static_cast<long>(kVersionAt + version.size())),
              version);
    const std::size_t sizeAt = size_at(form);
    // The bytes are promoted to int, where a shift by 24 could reach the sign bit, so the top byte
    // is made unsigned first.
    const uint32_t saveSize = form[sizeAt] | form[sizeAt + 1] << 8 | form[sizeAt + 2] << 16
                            | static_cast<uint32_t>(form[sizeAt + 3]) << 24;
    EXPECT_EQ(saveSize, module().save_size());
    // The parts in order: everything before the size field, its 4 bytes, the state without the
    // keyword address, and the 4 bytes of the check sum.
    EXPECT_EQ(form.size(), sizeAt + 4 + saveSize - TW_SAVE_KEYWORDS_SIZE + 4);
}

TEST(ByteFormRefused, DamagedAtAnyByte) {
    const Bytes form = some_bookmark().serialize();
    for (std::size_t i = 0; i < form.size(); ++i) {
        Bytes damaged = form;
        // Flipping one bit changes a byte whatever its value. The sum is not renewed here, and the
        // loop also reaches the sum's own bytes.
        damaged[i] ^= 0x20;
        expect_refused(damaged, "byte " + std::to_string(i) + " changed");
    }
}

TEST(ByteFormRefused, CutShortAtAnyLength) {
    const Bytes form = some_bookmark().serialize();
    for (std::size_t n = 0; n < form.size(); ++n)
        expect_refused(Bytes(form.begin(), form.begin() + static_cast<long>(n)), "cut to " + std::to_string(n));
    Bytes longer = form;
    // The extra byte goes in front of the old sum, so after resigned() it counts as state while
    // the size field still gives the old length.
    longer.insert(longer.end() - 4, 0);
    expect_refused(resigned(longer), "one byte more in the state");
}

TEST(ByteFormRefused, Foreign) {
    const Bytes form = some_bookmark().serialize();
    const std::size_t sizeAt = size_at(form);

    Bytes otherVersion = form;
    // Changes one character but not the length, so every later field stays in its place and only
    // the version text differs.
    otherVersion[kVersionAt] ^= 1;
    expect_refused(resigned(otherVersion), "another module version");

    Bytes otherSize = form;
    // Only the low byte of the size changes. The cast lets it wrap, 250 + 8 becoming 2, which
    // still differs from the true value.
    otherSize[sizeAt] = static_cast<unsigned char>(otherSize[sizeAt] + 8);
    expect_refused(resigned(otherSize), "another state size");

    Bytes otherMagic = form;
    otherMagic[0] = 'X';
    expect_refused(resigned(otherMagic), "not a bookmark");

    Bytes otherForm = form;
    // Byte 4 holds the number of the form. The test needs a number serialize does not write, so it
    // has to move on if 2 ever comes into use.
    otherForm[4] = 2;
    expect_refused(resigned(otherForm), "an unknown form version");
}

// A null pointer with size 0 counts as an empty form and fails at the check sum; with any other
// size given here it is refused by a message of its own. The texts are compared exactly, so
// rewording them in the library breaks this test.
TEST(ByteFormRefused, NoBytesAtANullPointer) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{4}, std::size_t{50}}) {
        try {
            kq::Bookmark::parse(module(), nullptr, size);
            ADD_FAILURE() << size << " bytes: parsed";
        } catch (const kq::BookmarkError& e) {
            EXPECT_STREQ(e.what(), size == 0 ? "bookmark: the byte form is damaged (check sum)"
                                             : "bookmark: no bytes (a null pointer)");
        }
    }
}

TEST(ByteFormRefused, EmptyBookmarkHasNone) {
    // A default-made bookmark was never taken from a document, so the refusal comes from
    // serialize, before there are any bytes for parse to judge.
    EXPECT_THROW(kq::Bookmark().serialize(), std::invalid_argument);
}

} // namespace
} // namespace kqtest
