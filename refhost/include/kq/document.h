// One open document: the module's record and stream over a host file, the
// output calls delivered to a sink, reading, bookmarks.
#ifndef KQ_DOCUMENT_H
#define KQ_DOCUMENT_H

#include <cstdint>
#include <cstddef>
#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include "host/filter_entry.h"
#include "kq/input_file.h"
#include "kq/module.h"
#include "kq/sink.h"

namespace kq {

namespace detail {
// What the output routines keep for one document, reached through user2.
struct ReadState {
    std::exception_ptr error; // the sink's exception, held until the read ends
    int32_t lastBreakKind = 0;
};

// Runs one sink call. After the sink has thrown, later calls are skipped and
// the exception waits in the read state; `fallback` is the routine's answer then.
template <typename Call>
int32_t deliver(void* user2, int32_t fallback, Call&& call) noexcept {
    auto& state = *static_cast<ReadState*>(user2);
    if (state.error) return fallback;
    try {
        return call();
    } catch (...) {
        state.error = std::current_exception();
        return fallback;
    }
}
} // namespace detail

// A SoPutChar routine for the final sink class S, with S::on_char inlined:
// what S::put_char_routine returns so that the module calls it directly.
// An exception from on_char is held as with every other routine.
template <typename S>
int32_t direct_put_char(uint16_t ch, void* user1, void* user2) noexcept {
    static_assert(std::is_final_v<S>, "on_char must be the sink's own");
    return detail::deliver(user2, 0, [&] {
        static_cast<S*>(static_cast<Sink*>(user1))->S::on_char(ch);
        return 0;
    });
}

// How a read ended.
enum class ReadEnd {
    Stopped,  // the sink answered true to a break within the text
    TextEnd,  // the line that ends the text body
    InputEnd  // the end of the input (or a failed host Read)
};

// A reading position taken at a stop: the module's saved decoding state,
// with the position stored in it. It can be resumed on the same document or
// on any other document open on the same bytes, also in another process
// through its byte form.
class Bookmark {
public:
    bool empty() const noexcept { return save_.empty(); }

    // The byte form, to keep in a file or hand to another process: the
    // module's version, the size of its saved state, the state without the
    // keyword block's address (an address of this process), and a check
    // sum. Throws std::invalid_argument for an empty bookmark.
    std::vector<unsigned char> serialize() const;
    // A bookmark from its byte form, for documents of `module`. Throws
    // BookmarkError for a form that is damaged or cut short, or that another
    // module version or a saved state of another size wrote, and for bytes
    // at a null pointer.
    static Bookmark parse(const Module& module, const unsigned char* bytes, std::size_t size);
    static Bookmark parse(const Module& module, const std::vector<unsigned char>& bytes) {
        return parse(module, bytes.data(), bytes.size());
    }

private:
    friend class Document;
    std::vector<unsigned char> save_;
    std::string moduleVersion_;
};

// The calls on one document, in the order the module relies on:
//   constructor: VwAllocProc, VwLocalUp, VwSetSoRtn for the eight output
//                routines, VwSetUser, VwStreamOpen
//   read():      VwStreamRead; bookmark(): VwStreamTell and a copy of the
//                saved state; resume(): the copy put back and VwStreamSeek
//   destructor:  VwLocalDown, VwFreeProc
// The output routines are trampolines that find the sink through user1 and
// this document's read state through user2 (the character routine may be
// the sink's own: Sink::put_char_routine). Documents share nothing, so
// different documents may be used on different threads at once; one
// document is used by one thread at a time. The module, the file and the
// sink must outlive the document.
class Document {
public:
    // Throws std::bad_alloc when the module cannot allocate its record or
    // stream.
    Document(const Module& module, InputFile& file, Sink& sink);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // One VwStreamRead. An exception thrown by the sink is held until the
    // read ends (the read is made to stop at the next break) and rethrown
    // here; the document's position is then undefined until a resume.
    ReadEnd read();
    // VwStreamSection: one on_section call.
    void section();

    // Where the next read begins: call between reads, typically after a read
    // that ended with ReadEnd::Stopped.
    Bookmark bookmark();
    // Returns to a bookmark: the next read begins there and reports the
    // whole formatting state again. The record keeps its own keyword block
    // address. Throws std::invalid_argument for an empty bookmark or one
    // that another module version took.
    void resume(const Bookmark& mark);

    // What VwStreamOpen reported: format id, flags and name.
    const StreamInfo& info() const noexcept { return info_; }

private:
    const Module& module_;
    const Routines& rtns_;
    uint32_t saveSize_;
    TwProc* proc_ = nullptr;
    TwStream* stream_ = nullptr;
    StreamInfo info_{};
    detail::ReadState state_;
};

} // namespace kq

#endif
