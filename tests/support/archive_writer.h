// Archives made by the tests themselves, through libarchive's writer.
#pragma once

#include <string>
#include <vector>

namespace kqtest {

struct ArchiveEntry {
    enum class Type { File, Folder, Symlink, Hardlink } type = Type::File;
    std::string name;   // as stored: may be "../x.tw" or "/abs.tw"
    std::string bytes;  // File: its content
    std::string target; // Symlink, Hardlink: what it points to
};

enum class ArchiveKind { Zip, Tar, TarGz, TarBz2, TarXz };
const char* archive_kind_name(ArchiveKind kind);

// The bytes of an archive of `entries`, in their order.
std::string make_archive(ArchiveKind kind, const std::vector<ArchiveEntry>& entries);

} // namespace kqtest
