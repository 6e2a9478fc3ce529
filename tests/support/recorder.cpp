/*
 * Records the output routine calls of a module as text, one line per call in order of arrival.
 * install hands the routines over with the Recorder itself as first user value and its tag as
 * second; each routine gets the Recorder back through check and appends to calls. Only on_break
 * can give a configurable answer, through breakAnswer, which stop_at and stop_at_every_break set.
 */
#include "recorder.h"

#include <algorithm>

#include "host/output_routines.h"
#include "install_routines.h"
#include "trace_line.h"
#include "tw_module.h"

namespace kqtest {

namespace {

// A wrong second value is counted, not fatal, so the call is still recorded. The first must be the
// Recorder, as it is dereferenced at once.
Recorder* check(void* user1, void* user2) {
    Recorder* r = static_cast<Recorder*>(user1);
    if (user2 != r->user2Tag()) ++r->userMismatches;
    return r;
}

int32_t on_char(uint16_t ch, void* u1, void* u2) {
    check(u1, u2)->calls.push_back(call_line<SO_PUTCHAR>(ch));
    return 0;
}
int32_t on_special(int32_t code, void* u1, void* u2) {
    check(u1, u2)->calls.push_back(call_line<SO_PUTSPECIALCHAR>(code));
    return 0;
}
int32_t on_tab_stop(const SoTabStop* t, void* u1, void* u2) {
    check(u1, u2)->calls.push_back(call_line<SO_PUTTABSTOP>(t->kind, t->alignChar, t->zero, t->position));
    return 0;
}
// Breaks of every kind are counted before the answer is asked for, so numbers start at 1. With no
// breakAnswer set the result is 0.
int32_t on_break(int32_t kind, int32_t zero, void* u1, void* u2) {
    Recorder* r = check(u1, u2);
    r->calls.push_back(call_line<SO_PUTBREAK>(kind, zero));
    ++r->breaks;
    return r->breakAnswer ? r->breakAnswer(kind, r->breaks) : 0;
}
int32_t on_section(int32_t a, int32_t b, int32_t c, void* u1, void* u2) {
    check(u1, u2)->calls.push_back(call_line<SO_PUTSECTION>(a, b, c));
    return 7; // not looked at
}
int32_t on_font_size(uint16_t size, void* u1, void* u2) {
    check(u1, u2)->calls.push_back(call_line<SO_PUTFONTSIZE>(size));
    return 0;
}
int32_t on_spacing(int32_t three, uint32_t value, int32_t z1, int32_t z2, void* u1, void* u2) {
    check(u1, u2)->calls.push_back(call_line<SO_PUTSPACING>(three, value, z1, z2));
    return 0;
}
int32_t on_format(int32_t sel, int32_t a, int32_t b, int32_t c, void* u1, void* u2) {
    check(u1, u2)->calls.push_back(call_line<SO_PUTFORMAT>(sel, a, b, c));
    return 0;
}

} // namespace

// The Recorder's address is handed over, so it must stay alive and in place while proc is used.
// breakAnswer is looked up at each break and may be changed after this.
void Recorder::install(const TwModule& m, TwProc* proc) {
    install_routines(m, proc,
                     {.SoPutChar = on_char,
                      .SoPutSpecialChar = on_special,
                      .SoPutTabStop = on_tab_stop,
                      .SoPutBreak = on_break,
                      .SoPutSection = on_section,
                      .SoPutFontSize = on_font_size,
                      .SoPutSpacing = on_spacing,
                      .SoPutFormat = on_format},
                     this, user2Tag());
}

// Answers 1 only when a listed number falls on a SO_BREAK_TEXT break. With {2}, if the second
// break is of another kind, the answer is 0 and the stop does not move on to the third.
void Recorder::stop_at(std::vector<int> breakNumbers) {
    breakAnswer = [numbers = std::move(breakNumbers)](int32_t kind, int n) {
        return kind == SO_BREAK_TEXT
                    && std::find(numbers.begin(), numbers.end(), n) != numbers.end()
                 ? 1
                 : 0;
    };
}

void Recorder::stop_at_every_break() {
    breakAnswer = [](int32_t kind, int) { return kind == SO_BREAK_TEXT ? 1 : 0; };
}

// Each line gets a newline, the last one too; no lines give an empty string.
std::string join(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

} // namespace kqtest
