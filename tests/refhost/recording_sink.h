// A Sink that writes every call as one line, in the form of the test
// recorder's routines ("char 65", "tab 1 0 0 2880", "break 1", ...), and can
// stop at breaks.
#pragma once

#include <string>
#include <vector>

#include "kq/sink.h"

namespace kqtest {

// Callbacks become text lines, built by line and appended to calls in order of arrival, so that
// whole reads compare as vectors of strings. The list grows until its user clears it, which is how
// callers keep reads apart. Only on_break answers the reader, with stopAtBreaks.
struct RecordingSink : kq::Sink {
    std::vector<std::string> calls;
    bool stopAtBreaks = false;

    // long long holds both the signed and the unsigned 32-bit arguments without changing their
    // values.
    static std::string line(const char* name, std::initializer_list<long long> args) {
        std::string s = name;
        for (long long a : args) s += " " + std::to_string(a);
        return s;
    }
    void on_char(uint16_t ch) override { calls.push_back(line("char", {ch})); }
    void on_special_char(int32_t code) override { calls.push_back(line("special", {code})); }
    void on_tab_stop(const SoTabStop& t) override {
        calls.push_back(line("tab", {t.kind, t.alignChar, t.zero, t.position}));
    }
    bool on_break(int32_t kind, int32_t zero) override {
        // The second number is written only when it is not 0, so an unexpected value shows up as a
        // different line.
        calls.push_back(zero == 0 ? line("break", {kind}) : line("break", {kind, zero}));
        return stopAtBreaks;
    }
    void on_section(int32_t a, int32_t b, int32_t c) override {
        calls.push_back(line("section", {a, b, c}));
    }
    void on_font_size(uint16_t size) override { calls.push_back(line("fontsize", {size})); }
    void on_spacing(int32_t three, uint32_t value, int32_t z1, int32_t z2) override {
        calls.push_back(line("spacing", {three, value, z1, z2}));
    }
    void on_format(int32_t sel, int32_t a, int32_t b, int32_t c) override {
        calls.push_back(line("format", {sel, a, b, c}));
    }
};

} // namespace kqtest
