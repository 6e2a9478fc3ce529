/*
 * Runs a document through the module as a host would and turns each broken expectation into a
 * message. A HarnessDocument holds the host file, the log and the module's record and stream for
 * one run: the constructor opens them, the destructor closes them in the opposite order.
 * check_whole_document reads to the end while watching progress, host calls and memory;
 * check_resume records a straight run and compares resumed and jumped runs with it call by call.
 * The option and memory services are shared state that each new HarnessDocument sets up again, so
 * the checks keep only one alive at a time.
 */
#include "driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/output_routines.h"
#include "memory_service.h"
#include "option_service.h"
#include "work_bound.h"

namespace kqrobust {

namespace {

bool is_break(const OutputCall& c, int32_t kind) { return c.routine == SO_PUTBREAK && c.a == kind; }

std::string with_number(const char* text, uint64_t n) { return text + std::to_string(n); }

// With no fault configured this stays 0, so differences taken from it are 0 too.
uint64_t fault_op_calls(const kqtest::MemoryHostFile& f, FaultOp op) {
    return op == FaultOp::Read ? f.readCalls : op == FaultOp::Seek ? f.seekCalls : 0;
}

// Whether the configured fault fired while the op's call count went from
// `before` to `after`.
bool fault_fired(const HostConfig& c, uint64_t before, uint64_t after) {
    if (c.faultOp == FaultOp::None) return false;
    // A once-only fault belongs to the interval that contains call faultAt: for faultAt 5, counts
    // going from 3 to 6 match, from 5 to 6 they do not. A persistent fault counts as fired in
    // every interval that ends at or after that call.
    return c.faultPersistent ? after >= c.faultAt : before < c.faultAt && c.faultAt <= after;
}

} // namespace

// The members are built in order of declaration, which matters because log_ takes config_ and
// file_, and watched_ takes file_ and log_. The bytes are copied into file_, so the caller's span
// need not last; the module is kept by reference and must outlive the document.
HarnessDocument::HarnessDocument(const kqtest::TwModule& m, const HostConfig& config,
                                 std::span<const uint8_t> bytes)
    : m_(m), config_(config), file_(std::vector<uint8_t>(bytes.begin(), bytes.end())),
      log_(config_, file_, bytes.size()), watched_(file_, log_, config.has64, config.readOverclaims) {
    file_.recordCalls = config.faultOp != FaultOp::None; // to count the calls that failed
    file_.maxRead = config.maxRead;
    file_.set_has64(config.has64);
    file_.getInfoAnswer = config.getInfoAnswer;
    file_.tellStoresNothing = config.tellStoresNothing;
    kqtest::HostFault fault{config.faultAt, config.faultPersistent};
    if (config.faultOp == FaultOp::Read) file_.readFault = fault;
    if (config.faultOp == FaultOp::Seek) file_.seekFault = fault;
    kqtest::OptionServiceControl& options = kqtest::option_service();
    options.calls.clear(); // the control keeps them all: one document's are enough
    if (config.optionFails) {
        options.fail();
    } else {
        options.answer_kib(config.bufferKib);
    }
    // Only the log is emptied. The live count must run on, since check_whole_document compares it
    // before and after a document's lifetime.
    kqtest::memory_service().log.clear();

    proc_ = m.allocProc();
    // Both early returns leave stream_ null: ok() then answers false, and the destructor skips the
    // close but still frees a record that was made.
    if (proc_ == nullptr) return;
    m.localUp(watched_.file(), &stream_, proc_);
    if (stream_ == nullptr) return;
    // The log goes in ahead of the open, so that output made from there on has somewhere to go.
    log_.install(m, proc_);
    StreamInfo info{};
    m.streamOpen(nullptr, nullptr, nullptr, &info, proc_);
    m.streamSection(nullptr, proc_);
}

HarnessDocument::~HarnessDocument() {
    // Undoes the constructor's steps backwards. watched_ is still alive here, as members are
    // destroyed only after this body, so the module can go on using the host file while it closes.
    if (stream_ != nullptr) {
        m_.streamClose();
        HostFile* back = nullptr;
        m_.localDown(stream_, &back);
        if (back != watched_.file()) {
            std::fputs("VwLocalDown handed back another host file\n", stderr);
            // A destructor has no failure text to return, so a wrong host file ends the process.
            std::abort();
        }
    }
    if (proc_ != nullptr) m_.freeProc(proc_);
}

int32_t HarnessDocument::read(std::string& failure) {
    // The stream state block taken out and put back, as a host may between
    // reads: a copy of the wrong size or way round would show below.
    constexpr uint8_t kUntouched = 0x5A;
    // The 16 extra bytes are a guard: if one of them no longer holds 0x5A after VwGetData, the
    // module wrote too far.
    uint8_t block[TW_STATE_BLOCK_SIZE + 16];
    std::memset(block, kUntouched, sizeof block);
    m_.getData(block, stream_);
    bool blockExact = std::all_of(block + TW_STATE_BLOCK_SIZE, block + sizeof block,
                                  [](uint8_t b) { return b == kUntouched; });
    m_.setData(block, stream_);

    log_.begin_read();
    int32_t r = m_.streamRead(stream_, proc_);

    const std::vector<OutputCall>& calls = log_.calls;
    failure.clear();
    // The first check that fails gives the message. The test for an empty list has to stay ahead
    // of the ones that use calls.back().
    if (!blockExact) {
        failure = "VwGetData wrote past the 44-byte state block";
    } else if (!log_.fault.empty()) {
        failure = log_.fault;
    } else if (r != 0 && r != -1) {
        failure = with_number("VwStreamRead returned ", static_cast<uint64_t>(r));
    } else if (calls.empty()) {
        failure = "a read made no output call";
    } else if (r == -1 && !is_break(calls.back(), SO_BREAK_END)) {
        failure = "a read returned -1 without ending on SoPutBreak(2, 0)";
    } else if (r == 0 && !is_break(calls.back(), SO_BREAK_END)
               && !(is_break(calls.back(), SO_BREAK_TEXT) && log_.lastStopped)) {
        failure = "a read returned 0 neither at a stop nor at the end of the text";
    } else if (log_.stopsInRead > 1) {
        failure = "a read went on after the host answered 1 to a break";
    } else {
        // The bound i + 1 leaves out the last call, the one place where an end break is allowed.
        for (size_t i = 0; i + 1 < calls.size(); ++i) {
            if (is_break(calls[i], SO_BREAK_END)) {
                failure = "SoPutBreak(2, 0) before the end of a read";
                break;
            }
        }
    }
    return r;
}

int32_t HarnessDocument::tell() {
    m_.streamTell(stream_, proc_);
    int32_t savedPos;
    std::memcpy(&savedPos, proc_, sizeof savedPos); // TwSave begins with savedPos
    return savedPos;
}

// Copies the leading TW_SAVE_SIZE bytes of the record as they stand, so tell() has to be called
// first for them to hold the current position.
SavedState HarnessDocument::save() const {
    SavedState s;
    std::memcpy(s.data(), proc_, s.size());
    return s;
}

// Changes the record only; seek() must follow before the next read to bring the stream to the
// restored position.
void HarnessDocument::restore(const SavedState& state) {
    std::memset(proc_, 0xA5, state.size());
    std::memcpy(proc_, state.data(), state.size());
}

namespace {

// The reads of check_whole_document on an opened document.
std::string read_whole(HarnessDocument& d, const HostConfig& config, RunReport& rep) {
    std::string failure;
    const bool onceOnly = config.faultOp != FaultOp::None && !config.faultPersistent;
    // After the end of input (or a failure) the next read asks the host again,
    // unless the host was asked again within the read and delivered.
    bool mustCallHost = false;
    bool endChecked = false;
    int32_t before = d.tell();
    for (uint64_t reads = 1;; ++reads) {
        // For a 10-byte document max_reads gives 14, so the fifteenth pass reports a failure
        // instead of looping on.
        if (reads > max_reads(d.log().bytes())) return "the reads never came to an end";
        // The host counters are never reset between reads, so one read's share is the difference
        // from these two snapshots.
        uint64_t opBefore = fault_op_calls(d.file(), config.faultOp);
        uint64_t stepsBefore = d.host_steps();
        int32_t r = d.read(failure);
        rep.reads = reads;
        rep.longestStretch = std::max(rep.longestStretch, d.log().longestStretch);
        rep.mostLayoutReports = std::max(rep.mostLayoutReports, d.log().layoutReports);
        if (!failure.empty()) return with_number("read ", reads) + ": " + failure;
        // Tests the flag left by the previous read, so this has to come before the flag is renewed
        // below.
        if (mustCallHost && d.host_steps() == stepsBefore)
            return "a read after the end of input did not ask the host again";
        bool fired = fault_fired(config, opBefore, fault_op_calls(d.file(), config.faultOp));
        mustCallHost = r == -1 && d.nothing_buffered();

        if (is_break(d.log().calls.back(), SO_BREAK_END)) {
            // Leaves endChecked unset, so the real end of input is still read a second time when
            // it comes.
            if (r == -1 && onceOnly && fired) continue; // the next read recovers
            if (r == -1 && !endChecked) {
                endChecked = true; // the end is no remembered state: read it again
                continue;
            }
            // Reached at once when the text ended with result 0, otherwise on the second -1 at the
            // end of input.
            return "";
        }
        int32_t after = d.tell();
        // Positions are compared from stop to stop: equal ones mean that the read consumed
        // nothing.
        if (after <= before) return with_number("read ", reads) + ": a stop without progress";
        before = after;
    }
}

void count_host_calls(const kqtest::MemoryHostFile& f, const HostConfig& config, RunReport& r) {
    r.readCalls = f.readCalls;
    r.seekCalls = f.seekCalls;
    // Calls are recorded only when a fault is configured; in other runs failedCalls stays 0.
    for (const kqtest::HostCall& c : f.calls) {
        bool read = c.op == kqtest::HostOp::Read;
        bool seek = c.op == kqtest::HostOp::Seek || c.op == kqtest::HostOp::Seek64;
        bool faulted = (read && config.faultOp == FaultOp::Read) || (seek && config.faultOp == FaultOp::Seek);
        if (faulted && c.result != 0) ++r.failedCalls;
    }
}

} // namespace

std::string check_whole_document(const kqtest::TwModule& m, const HostConfig& config,
                                 std::span<const uint8_t> bytes, RunReport* report) {
    const uint64_t liveBefore = kqtest::memory_service().live;
    RunReport local;
    RunReport& rep = report != nullptr ? *report : local;
    rep = RunReport{};
    std::string failure;
    {
        // The inner scope destroys the document before the live count is compared; without it the
        // record would still be allocated and look like a leak.
        HarnessDocument d(m, config, bytes);
        if (!d.ok()) return "the document could not be opened";
        failure = read_whole(d, config, rep);
        count_host_calls(d.file(), config, rep);
    }
    // A failure from the reads takes precedence over a leak.
    if (failure.empty() && kqtest::memory_service().live != liveBefore)
        return "the record was not given back";
    return failure;
}

namespace {

struct StraightRead {
    std::vector<OutputCall> calls;
    int32_t result;
    int breaksBefore; // kind-1 breaks before the read: numbers its breaks
};

std::string differs(const char* run, size_t read, const std::vector<OutputCall>& expected,
                    const std::vector<OutputCall>& got) {
    // Finds the first index at which the lists part. If three calls were expected and only the
    // first two came, k is 2 and the message says "no more calls" for the run.
    size_t k = 0;
    while (k < expected.size() && k < got.size() && expected[k] == got[k]) ++k;
    std::string e = k < expected.size() ? to_string(expected[k]) : "no more calls";
    std::string g = k < got.size() ? to_string(got[k]) : "no more calls";
    return std::string(run) + ": read " + std::to_string(read) + " differs at call "
         + std::to_string(k) + ": expected " + e + ", got " + g;
}

// Jumps of a fresh document: at most this many recorded states are tried.
constexpr size_t kMaxJumps = 16;

} // namespace

// The configuration is taken by value because the fault is switched off for this check alone.
std::string check_resume(const kqtest::TwModule& m, HostConfig config, std::span<const uint8_t> bytes) {
    config.faultOp = FaultOp::None; // a fault would fire at another moment after a resume
    std::string failure;
    uint16_t saveSize = 0;
    if (m.getInfo(&saveSize, 2) != 1 || saveSize != TW_SAVE_SIZE)
        return "VwGetInfo type 2 does not give the size of TwSave";

    std::vector<StraightRead> straight;
    {
        HarnessDocument d(m, config, bytes);
        if (!d.ok()) return "the document could not be opened";
        for (;;) {
            if (straight.size() > max_reads(bytes.size())) return "the reads never came to an end";
            // The break number decides which breaks stop, so the count before each read is kept
            // for the jumps.
            int breaksBefore = d.log().breaks;
            int32_t r = d.read(failure);
            if (!failure.empty()) return "straight: " + failure;
            straight.push_back({d.log().calls, r, breaksBefore});
            // Ends at the first end break whatever the result was; the end is not read again here.
            if (is_break(d.log().calls.back(), SO_BREAK_END)) break;
        }
    }

    std::vector<SavedState> states; // the state recorded before each read
    {
        HarnessDocument d(m, config, bytes);
        for (size_t i = 0; i < straight.size(); ++i) {
            // Tell, save, restore, seek and read is the full cycle of a host that resumes. Output
            // and result must equal those of the straight run at the same index.
            d.tell();
            states.push_back(d.save());
            d.restore(states.back());
            d.seek();
            int32_t r = d.read(failure);
            if (!failure.empty()) return "resumed: " + failure;
            if (d.log().calls != straight[i].calls) return differs("resumed", i, straight[i].calls, d.log().calls);
            if (r != straight[i].result) return with_number("resumed: another result of read ", i);
        }
    }

    // A freshly opened document jumps to recorded states, latest first or
    // earliest first: each read equals the one that followed the recording.
    {
        HarnessDocument d(m, config, bytes);
        size_t count = states.size();
        // Rounds up so that no more than kMaxJumps states are tried: 40 states give a stride of 3
        // and 14 jumps, 16 or fewer are all tried.
        size_t stride = count > kMaxJumps ? (count + kMaxJumps - 1) / kMaxJumps : 1;
        bool forward = (config.extra & 1) != 0;
        for (size_t j = 0; j < count; j += stride) {
            // With 40 states the backward order visits 39, 36 and so on down to 0, the forward
            // order 0, 3 and so on up to 39.
            size_t i = forward ? j : count - 1 - j;
            d.restore(states[i]);
            // A jump skips the breaks in between, so the count is set by hand; otherwise the stop
            // mask would pick other breaks than in the straight run.
            d.log().breaks = straight[i].breaksBefore;
            d.seek();
            int32_t r = d.read(failure);
            if (!failure.empty()) return "jumped: " + failure;
            if (d.log().calls != straight[i].calls) return differs("jumped", i, straight[i].calls, d.log().calls);
            if (r != straight[i].result) return with_number("jumped: another result of read ", i);
        }
    }
    return "";
}

} // namespace kqrobust
