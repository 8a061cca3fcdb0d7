// The terminal's signals: SIGINT and SIGTERM are a close request, and end the process from the
// signal handler itself (base::end_after_close), whatever the main thread is doing.
#pragma once

namespace druvel::platform {

// Lets SIGINT and SIGTERM end the process with status 0, except a signal the game was started
// with ignored. Call before SDL starts, and tell SDL not to install its own handlers (which only
// queue a quit event for the main thread).
void end_process_on_interrupt();

} // namespace druvel::platform
