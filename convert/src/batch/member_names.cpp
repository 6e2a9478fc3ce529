/*
 * Rebuilds an archive member's name part by part, so that what is left stays below the folder it
 * is joined to.
 */
#include "member_names.h"

namespace kq::convert::detail {

std::optional<std::string> safe_member_name(const std::string& name) {
    if (name.empty() || name.front() == '/') return std::nullopt;
    std::string safe;
    std::string::size_type from = 0;
    while (from <= name.size()) {
        std::string::size_type slash = name.find('/', from);
        if (slash == std::string::npos) slash = name.size();
        const std::string part = name.substr(from, slash - from);
        from = slash + 1;
        // Also drops the empty last part of "d/", which becomes "d"; a name such as "./" ends up
        // empty and is refused below.
        if (part.empty() || part == ".") continue;
        if (part == "..") return std::nullopt;
        if (!safe.empty()) safe += '/';
        safe += part;
    }
    if (safe.empty()) return std::nullopt;
    return safe;
}

} // namespace kq::convert::detail
