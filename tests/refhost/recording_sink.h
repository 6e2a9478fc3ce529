// A Sink that writes every call as the raw trace's line of it (trace_line.h:
// "char 65", "tabstop 1 0 0 2880", "break 1 0", ...), and can stop at breaks.
#pragma once

#include <string>
#include <vector>

#include "kq/sink.h"
#include "trace_line.h"

namespace kqtest {

// Each callback appends one line to calls in the order the module makes them, so a whole read can
// be compared as a list of strings. Nothing here empties the list: a caller that wants the calls
// of one read clears it before that read.
struct RecordingSink : kq::Sink {
    std::vector<std::string> calls;
    bool stopAtBreaks = false;

    void on_char(uint16_t ch) override { calls.push_back(call_line<SO_PUTCHAR>(ch)); }
    void on_special_char(int32_t code) override { calls.push_back(call_line<SO_PUTSPECIALCHAR>(code)); }
    void on_tab_stop(const SoTabStop& t) override {
        calls.push_back(call_line<SO_PUTTABSTOP>(t.kind, t.alignChar, t.zero, t.position));
    }
    // The break is recorded before the answer is given, so the break that stops a read is the last
    // line of that read's calls.
    bool on_break(int32_t kind, int32_t zero) override {
        calls.push_back(call_line<SO_PUTBREAK>(kind, zero));
        return stopAtBreaks;
    }
    void on_section(int32_t a, int32_t b, int32_t c) override {
        calls.push_back(call_line<SO_PUTSECTION>(a, b, c));
    }
    void on_font_size(uint16_t size) override { calls.push_back(call_line<SO_PUTFONTSIZE>(size)); }
    void on_spacing(int32_t three, uint32_t value, int32_t z1, int32_t z2) override {
        calls.push_back(call_line<SO_PUTSPACING>(three, value, z1, z2));
    }
    void on_format(int32_t sel, int32_t a, int32_t b, int32_t c) override {
        calls.push_back(call_line<SO_PUTFORMAT>(sel, a, b, c));
    }
};

} // namespace kqtest
