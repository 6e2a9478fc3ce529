#include "identification.h"

#include <magic.h>

#include <algorithm>
#include <array>
#include <mutex>

namespace kq::convert::detail {

namespace {

// The layout table's signature: where it stands, the input is a document
// whatever else it holds.
constexpr std::string_view kSignature = "+++LIFETREE";
constexpr std::string_view kZipEntry{"PK\3\4", 4};

// What libmagic names, by media type, that a document cannot be: images,
// sound and video, fonts, PDF and PostScript, archives and compressed data,
// executables and objects, office documents of other kinds, RTF, HTML and
// XML. Text of any other kind, "data" and the empty file stay documents: the
// format's text body is plain text with control bytes.
constexpr std::array<std::string_view, 13> kForeignPrefixes = {
    "image/", "audio/", "video/", "font/", "model/", "application/vnd.", "application/x-font",
    "application/x-ms", "application/x-java", "application/x-7z", "application/x-rar",
    "application/x-iso9660", "application/x-debian",
};
constexpr std::array<std::string_view, 28> kForeignTypes = {
    "application/pdf", "application/postscript", "application/zip", "application/gzip",
    "application/x-gzip", "application/x-bzip2", "application/x-xz", "application/zstd",
    "application/x-lzma", "application/x-lzip", "application/x-compress", "application/x-tar",
    "application/x-cpio", "application/x-archive", "application/x-executable",
    "application/x-sharedlib", "application/x-pie-executable", "application/x-object",
    "application/x-coredump", "application/x-dosexec", "application/x-mach-binary",
    "application/msword", "application/rtf", "text/rtf", "text/html", "text/xml", "application/xml",
    "image/svg+xml",
};

// Types libmagic names from a few bytes that a document's text may begin
// with: the fuzz corpus holds documents it takes for each.
constexpr std::array<std::string_view, 2> kWeakSignatures = {"image/x-tga", "font/x-amiga-font"};

bool foreign_media_type(std::string_view type) {
    if (std::find(kWeakSignatures.begin(), kWeakSignatures.end(), type) != kWeakSignatures.end()) return false;
    return std::any_of(kForeignPrefixes.begin(), kForeignPrefixes.end(),
                       [&](std::string_view p) { return type.starts_with(p); })
        || std::find(kForeignTypes.begin(), kForeignTypes.end(), type) != kForeignTypes.end()
        || type.ends_with("+xml") || type.ends_with("+zip");
}

// Checks that cost time and name nothing refused: looking inside compressed
// data, the kinds of plain text, details of executables.
constexpr int kMagicFlags = MAGIC_NO_CHECK_COMPRESS | MAGIC_NO_CHECK_JSON | MAGIC_NO_CHECK_CSV
                          | MAGIC_NO_CHECK_TOKENS | MAGIC_NO_CHECK_APPTYPE | MAGIC_NO_CHECK_ELF;

// One libmagic handle for the process, used under a lock: a handle is not
// safe to share, and each holds its own copy of the magic database (some
// megabytes), too much to keep one per converting thread.
class Magic {
public:
    Magic() : cookie_(magic_open(MAGIC_MIME_TYPE | kMagicFlags)) {
        if (cookie_ != nullptr && magic_load(cookie_, nullptr) != 0) {
            magic_close(cookie_);
            cookie_ = nullptr;
        }
    }
    ~Magic() {
        if (cookie_ != nullptr) magic_close(cookie_);
    }
    Magic(const Magic&) = delete;
    Magic& operator=(const Magic&) = delete;

    // The media type and the description; empty when libmagic is not there.
    std::string media_type(std::string_view bytes) { return look(MAGIC_MIME_TYPE | kMagicFlags, bytes); }
    std::string description(std::string_view bytes) { return look(MAGIC_NONE | kMagicFlags, bytes); }

private:
    std::string look(int flags, std::string_view bytes) {
        if (cookie_ == nullptr || magic_setflags(cookie_, flags) != 0) return {};
        const char* found = magic_buffer(cookie_, bytes.data(), bytes.size());
        return found == nullptr ? std::string() : std::string(found);
    }
    magic_t cookie_;
};

// A first block of at least this many bytes, more than half of them NUL,
// is binary data: no generated or fuzzed document comes near (docs/identification.md).
constexpr std::size_t kNulJudgedFrom = 1024;

bool mostly_nul(std::string_view head) {
    if (head.size() < kNulJudgedFrom) return false;
    return std::size_t(std::count(head.begin(), head.end(), '\0')) * 2 > head.size();
}

} // namespace

std::optional<std::string> foreign_type(std::string_view head) {
    if (head.empty() || head.find(kSignature) != std::string_view::npos) return std::nullopt;
    static Magic magic;
    static std::mutex lock;
    const std::lock_guard<std::mutex> held(lock);
    if (foreign_media_type(magic.media_type(head))) return magic.description(head);
    // A zip archive's first entry: libmagic gives some documents in zip
    // containers (OOXML) no media type of their own, and names an archive
    // only once it sees the archive's end.
    if (head.starts_with(kZipEntry)) {
        const std::string description = magic.description(head);
        return description == "data" ? "Zip archive data" : description;
    }
    if (mostly_nul(head)) return "data, mostly NUL bytes";
    return std::nullopt;
}

} // namespace kq::convert::detail
