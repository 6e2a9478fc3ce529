// One table of stream scripts, run with the host delivering 1, 3 or 7 bytes
// per Read or as many as asked: every result must be what the bytes of the
// file say, whatever the delivery and the buffer size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_stream.h"

namespace kqtest {
namespace {

enum class Op { Read, Unread, Seek, Position };

struct Step {
    Op op;
    int32_t target = 0; // Seek only
};

// What a stream over these bytes must answer, by definition.
struct Model {
    std::string data;
    int64_t pos = 0;
    int apply(const Step& s) {
        switch (s.op) {
        case Op::Read:
            return pos < static_cast<int64_t>(data.size()) ? static_cast<unsigned char>(data[static_cast<size_t>(pos++)])
                                                           : -1;
        case Op::Unread: --pos; return 0;
        case Op::Seek: pos = s.target; return 0;
        case Op::Position: return static_cast<int>(pos);
        }
        return 0;
    }
};

int apply(TestStream& t, const Step& s) {
    switch (s.op) {
    case Op::Read: return t.read();
    case Op::Unread: t.unread(); return 0;
    case Op::Seek: return t.seek(s.target);
    case Op::Position: return t.position();
    }
    return 0;
}

// A long mixed script, the same for every run: reads in runs, seeks forward
// and back (inside and outside the buffer), unreads after bytes, positions.
std::vector<Step> mixed_script(int32_t size, uint32_t seed) {
    std::vector<Step> steps;
    uint32_t x = seed;
    auto next = [&x](uint32_t bound) {
        x = x * 1103515245u + 12345u;
        return (x >> 16) % bound;
    };
    int64_t pos = 0;
    bool lastWasByte = false;
    for (int i = 0; i < 400; ++i) {
        uint32_t pick = next(10);
        if (pick < 6) {
            steps.push_back({Op::Read});
            lastWasByte = pos < size;
            if (lastWasByte) ++pos;
        } else if (pick == 6 && lastWasByte) {
            steps.push_back({Op::Unread});
            --pos;
            lastWasByte = false;
        } else if (pick == 7) {
            auto target = static_cast<int32_t>(next(static_cast<uint32_t>(size) + 3));
            steps.push_back({Op::Seek, target});
            pos = target;
            lastWasByte = false;
        } else {
            steps.push_back({Op::Position});
        }
    }
    return steps;
}

std::vector<Step> reads(int n) { return std::vector<Step>(static_cast<size_t>(n), Step{Op::Read}); }

struct ScriptCase {
    const char* name;
    std::string data;
    uint32_t bufSize;
    std::vector<Step> steps;
};

std::string all_byte_values() {
    std::string s;
    for (int i = 255; i >= 0; --i) s += static_cast<char>(i);
    return s;
}

std::vector<ScriptCase> script_cases() {
    std::string text = "The quick brown fox\njumps over the lazy dog.\x14\x0d\x0a";
    std::string bytes = all_byte_values();
    return {
        {"empty", "", 8, reads(3)},
        {"oneByte", "X", 8, reads(3)},
        {"exactlyOneBuffer", "ABCDEFGH", 8, reads(10)},
        {"allByteValues", bytes, 8, reads(260)},
        {"allByteValuesBigBuffer", bytes, 4096, reads(260)},
        {"mixedSmallBuffer", text, 5, mixed_script(static_cast<int32_t>(text.size()), 1)},
        {"mixedBuffer8", text, 8, mixed_script(static_cast<int32_t>(text.size()), 2)},
        {"mixedBytes", bytes, 16, mixed_script(256, 3)},
        {"mixedBigBuffer", bytes, 1024, mixed_script(256, 4)},
    };
}

struct ScriptRun {
    ScriptCase script;
    uint32_t maxRead;
};

void PrintTo(const ScriptRun& r, std::ostream* os) { *os << r.script.name << " read " << r.maxRead; }

class ReadSize : public ::testing::TestWithParam<ScriptRun> {};

TEST_P(ReadSize, ResultsFollowTheFileBytes) {
    const ScriptRun& run = GetParam();
    TestStream t(run.script.data, run.script.bufSize, run.maxRead);
    Model model{run.script.data};
    for (size_t i = 0; i < run.script.steps.size(); ++i) {
        const Step& s = run.script.steps[i];
        ASSERT_EQ(apply(t, s), model.apply(s)) << "step " << i;
    }
    // Every Read asks for the whole buffer, whatever the host delivered before.
    for (const HostCall& c : t.file.calls) {
        int64_t asked = c.op == HostOp::Read ? c.arg : run.script.bufSize;
        ASSERT_EQ(asked, run.script.bufSize);
    }
}

std::vector<ScriptRun> runs() {
    std::vector<ScriptRun> out;
    for (const ScriptCase& c : script_cases())
        for (uint32_t maxRead : {1u, 3u, 7u, 0u}) out.push_back({c, maxRead});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Table, ReadSize, ::testing::ValuesIn(runs()), [](const auto& p) {
    std::string size = p.param.maxRead == 0 ? "Unlimited" : std::to_string(p.param.maxRead);
    return std::string(p.param.script.name) + "_read" + size;
});

} // namespace
} // namespace kqtest
