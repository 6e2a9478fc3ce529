// Batches: the same bytes in input order whatever the number of workers
// (small documents in every format, many generated ones), --output-dir that
// mirrors names and never touches an input, --files-from, jsonl records,
// --fail-fast, the summary.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "doc_builder.h"
#include "kq/convert.h"
#include "twconv_runner.h"

extern char** environ;

namespace kqtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using kq::convert::Format;

// Document i of a batch: its own text, attributes and paragraphs.
std::string numbered_document(int i) {
    // The size varies with i: document 0 has one numbered paragraph after its title, document 3
    // has four, and document 4 has one again.
    std::string body = "Document " + std::to_string(i) + "\x14\r\n";
    for (int p = 0; p < i % 4 + 1; ++p)
        body += "Para\x12graph\x12 " + std::to_string(p) + "\twith \x1f" "tabs\x1f\x14\r\n";
    // Odd and even documents get different attributes, so output that lands under the wrong input
    // shows in the formatting as well as in the text.
    return tw_document(body, {{1, "\\05;/50;+0A;", i % 2 ? "FJt;TS12;" : "TS10;RP1;"}});
}

// Returns names relative to the scratch folder, in the order of i, ready to be passed as
// arguments.
std::vector<std::string> write_batch(const ScratchDir& dir, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back("in/d" + std::to_string(i) + ".tw");
        dir.write(names.back(), numbered_document(i));
    }
    return names;
}

// Takes args by value, so the caller's list stays as it was and one base can serve several runs.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The timing is the one field that differs between runs; the metadata of
// records has tests of its own.
std::string without_times(const std::string& s) {
    std::string t = std::regex_replace(s, std::regex("\"ms\":[0-9]+"), "\"ms\":0");
    t = std::regex_replace(t, std::regex("\"metadata\":(null|\\{[^\n]*?\"module_version\":\"[^\"]*\"[^}]*\\}),"), "");
    // The record's end: the type found and the input's hash.
    t = std::regex_replace(t, std::regex(",\"type\":(null|\"[^\"]*\"),\"sha256\":(null|\"[0-9a-f]{64}\")\\}"), "}");
    return std::regex_replace(t, std::regex(" in [0-9.]+ s\n"), " in 0 s\n");
}

// Where "Document i" stands (and not "Document i0").
std::size_t position_of_document(const std::string& out, int i) {
    const std::string word = "Document " + std::to_string(i);
    // A match at the very end of out is fine: indexing a const string at its size gives the null
    // character, which is not a digit. For i = 1, "Document 10" is passed over and the search goes
    // on.
    for (std::size_t at = out.find(word); at != std::string::npos; at = out.find(word, at + 1))
        if (!std::isdigit(static_cast<unsigned char>(out[at + word.size()]))) return at;
    return std::string::npos;
}

// The records' times set to 0 (by hand: a regex over megabytes is slow in a
// debug build).
std::string without_ms(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    const std::string key = "\"ms\":";
    std::size_t from = 0;
    for (std::size_t at; (at = s.find(key, from)) != std::string::npos;) {
        at += key.size();
        out.append(s, from, at - from);
        out += '0';
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
        from = at;
    }
    out.append(s, from);
    return out;
}

// Runs twgen for each argument list, a few at a time.
void run_twgen(const std::vector<std::vector<std::string>>& jobs) {
    std::vector<pid_t> running;
    auto reap = [&] {
        int status = 0;
        pid_t pid = wait(&status);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "twgen failed";
        std::erase(running, pid);
    };
    for (std::vector<std::string> args : jobs) {
        while (running.size() >= 16) reap();
        args.insert(args.begin(), TWGEN_PATH);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, TWGEN_PATH, nullptr, nullptr, argv.data(), environ), 0);
        running.push_back(pid);
    }
    while (!running.empty()) reap();
}

// The documents of a job-count case.
enum class Documents {
    // 40 small documents written here and a missing input among them: -t
    // FORMAT in0 .. in16 in/missing.tw in17 ...
    Written,
    // 250 generated documents of 4 KiB, two of them of 1 MiB (so that their
    // output outgrows the window in memory), and a list of 2,000 entries
    // that names each of them eight times in a scattered order (a twgen run
    // per document is what costs, under the sanitizers above all).
    Generated,
};
constexpr int kWritten = 40;
constexpr int kGenerated = 250;
constexpr int kListed = 2000;

