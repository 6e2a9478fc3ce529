#include "twgen/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace twgen {

namespace {

std::runtime_error failure(const std::string& path) {
    return std::runtime_error(path + ": " + std::strerror(errno));
}

// The temporary file a signal must remove; empty when there is none. A
// fixed buffer, since the handler may only make async-signal-safe calls.
char g_pending[4096];
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void remove_pending_and_die(int sig) {
    if (g_pending[0] != '\0') ::unlink(g_pending);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void watch_signals() {
    struct sigaction action = {};
    action.sa_handler = remove_pending_and_die;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) sigaction(sig, &action, nullptr);
}

// Holds the signals back for its lifetime, so that the handler never sees
// half a name, nor a file that exists and is not yet noted.
class BlockedSignals {
public:
    BlockedSignals() {
        sigset_t block;
        sigemptyset(&block);
        for (int sig : kSignals) sigaddset(&block, sig);
        sigprocmask(SIG_BLOCK, &block, &old_);
    }
    ~BlockedSignals() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    BlockedSignals(const BlockedSignals&) = delete;
    BlockedSignals& operator=(const BlockedSignals&) = delete;

private:
    sigset_t old_;
};

void set_pending(const char* name) {
    BlockedSignals blocked;
    const size_t n = std::min(std::strlen(name), sizeof g_pending - 1);
    std::memcpy(g_pending, name, n);
    g_pending[n] = '\0';
}

} // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
    std::vector<char> name(path_.begin(), path_.end());
    for (char c : std::string_view(".tmp.XXXXXX")) name.push_back(c);
    name.push_back('\0');
    if (name.size() > sizeof g_pending) throw std::runtime_error(path_ + ": name too long");
    watch_signals();
    {
        BlockedSignals blocked;
        fd_ = ::mkstemp(name.data());
        if (fd_ < 0) throw failure(path_);
        set_pending(name.data());
    }
    temporary_ = name.data();
    // mkstemp makes the file private; an output file gets the usual mode.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    set_pending("");
}

void AtomicFile::commit() {
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
        fd_ = -1;
        throw failure(path_);
    }
    fd_ = -1;
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) throw failure(path_);
    temporary_.clear();
    set_pending("");
}

} // namespace twgen
