#include "signals.h"

#include <signal.h>

#include "kq/batch.h"

namespace twconv {

namespace {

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
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, sig);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

} // namespace twconv
