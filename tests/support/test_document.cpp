/*
 * Drives one document through the module's exports in the order a host needs: the record is
 * allocated, local up makes the stream, and the recorder is installed before the open so that no
 * output call goes unrecorded. Destruction brings the stream down while the record still exists,
 * then frees the record. Saved states are raw copies of the record's first TW_SAVE_SIZE bytes and
 * leave out the stream and the file position.
 */
#include "test_document.h"

#include <cstdlib>
#include <cstring>

namespace kqtest {

TestDocument::TestDocument(const std::string& bytes) : module_(TwModule::get()), file_(bytes) {
    proc_ = module_.allocProc();
    if (proc_ == nullptr) std::abort();
    module_.localUp(file_.file(), &stream_, proc_);
    if (stream_ == nullptr) std::abort();
    recorder_.install(module_, proc_);
    StreamInfo info{};
    module_.streamOpen(nullptr, nullptr, nullptr, &info, proc_);
}

TestDocument::~TestDocument() {
    HostFile* back = nullptr;
    module_.localDown(stream_, &back);
    module_.freeProc(proc_);
}

SavedState TestDocument::save() const {
    SavedState s;
    std::memcpy(s.data(), proc_, s.size());
    return s;
}

void TestDocument::restore(const SavedState& state) { std::memcpy(proc_, state.data(), state.size()); }

std::vector<int32_t> TestDocument::read_to_end(int maxReads) {
    std::vector<int32_t> results;
    for (int i = 0; i < maxReads; ++i) {
        int32_t r = read();
        results.push_back(r);
        if (r == -1) break;
        // Only the newest call counts: a "break 2 0" with later calls after it in the same read
        // does not end the loop.
        if (!recorder_.calls.empty() && recorder_.calls.back() == "break 2 0") break;
    }
    return results;
}

std::vector<std::string> decode_calls(const std::string& bytes, uint32_t maxRead) {
    TestDocument doc(bytes);
    doc.file().maxRead = maxRead;
    doc.file().recordCalls = false;
    doc.read();
    return doc.recorder().calls;
}

} // namespace kqtest
