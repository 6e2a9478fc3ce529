/*
 * Builds the path of an output from that of its input as text alone, without asking the file
 * system: "../a/./b.md" with extension "txt" becomes "__/a/b.txt".
 */
#include "output_names.h"

#include <filesystem>

namespace kq::convert::detail {

std::string mirrored_output(const std::string& dir, const std::string& input, const char* extension) {
    return (std::filesystem::path(dir) / mirrored_relative(input, extension)).string();
}

std::string mirrored_relative(const std::string& input, const char* extension) {
    namespace fs = std::filesystem;
    fs::path relative;
    for (const fs::path& part : fs::path(input == "-" ? "stdin" : input).lexically_normal()) {
        if (part.has_root_directory() || part.has_root_name() || part == "." || part.empty()) continue;
        relative /= part == ".." ? fs::path("__") : part;
    }
    // An input such as "/" or "." has no part left by now, and replace_extension needs a file name
    // to work on.
    if (relative.empty()) relative = "stdin";
    relative.replace_extension(extension);
    return relative.string();
}

} // namespace kq::convert::detail
