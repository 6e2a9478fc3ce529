// The seed corpora of the module's two fuzz targets (fuzz/corpus/document
// and fuzz/corpus/resume) and the regression documents, each input through
// both checks: the whole document and resume equivalence. A regression
// document is kept in tests/robustness/regressions for each fault a fuzzer
// finds, named after it; none has been found, so the folder does not exist
// yet and is passed over, as a missing folder is.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "documents.h"
#include "driver.h"

namespace kqrobust {
namespace {

std::vector<std::filesystem::path> corpus_files() {
    std::vector<std::filesystem::path> files;
    std::stringstream dirs(KQ_CORPUS_DIRS);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
    }
    return files;
}

TEST(CorpusReplay, EveryInputPassesBothFuzzChecks) {
    const kqtest::TwModule& m = kqtest::TwModule::get();
    std::vector<std::filesystem::path> files = corpus_files();
    ASSERT_GT(files.size(), 10u);
    for (const auto& path : files) {
        std::vector<uint8_t> input = file_bytes(path.string());
        ConfiguredDocument in = parse_input(input);
        EXPECT_EQ(check_whole_document(m, in.config, in.document), "") << path;
        EXPECT_EQ(check_resume(m, in.config, in.document), "") << path;
    }
}

} // namespace
} // namespace kqrobust
