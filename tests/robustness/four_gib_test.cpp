// A document of more than 4 GiB: positions are 32-bit, so the module reads
// it as if it ended at 4 GiB - 1. A signature and layout table past that
// point are never seen, the read ends as the same text without them does,
// and the host is asked for no more than one pass over the first 4 GiB.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "option_service.h"
#include "recorder.h"
#include "sparse_host_file.h"
#include "test_document.h"
#include "tw_module.h"

namespace kqrobust {
namespace {

constexpr uint64_t kFourGib = 0x100000000u;
constexpr uint32_t kBufferKib = 64;
const std::string kText = "Hello\r\nFJt;\r\n..LYT ++\n";

struct FirstRead {
    int32_t result;
    std::vector<std::string> calls;
    uint64_t reads;
};

FirstRead first_read(kqtest::SparseHostFile& file) {
    const kqtest::TwModule& m = kqtest::TwModule::get();
    TwProc* proc = m.allocProc();
    TwStream* stream = nullptr;
    m.localUp(file.file(), &stream, proc);
    kqtest::Recorder recorder;
    recorder.install(m, proc);
    StreamInfo info{};
    m.streamOpen(nullptr, nullptr, nullptr, &info, proc);
    FirstRead run{m.streamRead(stream, proc), {}, file.reads};
    run.calls = recorder.calls;
    HostFile* back = nullptr;
    m.localDown(stream, &back);
    m.freeProc(proc);
    return run;
}

TEST(FourGib, TheTablePastTheLimitIsNeverSeen) {
    kqtest::OptionServiceGuard guard;
    kqtest::option_service().answer_kib(kBufferKib);

    kqtest::SparseHostFile small(kText.size() + 64);
    small.pieces[0] = kText;
    FirstRead expected = first_read(small);

    // The signature begins 8 bytes before 4 GiB; its word crosses the limit.
    kqtest::SparseHostFile big(kFourGib + 4096);
    big.pieces[0] = kText;
    big.pieces[kFourGib - 8] = "+++LIFETREE\r\nLYT 001;MR/20;\r\x1a";
    FirstRead got = first_read(big);

    EXPECT_EQ(got.result, expected.result);
    EXPECT_EQ(got.calls, expected.calls);
    // One pass over the first 4 GiB for the signature, a few Reads for the text.
    const uint64_t pass = kFourGib / (kBufferKib * 1024);
    EXPECT_GE(got.reads, pass);
    EXPECT_LE(got.reads, pass + 8);
}

} // namespace
} // namespace kqrobust
