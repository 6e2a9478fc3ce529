// Archives and folders as batch inputs: every member of a zip or tar
// (plain or compressed) converted as ARCHIVE!/MEMBER, recognised by its
// bytes; member names that would leave the output folder, links, nested
// archives, zip bombs, damaged archives and the limits; -r over folders
// with --include/--exclude; --skip-existing after a killed batch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "archive_writer.h"
#include "doc_builder.h"
#include "twconv_runner.h"

extern char** environ;

namespace kqtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Type = ArchiveEntry::Type;

// The word becomes part of the text, so documents made with different words differ and a mix-up
// between members shows in the output.
std::string document(const std::string& word) {
    return tw_document("A document called " + word + "\x14\r\nIts second\x12 paragraph\x12\x14\r\n",
                       {{1, "\\05;/50;+0A;", "FJt;TS12;"}});
}

// The last field, empty here, is the target that the link entries below fill in.
ArchiveEntry file(std::string name, std::string bytes) { return {Type::File, std::move(name), std::move(bytes), {}}; }

// The records' lines, without their times.
std::vector<std::string> lines(const std::string& out) {
    // Only text ended by a newline counts as a line: "a\nb" gives just "a", so a record cut short
    // at the end is dropped. Times differ from run to run and are set to 0.
    std::vector<std::string> result;
    std::string::size_type from = 0;
    for (std::string::size_type nl; (nl = out.find('\n', from)) != std::string::npos; from = nl + 1)
        result.push_back(std::regex_replace(out.substr(from, nl - from), std::regex("\"ms\":[0-9]+"), "\"ms\":0"));
    return result;
}

std::string path_and_status(const std::string& record) {
    // The path keeps its JSON quotes, giving for example "box!/two.tw" ok with the quotes around
    // the path. A record that does not start with these two fields comes back whole behind
    // "unparsed: ", so a failed comparison shows it.
    std::smatch m;
    if (!std::regex_search(record, m, std::regex("^\\{\"path\":(\"[^\"]*\"),\"status\":\"([a-z-]+)\"")))
        return "unparsed: " + record;
    return m[1].str() + " " + m[2].str();
}

std::vector<std::string> paths_and_statuses(const std::string& out) {
    std::vector<std::string> result;
    for (const std::string& l : lines(out)) result.push_back(path_and_status(l));
    return result;
}

class ArchiveKinds : public ::testing::TestWithParam<ArchiveKind> {};

