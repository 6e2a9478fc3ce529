// The checks of a batch's outputs against its inputs and each other: for
// the inputs known from the start before anything runs, for late ones (a
// list's) as each comes.
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <filesystem>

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

namespace {

// A descriptor open on a regular file: standard output opened onto a file
// (`1<>doc.tw`) writes into it in place, whatever its name.
std::optional<FileId> regular_file_identity(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

} // namespace

std::string Batch::Impl::output_label() const {
    return o.outputFile.empty() ? o.outputName : shown(o.outputFile);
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
    else if (!o.collect && (o.outputDir.empty() || jsonl())) outputId = regular_file_identity(o.outputFd);
    if (outputId && inputIds.count(*outputId)) return output_label() + ": is an input; refusing to overwrite it";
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
        record_output(target, in);
    }
    return std::nullopt;
}

// What an output path is called whatever its spelling: made absolute and
// normal, for an output not yet there.
std::string Batch::Impl::output_name(const std::string& path) {
    return std::filesystem::absolute(path).lexically_normal().string();
}

void Batch::Impl::record_output(const std::string& target, const std::string& owner) {
    plannedNames.emplace(output_name(target), owner);
    if (auto id = file_identity(target)) outputIds.emplace(*id, owner);
}

// A late input, in input order: the input against the outputs before it (by
// its file, or by its name while that file is not there yet), then its
// output against those before it and every input seen. A refused input is
// not read, so it protects nothing; the first problem or nothing.
std::optional<std::pair<Status, std::string>> Batch::Impl::check_late(const BatchInput& in) {
    std::lock_guard lock(namesMutex);
    const std::string& path = in.path;
    const auto id = file_identity(path);
    const auto written = id ? outputIds.find(*id) : outputIds.end();
    const auto named = id ? plannedNames.end() : plannedNames.find(output_name(path));
    if (written != outputIds.end() || named != plannedNames.end())
        return std::pair(Status::InputError,
                         fmt::format("{}: is the output of {} in this batch; not read", input_label(path),
                                     input_label(written != outputIds.end() ? written->second : named->second)));
    if (id) inputIds.insert(*id);
    // An archive's member is written under the name made safe for it.
    const std::string& named_as = in.outputName.empty() ? path : in.outputName;
    const std::string target = detail::mirrored_output(o.outputDir, named_as, o.outputExtension.c_str());
    auto [it, fresh] = owners.emplace(target, path);
    if (!fresh)
        return std::pair(Status::OutputError, fmt::format("{}: would be written again, for {} as for {}",
                                                          shown(target), input_label(path), input_label(it->second)));
    if (auto targetId = file_identity(target); targetId && inputIds.count(*targetId))
        return std::pair(Status::OutputError, shown(target) + ": is an input; refusing to overwrite it");
    record_output(target, path);
    return std::nullopt;
}

} // namespace kq::convert
