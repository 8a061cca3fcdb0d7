// How the game's process ends. It ends in one of two ways: a close request (status 0), from
// whichever thread or signal handler sees it first, or a fatal error (non-zero), reported first.
// Whichever begins first decides the status, so a close that arrives while a fatal error is being
// reported cannot turn the failure into a success.
#pragma once

namespace druvel::base {

// The end after a close request, from whichever place sees it: the main thread between two
// frames, a signal handler, the close watcher thread. Ends the process with status 0 at once,
// without running destructors (the audio thread may be inside the mixer). If a fatal error is
// being reported at that moment, the process ends with the failure's status instead: at once when
// the report is written, or at the latest after a short grace, should writing the report block (a
// full standard error pipe). Safe to call from any thread and from a signal handler. Nothing is
// flushed, saved or stopped first: the log writes every record through as it is made, and
// flushing from here could block behind a thread stuck writing to a full standard error.
[[noreturn]] void end_after_close();

// Claims the end of the process for a fatal error. False when a close has already claimed it:
// the process is then ending with status 0 and the caller must not report anything.
bool claim_end_for_failure();

// Ends the process at once with `status`, without running destructors or exit handlers (the
// detached audio thread may be inside the mixer or inside the audio library's start-up).
[[noreturn]] void end_process_now(int status);

} // namespace druvel::base