struct JobCountCase {
    Documents documents;
    const char* format;
    const char* jobs; // nullptr: every core
};

class JobCount : public ::testing::TestWithParam<JobCountCase> {
protected:
    static void TearDownTestSuite() {
        written_.reset();
        generated_.reset();
    }
    // The documents' folder, made by the first case that needs it.
    static const ScratchDir& folder(Documents documents) {
        std::unique_ptr<ScratchDir>& dir = documents == Documents::Written ? written_ : generated_;
        if (dir) return *dir;
        dir = std::make_unique<ScratchDir>();
        if (documents == Documents::Written) {
            writtenInputs_ = write_batch(*dir, kWritten);
            writtenInputs_.insert(writtenInputs_.begin() + 17, "in/missing.tw");
            return *dir;
        }
        std::vector<std::vector<std::string>> jobs;
        for (int i = 1; i <= kGenerated; ++i)
            jobs.push_back({"--size", i % 125 == 0 ? "1M" : "4K", "--seed", std::to_string(i), "-o",
                            *dir / ("d" + std::to_string(i) + ".tw")});
        run_twgen(jobs);
        std::string list;
        for (int k = 0; k < kListed; ++k) list += "d" + std::to_string(k * 7919 % kGenerated + 1) + ".tw\n";
        dir->write("list", list);
        return *dir;
    }
    static std::unique_ptr<ScratchDir> written_, generated_;
    static std::vector<std::string> writtenInputs_;
};
std::unique_ptr<ScratchDir> JobCount::written_, JobCount::generated_;
std::vector<std::string> JobCount::writtenInputs_;

TEST_P(JobCount, OneWorkerAndMoreGiveTheSameBytesInInputOrder) {
    const JobCountCase& c = GetParam();
    const ScratchDir& dir = folder(c.documents);
    const bool written = c.documents == Documents::Written;
    const std::vector<std::string> base =
        written ? with({"-t", c.format}, writtenInputs_)
                : std::vector<std::string>{"-q", "-t", c.format, "--files-from", "list"};
    const std::string jobs =
        c.jobs != nullptr ? c.jobs : std::to_string(std::max(2u, std::thread::hardware_concurrency()));
    // A whole document an input (json, a package) cannot share one output: each gets its file.
    const Format format = *kq::convert::parse_format(c.format);
    const bool whole = format == Format::Json || !kq::convert::format_info(format).utf8;
    const std::string oneDir = std::string("o1-") + c.format, moreDir = std::string("o") + jobs + "-" + c.format;
    const std::vector<std::string> none;
    RunResult one = run_twconv(dir, with(with({"-j", "1"}, whole ? std::vector<std::string>{"--output-dir", oneDir} : none), base));
    RunResult more = run_twconv(dir, with(with({"-j", jobs}, whole ? std::vector<std::string>{"--output-dir", moreDir} : none), base));
    const int exitCode = written ? 1 : 0; // the missing input fails
    ASSERT_EQ(one.exitCode, exitCode) << one.err;
    ASSERT_EQ(more.exitCode, exitCode) << more.err;
    EXPECT_TRUE(without_ms(one.out) == without_ms(more.out)) << "outputs differ";
    EXPECT_EQ(without_times(one.err), without_times(more.err));
    if (!written) {
        EXPECT_GT(one.out.size(), std::size_t(kListed) * 1000);
        return;
    }
    EXPECT_THAT(one.err, HasSubstr("twconv: in/missing.tw: No such file or directory\n"));
    if (whole) {
        ASSERT_EQ(dir.files(oneDir), dir.files(moreDir));
        EXPECT_EQ(dir.files(oneDir).size(), std::size_t(kWritten));
        for (const std::string& f : dir.files(oneDir))
            EXPECT_EQ(read_file(dir / (oneDir + "/" + f)), read_file(dir / (moreDir + "/" + f))) << f;
        return;
    }

    // Input order: the output of each document is where its input stands.
    if (c.format == std::string("raw")) return; // raw shows no text to look for
    // Nor do the deflated packages.
    if (!kq::convert::format_info(*kq::convert::parse_format(c.format)).utf8) return;
    std::size_t last = 0;
    for (int i = 0; i < kWritten; ++i) {
        std::size_t at = position_of_document(one.out, i);
        ASSERT_NE(at, std::string::npos) << i;
        if (i > 0) {
            EXPECT_GT(at, last) << i;
        }
        last = at;
    }
}

