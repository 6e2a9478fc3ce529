// Resume equivalence on the sweep documents: reading on after a stop, and
// putting back the TwSave copy taken there (over a dirtied record) and
// seeking, give the same calls; so do jumps of a freshly opened document to
// every recorded state.
#include <gtest/gtest.h>

#include "driver.h"
#include "sweep_documents.h"

namespace kqrobust {
namespace {

HostConfig config_of(uint32_t maxRead, uint32_t kib, uint8_t stopMask, bool has64, uint8_t extra) {
    HostConfig c;
    c.maxRead = maxRead;
    c.optionFails = kib == 0;
    c.bufferKib = kib;
    c.stopMask = stopMask;
    c.has64 = has64;
    c.extra = extra;
    return c;
}

TEST(Resume, EveryRecordedStateResumesAlike) {
    const kqtest::TwModule& m = kqtest::TwModule::get();
    HostConfig tellNothing = config_of(3, 1, 0xFF, true, 0);
    tellNothing.tellStoresNothing = true;
    tellNothing.stopAnswer = 0x10001;
    tellNothing.goAnswer = 0x10000;
    const HostConfig configs[] = {config_of(0, 0, 0xFF, true, 0), config_of(1, 1, 0xFF, false, 1),
                                  config_of(5, 2, 0x5A, true, 1), tellNothing};
    for (const NamedDocument& d : sweep_documents()) {
        for (const HostConfig& c : configs) {
            if (c.maxRead == 1 && d.bytes.size() > kBytewiseUpTo) continue;
            EXPECT_EQ(check_resume(m, c, d.bytes), "") << d.name << " read " << c.maxRead << " at a time";
        }
    }
}

const kqtest::TwModule* real = nullptr;
int32_t seek_that_does_nothing(TwStream*, TwProc*) { return 0; }

TEST(Resume, CheckFindsAResumeThatDoesNotSeek) {
    real = &kqtest::TwModule::get();
    kqtest::TwModule noSeek = *real;
    noSeek.streamSeek = seek_that_does_nothing;
    const std::vector<uint8_t>& letter = sweep_documents().front().bytes;
    EXPECT_NE(check_resume(noSeek, config_of(0, 0, 0xFF, true, 0), letter).find("differs"), std::string::npos);
}

} // namespace
} // namespace kqrobust
