// Batches through the public header <kq/batch.h>: input order at any
// number of workers, fail-fast, a failing input's record, the output
// folder's jail, and outputs held in bounded memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "convert_helper.h"
#include "kq/batch.h"
#include "kq/support/json_text.h"

namespace kqtest {
namespace {

namespace fs = std::filesystem;
using kq::convert::Batch;
using kq::convert::BatchItem;
using kq::convert::BatchOptions;
using kq::convert::BatchSummary;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A folder of documents of different sizes, removed afterwards.
class BatchFolder : public ::testing::Test {
protected:
    BatchFolder() {
        std::string pattern = (fs::temp_directory_path() / "kq-batch-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
    }
    ~BatchFolder() override { fs::remove_all(root_); }

    std::string path(const std::string& name) const { return (root_ / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) const {
        fs::create_directories((root_ / name).parent_path());
        std::ofstream(root_ / name, std::ios::binary) << bytes;
        return path(name);
    }
    // Documents whose sizes differ widely, so that workers finish out of order.
    std::vector<std::string> documents(int count) const {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i)
            paths.push_back(write("d" + std::to_string(i) + ".tw", numbered_paragraphs(i % 5 == 0 ? 12000 : 1 + i)));
        return paths;
    }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string converted(const std::string& file, Format format) {
        std::string out;
        Options o = options_for(format);
        o.title = fs::path(file).filename().string();
        converter().convert(Input::path(file), Output::buffer(out), o);
        return out;
    }
    // Runs a batch over `paths`; the items in the order they were emitted.
    static BatchSummary run(BatchOptions options, const std::vector<std::string>& paths,
                            std::vector<BatchItem>* items = nullptr) {
        Batch batch(std::move(options));
        auto source = kq::convert::paths_source(paths);
        return batch.run(converter(), *source, [&](BatchItem& item) {
            if (items != nullptr) items->push_back(item);
        });
    }

    fs::path root_;
};

TEST_F(BatchFolder, OutputsComeInInputOrderAtAnyNumberOfWorkers) {
    const std::vector<std::string> paths = documents(40);
    std::string expected;
    for (const std::string& p : paths) expected += converted(p, Format::Html);
    for (unsigned jobs : {1u, 3u, 15u}) {
        BatchOptions o;
        o.convert.format = Format::Html;
        o.jobs = jobs;
        o.outputFile = path("all.html");
        std::vector<BatchItem> items;
        const BatchSummary summary = run(o, paths, &items);
        EXPECT_EQ(summary.succeeded, paths.size());
        // Not EXPECT_EQ: its difference of two large texts takes too long.
        EXPECT_TRUE(read(path("all.html")) == expected) << jobs << " workers";
        ASSERT_EQ(items.size(), paths.size());
        for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].index, i);
    }
}

TEST_F(BatchFolder, CollectedOutputsComeOnceEachInOrderOrAsTheyFinish) {
    const std::vector<std::string> paths = documents(30);
    for (bool ordered : {true, false}) {
        BatchOptions o;
        o.jobs = 6;
        o.ordered = ordered;
        o.collect = true;
        std::vector<std::string> contents(paths.size());
        std::vector<std::size_t> order;
        Batch batch(o);
        auto source = kq::convert::paths_source(paths);
        batch.run(converter(), *source, [&](BatchItem& item) {
            order.push_back(item.index);
            contents[item.index] = *item.content;
        });
        for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_TRUE(contents[i] == converted(paths[i], Format::Text)) << i;
        std::vector<std::size_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i], i);
        if (ordered) {
            EXPECT_EQ(order, sorted);
        }
    }
}

TEST_F(BatchFolder, FailFastEmitsNothingAfterTheFirstFailureAndLeavesTheFileUnwritten) {
    std::vector<std::string> paths = documents(12);
    paths.insert(paths.begin() + 4, path("missing.tw"));
    BatchOptions o;
    o.jobs = 4;
    o.failFast = true;
    o.outputFile = path("out.txt");
    std::vector<BatchItem> items;
    const BatchSummary summary = run(o, paths, &items);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items.back().result.status, Status::InputError);
    EXPECT_THAT(items.back().result.error, HasSubstr("missing.tw: No such file or directory"));
    EXPECT_TRUE(summary.stopped);
    EXPECT_EQ(summary.succeeded, 4u);
    EXPECT_FALSE(fs::exists(path("out.txt")));
}

