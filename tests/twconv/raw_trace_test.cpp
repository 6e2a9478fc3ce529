// The raw trace of every bundled sample and fixture is exactly what a
// recording test host sees, call for call.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert_helper.h"
#include "test_document.h"
#include "twconv_runner.h"

namespace kqtest {
namespace {

// The recorder writes the raw trace's lines; the raw trace also shows the
// section call and each read's result, which the recorder does not see.
std::vector<std::string> recorder_form(const std::string& raw) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = raw.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = raw.substr(start, end - start);
        if (line.rfind("section ", 0) == 0 || line.rfind("read ", 0) == 0) continue;
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> documents() {
    std::vector<std::string> paths;
    for (const char* dir : {FIXTURES_DIR, SAMPLES_DIR}) {
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".tw") paths.push_back(e.path().string());
    }
    return paths;
}

TEST(RawTrace, EqualsWhatARecordingHostSees) {
    const std::vector<std::string> paths = documents();
    ASSERT_GE(paths.size(), 3u);
    for (const std::string& path : paths) {
        const std::string bytes = read_file(path);
        const std::string raw = convert_to_string(bytes, twconv::Format::Raw);
        EXPECT_EQ(raw.substr(0, 14), "section 0 0 0\n") << path;
        const bool textEnd = raw.ends_with("break 2 0\nread 0\n");
        const bool inputEnd = raw.ends_with("break 2 0\nread -1\n");
        EXPECT_TRUE(textEnd || inputEnd) << path;
        EXPECT_EQ(recorder_form(raw), decode_calls(bytes)) << path;
    }
}

} // namespace
} // namespace kqtest
