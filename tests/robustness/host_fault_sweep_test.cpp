// Host faults in the manner of a fault loop: for each sweep document, the
// i-th host Read and the i-th host Seek fail, once and from then on, for
// every i that a clean run reaches. Each run must still end every read as
// the rules say (a failed Read looks like the end of input), within bounded
// work, give the record back, and ask the host again after the end; the
// sweep checks that each fault really fired. A long sample is swept at
// fewer points (fault_points).
#include <gtest/gtest.h>

#include <algorithm>

#include "driver.h"
#include "sweep_documents.h"

namespace kqrobust {
namespace {

HostConfig small_reads_with_stops() {
    HostConfig c;
    c.maxRead = 5;
    c.optionFails = false;
    c.bufferKib = 1;
    c.has64 = false;
    c.stopMask = 0x33;
    return c;
}

struct Sweep {
    FaultOp op;
    const char* name;
};

TEST(HostFaultSweep, EveryReadAndSeekFailsOnceAndForGood) {
    const kqtest::TwModule& m = kqtest::TwModule::get();
    const HostConfig configs[] = {HostConfig{}, small_reads_with_stops()};
    const Sweep sweeps[] = {{FaultOp::Read, "Read"}, {FaultOp::Seek, "Seek"}};
    uint64_t faultsFired = 0;
    for (const NamedDocument& d : sweep_documents()) {
        for (const HostConfig& clean : configs) {
            RunReport cleanRun;
            ASSERT_EQ(check_whole_document(m, clean, d.bytes, &cleanRun), "") << d.name;
            for (const Sweep& s : sweeps) {
                uint64_t calls = s.op == FaultOp::Read ? cleanRun.readCalls : cleanRun.seekCalls;
                uint64_t stride = std::max<uint64_t>(1, calls / fault_points(d.bytes));
                for (uint64_t i = 1; i <= calls; i += stride) {
                    for (bool persistent : {false, true}) {
                        HostConfig c = clean;
                        c.faultOp = s.op;
                        c.faultAt = static_cast<uint32_t>(i);
                        c.faultPersistent = persistent;
                        RunReport run;
                        std::string failure = check_whole_document(m, c, d.bytes, &run);
                        std::string where = d.name + ": " + s.name + " " + std::to_string(i)
                                          + (persistent ? " from then on" : " once");
                        ASSERT_EQ(failure, "") << where;
                        uint64_t made = s.op == FaultOp::Read ? run.readCalls : run.seekCalls;
                        ASSERT_GE(made, i) << where << ": the faulting call was never made";
                        uint64_t expectedFailures = persistent ? made - i + 1 : 1;
                        ASSERT_EQ(run.failedCalls, expectedFailures) << where;
                        ++faultsFired;
                    }
                }
            }
        }
    }
    EXPECT_GT(faultsFired, 500u);
}

} // namespace
} // namespace kqrobust
