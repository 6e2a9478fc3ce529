/*
 * Maps input paths to output paths that stay below one folder, and recognises a file by identity
 * whatever path leads to it.
 */
#include "output_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace twconv {

std::string mirrored_output(const std::string& dir, const std::string& input, const char* extension) {
    return (std::filesystem::path(dir) / mirrored_relative(input, extension)).string();
}

std::string mirrored_relative(const std::string& input, const char* extension) {
    namespace fs = std::filesystem;
    fs::path relative;
    for (const fs::path& part : fs::path(input == "-" ? "stdin" : input).lexically_normal()) {
        // Appending a root would discard the parts gathered so far, so it is skipped.
        if (part.has_root_directory() || part.has_root_name() || part == "." || part.empty()) continue;
        // With ".txt", "../a/./b.doc" becomes "__/a/b.txt".
        relative /= part == ".." ? fs::path("__") : part;
    }
    if (relative.empty()) relative = "stdin";
    relative.replace_extension(extension);
    return relative.string();
}

FileIdentities::FileIdentities(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) {
        struct stat st {};
        int r = p == "-" ? ::fstat(STDIN_FILENO, &st) : ::stat(p.c_str(), &st);
        // A path that cannot be examined is left out. Symbolic links are followed, so a link and
        // its target count as one file.
        if (r == 0) ids_.emplace(st.st_dev, st.st_ino);
    }
}

bool FileIdentities::contains(const std::string& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && ids_.count({st.st_dev, st.st_ino}) != 0;
}

} // namespace twconv
