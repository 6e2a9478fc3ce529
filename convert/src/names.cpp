// The names of formats, statuses and text ends.
#include "kq/convert.h"

namespace kq::convert {

// The match is exact, case included, against a format's name or its alias; an unknown name gives
// nullopt.
std::optional<Format> parse_format(std::string_view name) {
    for (const FormatInfo& f : formats())
        if (name == f.name || (f.alias != nullptr && name == f.alias)) return f.format;
    return std::nullopt;
}

const char* format_name(Format format) { return format_info(format).name; }

const char* text_end_name(TextEnd end) {
    switch (end) {
    case TextEnd::EndLine: return "end-line";
    case TextEnd::MaxChars: return "max-chars";
    case TextEnd::Timeout: return "timeout";
    // Leaves the switch for the final return, which also serves a value outside the enumeration;
    // with no default, a compiler can warn of an enumerator left out.
    case TextEnd::EndOfInput: break;
    }
    return "end-of-input";
}

const char* status_name(Status status) {
    switch (status) {
    case Status::InputError: return "input-error";
    case Status::InputTooLarge: return "too-large";
    case Status::FormatTooLarge: return "format-limit";
    case Status::OutputError: return "output-error";
    case Status::BadOptions: return "bad-options";
    case Status::NotTotalWord: return "not-totalword";
    // As in text_end_name, a value outside the enumeration also falls through, and so reads as
    // "ok".
    case Status::Ok: break;
    }
    return "ok";
}

Input Input::path(std::string path) {
    Input in;
    in.kind = Kind::Path;
    in.pathName = std::move(path);
    return in;
}

Input Input::fd(int fd) {
    Input in;
    in.kind = Kind::Fd;
    in.descriptor = fd;
    return in;
}

// Only the pointer and size are kept here, so the memory must stay valid until the input has been
// read.
Input Input::bytes(const void* data, std::size_t size) {
    Input in;
    in.kind = Kind::Bytes;
    in.data = data;
    in.size = size;
    return in;
}

Output Output::fd(int fd, std::string name) {
    Output out;
    out.kind = Kind::Fd;
    out.descriptor = fd;
    out.name = std::move(name);
    return out;
}

Output Output::buffer(std::string& into) {
    Output out;
    out.kind = Kind::Buffer;
    // Keeps the string's address: the caller's string must outlive the use of this Output.
    out.string = &into;
    return out;
}

Output Output::callback(std::function<bool(std::string_view chunk)> chunk, std::string name) {
    Output out;
    out.kind = Kind::Callback;
    out.chunk = std::move(chunk);
    out.name = std::move(name);
    return out;
}

} // namespace kq::convert
