#include "command_line.h"

#include <cctype>
#include <cstdint>

namespace kq::convert::detail {

namespace {

bool starts_with_word(std::string_view s, std::string_view upperWord) {
    if (s.size() < upperWord.size()) return false;
    for (std::size_t i = 0; i < upperWord.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(s[i])) != upperWord[i]) return false;
    return true;
}

// The number field of a layout switch line, read as the module reads it: up
// to three bytes (a NUL ends them), leading white space and a sign allowed,
// digits up to the first other byte, none giving 0; a 16-bit value.
int32_t layout_number(std::string_view field) {
    field = field.substr(0, std::min<std::size_t>(field.size(), 3));
    if (auto nul = field.find('\0'); nul != std::string_view::npos) field = field.substr(0, nul);
    std::size_t i = 0;
    while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i]))) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    int32_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) value = value * 10 + (field[i] - '0');
    return int16_t(negative ? -value : value);
}

// HEAD and FOOT: the digits after the word, then the byte that ends them
// and, when that is E or O, the placement letter after it.
void head_or_foot_tail(std::string_view tail, CommandLine& command) {
    std::size_t i = 0;
    int64_t value = 0;
    for (; i < tail.size() && tail[i] >= '0' && tail[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (tail[i] - '0'), INT32_MAX);
    if (i > 0) command.number = int32_t(value);
    if (i >= tail.size() || std::string_view("EeOo").find(tail[i]) == std::string_view::npos) return;
    command.placement.assign(1, tail[i]);
    if (i + 1 < tail.size() && std::string_view("LlRrCcAaMm").find(tail[i + 1]) != std::string_view::npos)
        command.placement += tail[i + 1];
}

} // namespace

std::span<const CommandKindRow> command_kinds() {
    // In the order of CommandKind, which indexes it.
    static constexpr CommandKindRow kKinds[] = {
        {CommandKind::Layout, "layout", "layout", &CommandCounts::layout},
        {CommandKind::Page, "page", "page", &CommandCounts::page},
        {CommandKind::Header, "header", "header", &CommandCounts::header},
        {CommandKind::Footer, "footer", "footer", &CommandCounts::footer},
        {CommandKind::ThreeDot, "three-dot", "three_dot", &CommandCounts::threeDot},
        {CommandKind::Other, "other", "other", &CommandCounts::other},
    };
    static_assert(kKinds[std::size_t(CommandKind::Other)].kind == CommandKind::Other);
    return kKinds;
}

const char* command_kind_name(CommandKind kind) { return command_kinds()[std::size_t(kind)].name; }

void classify_command(std::string_view bytes, bool madePage, CommandLine& command) {
    std::string_view s = bytes.substr(std::min(bytes.size(), bytes.find_first_not_of(' ')));
    command.number.reset();
    command.placement.clear();
    if (s.starts_with("..LAYOUT") || s.starts_with("..TWFMT ")) {
        command.kind = CommandKind::Layout;
        command.number = layout_number(s.substr(8));
    } else if (madePage) {
        command.kind = CommandKind::Page;
    } else if (s.starts_with("...")) {
        command.kind = CommandKind::ThreeDot;
    } else if (starts_with_word(s.substr(2), "HEAD") || starts_with_word(s.substr(2), "FOOT")) {
        command.kind = std::toupper(static_cast<unsigned char>(s[2])) == 'H' ? CommandKind::Header
                                                                             : CommandKind::Footer;
        head_or_foot_tail(s.substr(6), command);
    } else {
        command.kind = CommandKind::Other;
    }
}

} // namespace kq::convert::detail