// The written documents in every format twconv offers (from the library's
// table) on eight workers; the generated ones as text and as jsonl on every
// core.
std::vector<JobCountCase> job_count_cases() {
    std::vector<JobCountCase> cases;
    for (const kq::convert::FormatInfo& f : kq::convert::formats())
        if (f.offered) cases.push_back({Documents::Written, f.name, "8"});
    for (const char* format : {"text", "jsonl"}) cases.push_back({Documents::Generated, format, nullptr});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, JobCount, ::testing::ValuesIn(job_count_cases()), [](const auto& p) {
    return std::string(p.param.documents == Documents::Written ? "Written_" : "Generated_") + p.param.format
           + (p.param.jobs != nullptr ? std::string("_") + p.param.jobs : std::string("_EveryCore"));
});

// The modification time is kept beside the bytes because rewriting a file with the same content
// would leave the bytes equal.
struct FileState {
    std::string bytes;
    struct timespec mtime;
};

FileState state_of(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return {read_file(path), st.st_mtim};
}

TEST(OutputDir, MirrorsInputNamesAndNeverTouchesTheInputs) {
    ScratchDir dir;
    const std::string absolute = dir.write("abs/deep/e.tw", numbered_document(5));
    dir.write("work/a/x.tw", numbered_document(1));
    dir.write("work/a/y.TW", numbered_document(2));
    dir.write("work/noext", numbered_document(3));
    dir.write("up.tw", numbered_document(4));
    const std::vector<std::string> inputs{"a/x.tw", "a/y.TW", "noext", "../up.tw", absolute};
    std::vector<FileState> before;
    // The converter runs in work, this process does not, so relative names get the work/ prefix
    // before they are read here.
    for (const std::string& in : inputs) before.push_back(state_of(in[0] == '/' ? in : dir / ("work/" + in)));

    RunSettings inWork;
    inWork.cwd = dir / "work";
    // The second round writes into the folder the first one filled, so existing outputs must be
    // replaced without an error and without extra files.
    for (const char* jobs : {"1", "8"}) {
        RunResult r = run_twconv(dir, with({"-j", jobs, "-t", "html", "--output-dir", "out"}, inputs), inWork);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "");
        // Drops the leading slash and the ".tw": the count is size - 4 because the substring
        // starts at 1. "/t/e.tw" has 7 characters, so 3 are taken, giving "out/t/e.html".
        const std::string mirroredAbs = "out/" + absolute.substr(1, absolute.size() - 4) + ".html";
        // One case each: a plain extension, an upper-case one, none at all, a ".." that becomes
        // "__" so the output stays below out, and an absolute path. The "out/" is cut off again
        // since files lists names relative to that folder.
        std::vector<std::string> expected{"a/x.html", "a/y.html", "noext.html", "__/up.html",
                                          mirroredAbs.substr(4)};
        // The comparison depends on order, and where the absolute path sorts depends on the name
        // of the scratch folder.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.files("work/out"), expected);
        EXPECT_THAT(read_file(dir / "work/out/a/x.html"), HasSubstr("Document 1"));
        EXPECT_THAT(read_file(dir / "work/out/__/up.html"), HasSubstr("Document 4"));
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        FileState after = state_of(inputs[i][0] == '/' ? inputs[i] : dir / ("work/" + inputs[i]));
        EXPECT_EQ(after.bytes, before[i].bytes) << inputs[i];
        EXPECT_EQ(after.mtime.tv_sec, before[i].mtime.tv_sec) << inputs[i];
        EXPECT_EQ(after.mtime.tv_nsec, before[i].mtime.tv_nsec) << inputs[i];
    }
}

