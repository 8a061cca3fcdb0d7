// Keeps every thread of the game at the game's own scheduling priority or above: a thread that a
// library put at nice 19 would hold the ending process, and its window, for seconds on a busy
// machine. See docs/workarounds.md.
#pragma once

namespace druvel::platform {

// From now on, in every thread of this process, a request to run a thread below the priority
// the game was started with (a larger nice value; the SCHED_BATCH or SCHED_IDLE policies) does
// nothing and reports success, so that no library takes another way to the same end. Raising a
// priority, and every other request, is left as it is. Linux only (a seccomp filter); elsewhere,
// or where the kernel does not offer filters, it does nothing and says so at debug level. True when
// the floor is in place.
bool keep_threads_at_the_game_priority();

} // namespace druvel::platform
