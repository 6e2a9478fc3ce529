#include "archive_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cstring>

namespace kq::convert::detail {

namespace {

bool starts(std::string_view head, std::string_view magic) { return head.substr(0, magic.size()) == magic; }

} // namespace

bool may_be_archive(std::string_view head) {
    using namespace std::string_view_literals;
    return starts(head, "PK\x03\x04"sv) || starts(head, "PK\x05\x06"sv) // zip: a member, an empty one
           || starts(head, "\x1f\x8b"sv)                                // gzip
           || starts(head, "BZh"sv)                                     // bzip2
           || starts(head, "\xfd" "7zXZ\x00"sv)                         // xz
           || (head.size() >= 262 && head.substr(257, 5) == "ustar");   // tar (POSIX and GNU)
}

std::string file_head(int fd) {
    char head[512];
    ssize_t n;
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
    const bool first = first_;
    first_ = false;
    struct archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a_, &entry);
    if (r == ARCHIVE_EOF) return Next::End;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return first && archive_format(a_) == 0 ? Next::NotArchive : Next::Damaged;
    const char* name = archive_entry_pathname(entry);
    member.name = name != nullptr ? name : "";
    member.otherKind.clear();
    const mode_t type = archive_entry_filetype(entry);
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
            const uint64_t hole = std::min<uint64_t>(uint64_t(offset) - into.size(), sizeof zeros);
            if (into.size() + hole > maxBytes) return Read::TooLarge;
            if (!into.append(std::string_view(zeros, std::size_t(hole)))) return Read::SpillFailed;
        }
        if (into.size() + size > maxBytes) return Read::TooLarge;
        if (!into.append(std::string_view(static_cast<const char*>(block), size))) return Read::SpillFailed;
        const uint64_t taken = uint64_t(std::max<int64_t>(archive_filter_bytes(a_, -1) - takenAtStart, 1));
        if (into.size() > ratioFloor && into.size() > ratio * taken) return Read::TooLargeRatio;
    }
}

} // namespace kq::convert::detail
