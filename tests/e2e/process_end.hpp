// Whether a process has ended, and waiting for it to end: what the close-request tools need to
// time a close, shared by the X11 and the sway one.
#pragma once

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace close_request {

using Clock = std::chrono::steady_clock;

enum class Ending { Ended, Running, Unknown };

// Whether the process has ended, read from /proc: a process that is gone or a zombie (ended, not
// yet collected by its parent) has ended. Unknown when /proc cannot tell.
inline Ending ending_from_proc(pid_t process)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(process));
    if (FILE* stat = std::fopen(path, "r")) {
        // "pid (command) state ...": the command may hold spaces and parentheses, so the state
        // is the first field after the last ')'.
        char line[1024] = {};
        const bool read = std::fgets(line, sizeof line, stat) != nullptr;
        std::fclose(stat);
        const char* end_of_command = std::strrchr(line, ')');
        if (!read || end_of_command == nullptr || end_of_command[1] != ' ') return Ending::Unknown;
        const char state = end_of_command[2];
        return state == 'Z' || state == 'X' ? Ending::Ended : Ending::Running;
    }
    // Without a /proc entry the process is gone, if /proc is there at all to say so.
    if (errno == ENOENT && access("/proc/self/stat", R_OK) == 0) return Ending::Ended;
    return Ending::Unknown;
}

// Whether the process ends before `deadline`, through a pidfd, which becomes readable when the
// process ends (zombies included). Where pidfd_open is unavailable (an old kernel, a seccomp
// filter, or DRUVEL_CLOSE_REQUEST_NO_PIDFD set, which tests the fallback), /proc is polled every
// millisecond instead. When neither can tell, the answer is never a guess: it says why and exits
// with status 4.
inline bool wait_for_end(pid_t process, Clock::time_point deadline)
{
    int handle = -1;
    int error = ENOSYS;
    if (std::getenv("DRUVEL_CLOSE_REQUEST_NO_PIDFD") == nullptr) {
        handle = static_cast<int>(syscall(SYS_pidfd_open, process, 0));
        error = errno;
    }
    if (handle >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ended{handle, POLLIN, 0};
        const bool done = poll(&ended, 1, static_cast<int>(std::max<long long>(left, 0))) == 1;
        close(handle);
        return done;
    }
    if (error == ESRCH) return true; // no such process: it has ended already
    for (;;) {
        switch (ending_from_proc(process)) {
        case Ending::Ended:
            return true;
        case Ending::Running:
            break;
        case Ending::Unknown:
            std::fprintf(stderr,
                         "cannot tell whether process %d has ended: pidfd_open failed (%s) and /proc "
                         "cannot be read\n",
                         static_cast<int>(process), std::strerror(error));
            std::exit(4);
        }
        if (Clock::now() >= deadline) return false;
        usleep(1000);
    }
}

} // namespace close_request
