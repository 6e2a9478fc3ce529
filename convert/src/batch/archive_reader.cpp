/*
 * Tells from leading bytes whether a file is a zip or tar, and walks such an archive's members
 * with libarchive. is_archive looks at the raw head first and expands the start only behind a
 * gzip, bzip2 or xz signature. An ArchiveReader owns one libarchive handle: next moves to a
 * member's header, and read then takes that member's data. The factories report no failure to
 * open; the first next does, and error gives the text.
 */
#include "archive_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cstring>

namespace kq::convert::detail {

namespace {

bool compressed(std::string_view head) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the NUL inside the xz signature, and the literal is split after \xfd
    // because the 7 would otherwise be read as another hex digit.
    return head.substr(0, 2) == "\x1f\x8b"sv           // gzip
           || head.substr(0, 3) == "BZh"sv               // bzip2
           || head.substr(0, 6) == "\xfd" "7zXZ\x00"sv; // xz
}

bool starts(std::string_view head, std::string_view magic) { return head.substr(0, magic.size()) == magic; }

bool zip_or_tar(std::string_view head) {
    using namespace std::string_view_literals;
    // The size test comes first: substr throws when 257 is past the end, and the five letters need
    // bytes 257 to 261, so 262 in all.
    return starts(head, "PK\x03\x04"sv) || starts(head, "PK\x05\x06"sv) // zip: a member, an empty one
           || (head.size() >= 262 && head.substr(257, 5) == "ustar");   // tar (POSIX and GNU)
}

// The first bytes of a compressed file, expanded (empty when they cannot be).
std::string expanded_head(int fd, std::string_view bytes) {
    struct archive* a = archive_read_new();
    archive_read_support_filter_all(a);
    // The raw format presents the expanded stream as one entry, whatever it holds, so its start
    // can be read without knowing the content.
    archive_read_support_format_raw(a);
    const int opened = fd >= 0 ? archive_read_open_fd(a, fd, 64 * 1024)
                               : archive_read_open_memory(a, bytes.data(), bytes.size());
    std::string head;
    struct archive_entry* entry = nullptr;
    if (opened == ARCHIVE_OK && archive_read_next_header(a, &entry) == ARCHIVE_OK) {
        char buffer[512];
        // One read may return less than asked, so the loop goes on until 512 bytes, the end or an
        // error; after 200 bytes it asks for 312.
        for (la_ssize_t n; head.size() < sizeof buffer
                           && (n = archive_read_data(a, buffer, sizeof buffer - head.size())) > 0;)
            head.append(buffer, std::size_t(n));
    }
    archive_read_free(a);
    return head;
}

} // namespace

bool is_archive(std::string_view head, int fd, std::string_view bytes) {
    if (zip_or_tar(head)) return true;
    if (!compressed(head)) return false;
    // libarchive reads from the current position, so the descriptor must be at 0; one that cannot
    // seek is taken as no archive.
    if (fd >= 0 && ::lseek(fd, 0, SEEK_SET) != 0) return false;
    const bool found = zip_or_tar(expanded_head(fd, bytes));
    // Rewound again, because from_fd expects offset 0.
    if (fd >= 0) ::lseek(fd, 0, SEEK_SET);
    return found;
}

std::string file_head(int fd) {
    char head[512];
    ssize_t n;
    // pread leaves the descriptor's offset alone, and a read interrupted by a signal is repeated.
    do n = ::pread(fd, head, sizeof head, 0);
    while (n < 0 && errno == EINTR);
    return n > 0 ? std::string(head, std::size_t(n)) : std::string();
}

// The formats read are named one by one: zip and tar, nothing else.
ArchiveReader::ArchiveReader() : a_(archive_read_new()) {
    archive_read_support_filter_all(a_);
    archive_read_support_format_zip(a_);
    archive_read_support_format_tar(a_);
}

ArchiveReader::~ArchiveReader() { archive_read_free(a_); }

std::unique_ptr<ArchiveReader> ArchiveReader::from_fd(int fd) {
    std::unique_ptr<ArchiveReader> r(new ArchiveReader);
    archive_read_open_fd(r->a_, fd, 64 * 1024); // a failure shows at the first header
    return r;
}

std::unique_ptr<ArchiveReader> ArchiveReader::from_memory(std::string_view bytes) {
    std::unique_ptr<ArchiveReader> r(new ArchiveReader);
    archive_read_open_memory(r->a_, bytes.data(), bytes.size());
    return r;
}

std::string ArchiveReader::error() const {
    const char* text = archive_error_string(a_);
    std::string e = text != nullptr ? text : "unreadable";
    for (char& c : e)
        if (c == '\n' || c == '\r') c = ' ';
    return e;
}

ArchiveReader::Next ArchiveReader::next(ArchiveMember& member) {
    struct archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a_, &entry);
    if (r == ARCHIVE_EOF) return Next::End;
    // A warning still leaves a usable header; other results count as damage.
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return Next::Damaged;
    const char* name = archive_entry_pathname(entry);
    member.name = name != nullptr ? name : "";
    member.otherKind.clear();
    const mode_t type = archive_entry_filetype(entry);
    // Tested before the type, since a hard link entry can carry a regular file's type.
    if (archive_entry_hardlink(entry) != nullptr) {
        member.kind = ArchiveMember::Kind::Other;
        member.otherKind = "a hard link";
    } else if (type == AE_IFREG) {
        member.kind = ArchiveMember::Kind::Regular;
    } else if (type == AE_IFDIR) {
        member.kind = ArchiveMember::Kind::Folder;
    } else {
        member.kind = ArchiveMember::Kind::Other;
        member.otherKind = type == AE_IFLNK ? "a symbolic link" : type == AE_IFIFO ? "a FIFO" : "a device or special file";
    }
    return Next::Member;
}

// Offsets are compared with into.size(), so `into` must be empty when a member begins.
ArchiveReader::Read ArchiveReader::read(kq::support::SpillBuffer& into, uint64_t maxBytes, uint64_t ratio,
                                        uint64_t ratioFloor) {
    const int64_t takenAtStart = archive_filter_bytes(a_, -1);
    static const char zeros[4096] = {};
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int r = archive_read_data_block(a_, &block, &size, &offset);
        if (r == ARCHIVE_EOF) return Read::Whole;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return Read::Damaged;
        // A sparse member's holes are zeros.
        while (offset >= 0 && uint64_t(offset) > into.size()) {
            // With 1000 bytes held and a block at offset 10000, the 9000 missing zeros go in as
            // 4096, 4096 and 808.
            const uint64_t hole = std::min<uint64_t>(uint64_t(offset) - into.size(), sizeof zeros);
            if (into.size() + hole > maxBytes) return Read::TooLarge;
            if (!into.append(std::string_view(zeros, std::size_t(hole)))) return Read::SpillFailed;
        }
        if (into.size() + size > maxBytes) return Read::TooLarge;
        if (!into.append(std::string_view(static_cast<const char*>(block), size))) return Read::SpillFailed;
        // At least 1, so that a member served from bytes already taken does not get a limit of
        // zero.
        const uint64_t taken = uint64_t(std::max<int64_t>(archive_filter_bytes(a_, -1) - takenAtStart, 1));
        if (into.size() > ratioFloor && into.size() > ratio * taken) return Read::TooLargeRatio;
    }
}

} // namespace kq::convert::detail
