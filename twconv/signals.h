// How twconv ends on a signal: each one that would end the process (SIGINT,
// SIGTERM, SIGHUP, SIGUSR1, SIGALRM, the real-time ones...) removes the
// batch's named temporary files, then ends the process by the same signal;
// SIGPIPE and SIGXFSZ are ignored, so that a closed pipe or a file-size limit
// is a failed write.
#pragma once

namespace twconv {

// Once, early in main.
void install_signal_handlers();

} // namespace twconv
