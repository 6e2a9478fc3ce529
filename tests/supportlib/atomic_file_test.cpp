// Atomic replacement: the file at the path is the old one, whole, until
// commit puts the new one there whole; a write that fails or a file left
// uncommitted leaves the old file and no temporary behind. Every case runs
// with unnamed temporaries and with named ones (file systems without
// unnamed files).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include "kq/support/atomic_file.h"
#include "kq/support/file_error.h"
#include "kq/support/write_all.h"
#include "scratch_folder.h"

namespace supporttest {
namespace {

using kq::support::AtomicFile;
using kq::support::FileError;
using kq::support::write_all;

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes to any file fail with EFBIG beyond `bytes`, for its lifetime.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

class AtomicReplacement : public ::testing::TestWithParam<bool> {
protected:
    AtomicReplacement() : named_(kNamedTemporaries, GetParam() ? std::optional<std::string>("1") : std::nullopt) {
        std::ofstream(target()) << "old content";
    }
    std::filesystem::path target() const { return dir_.path() / "out.txt"; }
    // While the new file is written: the old one whole, and a hidden
    // temporary only when temporaries have names.
    void expect_old_file_alone_or_with_a_temporary() const {
        EXPECT_EQ(slurp(target()), "old content");
        const std::vector<std::string> names = dir_.names();
        EXPECT_EQ(names.size(), GetParam() ? 2u : 1u);
        for (const std::string& n : names) {
            if (n != "out.txt") {
                EXPECT_EQ(n[0], '.') << n;
            }
        }
    }

    ScratchFolder dir_;
    ScopedEnv named_;
};

TEST_P(AtomicReplacement, CommitPutsTheNewFileInPlaceWhole) {
    {
        AtomicFile file(target().string());
        ASSERT_EQ(write_all(file.fd(), "new content, longer than the old"), 0);
        expect_old_file_alone_or_with_a_temporary();
        file.commit();
    }
    EXPECT_EQ(slurp(target()), "new content, longer than the old");
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"out.txt"});
}

TEST_P(AtomicReplacement, ANewFileAppearsOnlyWhenCommitted) {
    const std::filesystem::path fresh = dir_.path() / "new.txt";
    {
        AtomicFile dropped(fresh.string());
        ASSERT_EQ(write_all(dropped.fd(), "dropped"), 0);
    }
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"out.txt"}); // dropped: nothing left
    AtomicFile file(fresh.string());
    ASSERT_EQ(write_all(file.fd(), "new"), 0);
    EXPECT_FALSE(std::filesystem::exists(fresh));
    file.commit();
    EXPECT_EQ(slurp(fresh), "new");
    EXPECT_EQ(dir_.names(), (std::vector<std::string>{"new.txt", "out.txt"}));
}

TEST_P(AtomicReplacement, AFailedWriteLeavesTheOldFileWholeAndNoTemporary) {
    {
        AtomicFile file(target().string());
        const std::string big(64 * 1024, 'n');
        {
            FileSizeLimit limit(4096);
            EXPECT_EQ(write_all(file.fd(), big), EFBIG);
        }
        expect_old_file_alone_or_with_a_temporary();
        // Left uncommitted, as a writer does once a write has failed.
    }
    EXPECT_EQ(slurp(target()), "old content");
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"out.txt"});
}

TEST_P(AtomicReplacement, AFailedCommitNamesThePathAndLeavesNoTemporary) {
    const std::filesystem::path folder = dir_.path() / "taken";
    std::filesystem::create_directory(folder);
    std::ofstream(folder / "inside") << "x"; // a folder that is not empty: no file replaces it
    {
        AtomicFile file(folder.string());
        ASSERT_EQ(write_all(file.fd(), "new"), 0);
        try {
            file.commit();
            ADD_FAILURE() << "a folder was replaced";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), folder.string() + ": cannot create: Is a directory");
            EXPECT_EQ(e.error(), EISDIR);
        }
    }
    EXPECT_EQ(dir_.names(), (std::vector<std::string>{"out.txt", "taken"}));
    EXPECT_EQ(slurp(folder / "inside"), "x");
}

TEST_P(AtomicReplacement, AFileWithSeveralLinksIsRewrittenInPlace) {
    const std::filesystem::path other = dir_.path() / "link.txt";
    std::filesystem::create_hard_link(target(), other);
    struct stat st {};
    ASSERT_EQ(::stat(target().c_str(), &st), 0);
    const kq::support::Replacing replacing = kq::support::replacing_file(st);
    EXPECT_TRUE(replacing.inPlace);
    {
        kq::support::Fd folder(::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        AtomicFile file(std::move(folder), "out.txt", target().string(), replacing);
        ASSERT_EQ(write_all(file.fd(), "new content"), 0);
        EXPECT_EQ(slurp(target()), "old content");
        file.commit();
    }
    EXPECT_EQ(slurp(target()), "new content");
    EXPECT_EQ(slurp(other), "new content");
    EXPECT_EQ(dir_.names().size(), 2u);
}

TEST_P(AtomicReplacement, AFileThatCannotBeCreatedNamesThePath) {
    const std::string path = (dir_.path() / "missing" / "out.txt").string();
    try {
        AtomicFile file(path);
        ADD_FAILURE() << "made in a folder that does not exist";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), path + ": cannot create: No such file or directory");
    }
}

INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicReplacement, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Named" : "Unnamed"; });

} // namespace
} // namespace supporttest