TEST_F(BatchFolder, AFailingInputHasTheLibrarysRecordAndTheOthersGoOn) {
    const std::string good = write("good.tw", numbered_paragraphs(3));
    const std::string missing = path("missing.tw");
    BatchOptions o;
    o.convert.format = Format::Jsonl;
    o.jobs = 2;
    o.outputFile = path("records.jsonl");
    std::vector<BatchItem> items;
    run(o, {good, missing, good}, &items);
    ASSERT_EQ(items.size(), 3u);
    std::istringstream lines(read(path("records.jsonl")));
    std::vector<std::string> records;
    for (std::string line; std::getline(lines, line);) records.push_back(line + "\n");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1], kq::convert::jsonl_record(missing, items[1].result));
    EXPECT_THAT(records[1], HasSubstr("\"status\":\"error\",\"error\":\"" + missing + ": No such file or directory\""));
    EXPECT_THAT(records[1], HasSubstr("\"metadata\":null,\"content\":null,\"type\":null,\"sha256\":null}"));
    EXPECT_THAT(records[0], HasSubstr("\"status\":\"ok\""));
    EXPECT_EQ(records[0].substr(records[0].find("\"metadata\"")), records[2].substr(records[2].find("\"metadata\"")));
}

// The batch converts the content in jsonlContent's format and writes the
// record around it itself: the conversion it asks of the library is a
// Markdown one, with no jsonl content of its own to refuse.
TEST_F(BatchFolder, JsonlRecordsHoldTheContentInTheFormatAskedFor) {
    const std::string doc = SAMPLES_DIR "/report.tw";
    ASSERT_NE(converted(doc, Format::Markdown), converted(doc, Format::Text)); // the content tells them apart
    BatchOptions o;
    o.convert = options_for(Format::Jsonl);
    o.convert.jsonlContent = Format::Markdown;
    o.jobs = 2;
    o.outputFile = path("records.jsonl");
    std::vector<BatchItem> items;
    const BatchSummary summary = run(o, {doc, doc}, &items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(summary.succeeded, 2u);
    // Each record: the library's record of the conversion, its content the
    // Markdown conversion of the document.
    std::string content = "\"content\":\"";
    kq::support::append_json_escaped(content, converted(doc, Format::Markdown));
    content += "\"";
    std::string expected;
    for (const BatchItem& item : items) {
        EXPECT_TRUE(item.result.ok()) << item.result.error;
        std::string record = kq::convert::jsonl_record(doc, item.result);
        const std::string noContent = "\"content\":null,";
        const std::size_t at = record.rfind(noContent);
        ASSERT_NE(at, std::string::npos) << record;
        expected += record.replace(at, noContent.size() - 1, content);
    }
    EXPECT_EQ(read(path("records.jsonl")), expected);
}

TEST_F(BatchFolder, NoOutputLeavesTheOutputFolder) {
    const std::string doc = numbered_paragraphs(2);
    write("in/x/deep/b.tw", doc);
    write("in/up.tw", doc);
    fs::create_directories(path("od"));
    fs::create_directories(path("outside"));
    fs::create_symlink(path("outside"), path("od/x"));
    BatchOptions o;
    o.outputDir = path("od");
    std::vector<BatchItem> items;
    // Run from inside `in`, so that the paths are relative: "../" climbs.
    const fs::path before = fs::current_path();
    fs::current_path(path("in"));
    run(o, {"x/deep/b.tw", "../in/up.tw", "up.tw"}, &items);
    fs::current_path(before);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].result.status, Status::OutputError);
    EXPECT_EQ(items[0].result.error, path("od") + "/x/deep/b.txt: its folder " + path("od")
                                         + "/x is a symbolic link; not followed inside the output folder");
    EXPECT_TRUE(fs::is_empty(path("outside")));
    EXPECT_EQ(items[1].outputPath, path("od") + "/__/in/up.txt");
    EXPECT_EQ(read(path("od/__/in/up.txt")), read(path("od/up.txt")));
    EXPECT_TRUE(items[1].result.ok() && items[2].result.ok());
}

