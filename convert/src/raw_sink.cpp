// raw: one line per output call, the routine's name and every argument it
// received in decimal, and one line per read with its result:
//   char 72 | special 1 | tabstop KIND ALIGNCHAR 0 POSITION | break KIND 0 |
//   section 0 0 0 | fontsize 12 | spacing 3 480 0 0 | format SEL A B C |
//   read 0
// Every call also goes through a pipeline that writes nothing, for the
// metadata and the limits.
#include <fmt/format.h>

#include "pipeline.h"
#include "sinks.h"

namespace kq::convert::detail {

namespace {

// A renderer that shows nothing.
class Silent final : public FormatSink {
public:
    using FormatSink::FormatSink;
    void on_char(uint16_t) override {}
};

class RawSink final : public DocumentSink {
public:
    RawSink(Writer& out, const PipelineSettings& settings) : out_(out), counts_(out, settings) {}

    void on_char(uint16_t ch) override {
        line("char {}\n", ch);
        counts_.on_char(ch);
    }
    void on_special_char(int32_t code) override {
        line("special {}\n", code);
        counts_.on_special_char(code);
    }
    void on_tab_stop(const SoTabStop& t) override {
        line("tabstop {} {} {} {}\n", t.kind, t.alignChar, t.zero, t.position);
        counts_.on_tab_stop(t);
    }
    bool on_break(int32_t kind, int32_t zero) override {
        line("break {} {}\n", kind, zero);
        return counts_.on_break(kind, zero);
    }
    void on_section(int32_t a, int32_t b, int32_t c) override { line("section {} {} {}\n", a, b, c); }
    void on_font_size(uint16_t size) override {
        line("fontsize {}\n", size);
        counts_.on_font_size(size);
    }
    void on_spacing(int32_t three, uint32_t value, int32_t z1, int32_t z2) override {
        line("spacing {} {} {} {}\n", three, value, z1, z2);
        counts_.on_spacing(three, value, z1, z2);
    }
    void on_format(int32_t sel, int32_t a, int32_t b, int32_t c) override {
        line("format {} {} {} {}\n", sel, a, b, c);
        counts_.on_format(sel, a, b, c);
    }
    void read_ended(int32_t result) override { line("read {}\n", result); }
    void finish(Metadata& metadata) override { counts_.finish(metadata); }
    std::optional<TextEnd> cut() const noexcept override { return counts_.cut(); }

private:
    template <typename... Args>
    void line(fmt::format_string<Args...> f, Args&&... args) {
        buffer_.clear();
        fmt::format_to(std::back_inserter(buffer_), f, std::forward<Args>(args)...);
        out_.write(std::string_view(buffer_.data(), buffer_.size()));
    }

    Writer& out_;
    fmt::memory_buffer buffer_;
    RendererPipeline<Silent> counts_;
};

} // namespace

std::unique_ptr<DocumentSink> make_raw_sink(Writer& out, const PipelineSettings& settings) {
    return std::make_unique<RawSink>(out, settings);
}

} // namespace kq::convert::detail
