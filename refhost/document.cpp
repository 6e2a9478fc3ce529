// Driving one document through the module's entry points.
#include "kq/document.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "output_trampolines.h"
#include "saved_state.h"

namespace kq {

// Runs one document through the module's routine table. The constructor allocates the record, then
// the stream, installs the output routines and opens the stream. Sink exceptions wait in state_
// until the module call returns, then are rethrown. Bookmarks copy the first saveSize_ bytes of
// the record, and resuming puts them back before seeking.
Document::Document(const Module& module, InputFile& file, Sink& sink)
    : module_(module), rtns_(module.routines()), saveSize_(module.save_size()) {
    proc_ = rtns_.allocProc();
    if (proc_ == nullptr) throw std::bad_alloc();
    rtns_.localUp(file.host_file(), &stream_, proc_);
    if (stream_ == nullptr) {
        // The destructor does not run when a constructor throws, so the record is freed here.
        rtns_.freeProc(proc_);
        throw std::bad_alloc();
    }
    install_output_routines(rtns_, proc_, sink, state_);
    rtns_.streamOpen(nullptr, nullptr, nullptr, &info_, proc_);
}

Document::~Document() {
    HostFile* back = nullptr;
    rtns_.localDown(stream_, &back);
    rtns_.freeProc(proc_);
}

ReadEnd Document::read() {
    state_.lastBreakKind = 0;
    int32_t result = rtns_.streamRead(stream_, proc_);
    // The exchange also empties the held error; while it is set, deliver skips sink calls, so a
    // later read would report nothing.
    if (state_.error) std::rethrow_exception(std::exchange(state_.error, nullptr));
    if (result == -1) return ReadEnd::InputEnd;
    return state_.lastBreakKind == SO_BREAK_END ? ReadEnd::TextEnd : ReadEnd::Stopped;
}

void Document::section() {
    rtns_.streamSection(nullptr, proc_);
    if (state_.error) std::rethrow_exception(std::exchange(state_.error, nullptr));
}

Bookmark Document::bookmark() {
    // Must precede the copy, since it stores the position in the record.
    rtns_.streamTell(stream_, proc_);
    Bookmark mark;
    mark.save_.resize(saveSize_);
    std::memcpy(mark.save_.data(), proc_, saveSize_);
    mark.moduleVersion_ = module_.version();
    return mark;
}

void Document::resume(const Bookmark& mark) {
    if (mark.save_.size() != saveSize_) throw std::invalid_argument("resume: empty bookmark");
    if (mark.moduleVersion_ != module_.version())
        throw std::invalid_argument("resume: the bookmark is of module version " + mark.moduleVersion_);
    detail::put_back_state(reinterpret_cast<unsigned char*>(proc_), mark.save_.data(), saveSize_);
    rtns_.streamSeek(stream_, proc_);
}

} // namespace kq
