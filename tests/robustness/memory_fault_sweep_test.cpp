// Allocation faults: the host memory service failing VwAllocProc's
// allocation or lock, and the C library's malloc failing VwLocalUp's stream
// record or buffer, at every allocation a clean run makes, once and from
// then on. Nothing may crash or leak; a failed VwLocalUp still resets the
// routine table; after a once-only fault the next document opens.
#include <gtest/gtest.h>

#include "call_log.h"
#include "driver.h"
#include "malloc_faults.h"
#include "memory_service.h"
#include "option_service.h"
#include "sweep_documents.h"

namespace kqrobust {
namespace {

const std::vector<uint8_t>& letter() { return sweep_documents().front().bytes; }

TEST(MemoryFaultSweep, RecordAllocationAndLockFailOnceAndForGood) {
    const kqtest::TwModule& m = kqtest::TwModule::get();
    kqtest::MemoryServiceControl& ms = kqtest::memory_service();
    uint64_t allocsBefore = ms.allocCalls, locksBefore = ms.lockCalls;
    ASSERT_EQ(check_whole_document(m, HostConfig{}, letter()), "");
    const uint64_t allocs = ms.allocCalls - allocsBefore, locks = ms.lockCalls - locksBefore;
    ASSERT_GE(allocs, 1u);
    ASSERT_GE(locks, 1u);

    struct Target {
        kqtest::HostFault kqtest::MemoryServiceControl::*fault;
        uint64_t kqtest::MemoryServiceControl::*counter;
        uint64_t cleanCalls;
    };
    const Target targets[] = {{&kqtest::MemoryServiceControl::allocFault, &kqtest::MemoryServiceControl::allocCalls, allocs},
                              {&kqtest::MemoryServiceControl::lockFault, &kqtest::MemoryServiceControl::lockCalls, locks}};
    for (const Target& t : targets) {
        for (uint64_t i = 1; i <= t.cleanCalls; ++i) {
            for (bool persistent : {false, true}) {
                const uint64_t live = ms.live;
                const uint64_t at = ms.*t.counter + i;
                ms.*t.fault = {at, persistent};
                {
                    HarnessDocument d(m, HostConfig{}, letter());
                    EXPECT_FALSE(d.ok());
                    EXPECT_EQ(d.proc(), nullptr) << "VwAllocProc must return null";
                }
                EXPECT_GE(ms.*t.counter, at) << "the fault never fired";
                EXPECT_EQ(ms.live, live) << "a handle was not given back";
                ms.*t.fault = {};
                EXPECT_EQ(check_whole_document(m, HostConfig{}, letter()), "")
                    << "the next document after the fault";
            }
        }
    }
}

// One VwLocalUp under a malloc fault; the stream (or null) and what it left.
struct LocalUpRun {
    bool stream = false;
    uint64_t mallocs = 0;
    size_t lastSize = 0;
    int leaked = 0;          // module blocks still live after VwLocalDown
    std::vector<OutputCall> calls;
};

LocalUpRun local_up_with(const kqtest::TwModule& m, const HostConfig& config, kqtest::HostFault fault) {
    LocalUpRun run;
    kqtest::MemoryHostFile file(letter());
    CallLog log(config, file, letter().size());
    if (config.optionFails) {
        kqtest::option_service().fail();
    } else {
        kqtest::option_service().answer_kib(config.bufferKib);
    }
    TwProc* proc = m.allocProc();
    TwStream* stream = nullptr;
    // The option service records each call: with room made for it first,
    // the module's own are the only mallocs while armed.
    kqtest::option_service().calls.clear();
    kqtest::option_service().calls.reserve(4);
    MallocFaults& mf = malloc_faults();
    mf.arm(fault);
    m.localUp(file.file(), &stream, proc);
    mf.disarm();
    run.mallocs = mf.calls;
    run.lastSize = mf.lastSize;
    run.stream = stream != nullptr;
    if (stream == nullptr) {
        m.streamSection(nullptr, proc); // the routine table holds SODummy, not zeros
    } else {
        log.install(m, proc);
        StreamInfo info{};
        m.streamOpen(nullptr, nullptr, nullptr, &info, proc);
        m.streamRead(stream, proc);
        run.calls = log.calls;
        HostFile* back = nullptr;
        m.localDown(stream, &back);
    }
    m.freeProc(proc);
    run.leaked = mf.liveCount;
    return run;
}

TEST(MemoryFaultSweep, StreamRecordAndBufferMallocFailOnceAndForGood) {
    if (!malloc_faults().available())
        GTEST_SKIP() << "malloc is the sanitizer's own here; the plain build runs this sweep";
    const kqtest::TwModule& m = kqtest::TwModule::get();
    HostConfig configured;
    configured.optionFails = false;
    configured.bufferKib = 4;
    for (const HostConfig& config : {HostConfig{}, configured}) {
        LocalUpRun clean = local_up_with(m, config, {});
        ASSERT_TRUE(clean.stream);
        ASSERT_EQ(clean.mallocs, 2u) << "the record and its buffer";
        ASSERT_EQ(clean.leaked, 0);
        for (uint64_t i = 1; i <= clean.mallocs; ++i) {
            for (bool persistent : {false, true}) {
                LocalUpRun run = local_up_with(m, config, {i, persistent});
                std::string where = "malloc " + std::to_string(i) + (persistent ? " from then on" : " once")
                                  + " with a " + std::to_string(config.optionFails ? 2 : config.bufferKib) + " KiB option";
                EXPECT_GE(run.mallocs, i) << where << ": the fault never fired";
                EXPECT_EQ(run.leaked, 0) << where;
                // Each size is tried once: any failed malloc leaves the host with null.
                EXPECT_FALSE(run.stream) << where;
                EXPECT_EQ(run.mallocs, i) << where << ": nothing is tried after the failure";
                if (i == 2) {
                    EXPECT_EQ(run.lastSize, config.optionFails ? 2048u : config.bufferKib * 1024u)
                        << where << ": the buffer asked for is the configured one";
                }
            }
        }
    }
}

} // namespace
} // namespace kqrobust
