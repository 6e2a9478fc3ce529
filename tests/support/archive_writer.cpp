/*
 * Builds an archive in memory through libarchive. make_archive picks format and compression by
 * kind, then writes a header and, for a file with content, its bytes for each entry in the given
 * order. The output reaches the returned string through the append callback, and check turns
 * libarchive's failure codes into exceptions.
 */
#include "archive_writer.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <stdexcept>

namespace kqtest {

const char* archive_kind_name(ArchiveKind kind) {
    switch (kind) {
    case ArchiveKind::Zip: return "zip";
    case ArchiveKind::Tar: return "tar";
    case ArchiveKind::TarGz: return "tar.gz";
    case ArchiveKind::TarBz2: return "tar.bz2";
    case ArchiveKind::TarXz: return "tar.xz";
    }
    return "?";
}

namespace {

// Reports the full size as consumed; a smaller count would tell libarchive that part of the block
// is still to be written.
la_ssize_t append(struct archive*, void* into, const void* bytes, size_t size) {
    static_cast<std::string*>(into)->append(static_cast<const char*>(bytes), size);
    return la_ssize_t(size);
}

// ARCHIVE_WARN and the milder codes pass; ARCHIVE_FAILED and ARCHIVE_FATAL are lower and throw.
void check(struct archive* a, int r) {
    if (r < ARCHIVE_WARN) throw std::runtime_error(archive_error_string(a));
}

} // namespace

std::string make_archive(ArchiveKind kind, const std::vector<ArchiveEntry>& entries) {
    std::string out;
    struct archive* a = archive_write_new();
    if (kind == ArchiveKind::Zip) {
        check(a, archive_write_set_format_zip(a));
    } else {
        check(a, archive_write_set_format_pax_restricted(a));
        if (kind == ArchiveKind::TarGz) check(a, archive_write_add_filter_gzip(a));
        if (kind == ArchiveKind::TarBz2) check(a, archive_write_add_filter_bzip2(a));
        if (kind == ArchiveKind::TarXz) check(a, archive_write_add_filter_xz(a));
    }
    // Without this the last block would be padded to the full block size. It has to be set before
    // the open.
    archive_write_set_bytes_in_last_block(a, 1);
    check(a, archive_write_open(a, &out, nullptr, append, nullptr));
    for (const ArchiveEntry& e : entries) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_mtime(entry, 1700000000, 0);
        switch (e.type) {
        case ArchiveEntry::Type::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, la_int64_t(e.bytes.size()));
            break;
        case ArchiveEntry::Type::Folder: archive_entry_set_filetype(entry, AE_IFDIR); break;
        case ArchiveEntry::Type::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.target.c_str());
            break;
        // A hard link is a regular file entry with a link target; it gets no size, since no data
        // follows its header.
        case ArchiveEntry::Type::Hardlink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.target.c_str());
            break;
        }
        check(a, archive_write_header(a, entry));
        // archive_write_data returns a byte count or a negative code; any negative one is passed
        // on as ARCHIVE_FATAL, so that even a warning throws here.
        if (e.type == ArchiveEntry::Type::File && !e.bytes.empty())
            if (archive_write_data(a, e.bytes.data(), e.bytes.size()) < 0) check(a, ARCHIVE_FATAL);
        archive_entry_free(entry);
    }
    // Closing flushes what the filter and format still hold through append, so out is complete
    // only after it.
    check(a, archive_write_close(a));
    archive_write_free(a);
    return out;
}

} // namespace kqtest