// Inputs that come late (a list's) are checked one by one as workers take
// them, on several threads at once: an output written twice, an output that
// would replace an input known before.
TEST_F(BatchFolder, LateInputsAreCheckedAgainstTheOutputsAsTheyCome) {
    documents(60);
    const std::string inFolder = write("od/d5.tw", numbered_paragraphs(2)); // an input where d5.tw's output goes
    // Relative paths, from the folder: d3.tw's output is od/d3.tw.
    std::vector<kq::convert::BatchInput> inputs{kq::convert::BatchInput::from_path("od/d5.tw", true)};
    for (int i = 0; i < 60; ++i)
        if (i != 5) inputs.push_back(kq::convert::BatchInput::from_path("d" + std::to_string(i) + ".tw", true));
    // Past the window of sixteen inputs (four workers): taken once those it
    // collides with are emitted, and so checked.
    inputs.push_back(kq::convert::BatchInput::from_path("d5.tw", true));
    inputs.push_back(kq::convert::BatchInput::from_path("d3.tw", true));
    BatchOptions o;
    o.jobs = 4;
    o.outputDir = "od";
    o.outputExtension = ".tw";
    std::size_t next = 0;
    auto source = kq::convert::callback_source([&]() -> std::optional<kq::convert::BatchInput> {
        if (next == inputs.size()) return std::nullopt;
        return inputs[next++];
    });
    std::vector<BatchItem> items;
    const fs::path before = fs::current_path();
    fs::current_path(root_);
    Batch batch(o);
    batch.run(converter(), *source, [&](BatchItem& item) { items.push_back(item); });
    fs::current_path(before);
    ASSERT_EQ(items.size(), inputs.size());
    std::vector<std::size_t> failed;
    for (const BatchItem& item : items)
        if (!item.result.ok()) failed.push_back(item.index);
    EXPECT_THAT(failed, ElementsAre(60, 61));
    EXPECT_EQ(items[60].result.error, "od/d5.tw: is an input; refusing to overwrite it");
    EXPECT_EQ(items[61].result.error, "od/d3.tw: would be written again, for d3.tw as for d3.tw");
    EXPECT_EQ(read(inFolder), numbered_paragraphs(2));
}

// A jsonl record is written only once its content is complete: past
// kBatchMemoryPerOutput the content is held in a temporary file, never in
// memory. With no temporary folder to be had, such a record fails (and says
// where it could not be kept), while a smaller one before it is written.
TEST_F(BatchFolder, ARecordPastTheMemoryBoundIsHeldInTheTemporaryFolder) {
    const std::string small = write("small.tw", numbered_paragraphs(10));
    const std::string large = write("large.tw", numbered_paragraphs(20000)); // about 600 KiB of text
    ASSERT_GT(converted(large, Format::Text).size(), kq::convert::kBatchMemoryPerOutput);
    const char* saved = std::getenv("TMPDIR");
    const std::string savedValue = saved != nullptr ? saved : "";
    ::setenv("TMPDIR", path("no-such-folder").c_str(), 1);
    BatchOptions o;
    o.convert.format = Format::Jsonl;
    o.jobs = 1;
    o.outputFile = path("records.jsonl");
    std::vector<BatchItem> items;
    run(o, {small, large}, &items);
    if (saved != nullptr) ::setenv("TMPDIR", savedValue.c_str(), 1);
    else ::unsetenv("TMPDIR");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].result.ok()) << items[0].result.error;
    EXPECT_EQ(items[1].result.status, Status::OutputError);
    EXPECT_THAT(items[1].result.error,
                HasSubstr(": cannot keep the output of " + large + " in a temporary file in " + path("no-such-folder")));
    const std::string records = read(path("records.jsonl"));
    EXPECT_EQ(std::count(records.begin(), records.end(), '\n'), 2);
}

} // namespace
} // namespace kqtest
