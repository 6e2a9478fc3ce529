// The checks of a batch's outputs against its inputs and each other: for
// the inputs known from the start before anything runs, for late ones (a
// list's) as each comes.
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "batch_impl.h"
#include "batch_names.h"
#include "output_names.h"

namespace kq::convert {

using detail::input_label;
using kq::support::shown;

std::optional<FileId> file_identity(const std::string& path) {
    struct stat st {};
    const int r = path == "-" ? ::fstat(STDIN_FILENO, &st) : ::stat(path.c_str(), &st);
    if (r != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// An input that stands for others: an archive opened, a folder walked.
bool Batch::Impl::expands(const std::string& path) const {
    if (path == "-") return false;
    return (o.expand.recurse && detail::is_folder(path)) || (o.expand.archives && detail::looks_like_archive(path));
}

// The output is present and not older than the input (an archive's member:
// than the archive).
bool Batch::Impl::output_is_current(const BatchInput& in, const std::string& output) const {
    const std::string& from = in.origin.empty() ? in.path : in.origin;
    struct stat out {}, src {};
    if (from == "-" || ::lstat(output.c_str(), &out) != 0 || !S_ISREG(out.st_mode) || ::stat(from.c_str(), &src) != 0)
        return false;
    if (out.st_mtim.tv_sec != src.st_mtim.tv_sec) return out.st_mtim.tv_sec > src.st_mtim.tv_sec;
    return out.st_mtim.tv_nsec >= src.st_mtim.tv_nsec;
}

std::optional<std::string> Batch::Impl::plan(const std::vector<std::string>& paths) {
    planned = true;
    std::set<std::string> standsForOthers;
    for (const std::string& in : paths)
        if (expands(in)) standsForOthers.insert(in);
    knownExpands = !standsForOthers.empty();
    for (const std::string& in : paths)
        if (auto id = file_identity(in)) inputIds.insert(*id);
    if (!o.outputFile.empty()) outputId = file_identity(o.outputFile);
    if (outputId && inputIds.count(*outputId)) return shown(o.outputFile) + ": is an input; refusing to overwrite it";
    if (o.outputDir.empty()) return std::nullopt;
    for (const std::string& in : paths) {
        if (standsForOthers.count(in)) continue; // its outputs are checked one by one, as late ones
        const std::string target = detail::mirrored_output(o.outputDir, in, o.outputExtension.c_str());
        auto [it, fresh] = owners.emplace(target, in);
        if (!fresh)
            return fmt::format("{} and {} would both be written to {}", input_label(it->second), input_label(in),
                               shown(target));
        if (auto id = file_identity(target); id && inputIds.count(*id))
            return shown(target) + ": is an input; refusing to overwrite it";
    }
    return std::nullopt;
}

// A late input's output against those before it and every input known;
// false when it fails.
bool Batch::Impl::check_late(detail::BatchSlot& s, const std::string& target) {
    std::lock_guard lock(namesMutex);
    const std::string& path = s.input.path;
    if (auto id = file_identity(path)) inputIds.insert(*id);
    auto [it, fresh] = owners.emplace(target, path);
    auto targetId = file_identity(target);
    if (!fresh)
        s.fail(Status::OutputError, fmt::format("{}: would be written again, for {} as for {}", shown(target),
                                                input_label(path), input_label(it->second)));
    else if (targetId && inputIds.count(*targetId))
        s.fail(Status::OutputError, shown(target) + ": is an input; refusing to overwrite it");
    return !s.failed();
}

} // namespace kq::convert
