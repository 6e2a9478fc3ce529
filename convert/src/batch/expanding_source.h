// The inputs of a source with its archives and folders expanded: a
// folder's entries in a stable order, an archive's members one by one
// (one nested level), each an input of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive_reader.h"
#include "folder_walk.h"
#include "kq/batch.h"
#include "kq/support/fd.h"

namespace kq::convert::detail {

// Whether the file at `path` is an archive the batch opens (by its first
// bytes; a file that cannot be read is none).
bool looks_like_archive(const std::string& path);
bool is_folder(const std::string& path);

class ExpandingSource : public BatchSource {
public:
    // `knownCount`: the inner source's count, when none of its inputs known
    // from the start expands. `memberMax`: the conversions' input limit (a
    // member is read one byte past it, and refused by the conversion).
    ExpandingSource(BatchSource& inner, BatchExpansion expand, std::optional<std::size_t> knownCount,
                    uint64_t memberMax);
    ~ExpandingSource() override;
    std::optional<BatchInput> next(const std::atomic<bool>& stop) override;
    std::optional<std::size_t> known_count() const override { return knownCount_; }

private:
    struct OpenArchive;
    std::optional<BatchInput> from_folder(bool& more);
    std::optional<BatchInput> take_file(BatchInput in);
    std::optional<BatchInput> next_member();
    std::optional<BatchInput> member_input(OpenArchive& top, const std::string& path, const std::string& safe);
    std::optional<std::optional<BatchInput>> open_nested(OpenArchive& top, const std::string& path,
                                                         const std::string& safe,
                                                         const std::shared_ptr<kq::support::SpillBuffer>& bytes);
    bool selected(const std::string& relative) const;

    BatchSource& inner_;
    const BatchExpansion x_;
    const std::optional<std::size_t> knownCount_;
    const uint64_t memberMax_;
    std::optional<FolderWalk> walk_;
    std::vector<std::unique_ptr<OpenArchive>> archives_; // the outer one, then one nested
};

} // namespace kq::convert::detail
