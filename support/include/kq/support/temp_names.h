// Named temporary files that must not outlive the process: where the file
// system has no unnamed files, a temporary gets a hidden name for a while,
// and SIGINT, SIGTERM and SIGHUP remove every such name before the process
// ends (once a program has asked for it).
#pragma once

#include <string>

namespace kq::support {

// Installs the handlers of SIGINT, SIGTERM and SIGHUP: each removes the
// registered names, then ends the process by the same signal. Once, early
// in main, by a program that has no handlers of its own for them.
void remove_temp_names_on_signals();

// Removes every registered name now; async-signal-safe, for a program's own
// signal handler. Each copy of this library (a shared library that links it
// has its own) removes the names that its own parts registered.
void remove_temp_names() noexcept;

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

} // namespace kq::support