TEST(OutputDir, RefusesAnOutputThatIsAnInput) {
    ScratchDir dir;
    dir.write("notes.txt", numbered_document(1));
    const FileState before = state_of(dir / "notes.txt");
    // With no -t the output takes the extension .txt, so it would be the input itself. The two are
    // spelled differently, "./notes.txt" and "notes.txt", so comparing the names as strings would
    // not find this.
    RunResult r = run_twconv(dir, {"--output-dir", ".", "notes.txt"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "twconv: ./notes.txt: is an input; refusing to overwrite it\n");
    EXPECT_EQ(state_of(dir / "notes.txt").bytes, before.bytes);
}

// A listed input that an earlier entry's output writes is refused, by name
// or by the file, and the same at every -j: it is never read back as the
// output it became, nor written again.
struct ListedOutputCase {
    const char* name;
    const char* outputDir;
    const char* list;
    const char* stale; // a file there before the batch, or nullptr
    const char* message;
};

class ListedOutput : public ::testing::TestWithParam<ListedOutputCase> {};

TEST_P(ListedOutput, IsRefusedAtEveryJobCount) {
    const ListedOutputCase& c = GetParam();
    for (const char* jobs : {"1", "8"}) {
        ScratchDir dir;
        dir.write("a.tw", numbered_document(0));
        if (c.stale != nullptr) dir.write(c.stale, numbered_document(1));
        dir.write("list", c.list);
        RunResult r = run_twconv(dir, {"-j", jobs, "-q", "--output-dir", c.outputDir, "--files-from", "list"});
        EXPECT_EQ(r.exitCode, 1) << jobs;
        EXPECT_EQ(r.err, c.message) << jobs;
        RunResult alone = run_twconv(dir, {"a.tw"});
        EXPECT_EQ(read_file(dir / (std::string(c.outputDir) + "/a.txt")), alone.out) << jobs;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListedOutput,
    ::testing::Values(
        ListedOutputCase{"ThereBefore", ".", "a.tw\na.txt\n", "a.txt",
                         "twconv: a.txt: is the output of a.tw in this batch; not read\n"},
        ListedOutputCase{"ThereBeforeInAFolder", "od", "a.tw\n./od/a.txt\n", "od/a.txt",
                         "twconv: ./od/a.txt: is the output of a.tw in this batch; not read\n"},
        ListedOutputCase{"NotYetThere", "od", "a.tw\nod/a.txt\n", nullptr,
                         "twconv: od/a.txt: is the output of a.tw in this batch; not read\n"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(OutputDir, JsonlRecordsNameTheOutputs) {
    ScratchDir dir;
    write_batch(dir, 2);
    // The missing input stands between two good ones: its record must keep that place, with zero
    // counts and a null output_path, and the input after it must still be converted.
    RunResult r = run_twconv(dir, {"-t", "jsonl", "--output-dir", "out", "in/d0.tw", "gone.tw", "in/d1.tw"});
    EXPECT_EQ(r.exitCode, 1);
    const std::string size0 = std::to_string(numbered_document(0).size());
    // With an output folder the records carry output_path and no content. The file size can stand
    // for chars_out because this output has one byte per character.
    EXPECT_EQ(without_times(r.out),
              "{\"path\":\"in/d0.tw\",\"status\":\"ok\",\"error\":null,\"bytes_in\":" + size0
                  + ",\"chars_out\":" + std::to_string(read_file(dir / "out/in/d0.txt").size())
                  + ",\"ms\":0,\"output_path\":\"out/in/d0.txt\"}\n"
                    "{\"path\":\"gone.tw\",\"status\":\"error\",\"error\":\"gone.tw: No such file or "
                    "directory\",\"bytes_in\":0,\"chars_out\":0,\"ms\":0,\"output_path\":null}\n"
                    "{\"path\":\"in/d1.tw\",\"status\":\"ok\",\"error\":null,\"bytes_in\":"
                  + std::to_string(numbered_document(1).size()) + ",\"chars_out\":"
                  + std::to_string(read_file(dir / "out/in/d1.txt").size())
                  + ",\"ms\":0,\"output_path\":\"out/in/d1.txt\"}\n");
    EXPECT_EQ(dir.files("out"), (std::vector<std::string>{"in/d0.txt", "in/d1.txt"}));
}

TEST(Jsonl, ContentIsTheTextAsAJsonString) {
    ScratchDir dir;
    dir.write("q.tw", tw_document("Say \"hi\"\\\tnow\x14\r\n\xe9\n"));
    RunResult r = run_twconv(dir, {"-t", "jsonl", "q.tw"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_THAT(r.out, HasSubstr(",\"chars_out\":17,"));
    EXPECT_THAT(r.out, HasSubstr("\"content\":\"Say \\\"hi\\\"\\\\\\tnow\\n\u0398 \\n\",\"type\":null,\"sha256\":\""));
}

TEST(FilesFrom, ListsByLineByNulAndOnStandardInput) {
    ScratchDir dir;
    dir.write("with space.tw", numbered_document(1));
    dir.write("b.tw", numbered_document(2));
    // The reference for the lists below: each must give the same output as naming the files
    // directly.
    const RunResult direct = run_twconv(dir, {"-j", "2", "with space.tw", "b.tw"});
    ASSERT_EQ(direct.exitCode, 0);

    // The empty line must be skipped, and the last name must count although no newline follows it.
    dir.write("list", "with space.tw\n\nb.tw");
    // The length is given because construction from a plain literal would stop at the first null:
    // 13 + 1 + 4 + 1 = 19.
    dir.write("list0", std::string("with space.tw\0b.tw\0", 19));
    RunSettings listOnStdin;
    listOnStdin.stdinData = "with space.tw\nb.tw\n";
    listOnStdin.stdinPipe = true;
    EXPECT_EQ(run_twconv(dir, {"--files-from", "list"}).out, direct.out);
    EXPECT_EQ(run_twconv(dir, {"--files-from", "list0", "-0"}).out, direct.out);
    EXPECT_EQ(run_twconv(dir, {"--files-from", "-"}, listOnStdin).out, direct.out);
    // Listed paths follow the ones on the command line.
    EXPECT_EQ(run_twconv(dir, {"with space.tw", "--files-from", "list"}).out,
              run_twconv(dir, {"with space.tw", "with space.tw", "b.tw"}).out);
}

TEST(FailFast, StopsAtTheFirstFailureWhateverTheWorkers) {
    ScratchDir dir;
    write_batch(dir, 3);
    // What document 0 gives alone is all the batch may print, even if other workers have already
    // finished documents 1 and 2.
    const std::string first = run_twconv(dir, {"in/d0.tw"}).out;
    for (const char* jobs : {"1", "8"}) {
        RunResult r = run_twconv(dir, {"--fail-fast", "-j", jobs, "in/d0.tw", "nope.tw", "in/d1.tw", "in/d2.tw"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, first) << jobs;
        EXPECT_THAT(r.err, HasSubstr("twconv: nope.tw: No such file or directory\n"));
        // The counts add up to the inputs: document 0 converted, nope.tw failed, and the two after
        // it not done.
        EXPECT_THAT(r.err, HasSubstr("4 inputs: 1 converted, 1 failed, 2 not done;"));
    }
    // Under --fail-fast a failure leaves no output file at all, although document 0 was converted
    // before it.
    RunResult o = run_twconv(dir, {"--fail-fast", "-o", "all.txt", "in/d0.tw", "nope.tw"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "all.txt"));
}

TEST(Summary, OnStandardErrorWithoutAProgressBarWhenNotATerminal) {
    ScratchDir dir;
    write_batch(dir, 2);
    RunResult r = run_twconv(dir, {"in/d0.tw", "in/d1.tw", "x.tw"});
    EXPECT_EQ(r.exitCode, 1);
    // regex_match must cover the whole of standard error, so any line besides the error and the
    // summary fails the test.
    EXPECT_TRUE(std::regex_match(r.err, std::regex("twconv: x.tw: No such file or directory\n"
                                                   "twconv: 3 inputs: 2 converted, 1 failed; "
                                                   "[0-9.]+ (B|KiB) in [0-9.]+ s\n")))
        << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos);
    EXPECT_EQ(run_twconv(dir, {"-q", "in/d0.tw", "in/d1.tw"}).err, "");
    EXPECT_EQ(run_twconv(dir, {"in/d0.tw"}).err, ""); // one input: no summary
}

TEST(Summary, ProgressBarOnlyOnATerminal) {
    ScratchDir dir;
    // The documents have one, two and three numbered paragraphs, so the first is well under a
    // third of the bytes. A bar that counted documents would fill ten of its thirty cells at 1/3;
    // the pattern below allows nine at most.
    const std::vector<std::string> inputs = write_batch(dir, 3);
    RunSettings terminal;
    terminal.stderrTerminal = true;
    RunResult r = run_twconv(dir, inputs, terminal);
    EXPECT_EQ(r.exitCode, 0);
    // The bar fills by bytes: the first document is the smallest.
    EXPECT_THAT(r.err, ::testing::ContainsRegex("\r\\[#{1,9}\\.+\\] 1/3, [0-9]+ B of [0-9]+ B"));
    EXPECT_THAT(r.err, HasSubstr("\r[##############################] 3/3, "));
    // The carriage return and the erase sequence clear the bar, so the summary takes its place on
    // the same line.
    EXPECT_THAT(r.err, HasSubstr("\r\033[Ktwconv: 3 inputs: 3 converted, 0 failed;"));
    // -q silences the bar and the summary even on a terminal.
    EXPECT_EQ(run_twconv(dir, with({"-q"}, inputs), terminal).err, "");
}

TEST(Summary, ProgressBarShowsTheBytesReadOfASingleLargeInput) {
    ScratchDir dir;
    std::string body;
    // About 3.2 MiB in all: 29 fixed bytes and up to five digits per paragraph, 100,000 times.
    // That lets both figures of the bar appear in MiB while the one input is still being read.
    for (int i = 0; i < 100000; ++i) body += "Paragraph " + std::to_string(i) + " of some length.\x14\r\n";
    dir.write("big.tw", tw_document(body));
    RunSettings terminal;
    terminal.stderrTerminal = true;
    terminal.stdoutPath = dir / "big.txt";
    RunResult r = run_twconv(dir, {"big.tw"}, terminal);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Drawn while the input converts: none done yet, part of its bytes read.
    EXPECT_THAT(r.err, ::testing::ContainsRegex("\r\\[#*\\.+\\] 0/1, [0-9.]+ MiB of [0-9.]+ MiB"));
}

TEST(OutputFile, IsNeverAListedInput) {
    ScratchDir dir;
    write_batch(dir, 2);
    dir.write("list", "in/d0.tw\nin/d1.tw\n");
    const std::string before = read_file(dir / "in/d1.tw");
    // The output is named as an input only inside the list, so the check has to include listed
    // paths and not just the command line.
    RunResult r = run_twconv(dir, {"--files-from", "list", "-o", "in/d1.tw"});
    // The refusal exits with 3 here, while the one for --output-dir exits with 2.
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_THAT(r.err, HasSubstr("twconv: in/d1.tw: is an input; refusing to overwrite it\n"));
    EXPECT_EQ(read_file(dir / "in/d1.tw"), before);
}

// Standard output opened onto an input, by any name, is refused as -o of
// that input is: the input keeps every byte.
struct StdoutOnInputCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
};

class StdoutOnInput : public ::testing::TestWithParam<StdoutOnInputCase> {};

TEST_P(StdoutOnInput, IsRefused) {
    ScratchDir dir;
    write_batch(dir, 2);
    // A listed input comes after what was written before it: here, first.
    dir.write("list", "in/d1.tw\nin/d0.tw\n");
    const std::string before = read_file(dir / "in/d1.tw");
    RunSettings onInput;
    onInput.stdoutFd = open((dir / "in/d1.tw").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(onInput.stdoutFd, 0);
    RunResult r = run_twconv(dir, GetParam().args, onInput);
    close(onInput.stdoutFd);
    EXPECT_EQ(r.exitCode, GetParam().exitCode);
    EXPECT_THAT(r.err, HasSubstr("twconv: standard output: is an input; refusing to overwrite it\n"));
    EXPECT_EQ(read_file(dir / "in/d1.tw"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StdoutOnInput,
    ::testing::Values(StdoutOnInputCase{"OneInput", {"in/d1.tw"}, 2},
                      StdoutOnInputCase{"OutputDash", {"-o", "-", "in/d0.tw", "./in/d1.tw"}, 2},
                      StdoutOnInputCase{"JsonlRecords", {"-t", "jsonl", "--output-dir", "od", "in/d1.tw"}, 2},
                      StdoutOnInputCase{"Listed", {"--files-from", "list"}, 3}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(OutputFile, HoldsTheConvertedInputsOfABatch) {
    ScratchDir dir;
    write_batch(dir, 3);
    const RunResult toStdout = run_twconv(dir, {"-j", "3", "in/d0.tw", "in/d1.tw", "in/d2.tw"});
    // bad.tw fails in mid-batch. Without --fail-fast the file is still written, and it must equal
    // the run that never named bad.tw, while the exit code reports the failure.
    RunResult r = run_twconv(dir, {"-j", "3", "-o", "all.txt", "in/d0.tw", "bad.tw", "in/d1.tw", "in/d2.tw"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(read_file(dir / "all.txt"), toStdout.out);
}

} // namespace
} // namespace kqtest
