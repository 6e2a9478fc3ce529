#include "signals.h"

#include <signal.h>

#include "kq/batch.h"

namespace twconv {

namespace {

// Every signal whose default action ends the process and that comes from
// outside (a fault's signal is left to its default). SIGKILL cannot be caught.
constexpr int kEnding[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                           SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,  SIGSTKFLT};

extern "C" void end_by_signal(int sig) {
    kq::convert::remove_batch_temporaries();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

} // namespace

void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = end_by_signal;
    sigemptyset(&action.sa_mask);
    for (int sig : kEnding) sigaddset(&action.sa_mask, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&action.sa_mask, sig);
    for (int sig : kEnding) ::sigaction(sig, &action, nullptr);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) ::sigaction(sig, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    // Past a file-size limit a write fails with EFBIG, reported as any failed write.
    ::signal(SIGXFSZ, SIG_IGN);
}

} // namespace twconv
