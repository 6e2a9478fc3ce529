/*
 * Turns a source of paths into a flat run of inputs by opening folders and archives as it meets
 * them. Control stays in next(), which draws from three places in a fixed order: the stack of open
 * archives, then the folder being walked, then the inner source. The helpers either return an
 * input or return nothing after changing that state, and nothing makes next() look again. A file
 * found to be an archive is pushed on the stack, its members are read out into buffers one at a
 * time, and a member that is itself an archive is pushed above it. Limits on members and bytes are
 * counted on the bottom entry, so nested members use up the same allowance.
 */
#include "expanding_source.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "error_text.h"
#include "member_names.h"
#include "kq/support/shown_text.h"
#include "kq/support/temp_file.h"

namespace kq::convert::detail {

using kq::support::shown;
using kq::support::SpillBuffer;

namespace {

// An input that is no conversion: it fails with `status` and `message`.
BatchInput failing(const std::string& path, Status status, std::string message) {
    BatchInput in = BatchInput::from_path(path, true);
    in.error = std::move(message);
    in.errorStatus = status;
    return in;
}

BatchInput skipped(const std::string& path, std::string why) {
    BatchInput in = BatchInput::from_path(path, true);
    in.skipped = std::move(why);
    return in;
}

// 0.9 x the free space of the temporary folder: what members may take there.
uint64_t temp_space_share() {
    // When the file system cannot be asked, the result is UINT64_MAX, which amounts to no bound.
    // Otherwise, 1,000,000 available blocks of 4096 bytes give 3,686,400,000 bytes.
    struct statvfs vfs {};
    if (::statvfs(kq::support::temp_dir().c_str(), &vfs) != 0) return UINT64_MAX;
    return uint64_t(double(vfs.f_bavail) * double(vfs.f_frsize) * 0.9);
}

std::string base_name(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool looks_like_archive(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the S_ISREG test then
    // turns such a file away before its bytes are looked at.
    kq::support::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return is_archive(file_head(fd.get()), fd.get(), {});
}

bool is_folder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An archive being read: its reader, what it reads from and how it is named.
struct ExpandingSource::OpenArchive {
    std::string path;       // "a.zip", "a.zip!/in.tar"
    std::string outputName; // "a.zip", "a.zip/in.tar"
    std::string origin;     // the file on disk
    // The reader is given a bare descriptor or a view of memory, so fd and bytes must outlive it.
    // Members are destroyed in reverse order of declaration, which is why both stand before
    // reader.
    kq::support::Fd fd;                  // the outer archive's file
    std::shared_ptr<SpillBuffer> bytes;  // a nested archive's bytes
    std::unique_ptr<ArchiveReader> reader;
    std::optional<ArchiveMember> pending; // the first member, read to recognise the archive
    uint64_t members = 0, bytesOut = 0, maxBytesOut = 0; // the outer archive's counts
};

ExpandingSource::ExpandingSource(BatchSource& inner, BatchExpansion expand, std::optional<std::size_t> knownCount,
                                 uint64_t memberMax)
    : inner_(inner), x_(std::move(expand)), knownCount_(knownCount), memberMax_(memberMax) {}

ExpandingSource::~ExpandingSource() = default;

// An empty include list lets everything in, and an exclude match wins over an include match.
// fnmatch runs without FNM_PATHNAME, so "*" also matches "/": "*.tw" selects "sub/x.tw".
bool ExpandingSource::selected(const std::string& relative) const {
    auto matches = [&](const std::vector<std::string>& globs) {
        for (const std::string& g : globs)
            if (::fnmatch(g.c_str(), relative.c_str(), 0) == 0) return true;
        return false;
    };
    return (x_.include.empty() || matches(x_.include)) && !matches(x_.exclude);
}

std::optional<BatchInput> ExpandingSource::next(const std::atomic<bool>& stop) {
    for (;;) {
        // Asked on each round, not once per call, because a long run of unselected entries or
        // folder members can pass here without an input to return.
        if (stop.load(std::memory_order_relaxed)) return std::nullopt;
        // Archives come before the walk: one found inside a folder is read to its end before the
        // folder's next entry is taken.
        if (!archives_.empty()) {
            if (auto in = next_member()) return in;
            continue;
        }
        if (walk_) {
            bool more = true;
            if (auto in = from_folder(more)) return in;
            if (!more) walk_.reset();
            continue;
        }
        std::optional<BatchInput> in = inner_.next(stop);
        // Passed on untouched: the end of the inner source, inputs that are not paths, inputs that
        // already carry an error, and "-".
        if (!in || in->input.kind != Input::Kind::Path || !in->error.empty() || in->path == "-") return in;
        // Without recurse a folder falls through to take_file, which returns it unchanged because
        // it is not a regular file.
        if (x_.recurse && is_folder(in->path)) {
            walk_.emplace(in->path);
            continue;
        }
        if (auto taken = take_file(std::move(*in))) return taken;
    }
}

// The folder's next entry as an input, or nothing for one left out (`more`
// false at the folder's end).
std::optional<BatchInput> ExpandingSource::from_folder(bool& more) {
    FolderEntry e;
    if (!walk_->next(e)) {
        more = false;
        return std::nullopt;
    }
    // Unreadable entries skip the globs, so a folder that could not be listed is reported even
    // when no pattern names it.
    if (e.kind != FolderEntry::Kind::Unreadable && !selected(e.relative)) return std::nullopt;
    switch (e.kind) {
    case FolderEntry::Kind::Link: return skipped(e.path, shown(e.path) + ": a symbolic link; not followed");
    case FolderEntry::Kind::Other: return skipped(e.path, shown(e.path) + ": not a regular file");
    case FolderEntry::Kind::Unreadable:
        return failing(e.path, Status::InputError, shown(e.path) + ": cannot read: " + e.error);
    case FolderEntry::Kind::File: break;
    }
    return take_file(BatchInput::from_path(e.path, true));
}

// A file as it is, or nothing when it is an archive now open.
std::optional<BatchInput> ExpandingSource::take_file(BatchInput in) {
    // With archives off, the file is handed on without being opened here.
    if (!x_.archives) return in;
    kq::support::Fd fd(::open(in.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)
        || !is_archive(file_head(fd.get()), fd.get(), {}))
        return in; // the conversion reads it (and says why it cannot)
    auto open = std::make_unique<OpenArchive>();
    open->reader = ArchiveReader::from_fd(fd.get());
    // The first member is read before the archive goes on the stack, so a file that is damaged
    // from the start yields one failure under its own name, and an empty archive yields no input.
    // The member is kept in pending for next_member().
    ArchiveMember first;
    switch (open->reader->next(first)) {
    case ArchiveReader::Next::End: return std::nullopt; // an archive without members
    case ArchiveReader::Next::Damaged:
        return failing(in.path, Status::InputError, shown(in.path) + ": a damaged archive: " + open->reader->error());
    case ArchiveReader::Next::Member: break;
    }
    open->path = in.path;
    open->outputName = in.path;
    open->origin = in.path;
    // The reader holds just the descriptor's number, so the owner moves into the entry to keep the
    // file open as long as it is read.
    open->fd = std::move(fd);
    open->pending = std::move(first);
    // A totalBytes of 0 means no limit was set; the free temporary space, measured once as the
    // archive opens, bounds it instead.
    open->maxBytesOut = x_.limits.totalBytes != 0 ? x_.limits.totalBytes : temp_space_share();
    archives_.push_back(std::move(open));
    return std::nullopt;
}

// The next member of the innermost archive open as an input, or nothing
// (a folder member, the end of a nested archive, one opened now).
std::optional<BatchInput> ExpandingSource::next_member() {
    // With one archive open, top and outer are the same object. Popping or clearing the stack
    // destroys them, so messages that use them are built first.
    OpenArchive& top = *archives_.back();
    OpenArchive& outer = *archives_.front();
    ArchiveMember m;
    // The reader already stands at this member, since opening the archive advanced to it. Calling
    // next() here would lose it.
    if (top.pending) {
        m = std::move(*top.pending);
        top.pending.reset();
    } else {
        switch (top.reader->next(m)) {
        case ArchiveReader::Next::End: archives_.pop_back(); return std::nullopt;
        case ArchiveReader::Next::Damaged: {
            // Only the damaged archive is dropped. If it was nested, the outer one goes on with
            // its following member.
            BatchInput in = failing(top.path, Status::InputError,
                                    shown(top.path) + ": a damaged archive: " + top.reader->error()
                                        + "; the rest not read");
            archives_.pop_back();
            return in;
        }
        case ArchiveReader::Next::Member: break;
        }
    }
    if (m.kind == ArchiveMember::Kind::Folder) return std::nullopt;
    const std::string path = top.path + "!/" + m.name;
    // Folders are not counted, but links and other odd members are, and so is a nested archive
    // along with its own members. With a limit of 1000, the 1001st ends the whole archive, nested
    // one included.
    if (++outer.members > x_.limits.members) {
        BatchInput in = failing(outer.path, Status::InputTooLarge,
                                shown(outer.path) + ": more than " + std::to_string(x_.limits.members)
                                    + " members; the rest not read");
        archives_.clear();
        return in;
    }
    if (m.kind == ArchiveMember::Kind::Other)
        return skipped(path, shown(path) + ": not a regular member (" + m.otherKind + ")");
    const std::optional<std::string> safe = safe_member_name(m.name);
    if (!safe)
        return failing(path, Status::InputError,
                       shown(path) + ": an unsafe member name (absolute, or with a .. part); not converted");
    return member_input(top, path, *safe);
}

// The member's bytes read out (bounded), then the member as an input, or
// a nested archive opened.
std::optional<BatchInput> ExpandingSource::member_input(OpenArchive& top, const std::string& path,
                                                        const std::string& safe) {
    OpenArchive& outer = *archives_.front();
    // Shared, because the bytes must live on in either the returned input or the nested archive's
    // entry.
    auto bytes = std::make_shared<SpillBuffer>(kArchiveMemberInMemory);
    // The inner min keeps the unsigned subtraction from wrapping: with a maximum of 100 and 130
    // bytes already out, the room is 0.
    const uint64_t room = outer.maxBytesOut - std::min(outer.bytesOut, outer.maxBytesOut);
    // One byte past the limit is enough to show that a member exceeds it: a limit of 10 reads up
    // to 11 bytes. UINT64_MAX is left alone, as adding 1 would wrap it to 0.
    const uint64_t memberBound = memberMax_ == UINT64_MAX ? memberMax_ : memberMax_ + 1;
    const ArchiveReader::Read read =
        top.reader->read(*bytes, std::min(room, memberBound), x_.limits.ratio, x_.limits.ratioFloor);
    // Counted before the result is looked at, so members that fail partway use up the allowance
    // too.
    outer.bytesOut += bytes->size();
    switch (read) {
    case ArchiveReader::Read::Whole: break;
    case ArchiveReader::Read::TooLarge:
        // Tells which of the two bounds stopped the read. With a member bound of 11 and 500 bytes
        // of room it was the member's own; with 5 bytes of room the archive's total is spent, and
        // everything open is closed.
        if (memberBound <= room) break; // the conversion refuses it, as any input over the limit
        {
            BatchInput in = failing(path, Status::InputTooLarge,
                                    shown(path) + ": the members of " + shown(outer.path) + " expand past "
                                        + std::to_string(outer.maxBytesOut) + " bytes; the rest not read");
            archives_.clear();
            return in;
        }
    case ArchiveReader::Read::TooLargeRatio:
        // This failure and the two below give up one member; the archive stays open and
        // next_member() moves on to the one after it.
        return failing(path, Status::InputTooLarge,
                       shown(path) + ": expands more than " + std::to_string(x_.limits.ratio)
                           + " times its compressed size, past " + std::to_string(x_.limits.ratioFloor)
                           + " bytes; not converted");
    case ArchiveReader::Read::Damaged:
        return failing(path, Status::InputError, shown(path) + ": a damaged member: " + top.reader->error());
    case ArchiveReader::Read::SpillFailed:
        return failing(path, Status::InputError,
                       shown(path) + ": cannot keep its bytes in a temporary file: "
                           + error_text(bytes->failure().error));
    }
    // The outer optional says whether the member was dealt with as an archive, the inner one
    // whether that produced an input. An engaged but empty result makes next() go round again.
    if (auto nested = open_nested(top, path, safe, bytes)) return std::move(*nested);
    BatchInput in;
    // Spilled bytes are read through the same descriptor that wrote them, so its offset goes back
    // to 0 before it is handed over.
    if (bytes->file() >= 0) {
        ::lseek(bytes->file(), 0, SEEK_SET);
        in.input = Input::fd(bytes->file());
    } else {
        in.input = Input::bytes(bytes->memory().data(), bytes->memory().size());
    }
    in.input.name = shown(path);
    in.path = path;
    in.title = base_name(safe);
    in.late = true;
    // Messages use "a.zip!/d/x.tw", while the output goes to "a.zip/d/x.tw", built from the
    // cleaned name.
    in.outputName = top.outputName + "/" + safe;
    in.origin = top.origin;
    // The input was made from the buffer's descriptor or memory address; holding the buffer here
    // keeps both valid for as long as the input exists.
    in.keep = std::move(bytes);
    return in;
}

// A member that is an archive itself, opened (one level deep): nothing when
// it is none or is now open, else the input that says why it is not.
std::optional<std::optional<BatchInput>> ExpandingSource::open_nested(OpenArchive& top, const std::string& path,
                                                                      const std::string& safe,
                                                                      const std::shared_ptr<SpillBuffer>& bytes) {
    const std::string head =
        bytes->file() >= 0 ? file_head(bytes->file()) : std::string(bytes->memory().substr(0, 512));
    if (!is_archive(head, bytes->file(), bytes->memory())) return std::nullopt;
    if (bytes->file() >= 0) ::lseek(bytes->file(), 0, SEEK_SET);
    std::unique_ptr<ArchiveReader> reader =
        bytes->file() >= 0 ? ArchiveReader::from_fd(bytes->file()) : ArchiveReader::from_memory(bytes->memory());
    ArchiveMember first;
    switch (reader->next(first)) {
    // An engaged optional with nothing in it: handled, with no input to give. A plain nullopt
    // would make the caller convert the archive's raw bytes.
    case ArchiveReader::Next::End: return std::optional<BatchInput>(); // an empty archive: no inputs
    case ArchiveReader::Next::Damaged:
        return failing(path, Status::InputError, shown(path) + ": a damaged archive: " + reader->error());
    case ArchiveReader::Next::Member: break;
    }
    // Two open archives are the deepest allowed. The test comes after the first member is read, so
    // an empty archive at the third level is passed over quietly and a damaged one is reported as
    // damaged.
    if (archives_.size() > 1)
        return failing(path, Status::InputError,
                       shown(path) + ": an archive inside an archive inside an archive; not opened");
    // The counts of this entry stay at 0, as the limits are kept on the outer archive.
    auto inner = std::make_unique<OpenArchive>();
    inner->path = path;
    inner->outputName = top.outputName + "/" + safe;
    inner->origin = top.origin;
    inner->bytes = bytes;
    inner->reader = std::move(reader);
    inner->pending = std::move(first);
    archives_.push_back(std::move(inner));
    return std::optional<BatchInput>();
}

} // namespace kq::convert::detail
