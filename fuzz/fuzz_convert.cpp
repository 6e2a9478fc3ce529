// The conversion library over any document: the first two bytes choose the
// format (from the library's table) and the options that apply to it, the
// rest is the document, converted in memory. Whatever the bytes, the
// conversion succeeds; a text format's output is valid UTF-8 of as many
// characters as the result says, and HTML carries no control character
// other than tab and line feed; a package (docx, odt) is a zip of as many
// bytes as the result says.
#include <kq/convert.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using kq::convert::Format;

[[noreturn]] void fail(const char* what, const kq::convert::Options& options) {
    std::fprintf(stderr, "fuzz_convert: %s (format %s)\n", what, kq::convert::format_name(options.format));
    std::abort();
}

// The number of code points, or -1 when the bytes are not UTF-8.
long long code_points(std::string_view s) {
    long long n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return -1;
        uint32_t cp = len == 1 ? b : b & (0x7Fu >> len);
        for (std::size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c >> 6) != 2) return -1;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        static constexpr uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
        i += len;
    }
    return n;
}

bool has_forbidden_control(std::string_view html) {
    for (std::size_t i = 0; i < html.size(); ++i) {
        const auto b = static_cast<unsigned char>(html[i]);
        if ((b < 0x20 && b != '\t' && b != '\n') || b == 0x7F) return true;
        // U+0080 to U+009F are C2 80 to C2 9F.
        if (b == 0xC2 && i + 1 < html.size() && static_cast<unsigned char>(html[i + 1]) < 0xA0) return true;
    }
    return false;
}

kq::convert::Options options_from(uint8_t choice, uint8_t more) {
    const auto formats = kq::convert::formats();
    const auto codepages = kq::convert::codepages();
    kq::convert::Options o;
    // The low three bits of the first byte and the top bit of the second.
    const kq::convert::FormatInfo& format = formats[((choice & 7) | ((more & 0x80) >> 4)) % formats.size()];
    o.format = format.format;
    // The fourth choice: the page guessed from the bytes.
    const std::size_t page = (choice >> 3) & 3;
    o.codepage = page < codepages.size() ? codepages[page] : kq::convert::kCodepageAuto;
    o.commands = (choice & 0x20) ? kq::convert::Commands::Keep : kq::convert::Commands::Drop;
    // A content other than text, standalone and no tables only where the
    // table says they apply, as check_options asks.
    if (o.format == Format::Jsonl && (more & 1)) o.jsonlContent = Format::Markdown;
    const bool tablesApply = kq::convert::format_info(o.format == Format::Jsonl ? o.jsonlContent : o.format).tables;
    o.tables = !tablesApply || (choice & 0x40) == 0;
    o.standalone = format.standalone && (choice & 0x80) != 0;
    // Now and then a character limit, to cut the output at a break.
    if (more & 2) o.maxChars = more >> 2;
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const kq::convert::Converter converter;
    if (size < 2) return 0;
    kq::convert::Options options = options_from(data[0], data[1]);
    std::string out;
    kq::convert::Result r = converter.convert(kq::convert::Input::bytes(data + 2, size - 2),
                                              kq::convert::Output::buffer(out), options);
    // Bytes that look like another type of file are refused, and converted when forced.
    if (r.status == kq::convert::Status::NotTotalWord) {
        // Only a jsonl record says it was refused.
        if (options.format != Format::Jsonl && !out.empty()) fail("a refused input wrote output", options);
        out.clear();
        options.force = true;
        r = converter.convert(kq::convert::Input::bytes(data + 2, size - 2), kq::convert::Output::buffer(out),
                              options);
    }
    if (!r.ok()) fail(r.error.c_str(), options);
    if (!kq::convert::format_info(options.format).utf8) {
        if (!out.starts_with("PK\x03\x04")) fail("a package that is no zip", options);
        if (out.size() != r.charsOut) fail("bytes written differ from the result's count", options);
        return 0;
    }
    const long long chars = code_points(out);
    if (chars < 0) fail("output is not UTF-8", options);
    if (options.format != Format::Jsonl && static_cast<uint64_t>(chars) != r.charsOut)
        fail("characters written differ from the result's count", options);
    if (options.format == Format::Html && has_forbidden_control(out)) fail("a control character in HTML", options);
    return 0;
}
