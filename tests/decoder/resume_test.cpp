// Resuming: a read stopped at every break; after each stop the host records
// the position, keeps a copy of TwSave and reads on. Later it puts the copy
// back, seeks and reads on: the calls after the resume must be exactly those
// after the stop. Checked for every table document and for bigger ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "decoder_cases.h"
#include "option_service.h"
#include "test_document.h"

namespace kqtest {

namespace {

constexpr int kMaxReads = 10000;

struct StopPoint {
    size_t callsBefore; // calls made up to and including the stop
    SavedState state;   // TwSave after VwStreamTell
};

// Reads to the end (the end of input or of the text body), answering 1 to
// every break. With stops, records the position and a copy of TwSave at each.
Calls read_on(TestDocument& doc, std::vector<StopPoint>* stops) {
    Calls& calls = doc.recorder().calls;
    for (int i = 0; i < kMaxReads; ++i) {
        int32_t r = doc.read();
        bool ended = !calls.empty() && calls.back() == "break 2 0";
        calls.push_back(read_line(r));
        if (r == -1 || ended) break;
        if (stops != nullptr) {
            doc.tell();
            stops->push_back({calls.size(), doc.save()});
        }
    }
    return calls;
}

Calls tail(const Calls& calls, size_t from) {
    return Calls(calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end());
}

::testing::AssertionResult same_after(const Calls& expected, const Calls& resumed, size_t stop,
                                      const char* where) {
    if (resumed == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "resumed at stop " << stop + 1 << " in " << where
                                         << "\nexpected:\n" << join(expected)
                                         << "resumed:\n" << join(resumed);
}

// The whole check for one document: the host's read size for the first pass
// and for resuming in a new document may differ.
::testing::AssertionResult resumes_at_every_break(const std::string& document, uint32_t maxRead,
                                                  uint32_t otherMaxRead) {
    TestDocument doc(document);
    doc.file().maxRead = maxRead;
    doc.file().recordCalls = false;
    doc.recorder().stop_at_every_break();
    std::vector<StopPoint> stops;
    const Calls all = read_on(doc, &stops);
    for (size_t i = 0; i < stops.size(); ++i) {
        if (all[stops[i].callsBefore - 2] != "break 1 0")
            return ::testing::AssertionFailure() << "read " << i + 1 << " stopped without a break";
    }

    // In the same document, latest stop first, so that each resume begins
    // from a state that lies after it.
    for (size_t i = stops.size(); i-- > 0;) {
        doc.recorder().calls.clear();
        doc.restore(stops[i].state);
        doc.seek();
        auto r = same_after(tail(all, stops[i].callsBefore), read_on(doc, nullptr), i,
                            "the same document");
        if (!r) return r;
    }
    // In a new document on the same bytes.
    for (size_t i = 0; i < stops.size(); ++i) {
        TestDocument fresh(document);
        fresh.file().maxRead = otherMaxRead;
        fresh.file().recordCalls = false;
        fresh.recorder().stop_at_every_break();
        fresh.restore(stops[i].state);
        fresh.seek();
        auto r = same_after(tail(all, stops[i].callsBefore), read_on(fresh, nullptr), i,
                            "a new document");
        if (!r) return r;
    }
    return ::testing::AssertionSuccess() << stops.size() << " stops";
}

const std::vector<LayoutDef> kBigLayouts = {
    {1, "\\05;/50;+14;!1E;#0A;", "FJt;LD6;TS12;RP0;"},
    {2, "+0A;,14;.1E;<28;", "LD8;TS10;"},
    {3, "", "FJt;RP1;"},
    {250, "\\0A;#02;", "BL12;TS14;"},
    {420, "#05;/46;", "FDt;LD6;BL8;FJf;"},
};

// Pieces of text the bigger documents are made of.
const char* const kPieces[] = {
    "Some text ", "words", "\x12" "bold\x12", "\x18", "\x19", "\x1C", "\x1D", "\x1F", "\t",
    "\x08\x05\x02\x0E\x05\x08", "\x08\x04\x03\x08", "\x08junk\x08", "\n", "\n\n", "\x14\r\n",
    "   ", "      indented", "..LAYOUT002\n", "..LAYOUT003\n", "..LAYOUT250\n", "..LAYOUT420\n",
    "..TWFMT 001\n", "..LAYOUT007\n", "..PAGE\n", "..HEAD1EC\n", "..FOOT2OR", "...ABCDEFGH",
    "\x16", "\xE9t\xE9", ".x", "..HEX", "\r\n", "\x00"};

std::string random_body(unsigned seed, int pieces) {
    std::mt19937 rng(seed);
    std::string body;
    for (int i = 0; i < pieces; ++i) {
        const char* piece = kPieces[rng() % std::size(kPieces)];
        body += *piece == '\0' ? std::string(1, '\0') : std::string(piece);
    }
    return body + "\n";
}

std::vector<DecoderCase> big_cases() {
    std::vector<DecoderCase> cases = {
        {"Letter",
         tw_document("Title line\n\n   Indented paragraph with \x12" "bold\x12 and \x1D" "under\x1D"
                     " text\x14\r\n..LAYOUT002\n\tTab\tbed\x08\x04\x03\x08 line\nmore\n\n"
                     "..HEAD1EC\nHeader text\n\x18\x1C" "attributes across\n\nbreaks\x1C\x18\x14\r\n"
                     "..LAYOUT250\nwindow one\n\n..LAYOUT420\nwindow two\n\n..LAYOUT001\n"
                     "\x08\x05\x02\x0E\x05\x08size 14\n\n..PAGE\n...ABCDEFGHIJ\nend\n",
                     kBigLayouts),
         {}},
        {"AttributesAcrossBreaks",
         tw_document("\x12\x1C\x1F\x19\x1D\n\nall on\n\n\x18\nten off\n\n\x18\n\x14xy\n\n",
                     kBigLayouts),
         {}},
        {"SwitchLinesInARow",
         tw_document("..LAYOUT250\n..LAYOUT420\n\n..LAYOUT003\n\n..LAYOUT250\n\n..LAYOUT002\n"
                     "X\n\n..LAYOUT001\n",
                     kBigLayouts),
         {}},
    };
    for (unsigned seed = 1; seed <= 16; ++seed) {
        char name[32];
        std::snprintf(name, sizeof name, "Random%u", seed);
        cases.push_back({name, tw_document(random_body(seed, 60), kBigLayouts), {}});
    }
    // A longer document across many buffer-fulls, ending at the end of input.
    std::string longBody;
    for (unsigned seed = 100; seed < 116; ++seed) longBody += random_body(seed, 60);
    cases.push_back({"LongToEndOfInput", "\r\r" + longBody, {}});
    return cases;
}

void expect_resumes(const std::vector<DecoderCase>& cases, const std::vector<uint32_t>& sizes) {
    for (const DecoderCase& c : cases) {
        for (uint32_t size : sizes) {
            SCOPED_TRACE(c.name + ", host read size " + std::to_string(size));
            EXPECT_TRUE(resumes_at_every_break(c.document, size, size == 0 ? 3 : 0));
        }
    }
}

// Each family of documents, resumed at every break with these host read sizes.
struct ResumeFamily {
    const char* name;
    std::vector<DecoderCase> (*cases)();
    std::vector<uint32_t> readSizes;
};

void PrintTo(const ResumeFamily& f, std::ostream* os) { *os << f.name; }

template <const std::vector<DecoderCase>& (*Cases)()>
std::vector<DecoderCase> copy_of() {
    return Cases();
}

class ResumeEveryBreak : public ::testing::TestWithParam<ResumeFamily> {};

TEST_P(ResumeEveryBreak, ResumesAlike) { expect_resumes(GetParam().cases(), GetParam().readSizes); }

INSTANTIATE_TEST_SUITE_P(
    Families, ResumeEveryBreak,
    ::testing::Values(ResumeFamily{"ByteTableDocuments", copy_of<byte_table_cases>, {0, 1, 7}},
                      ResumeFamily{"BracketedCodeDocuments", copy_of<bracketed_code_cases>, {0, 1, 7}},
                      ResumeFamily{"LineFeedDocuments", copy_of<line_feed_cases>, {0, 1, 7}},
                      ResumeFamily{"LayoutDocuments", copy_of<layout_cases>, {0, 1, 7}},
                      ResumeFamily{"DotCommandDocuments", copy_of<dot_command_cases>, {0, 1, 7}},
                      ResumeFamily{"LineStartDocuments", copy_of<line_start_cases>, {0, 1, 7}},
                      ResumeFamily{"ReadCycleDocuments", copy_of<read_cycle_cases>, {0, 1, 7}},
                      ResumeFamily{"BiggerDocumentsWholeReads", big_cases, {0}},
                      ResumeFamily{"BiggerDocumentsReadsOf1", big_cases, {1}},
                      ResumeFamily{"BiggerDocumentsReadsOf3", big_cases, {3}},
                      ResumeFamily{"BiggerDocumentsReadsOf7", big_cases, {7}}),
    [](const auto& p) { return std::string(p.param.name); });

// With a 1 KiB read buffer the long document crosses more buffer ends;
// neither its calls nor resuming depend on that.
TEST(Resume, LongDocumentWithSmallBuffer) {
    const DecoderCase c = big_cases().back();
    OptionServiceGuard guard;
    const Calls withDefault = read_document(c.document, 0);
    option_service().answer_kib(1);
    {
        TestDocument small(c.document);
        small.read();
        ASSERT_GE(small.file().count(HostOp::Read), 6u);
        EXPECT_EQ(small.file().calls[2].arg, 1024);
    }
    EXPECT_EQ(join(read_document(c.document, 0)), join(withDefault));
    EXPECT_TRUE(resumes_at_every_break(c.document, 0, 5));
}

// The bigger documents stop often enough for the check to mean something,
// and the long one spans several buffer-fulls.
TEST(Resume, BiggerDocumentsStopOften) {
    size_t total = 0;
    for (const DecoderCase& c : big_cases()) {
        TestDocument doc(c.document);
        doc.file().recordCalls = false;
        doc.recorder().stop_at_every_break();
        std::vector<StopPoint> stops;
        read_on(doc, &stops);
        EXPECT_GE(stops.size(), 2u) << c.name;
        total += stops.size();
    }
    EXPECT_GE(total, 250u);
    EXPECT_GT(big_cases().back().document.size(), 2u * 2048u);
}

} // namespace

} // namespace kqtest
