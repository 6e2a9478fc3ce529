// The regression corpus (one document for each fault the fuzzers found,
// named after it) and the seed corpus, replayed through both fuzz checks.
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
