// Named temporary files that must not outlive the process: where the file
// system has no unnamed files, outputs are written under a hidden name, and
// SIGINT, SIGTERM and SIGHUP remove every such name before twconv ends.
#pragma once

#include <string>

namespace twconv {

// Installs the handlers of SIGINT, SIGTERM and SIGHUP (each removes the
// registered names, then ends the process by the same signal) and ignores
// SIGPIPE, so that a closed pipe is a failed write. Once, early in main.
void install_signal_handlers();

// A name under folder descriptor `dir`, removed by the signal handlers while
// registered. The registration ends (without removing the file) when the
// object is destroyed or forget() is called.
class TempName {
public:
    TempName(int dir, const std::string& name);
    ~TempName() { forget(); }
    TempName(const TempName&) = delete;
    TempName& operator=(const TempName&) = delete;
    void forget();

private:
    int slot_ = -1;
};

} // namespace twconv
