// VwLocalUp, VwLocalDown and VwStreamTell as a host sees them: how option
// 112 is asked and what buffer follows from its answer, the new stream's
// state block, the host file handed back, the position recorded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "doc_builder.h"
#include "host_calls.h"
#include "option_service.h"
#include "state_block.h"
#include "test_document.h"

namespace kqtest {
namespace {

using ::testing::ElementsAre;

class LocalUp : public ::testing::Test {
protected:
    OptionServiceGuard guard;
    const TwModule& m = TwModule::get();
};

TEST_F(LocalUp, AsksOption112WithASixteenByteArea) {
    TestDocument d("");
    EXPECT_THAT(option_service().calls, ElementsAre(OptionCall{112, 16}));
}

TEST_F(LocalUp, NewStreamStandsAtZeroWithAnEmptyBuffer) {
    MemoryHostFile file(std::string("abc"));
    TwProc* proc = m.allocProc();
    TwStream* stream = nullptr;
    m.localUp(file.file(), &stream, proc);
    ASSERT_NE(stream, nullptr);
    StateBlock b = block_of(stream);
    EXPECT_EQ(b.count, 0);
    EXPECT_EQ(b.filled, 0u);
    EXPECT_EQ(b.bufPos, 0);
    EXPECT_EQ(b.hostFile, file.file());
    EXPECT_NE(b.buffer, nullptr);
    EXPECT_EQ(b.bufSize, 2048u);
    EXPECT_TRUE(file.calls.empty()); // the host file is not touched before the first read

    HostFile* back = nullptr;
    m.localDown(stream, &back);
    EXPECT_EQ(back, file.file());
    m.freeProc(proc);
}

// What option 112 answers, and the buffer size that follows: the size of
// the stream's buffer and the size every Read asks for.
struct OptionCase {
    const char* name;
    bool fails;
    int32_t failure;
    uint32_t kib;
    uint32_t bufSize;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class BufferSize : public ::testing::TestWithParam<OptionCase> {};

TEST_P(BufferSize, FollowsOption112) {
    const OptionCase& c = GetParam();
    OptionServiceGuard guard;
    if (c.fails) {
        option_service().fail(c.failure);
    } else {
        option_service().answer_kib(c.kib);
    }
    std::string body(5000, 'x'); // longer than the default buffer: several Reads
    TestDocument d(body + "\n");
    EXPECT_EQ(block_of(d.stream()).bufSize, c.bufSize);
    d.read();
    size_t reads = 0;
    for (const HostCall& call : d.file().calls) {
        if (call.op != HostOp::Read) continue;
        ++reads;
        ASSERT_EQ(call.arg, c.bufSize);
    }
    EXPECT_GT(reads, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BufferSize,
    ::testing::Values(OptionCase{"serviceFails", true, -1, 0, 2048},
                      OptionCase{"serviceFailsPositive", true, 1, 0, 2048},
                      OptionCase{"oneKib", false, 0, 1, 1024},
                      OptionCase{"twoKib", false, 0, 2, 2048},
                      OptionCase{"fourKib", false, 0, 4, 4096},
                      OptionCase{"sixtyFourKib", false, 0, 64, 65536},
                      OptionCase{"zeroKib", false, 0, 0, 2048},
                      OptionCase{"twoGib", false, 0, 2097152, 2048},
                      OptionCase{"fourGibWrapsToZero", false, 0, 0x400000, 2048},
                      OptionCase{"fourGibAndOneKib", false, 0, 0x400001, 2048},
                      OptionCase{"largest", false, 0, 0xFFFFFFFF, 2048}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(LocalUp, SmallBufferReadsTheWholeDocument) {
    option_service().answer_kib(1);
    std::string body;
    for (int i = 0; i < 300; ++i) body += "line " + std::to_string(i) + "\n";
    std::vector<std::string> small = decode_calls(tw_document(body, {{1, "", "TS10;"}}));
    option_service().answer_kib(64);
    std::vector<std::string> large = decode_calls(tw_document(body, {{1, "", "TS10;"}}));
    EXPECT_EQ(small, large);
    EXPECT_GT(small.size(), body.size() / 2);
}

TEST_F(LocalUp, StreamTellStoresThePositionAsSavedPos) {
    TestDocument d("ab\x14\r\ncd\n");
    d.recorder().stop_at({1}); // the paragraph end's break
    EXPECT_EQ(d.read(), 0);
    StateBlock b = block_of(d.stream());
    EXPECT_EQ(TwModule::get().streamTell(d.stream(), d.proc()), 0);
    EXPECT_EQ(saved_pos(d.proc()), static_cast<int32_t>(b.bufPos + b.filled - b.count));
    EXPECT_EQ(saved_pos(d.proc()), 5); // just after the paragraph end's two bytes
}

TEST_F(LocalUp, StateBlockGoesBothWaysWithAStream) {
    TestDocument d("some text\n");
    d.read();
    StateBlock b = block_of(d.stream());
    EXPECT_EQ(b.hostFile, d.file().file());
    EXPECT_EQ(b.bufSize, 2048u);

    // A block put back through VwSetData(area, stream) is what the stream holds.
    StateBlock moved = b;
    moved.count = 0;
    moved.filled = 0;
    moved.bufPos = 1234;
    BlockBytes area = encode_block(moved);
    m.setData(area.data(), d.stream());
    m.streamTell(d.stream(), d.proc());
    EXPECT_EQ(saved_pos(d.proc()), 1234);
    // VwGetData(stream, area) copies the other way round, into the stream.
    moved.bufPos = 99;
    area = encode_block(moved);
    m.getData(d.stream(), area.data());
    m.streamTell(d.stream(), d.proc());
    EXPECT_EQ(saved_pos(d.proc()), 99);
    EXPECT_EQ(block_bytes(d.stream()), area);
    m.setData(encode_block(b).data(), d.stream()); // as it was, for local down
}

} // namespace
} // namespace kqtest
