// One archive read member by member through libarchive: zip and tar (plain
// or compressed with gzip, bzip2 or xz), recognised by their bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kq/support/spill_buffer.h"

struct archive;

namespace kq::convert::detail {

// Whether these first bytes of a file (up to 512 of them) begin a zip or a
// tar (a zip signature, a tar header's "ustar"), compressed with gzip, bzip2
// or xz or not: a compressed file's
// first bytes are expanded (from `fd` at offset 0, else `bytes`) and looked
// at again. A compressed document is no archive; a compressed tar that is
// damaged further on is one.
bool is_archive(std::string_view head, int fd, std::string_view bytes);
// The first bytes of a file, up to 512 (empty when it cannot be read).
std::string file_head(int fd);

struct ArchiveMember {
    enum class Kind { Regular, Folder, Other } kind = Kind::Regular;
    std::string name;      // as the archive gives it: data, not yet a path
    std::string otherKind; // for Other: "a symbolic link", "a hard link", "a device", ...
};

class ArchiveReader {
public:
    // Reads from `fd` (not closed; at offset 0) or from memory (kept alive by the caller).
    static std::unique_ptr<ArchiveReader> from_fd(int fd);
    static std::unique_ptr<ArchiveReader> from_memory(std::string_view bytes);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    enum class Next { Member, End, Damaged };
    // The next member's header.
    Next next(ArchiveMember& member);
    // The current member's bytes appended to `into`, stopping early with
    // TooLarge once more than `maxBytes` are expanded or the expansion
    // passes `ratio` times the archive bytes it took, beyond `ratioFloor`.
    enum class Read { Whole, TooLarge, TooLargeRatio, Damaged, SpillFailed };
    Read read(kq::support::SpillBuffer& into, uint64_t maxBytes, uint64_t ratio, uint64_t ratioFloor);
    // libarchive's message for the last failure, on one line.
    std::string error() const;

private:
    ArchiveReader();
    struct archive* a_ = nullptr;
};

} // namespace kq::convert::detail