// Named without an extension: the bytes say what it is.
TEST_P(ArchiveKinds, EveryRegularMemberIsConvertedAsAFileUnderTheArchivesName) {
    ScratchDir dir;
    dir.write("one.tw", document("one"));
    dir.write("two.tw", document("two"));
    dir.write("box", make_archive(GetParam(), {{Type::Folder, "dir/", {}, {}},
                                               file("dir/one.tw", document("one")),
                                               file("two.tw", document("two"))}));
    // Three entries go in but two records are expected: the folder entry dir/ gets none. The
    // records follow the order of the members in the archive.
    RunResult r = run_twconv(dir, {"-t", "jsonl", "box"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(paths_and_statuses(r.out), ElementsAre("\"box!/dir/one.tw\" ok", "\"box!/two.tw\" ok"));

    // Each member's text is what its document gives as a file.
    RunResult text = run_twconv(dir, {"box"});
    // Both runs take the documents in the same order, so the joined outputs must be equal byte for
    // byte.
    EXPECT_EQ(text.out, run_twconv(dir, {"one.tw", "two.tw"}).out);

    RunResult folder = run_twconv(dir, {"--output-dir", "out", "box"});
    EXPECT_EQ(folder.exitCode, 0) << folder.err;
    // The archive's name becomes a folder and the extension is replaced: box!/dir/one.tw is
    // written to out/box/dir/one.txt.
    EXPECT_THAT(dir.files("out"), ElementsAre("box/dir/one.txt", "box/two.txt"));
    EXPECT_EQ(read_file(dir / "out/box/dir/one.txt"), run_twconv(dir, {"one.tw"}).out);
}

INSTANTIATE_TEST_SUITE_P(Formats, ArchiveKinds,
                         ::testing::Values(ArchiveKind::Zip, ArchiveKind::Tar, ArchiveKind::TarGz, ArchiveKind::TarBz2,
                                           ArchiveKind::TarXz),
                         [](const auto& kind) {
                             std::string name = archive_kind_name(kind.param);
                             // Test names in GoogleTest may not contain dots, so they are taken
                             // out of the format's name.
                             name.erase(std::remove(name.begin(), name.end(), '.'), name.end());
                             return name;
                         });

// A member's name is data: none leads outside the output folder, and no
// link is followed.
TEST(ArchiveMembers, UnsafeNamesAndLinksGetTheirOwnRecordsAndNothingLeavesTheOutputFolder) {
    ScratchDir dir;
    // The third name goes down one folder and up two, so it ends one level above its start
    // although it does not begin with "..".
    dir.write("a.tar", make_archive(ArchiveKind::Tar, {file("../up.tw", document("up")),
                                                       file("/abs.tw", document("abs")),
                                                       file("d/../../twice.tw", document("twice")),
                                                       {Type::Symlink, "link.tw", {}, "/etc/passwd"},
                                                       file("ok.tw", document("ok")),
                                                       {Type::Hardlink, "hard.tw", {}, "ok.tw"},
                                                       file("./d//dots.tw", document("dots"))}));
    // The output folder lies two levels down, so a member that climbed out of its archive's folder
    // by one step would still land inside the scratch folder, where the full listing at the end
    // would show it.
    RunResult r = run_twconv(dir, {"-t", "jsonl", "--output-dir", "out/in", "a.tar"});
    EXPECT_EQ(r.exitCode, 1);
    // Records show member names exactly as stored, even "./d//dots.tw", whereas the output path is
    // tidied to d/dots.txt. The exit code 1 comes from the three errors; the folder walk below
    // shows that skipped links alone leave it at 0.
    EXPECT_THAT(paths_and_statuses(r.out),
                ElementsAre("\"a.tar!/../up.tw\" error", "\"a.tar!//abs.tw\" error", "\"a.tar!/d/../../twice.tw\" error",
                            "\"a.tar!/link.tw\" skipped", "\"a.tar!/ok.tw\" ok", "\"a.tar!/hard.tw\" skipped",
                            "\"a.tar!/./d//dots.tw\" ok"));
    EXPECT_THAT(r.out, HasSubstr("an unsafe member name"));
    EXPECT_THAT(r.out, HasSubstr("not a regular member (a symbolic link)"));
    EXPECT_THAT(r.out, HasSubstr("not a regular member (a hard link)"));
    EXPECT_THAT(dir.files(), ElementsAre("a.tar", "out/in/a.tar/d/dots.txt", "out/in/a.tar/ok.txt"));
}

TEST(ArchiveMembers, AnArchiveInsideIsOpenedOneLevelDeep) {
    ScratchDir dir;
    // Three levels are nested: a.zip holds inner.tgz, which holds deeper.zip. The innermost w.tw
    // must appear in no record, because deeper.zip itself gets the error.
    const std::string deepest = make_archive(ArchiveKind::Zip, {file("w.tw", document("w"))});
    const std::string inner =
        make_archive(ArchiveKind::TarGz, {file("in/z.tw", document("z")), file("deeper.zip", deepest)});
    dir.write("a.zip", make_archive(ArchiveKind::Zip, {file("inner.tgz", inner), file("y.tw", document("y"))}));
    RunResult r = run_twconv(dir, {"-t", "jsonl", "--output-dir", "out", "a.zip"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(paths_and_statuses(r.out), ElementsAre("\"a.zip!/inner.tgz!/in/z.tw\" ok",
                                                       "\"a.zip!/inner.tgz!/deeper.zip\" error", "\"a.zip!/y.tw\" ok"));
    EXPECT_THAT(r.out, HasSubstr("an archive inside an archive inside an archive; not opened"));
    EXPECT_THAT(dir.files("out"), ElementsAre("a.zip/inner.tgz/in/z.txt", "a.zip/y.txt"));
}

// Past 64 MiB and 100 times its compressed size a member is refused; the
// archive's other members are converted.
TEST(ArchiveMembers, AHighlyCompressibleMemberIsRefusedAsTooLarge) {
    ScratchDir dir;
    // 65 MiB is just past the 64 MiB mark, and a run of zeros deflates far below a hundredth of
    // its size, so both conditions hold. The document placed after it shows that reading goes on
    // past a refused member.
    dir.write("bomb.zip", make_archive(ArchiveKind::Zip, {file("zeros.tw", std::string(65u << 20, '\0')),
                                                          file("after.tw", document("after"))}));
    RunResult r = run_twconv(dir, {"-t", "jsonl", "bomb.zip"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(paths_and_statuses(r.out), ElementsAre("\"bomb.zip!/zeros.tw\" too-large", "\"bomb.zip!/after.tw\" ok"));
    EXPECT_THAT(r.out, HasSubstr("expands more than 100 times its compressed size"));
}

TEST(ArchiveMembers, ADamagedArchiveGivesARecordForWhatCouldNotBeRead) {
    ScratchDir dir;
    // The second member does not compress: the cut falls inside it.
    std::string noise(200000, '\0');
    // The fixed seed gives the same bytes in every run. The top eight bits of the state are used
    // because the lowest bits of such a generator repeat after at most 256 steps and would
    // compress well.
    uint32_t state = 1;
    for (char& c : noise) c = char((state = state * 1103515245u + 12345u) >> 24);
    std::string whole =
        make_archive(ArchiveKind::TarGz, {file("first.tw", document("first")), file("second.tw", noise)});
    // The first document is tiny next to the 200000 bytes of noise, so half of the archive still
    // holds it whole.
    dir.write("cut.tgz", whole.substr(0, whole.size() / 2));
    // The zip signature makes this recognised as an archive, but no member follows it, so the
    // record names the archive itself.
    dir.write("junk.zip", std::string("PK\x03\x04", 4) + std::string(100, '\x7f'));
    RunResult r = run_twconv(dir, {"-t", "jsonl", "cut.tgz", "junk.zip"});
    EXPECT_EQ(r.exitCode, 1);
    const std::vector<std::string> got = paths_and_statuses(r.out);
    // At least three records are needed: the good member, the damage in cut.tgz and junk.zip. How
    // many the damage gives is left open; only the first and last are fixed. Stopping here also
    // keeps front and back from being called on an empty list.
    ASSERT_GE(got.size(), 3u) << r.out;
    EXPECT_EQ(got.front(), "\"cut.tgz!/first.tw\" ok");
    EXPECT_EQ(got.back(), "\"junk.zip\" error");
    EXPECT_THAT(r.out, HasSubstr("damaged"));
}

TEST(ArchiveMembers, TheLimitsOnMembersAndExpandedBytesEndTheArchiveWithARecord) {
    ScratchDir dir;
    const std::string doc = document("limited");
    dir.write("three.zip", make_archive(ArchiveKind::Zip, {file("1.tw", doc), file("2.tw", doc), file("3.tw", doc)}));
    RunResult members = run_twconv(dir, {"-t", "jsonl", "--max-members", "2", "three.zip"});
    EXPECT_EQ(members.exitCode, 1);
    // The member limit is reported under the archive's own path, after the two members that were
    // within it.
    EXPECT_THAT(paths_and_statuses(members.out),
                ElementsAre("\"three.zip!/1.tw\" ok", "\"three.zip!/2.tw\" ok", "\"three.zip\" too-large"));
    EXPECT_THAT(members.out, HasSubstr("more than 2 members; the rest not read"));

    // Room for one and a half documents: with a size of 100 the limit is 150, so the first fits
    // and the second would reach 200. Here the record carries the path of the member that passed
    // the limit, and 3.tw gets none.
    const std::string room = std::to_string(doc.size() + doc.size() / 2);
    RunResult bytes = run_twconv(dir, {"-t", "jsonl", "--max-archive-bytes", room, "three.zip"});
    EXPECT_EQ(bytes.exitCode, 1);
    EXPECT_THAT(paths_and_statuses(bytes.out), ElementsAre("\"three.zip!/1.tw\" ok", "\"three.zip!/2.tw\" too-large"));
    EXPECT_THAT(bytes.out, HasSubstr("expand past " + room + " bytes; the rest not read"));
}

// Compressed bytes that hold no archive are an input like any other.
TEST(ArchiveMembers, ACompressedFileThatIsNoArchiveIsConvertedAsItIs) {
    ScratchDir dir;
    dir.write("doc.gz", std::string("\x1f\x8b", 2) + "not really compressed");
    dir.write("plain.tw", std::string("\x1f\x8b", 2) + "not really compressed");
    RunResult gz = run_twconv(dir, {"doc.gz"});
    // The same bytes under two names are compared with each other, so the test does not depend on
    // what converting them gives.
    RunResult plain = run_twconv(dir, {"plain.tw"});
    EXPECT_EQ(gz.exitCode, plain.exitCode);
    EXPECT_EQ(gz.out, plain.out);
}

TEST(FolderWalk, RWalksInByteOrderTakesFilesAndArchivesAndFollowsNoLink) {
    ScratchDir dir;
    dir.write("d/b.tw", document("b"));
    // The two names differ only in case, to fix the order: B is byte 0x42 and b is 0x62, so B.tw
    // comes first. This needs a file system that tells case apart.
    dir.write("d/B.tw", document("B"));
    dir.write("d/sub/c.tw", document("c"));
    dir.write("d/z.zip", make_archive(ArchiveKind::Zip, {file("m.tw", document("m"))}));
    dir.write("d/notes.txt", "not a document");
    dir.write("outside.tw", document("outside"));
    ASSERT_EQ(::symlink("../outside.tw", (dir / "d/link.tw").c_str()), 0);
    // This link leads from d to the folder that holds d, so a walk that followed it would come
    // back to d again and again.
    ASSERT_EQ(::symlink("..", (dir / "d/up").c_str()), 0);

    RunResult r = run_twconv(dir, {"-t", "jsonl", "-r", "--exclude", "*.txt", "--output-dir", "out", "d/"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(paths_and_statuses(r.out),
                ElementsAre("\"d/B.tw\" ok", "\"d/b.tw\" ok", "\"d/link.tw\" skipped", "\"d/sub/c.tw\" ok",
                            "\"d/up\" skipped", "\"d/z.zip!/m.tw\" ok"));
    EXPECT_THAT(dir.files("out"), ElementsAre("d/B.txt", "d/b.txt", "d/sub/c.txt", "d/z.zip/m.txt"));

    RunResult only = run_twconv(dir, {"-t", "jsonl", "-r", "--include", "sub/*", "--include", "*.zip", "d"});
    EXPECT_THAT(paths_and_statuses(only.out), ElementsAre("\"d/sub/c.tw\" ok", "\"d/z.zip!/m.tw\" ok"));

    // Without -r a folder stays an input that fails.
    RunResult plain = run_twconv(dir, {"d"});
    EXPECT_EQ(plain.exitCode, 1);
    // Globs without -r are refused as wrong usage with 2, not as a failed input with 1.
    RunResult globs = run_twconv(dir, {"--include", "*.tw", "d"});
    EXPECT_EQ(globs.exitCode, 2);
}

// The pid of twconv started with `args` in `dir`, its records to `records`.
pid_t start_twconv(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& records) {
    // These strings own the memory that argv points into, so the vector must not change once the
    // pointers are taken, and it must live until the spawn returns.
    std::vector<std::string> all{TWCONV_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out these actions in the order added, so the records path is opened before
    // the change of folder. Writing to a file instead of a pipe means the child cannot block on
    // output that nobody reads.
    posix_spawn_file_actions_addopen(&actions, 1, records.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, TWCONV_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error directly, and the pid has a meaning only when that is 0.
    return spawned == 0 ? pid : -1;
}

TEST(SkipExisting, AKilledBatchLeavesOnlyWholeOutputsAndARerunCompletesIt) {
    ScratchDir dir;
    std::vector<std::string> inputs;
    std::string body;
    // The long body and the 120 inputs keep a single job busy long enough for the kill to land in
    // the middle of the batch.
    for (int p = 0; p < 3000; ++p) body += "Paragraph " + std::to_string(p) + " of a long\x12 document\x12\x14\r\n";
    for (int i = 0; i < 120; ++i) {
        inputs.push_back("in/d" + std::to_string(i) + ".tw");
        dir.write(inputs.back(), tw_document("Document " + std::to_string(i) + "\x14\r\n" + body));
    }
    // Each list ends with --output-dir, so the folder pushed next becomes its value. The inputs
    // may be appended only after that.
    std::vector<std::string> args{"-t", "html", "-j", "1", "--output-dir"};
    std::vector<std::string> clean = args, first = args;
    std::vector<std::string> rerun{"--skip-existing", "-t", "html", "-j", "1", "--output-dir"};
    clean.push_back("clean");
    first.push_back("out");
    rerun.push_back("out");
    for (auto* v : {&clean, &first, &rerun}) v->insert(v->end(), inputs.begin(), inputs.end());
    ASSERT_EQ(run_twconv(dir, clean).exitCode, 0);

    const pid_t pid = start_twconv(dir, first, dir / "first.out");
    // A failed start must end the test here: kill with a pid of -1 would signal every process the
    // user is allowed to signal.
    ASSERT_GT(pid, 0);
    // Killed once a few outputs are in place, in the middle of others.
    auto present = [&] { return std::filesystem::exists(dir / "out") ? dir.files("out").size() : 0; };
    // Polls about once a millisecond and gives up after 20000 rounds, so a batch that writes
    // nothing cannot hang the test.
    for (int waited = 0; waited < 20000 && present() < 5; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A batch that finished by itself would leave all outputs whole and prove nothing about the
    // kill. After waitpid the process is gone, so the listing below no longer changes.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the batch ended before it was killed";
    ASSERT_TRUE(std::filesystem::exists(dir / "out"));
    const std::vector<std::string> left = dir.files("out");
    EXPECT_LT(left.size(), inputs.size());
    // Comparing inside EXPECT_TRUE keeps a failure short: it names the file instead of printing
    // two whole documents.
    for (const std::string& f : left) EXPECT_TRUE(read_file(dir / ("out/" + f)) == read_file(dir / ("clean/" + f))) << f;

    RunResult again = run_twconv(dir, rerun);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    // Each output the kill left in place must count as skipped: with 5 left, the summary has ", 5
    // skipped;".
    EXPECT_THAT(again.err, HasSubstr(", " + std::to_string(left.size()) + " skipped;"));
    EXPECT_EQ(dir.files("out"), dir.files("clean"));
    for (const std::string& f : dir.files("clean"))
        EXPECT_TRUE(read_file(dir / ("out/" + f)) == read_file(dir / ("clean/" + f))) << f;

    // An input newer than its output is converted again.
    const std::string touched = dir / inputs.front();
    // UTIME_NOW sets both times to the current time, and the seconds field is then ignored.
    struct timespec later[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    // File times can advance in steps of several milliseconds, so the pause makes sure that the
    // input's new time is later than its output's.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(::utimensat(AT_FDCWD, touched.c_str(), later, 0), 0);
    RunResult third = run_twconv(dir, rerun);
    EXPECT_EQ(third.exitCode, 0);
    // Of the 120 inputs only the touched one is converted, which leaves 119 skipped.
    EXPECT_THAT(third.err, HasSubstr(std::to_string(inputs.size()) + " inputs: 1 converted, 0 failed, "
                                     + std::to_string(inputs.size() - 1) + " skipped;"));

    // Without an output folder --skip-existing is refused as wrong usage.
    EXPECT_EQ(run_twconv(dir, {"--skip-existing", "in/d0.tw"}).exitCode, 2);
}

} // namespace
} // namespace kqtest
