// Bounded work (work_bound.h): the documents that make the module work
// hardest stay within the bound, the bound is not slack by more than its
// constant, and the checks catch a read that works without end (aborting
// inside it) or a stop that makes no progress.
#include <gtest/gtest.h>

#include <cstring>

#include "doc_builder.h"
#include "driver.h"
#include "work_bound.h"

namespace kqrobust {
namespace {

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct HardDocument {
    const char* name;
    std::vector<uint8_t> bytes;
};

std::vector<HardDocument> hard_documents() {
    return {
        // Every switch reloads the layout index: a pass over the table each.
        {"window_reloads", bytes_of(kqtest::tw_document(repeat("..LAYOUT250\nx\n..LAYOUT001\ny\n", 40),
                                                        {{1, "/50;", "TS9;"}, {250, "/40;", "TS8;"}}))},
        // Layout 0 has no slot: each switch reads the document from its
        // start as the definition, and without a CR to its end.
        {"definitions_from_the_start", bytes_of(repeat("..LAYOUT000\nx\n", 80))},
        // A justification change at every code of a long code line, applied again and again.
        {"alignment_storm", bytes_of(kqtest::tw_document(repeat("..LAYOUT001\nz\n", 30),
                                                         {{1, "+01;", repeat("FJt;FJf;", 60)}}))},
        // A line start with its look-ahead at every byte.
        {"empty_lines", bytes_of(repeat("\n", 2000))},
    };
}

HostConfig config_of(uint32_t maxRead, uint8_t stopMask) {
    HostConfig c;
    c.maxRead = maxRead;
    c.stopMask = stopMask;
    return c;
}

TEST(BoundedWork, HardestDocumentsStayWithinTheBound) {
    const kqtest::TwModule& m = kqtest::TwModule::get();
    for (const HardDocument& d : hard_documents()) {
        for (const HostConfig& c : {config_of(0, 0), config_of(1, 0), config_of(1, 0xFF), config_of(7, 0x96)}) {
            RunReport run;
            ASSERT_EQ(check_whole_document(m, c, d.bytes, &run), "")
                << d.name << " read " << c.maxRead << " bytes at a time";
        }
        // Byte by byte, a stretch costs at least a host call per byte it passes:
        // the bound is within its constant of what the document needs.
        RunReport bytewise;
        ASSERT_EQ(check_whole_document(m, config_of(1, 0), d.bytes, &bytewise), "");
        EXPECT_GT(bytewise.longestStretch * 2, d.bytes.size()) << d.name;
    }
}

// Stand-ins for a faulty module: the real one, with one entry point replaced.
const kqtest::TwModule* real = nullptr;

int32_t read_with_endless_output(TwStream* s, TwProc* p) {
    for (int i = 0; i < 100000; ++i) real->streamSection(nullptr, p);
    return real->streamRead(s, p);
}

int32_t read_then_rewind(TwStream* s, TwProc* p) {
    int32_t r = real->streamRead(s, p);
    const int32_t start = 0;
    std::memcpy(p, &start, sizeof start); // savedPos: back to the start
    real->streamSeek(s, p);
    return r;
}

TEST(BoundedWork, ChecksCatchEndlessWorkAndStopsWithoutProgress) {
    real = &kqtest::TwModule::get();
    const std::vector<uint8_t> doc = bytes_of(kqtest::tw_document("one\x14..two\x14..three\n"));

    kqtest::TwModule endless = *real;
    endless.streamRead = read_with_endless_output;
    // Caught inside the read, where a loop would never return from.
    EXPECT_DEATH(check_whole_document(endless, HostConfig{}, doc), "unbounded work");

    kqtest::TwModule rewinding = *real;
    rewinding.streamRead = read_then_rewind;
    EXPECT_NE(check_whole_document(rewinding, config_of(0, 0xFF), doc).find("without progress"),
              std::string::npos);
}

} // namespace
} // namespace kqrobust
