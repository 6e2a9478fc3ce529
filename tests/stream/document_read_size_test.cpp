// One table of documents, each read through the module's C ABI in a whole
// host session (reads stopped at every break, a recorded position, a resume)
// with the host delivering 1, 3 or 7 bytes per Read or as many as asked, and
// with buffers of 1 KiB and 2 KiB: the host receives the same calls in every
// case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc_builder.h"
#include "option_service.h"
#include "test_document.h"

namespace kqtest {
namespace {

struct Document {
    // Becomes part of the gtest parameter name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    std::string bytes;
};

// Lines with a one-digit number take 26 bytes, two digits 27, three digits 28, so 200 lines make
// 5490 bytes and overrun both buffer sizes.
std::string long_text(int lines) {
    std::string s;
    for (int i = 0; i < lines; ++i) s += "Line " + std::to_string(i) + " of the text\x12 bold\x12\n";
    return s;
}

std::vector<LayoutDef> numbered_layouts(int from, int to) {
    std::vector<LayoutDef> out;
    // The plus value runs from 10 to 59 and repeats every 50 layouts (1 and 51 both get +11;),
    // while the TS number is unique to each layout.
    for (int n = from; n <= to; ++n) out.push_back({n, "+" + std::to_string(n % 50 + 10) + ";", "TS" + std::to_string(n) + ";"});
    return out;
}

std::vector<Document> documents() {
    std::string bytes255;
    for (int i = 255; i >= 32; --i) bytes255 += static_cast<char>(i);
    return {
        {"empty", ""},
        {"textWithoutSignature", "Just text\nand more\x14\r\nafter the end\n"},
        {"oneLayout", tw_document("Hi\x12!\x12\n\nNext\x14\r\n", {{1, "\\0B;/55;+14;#05;", "FJt;LD6;TS12;RP1;"}})},
        {"byteValues", tw_document(bytes255 + "\n\x1a\x1b\x1e" + bytes255 + "\x14\r\n", {{1, "", "TS9;"}})},
        {"longTextSmallTable", tw_document(long_text(200) + "\x14\r\n" + long_text(50), {{1, "/50;", "LD8;"}})},
        {"layoutSwitches",
         tw_document("..LAYOUT002\nA\x14\r\n..TWFMT 003\nB\n  spaced\x14\r\n..LAYOUT001\nC\n",
                     {{1, "\\05;", "TS10;"}, {2, "#0A;+20;", "FJt;TS11;"}, {3, "<30;!40;", "RP0.5;"}})},
        {"windows",
         tw_document(long_text(40) + "..LAYOUT250\nw1\x14\r\n..LAYOUT420\nw2\x14\r\n..LAYOUT005\nw0\x14\r\n"
                         + "..LAYOUT880\nw4\x14\r\n",
                     numbered_layouts(1, 900))},
        {"trickyTable",
         "body\x14\r\n..LAYOUT005\nafter\n..LYT +++LIFETREE\r\nLLYT 001;MR/40;\rTS1;\r"
         "LYT 5;MRTS2;\r\rL\x1aLYT 005;MR/30;\rTS5;\rLYT 997;MR\r\r\x1a"},
    };
}

// Everything the host sees in one session: output calls and read results.
std::vector<std::string> session(const std::string& bytes, uint32_t maxRead, uint32_t kib) {
    // The service is shared between sessions, so an earlier answer is dropped first. It must be
    // set before d opens the document, since the buffer is allocated then; kib 0 leaves the
    // 2048-byte default.
    option_service().reset();
    if (kib != 0) option_service().answer_kib(kib);
    TestDocument d(bytes);
    d.file().maxRead = maxRead;
    d.file().recordCalls = false;
    d.recorder().stop_at_every_break();
    std::vector<std::string> transcript;
    SavedState saved = d.save(); // as opened, unless a later position is recorded
    auto read = [&] {
        int32_t r = d.read();
        transcript.insert(transcript.end(), d.recorder().calls.begin(), d.recorder().calls.end());
        transcript.push_back("result " + std::to_string(r));
        d.recorder().calls.clear();
        return r;
    };
    // The cap keeps a session finite if neither end condition turns up.
    for (int i = 0; i < 300; ++i) {
        if (i == 2) {
            // tell comes before save so that the copy holds the position reached after two reads.
            d.tell();
            saved = d.save();
        }
        int32_t r = read();
        // The last entry is the read's own result, so the one before it is the last output call,
        // if the read made any.
        bool textEnded = transcript.size() >= 2 && transcript[transcript.size() - 2] == "break 2 0";
        if (r == -1 || textEnded) break;
    }
    // The record has to be back in place before seek, which takes its target from it.
    d.restore(saved);
    d.seek();
    transcript.push_back("resumed");
    read();
    read();
    return transcript;
}

struct Case {
    // Held by value, because the vector from documents() is gone once cases() returns.
    Document doc;
    uint32_t maxRead;
    uint32_t kib;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.doc.name << " read " << c.maxRead << " KiB " << c.kib;
}

class DocumentReadSize : public ::testing::TestWithParam<Case> {
protected:
    OptionServiceGuard guard;
};

TEST_P(DocumentReadSize, HostSeesTheSameCalls) {
    const Case& c = GetParam();
    std::vector<std::string> reference = session(c.doc.bytes, 0, 0);
    // Even a silent session leaves four entries (one result, the resume mark, two results), so
    // this rules out comparing two empty transcripts.
    ASSERT_GT(reference.size(), 5u);
    EXPECT_EQ(session(c.doc.bytes, c.maxRead, c.kib), reference);
}

// Seven combinations for each of the eight documents, 56 cases; unlimited reads with the default
// buffer are left out, being the reference itself.
std::vector<Case> cases() {
    std::vector<Case> out;
    for (const Document& d : documents())
        for (uint32_t kib : {0u, 1u})
            for (uint32_t maxRead : {1u, 3u, 7u, 0u})
                if (kib != 0 || maxRead != 0) out.push_back({d, maxRead, kib});
    return out;
}

// Yields names such as windows_read3_buffer1024 for maxRead 3 and kib 1.
INSTANTIATE_TEST_SUITE_P(Table, DocumentReadSize, ::testing::ValuesIn(cases()), [](const auto& p) {
    std::string read = p.param.maxRead == 0 ? "Unlimited" : std::to_string(p.param.maxRead);
    std::string buffer = p.param.kib == 0 ? "2048" : std::to_string(p.param.kib * 1024);
    return std::string(p.param.doc.name) + "_read" + read + "_buffer" + buffer;
});

} // namespace
} // namespace kqtest
