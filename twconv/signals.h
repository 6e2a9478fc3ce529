// How twconv ends on a signal: SIGINT, SIGTERM and SIGHUP remove the batch's
// named temporary files, then end the process by the same signal; SIGPIPE is
// ignored, so that a closed pipe is a failed write.
#pragma once

namespace twconv {

// Once, early in main.
void install_signal_handlers();

} // namespace twconv
