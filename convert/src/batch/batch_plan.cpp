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
    for (const std::string& in : paths)
        if (auto id = file_identity(in)) inputIds.insert(*id);
    if (!o.outputFile.empty()) outputId = file_identity(o.outputFile);
    else if (!o.collect && (o.outputDir.empty() || jsonl())) outputId = regular_file_identity(o.outputFd);
    if (outputId && inputIds.count(*outputId)) return output_label() + ": is an input; refusing to overwrite it";
    if (o.outputDir.empty()) return std::nullopt;
    for (const std::string& in : paths) {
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
