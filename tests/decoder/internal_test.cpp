// White-box checks on the module's own operations and record fields, linked
// from its objects: the number reader, the font-size code when the host
// fails a Read, and the record after a layout or a layout switch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/tw_proc.h"
#include "decoder/bracketed_code.h"
#include "decoder/layout_interpreter.h"
#include "decoder/number_reader.h"
#include "doc_builder.h"
#include "memory_host_file.h"
#include "recorder.h"
#include "stream/tw_stream.h"
#include "tw_module.h"

namespace kqtest {

namespace {

// A document opened on the module's objects linked into this program.
struct InternalDocument {
    MemoryHostFile file;
    TwProc* proc;
    TwStream* stream = nullptr;
    Recorder recorder;

    explicit InternalDocument(const std::string& bytes, uint32_t maxRead = 0) : file(bytes) {
        file.maxRead = maxRead;
        proc = static_cast<TwProc*>(std::calloc(1, sizeof(TwProc)));
        VwLocalUp(file.file(), &stream, proc);
        TwModule linked{};
        linked.setSoRtn = VwSetSoRtn;
        linked.setUser = VwSetUser;
        recorder.install(linked, proc);
        StreamInfo info{};
        VwStreamOpen(nullptr, nullptr, nullptr, &info, proc);
    }
    ~InternalDocument() {
        HostFile* back = nullptr;
        VwLocalDown(stream, &back);
        std::free(proc);
    }
    InternalDocument(const InternalDocument&) = delete;
    InternalDocument& operator=(const InternalDocument&) = delete;

    TwSave& save() { return proc->save; }
};

struct NumberRow {
    const char* input;
    int32_t value;
    int last;  // the byte that ended the number
    int next;  // the byte read after it
};

TEST(NumberReader, ReadsScaledDecimals) {
    const NumberRow rows[] = {
        {"12.345;", 1234, ';', ';'},  {"1.5 x", 150, ' ', 'x'},   {".5;", 50, ';', ';'},
        {"3.;", 300, ';', ';'},       {"-5;", 500, ';', ';'},     {"+1-2;", 1200, ';', ';'},
        {"1.2.3;", 330, ';', ';'},    {"0.05;", 5, ';', ';'},     {"1.23456;", 123, ';', ';'},
        {"99.9x;", 9990, 'x', ';'},   {"x;", 0, 'x', ';'},        {";", 0, ';', ';'},
        {"", 0, -1, -1},              {"12", 1200, -1, -1},       {"\r5;", 0, '\r', '5'},
        {"4294967296;", 0, ';', ';'}, {"21474837;", -2147483596, ';', ';'},
        {"42949673.5;", 54, ';', ';'},
    };
    for (const NumberRow& row : rows) {
        for (uint32_t maxRead : {0u, 1u}) {
            InternalDocument doc(row.input, maxRead);
            int last = 0;
            EXPECT_EQ(tw::read_number(doc.stream, &last), row.value) << row.input;
            EXPECT_EQ(last, row.last) << row.input;
            EXPECT_EQ(tw::read_byte(doc.stream), row.next) << row.input;
        }
    }
}

// A failed host Read in the place of the size byte is no size, even when
// the byte after it is the closing 05.
TEST(BracketedCode, FontSizeNeedsARealSizeByte) {
    const std::string content = "\x05\x02\x05\x05\x08Z";
    InternalDocument failing(content, 1);
    failing.file.readFault.at = 3; // the size byte
    tw::bracketed_code(failing.stream, failing.proc, 0);
    EXPECT_TRUE(failing.recorder.calls.empty());
    EXPECT_EQ(failing.save().fontSize, 0);
    EXPECT_EQ(tw::read_byte(failing.stream), 'Z');

    InternalDocument intact(content, 1);
    tw::bracketed_code(intact.stream, intact.proc, 0);
    EXPECT_EQ(join(intact.recorder.calls), "fontsize 5\n");
    EXPECT_EQ(intact.save().fontSize, 5);
    EXPECT_EQ(tw::read_byte(intact.stream), 'Z');
}

// Applies layout 1 whose definition starts at offset 4, resuming at 2.
void apply_at_offset_4(InternalDocument& doc) {
    doc.save().layoutOffsets[0] = 4;
    doc.save().savedPos = 2;
    tw::interpret_layout(1, doc.stream, doc.proc);
}

TEST(InterpretLayout, BigRulerSetsTheRecord) {
    InternalDocument doc("xxxx\\0B;/55;+14;!1E;,28;.32;<3C;#05;\rFJt;LD6;TS12;RP1;\rtail");
    apply_at_offset_4(doc);
    const TwSave& v = doc.save();
    EXPECT_EQ(v.leftIndent, 1440);
    EXPECT_EQ(v.rightEdge, 12240);
    EXPECT_EQ(v.tabs[60], 720);
    EXPECT_EQ(v.tabs[61], 0x23);
    EXPECT_EQ(v.justifyOn, 1);
    EXPECT_EQ(v.alignment, 4);
    EXPECT_EQ(v.lineHeight, 240u);
    EXPECT_EQ(v.spacing, 240u);
    EXPECT_EQ(v.fontSize, 12);
    const int16_t pairs[] = {2880, '+', 4320, '!', 5760, ',', 7200, '.', 8640, '<', -1, -1};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(v.tabs[i], pairs[i]) << i;
    EXPECT_EQ(tw::position(doc.stream), 2);
}

// A full table keeps the first-line pair in place of the terminator.
TEST(InterpretLayout, FullRulerKeepsFirstLinePair) {
    std::string ruler = "#05;";
    for (int k = 1; k <= 31; ++k) {
        char code[8];
        std::snprintf(code, sizeof code, "+%02X;", k);
        ruler += code;
    }
    InternalDocument doc("xxxx" + ruler + "\r\r");
    apply_at_offset_4(doc);
    const TwSave& v = doc.save();
    EXPECT_EQ(v.tabs[58], 30 * 144);
    EXPECT_EQ(v.tabs[59], '+');
    EXPECT_EQ(v.tabs[60], 720);
    EXPECT_EQ(v.tabs[61], 0x23);
    EXPECT_EQ(v.tabs[62], -1); // pair 31 is never written
    EXPECT_EQ(v.tabs[63], -1);
}

TEST(InterpretLayout, LdOrBlOfZeroKeepLineHeight) {
    for (const char* code : {"LD0;", "BL0;", "LD;", "BL 8;"}) {
        InternalDocument doc(std::string("xxxx\r") + code + "\r");
        doc.save().lineHeight = 360;
        apply_at_offset_4(doc);
        EXPECT_EQ(doc.save().lineHeight, 360u) << code;
        EXPECT_EQ(join(doc.recorder.calls),
                  "spacing 3 360 0 0\nformat 21 0 0 0\nformat 23 0 0 0\n") << code;
    }
}

TEST(LayoutSwitch, LayoutNoIsTheNumberItself) {
    InternalDocument doc(tw_document("..LAYOUT250\nX\n", {{1, "", ""}, {250, "", "TS9;"}}));
    doc.recorder.stop_at({1});
    EXPECT_EQ(VwStreamRead(doc.stream, doc.proc), 0);
    EXPECT_EQ(doc.save().layoutNo, 250);
    EXPECT_EQ(doc.save().windowBase, 200);
    EXPECT_EQ(doc.save().savedPos, 12);
    EXPECT_EQ(tw::position(doc.stream), 12); // back at the next line after the reload
}

} // namespace

} // namespace kqtest
