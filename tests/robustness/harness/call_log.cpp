/*
 * Turns each output routine the module calls into a compact OutputCall and holds the module to a
 * work limit while a read is still running. The callbacks find their log through user1, check
 * arguments, and pass the call to note(), which appends it and measures the work. Breaks then go
 * on to answer_break() for the host's reply. A wrong argument is only remembered in fault, while
 * excess work aborts the process.
 */
#include "call_log.h"

#include <cstdio>
#include <cstdlib>

#include "host/output_routines.h"
#include "install_routines.h"
#include "trace_line.h"
#include "work_bound.h"

namespace kqrobust {

namespace {

// Only the first fault is kept, so a later one cannot hide the cause.
CallLog* log_of(void* user1, void* user2) {
    CallLog* log = static_cast<CallLog*>(user1);
    if (user2 != log->user2_tag() && log->fault.empty()) log->fault = "user2 not passed back";
    return log;
}

int32_t on_char(uint16_t ch, void* u1, void* u2) {
    CallLog* log = log_of(u1, u2);
    if (ch > 255 && log->fault.empty()) log->fault = "SoPutChar above 255";
    log->note({SO_PUTCHAR, ch, 0, 0, 0});
    return 0;
}
int32_t on_special(int32_t code, void* u1, void* u2) {
    log_of(u1, u2)->note({SO_PUTSPECIALCHAR, code, 0, 0, 0});
    return 0;
}
int32_t on_tab_stop(const SoTabStop* t, void* u1, void* u2) {
    CallLog* log = log_of(u1, u2);
    // Kind 4 must carry a comma (44) or a full stop (46) as its alignment character; kinds 1 to 3
    // must carry 0.
    bool aligned = t->kind == 4;
    bool valid = t->kind >= 1 && t->kind <= 4 && t->zero == 0
              && (aligned ? t->alignChar == 44 || t->alignChar == 46 : t->alignChar == 0);
    if (!valid && log->fault.empty()) log->fault = "malformed tab-stop record";
    log->note({SO_PUTTABSTOP, t->kind, t->alignChar, t->zero, t->position});
    return 0;
}
int32_t on_break(int32_t kind, int32_t zero, void* u1, void* u2) {
    CallLog* log = log_of(u1, u2);
    if ((zero != 0 || (kind != 1 && kind != 2)) && log->fault.empty())
        log->fault = "SoPutBreak with unknown arguments";
    // Must come before answer_break(), since note() clears the lastStopped that answer_break()
    // sets.
    log->note({SO_PUTBREAK, kind, zero, 0, 0});
    return log->answer_break(kind);
}
int32_t on_section(int32_t a, int32_t b, int32_t c, void* u1, void* u2) {
    log_of(u1, u2)->note({SO_PUTSECTION, a, b, c, 0});
    return 3; // not looked at
}
int32_t on_font_size(uint16_t size, void* u1, void* u2) {
    log_of(u1, u2)->note({SO_PUTFONTSIZE, size, 0, 0, 0});
    return 0;
}
int32_t on_spacing(int32_t three, uint32_t value, int32_t z1, int32_t z2, void* u1, void* u2) {
    // A value above 0x7FFFFFFF is logged as negative: 0xFFFFFFFF becomes -1.
    log_of(u1, u2)->note({SO_PUTSPACING, three, static_cast<int32_t>(value), z1, z2});
    return 0;
}
int32_t on_format(int32_t sel, int32_t a, int32_t b, int32_t c, void* u1, void* u2) {
    log_of(u1, u2)->note({SO_PUTFORMAT, sel, a, b, c});
    return 0;
}

} // namespace

std::string to_string(const OutputCall& c) {
    const int64_t values[] = {c.a, c.b, c.c, c.d};
    return kqtest::trace_line(kqtest::trace_word(c.routine),
                              std::span(values, kqtest::trace_value_count(c.routine)));
}

void CallLog::install(const kqtest::TwModule& m, TwProc* proc) {
    kqtest::install_routines(
        m, proc,
        {.SoPutChar = on_char,
         .SoPutSpecialChar = on_special,
         .SoPutTabStop = on_tab_stop,
         .SoPutBreak = on_break,
         .SoPutSection = on_section,
         .SoPutFontSize = on_font_size,
         .SoPutSpacing = on_spacing,
         .SoPutFormat = on_format},
        this, user2_tag());
}

void CallLog::begin_read() {
    // Keeps steps() from falling when calls is cleared; otherwise the unsigned subtraction in
    // check_work() could wrap to a huge stretch. stretchStart_ stays, so a stretch may span reads.
    stepsBefore_ += calls.size();
    calls.clear();
    layoutReports = 0;
    longestStretch = 0;
    stopsInRead = 0;
}

void CallLog::check_work() {
    uint64_t stretch = steps() - stretchStart_;
    if (stretch > longestStretch) longestStretch = stretch;
    if (stretch > max_steps_between_layout_reports(bytes())) {
        std::fprintf(stderr, "unbounded work: %llu steps between two layout reports for %llu bytes\n",
                     static_cast<unsigned long long>(stretch), static_cast<unsigned long long>(bytes()));
        std::abort();
    }
}

void CallLog::note(const OutputCall& call) {
    calls.push_back(call);
    lastStopped = false;
    check_work();
    if (call.routine == SO_PUTFORMAT && call.a == SO_FORMAT_TABS_BEGIN) {
        if (++layoutReports > max_layout_reports_per_read(bytes())) {
            std::fprintf(stderr, "unbounded work: %llu layout reports in one read of %llu bytes\n",
                         static_cast<unsigned long long>(layoutReports), static_cast<unsigned long long>(bytes()));
            std::abort();
        }
        // The report itself counts towards the stretch it ends: with a start at 10 and the report
        // as step 15, 5 is checked and the next stretch starts at 15.
        stretchStart_ = steps();
    }
}

int32_t CallLog::answer_break(int32_t kind) {
    if (kind != SO_BREAK_TEXT) return 1; // not looked at: an answer of 1 must not stop
    // Counted first because stops_at() is 1-based: stopMask 0x96 stops breaks 2, 3, 5 and 8, then
    // 10. The count runs on across reads.
    ++breaks;
    lastStopped = config_.stops_at(breaks);
    if (lastStopped) ++stopsInRead;
    return lastStopped ? config_.stopAnswer : config_.goAnswer;
}

} // namespace kqrobust
