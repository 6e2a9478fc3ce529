/*
 * Turns generator output and rulers into values the tests can compare: whole documents as strings,
 * switch lines as numbers and tab stops as recorder lines.
 */
#include "twgen_test_support.h"

#include <cstdlib>

#include "trace_line.h"
#include "twgen/byte_sink.h"

namespace twgentest {

std::string generated(const twgen::GenOptions& o, twgen::GenStats* stats) {
    twgen::StringSink sink;
    twgen::GenStats s = twgen::generate(o, sink);
    if (stats != nullptr) *stats = s;
    return sink.bytes();
}

std::vector<int> switch_numbers(const std::string& doc) {
    std::vector<int> numbers;
    const size_t bodyEnd = doc.find("\n..LYT ");
    for (size_t at = 0; at < bodyEnd; at = doc.find('\n', at) + 1) {
        // A line starts after a line feed; the two bytes after 0x14 are CR LF.
        if (doc.compare(at, 8, "..LAYOUT") == 0 || doc.compare(at, 8, "..TWFMT ") == 0)
            numbers.push_back(std::atoi(doc.substr(at + 8, 3).c_str()));
        // After the last line feed, find gives npos and npos + 1 wraps to 0, so without this break
        // the loop would start again from the top.
        if (doc.find('\n', at) == std::string::npos) break;
    }
    return numbers;
}

std::vector<std::string> tab_lines(const std::string& ruler) {
    std::vector<std::string> lines;
    // Each stop takes four characters, a marker, two hex digits and a separator: "!28;" gives 40 *
    // 144 = 5760. An incomplete group at the end is ignored.
    for (size_t i = 0; i + 3 < ruler.size(); i += 4) {
        const char marker = ruler[i];
        const int position = std::stoi(ruler.substr(i + 1, 2), nullptr, 16) * 144;
        int kind = 0, align = 0;
        switch (marker) {
        case '+': kind = 1; break;
        case '<': kind = 2; break;
        case '!': kind = 3; break;
        case ',':
        case '.': kind = 4, align = marker; break;
        default: continue; // margins and the first-line indent
        }
        lines.push_back(kqtest::call_line<SO_PUTTABSTOP>(kind, align, 0, position));
    }
    return lines;
}

} // namespace twgentest
