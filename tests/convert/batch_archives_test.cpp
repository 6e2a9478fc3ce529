// Archives through <kq/batch.h>: with BatchOptions::expand each member is
// an input of its own, the same conversion as its document, whether its
// bytes stay in memory or go to a temporary file; without it an archive is
// an input like any other.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "convert_helper.h"
#include "kq/batch.h"

namespace kqtest {
namespace {

namespace fs = std::filesystem;
using kq::convert::Batch;
using kq::convert::BatchItem;
using kq::convert::BatchOptions;
using ::testing::ElementsAre;

struct Emitted {
    std::string path, content, skipped;
    kq::convert::Status status;
};

class BatchArchives : public ::testing::Test {
protected:
    BatchArchives() {
        std::string pattern = (fs::temp_directory_path() / "kq-archives-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
    }
    ~BatchArchives() override { fs::remove_all(root_); }

    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(root_ / name, std::ios::binary) << bytes;
        return (root_ / name).string();
    }
    static std::vector<Emitted> collect(bool archives, const std::vector<std::string>& paths) {
        BatchOptions o;
        o.convert = options_for(Format::Text);
        o.collect = true;
        o.jobs = 3;
        o.expand.archives = archives;
        Batch batch(o);
        auto source = kq::convert::paths_source(paths);
        std::vector<Emitted> got;
        batch.run(converter(), *source, [&](BatchItem& item) {
            got.push_back({item.input->path, item.content ? *item.content : "", item.skipped, item.result.status});
        });
        return got;
    }
    static std::string text_of(const std::string& document) {
        std::string out;
        converter().convert(Input::bytes(document.data(), document.size()), Output::buffer(out),
                            options_for(Format::Text));
        return out;
    }

    fs::path root_;
};

// Past kArchiveMemberInMemory a member is handed on in a temporary file;
// a nested archive that large is read from its file too.
TEST_F(BatchArchives, MembersSmallAndLargeConvertAsTheirDocumentsDo) {
    const std::string small = numbered_paragraphs(3);
    const std::string large = numbered_paragraphs(30000);
    ASSERT_GT(large.size(), kq::convert::kArchiveMemberInMemory);
    const std::string inner = make_archive(ArchiveKind::Tar, {{ArchiveEntry::Type::File, "big.tw", large, {}}});
    ASSERT_GT(inner.size(), kq::convert::kArchiveMemberInMemory);
    const std::string zip = write("a.zip", make_archive(ArchiveKind::Zip, {{ArchiveEntry::Type::File, "s.tw", small, {}},
                                                                          {ArchiveEntry::Type::File, "l.tw", large, {}},
                                                                          {ArchiveEntry::Type::File, "in.tar", inner, {}}}));
    const std::vector<Emitted> got = collect(true, {zip});
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].path, zip + "!/s.tw");
    EXPECT_EQ(got[1].path, zip + "!/l.tw");
    EXPECT_EQ(got[2].path, zip + "!/in.tar!/big.tw");
    EXPECT_EQ(got[0].content, text_of(small));
    EXPECT_TRUE(got[1].content == text_of(large));
    EXPECT_TRUE(got[2].content == text_of(large));
    for (const Emitted& e : got) EXPECT_EQ(e.status, kq::convert::Status::Ok) << e.path;
}

// Front ends that hand their own inputs out (Python's) see no change.
TEST_F(BatchArchives, WithoutExpandAnArchiveIsAnInputLikeAnyOther) {
    const std::string zip =
        write("a.zip", make_archive(ArchiveKind::Zip, {{ArchiveEntry::Type::File, "s.tw", numbered_paragraphs(3), {}}}));
    const std::vector<Emitted> got = collect(false, {zip});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].path, zip);
    std::string direct;
    converter().convert(Input::path(zip), Output::buffer(direct), options_for(Format::Text));
    EXPECT_EQ(got[0].content, direct);
}

} // namespace
} // namespace kqtest
