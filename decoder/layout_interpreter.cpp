// Interpret layout: seek to the definition, read the ruler and the code line,
// report the layout, seek back to savedPos.
#include "decoder/layout_interpreter.h"

#include "core/output_calls.h"
#include "decoder/layout_index.h"
#include "decoder/layout_parts.h"

namespace tw {

namespace {

void report_indents(TwProc* p) {
    const TwSave& v = p->save;
    put_format(p, SO_FORMAT_INDENTS, v.leftIndent, right_indent(v),
               add_twips(v.tabs[2 * kFirstLinePair], v.leftIndent));
}

SoTabStop tab_stop_of(int16_t position, int16_t marker) {
    SoTabStop stop = {0, 0, 0, position};
    switch (marker) {
    case '+': stop.kind = SO_TAB_LEFT; break;
    case '<': stop.kind = SO_TAB_RIGHT; break;
    case '!': stop.kind = SO_TAB_CENTER; break;
    default: // ',' or '.'
        stop.kind = SO_TAB_DECIMAL;
        stop.alignChar = marker;
        break;
    }
    return stop;
}

// With 30 stops the table is full: the first-line pair keeps its place and
// stands in for the terminator.
void report_tab_list(TwProc* p, int tabStops) {
    TwSave& v = p->save;
    if (tabStops < kMaxTabStops) {
        v.tabs[2 * tabStops] = -1;
        v.tabs[2 * tabStops + 1] = -1;
    }
    put_format(p, SO_FORMAT_TABS_BEGIN, 0, 0, 0);
    for (int i = 0; i < tabStops; ++i) {
        SoTabStop stop = tab_stop_of(v.tabs[2 * i], v.tabs[2 * i + 1]);
        put_tab_stop(p, &stop);
    }
    put_format(p, SO_FORMAT_TABS_END, 0, 0, 0);
}

} // namespace

void interpret_layout(int16_t n, TwStream* s, TwProc* p) {
    TwSave& v = p->save;
    v.tabs[2 * kFirstLinePair] = 0;
    v.tabs[2 * kFirstLinePair + 1] = 0;
    seek(s, layout_offset(p, n));

    RulerResult ruler = read_ruler(s, p);
    if (ruler.indentsSet) report_indents(p);

    // The end of data ends the definition: nothing is read past it.
    CodeLineResult code = {false, false, false};
    if (!ruler.endOfData) code = read_code_line(s, p);

    if (code.typeSizeSet) put_font_size(p, v.fontSize);
    if (code.spacingSet) put_spacing(p);
    if (!code.justifySeen && v.justifyOn != 0) { // no FJ code ends justification
        v.justifyOn = 0;
        put_alignment(p, 1);
        v.alignment = 1;
    }
    report_tab_list(p, ruler.tabStops);
    seek(s, v.savedPos);
}

} // namespace tw
