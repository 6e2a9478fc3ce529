// raw: one line per output call, the routine's name and every argument it
// received in decimal, and one line per read with its result:
//   char 72 | special 1 | tabstop KIND ALIGNCHAR 0 POSITION | break KIND 0 |
//   section 0 0 0 | fontsize 12 | spacing 3 480 0 0 | format SEL A B C |
//   read 0
// Every call also goes through a pipeline that writes nothing, for the
// metadata and the limits.

#include <string>
#include <string_view>

#include "decimal_text.h"
#include "pipeline.h"
#include "sinks.h"

namespace kq::convert::detail {

namespace {

// The routine's word in the trace, from the list of routines.
constexpr std::string_view trace_word(uint16_t routine) {
    switch (routine) {
#define KQ_TRACE_WORD(ID, id, Name, word, ...) case ID: return word;
        KQ_OUTPUT_ROUTINES(KQ_TRACE_WORD)
#undef KQ_TRACE_WORD
    }
    return {};
}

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
        trace<SO_PUTCHAR>(ch);
        counts_.on_char(ch);
    }
    void on_special_char(int32_t code) override {
        trace<SO_PUTSPECIALCHAR>(code);
        counts_.on_special_char(code);
    }
    void on_tab_stop(const SoTabStop& t) override {
        trace<SO_PUTTABSTOP>(t.kind, t.alignChar, t.zero, t.position);
        counts_.on_tab_stop(t);
    }
    bool on_break(int32_t kind, int32_t zero) override {
        trace<SO_PUTBREAK>(kind, zero);
        return counts_.on_break(kind, zero);
    }
    void on_section(int32_t a, int32_t b, int32_t c) override { trace<SO_PUTSECTION>(a, b, c); }
    void on_font_size(uint16_t size) override {
        trace<SO_PUTFONTSIZE>(size);
        counts_.on_font_size(size);
    }
    void on_spacing(int32_t three, uint32_t value, int32_t z1, int32_t z2) override {
        trace<SO_PUTSPACING>(three, value, z1, z2);
        counts_.on_spacing(three, value, z1, z2);
    }
    void on_format(int32_t sel, int32_t a, int32_t b, int32_t c) override {
        trace<SO_PUTFORMAT>(sel, a, b, c);
        counts_.on_format(sel, a, b, c);
    }
    void read_ended(int32_t result) override { line("read", result); }
    void finish(Metadata& metadata) override { counts_.finish(metadata); }
    std::optional<TextEnd> cut() const noexcept override { return counts_.cut(); }

private:
    template <uint16_t Id, typename... Values>
    void trace(Values... values) {
        line(trace_word(Id), values...);
    }
    // "WORD V1 V2 ...", the values in decimal.
    template <typename... Values>
    void line(std::string_view word, Values... values) {
        buffer_.assign(word);
        ((buffer_ += ' ', append_decimal(buffer_, int64_t(values))), ...);
        buffer_ += '\n';
        out_.write(buffer_);
    }

    Writer& out_;
    std::string buffer_;
    RendererPipeline<Silent> counts_;
};

} // namespace

std::unique_ptr<DocumentSink> make_raw_sink(Writer& out, const PipelineSettings& settings) {
    return std::make_unique<RawSink>(out, settings);
}

} // namespace kq::convert::detail
