// Keeps every thread of the game at the game's own scheduling priority or above.
//
// Libraries start helper threads and lower their priority (SDL's audio hotplug threads to nice 19,
// Mesa's shader-cache writer to nice 19 and SCHED_BATCH). A process is gone only once each of its
// threads has run one last time, so on a busy machine such a thread holds the whole process, and
// the window with it, for up to seconds after the game ends it. An unprivileged process can lower
// a thread's priority but never raise it again; so the game refuses the lowering itself.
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
