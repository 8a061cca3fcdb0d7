#include "platform/native/priority_floor.hpp"

#include "platform/native/logging.hpp"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace druvel::platform {

#if defined(__linux__) && !defined(__EMSCRIPTEN__)

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t this_architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t this_architecture = AUDIT_ARCH_AARCH64;
#elif defined(__i386__)
constexpr std::uint32_t this_architecture = AUDIT_ARCH_I386;
#else
constexpr std::uint32_t this_architecture = 0;
#endif

// Where the low 32 bits of a system call's argument lie in the filter's input: the priorities and
// policies are C ints, whatever the upper half of the register holds.
constexpr std::uint32_t low_word_of_argument(int index)
{
    constexpr std::uint32_t first = offsetof(seccomp_data, args);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return first + static_cast<std::uint32_t>(index) * 8 + 4;
#else
    return first + static_cast<std::uint32_t>(index) * 8;
#endif
}

// Classic BPF compares unsigned; flipping the sign bit orders signed ints the same way.
constexpr std::uint32_t sign_bit = 0x80000000u;

constexpr sock_filter statement(std::uint16_t code, std::uint32_t k)
{
    return sock_filter{code, 0, 0, k};
}

constexpr sock_filter jump(std::uint16_t code, std::uint32_t k, std::uint8_t if_true, std::uint8_t if_false)
{
    return sock_filter{code, if_true, if_false, k};
}

} // namespace

bool keep_threads_at_the_game_priority()
{
    if (this_architecture == 0) {
        native_log().debug("Threads may lower their priority: no filter for this architecture");
        return false;
    }
    // The game's own nice value: libraries may not go below it (a player who starts the whole game
    // with `nice` keeps that choice for every thread).
    errno = 0;
    const int game_nice = getpriority(PRIO_PROCESS, 0);
    if (errno != 0) return false;

    // A refused request reports success: SDL, told that lowering failed, would ask the system's
    // RealtimeKit service over D-Bus instead, and Mesa ignores the answer anyway.
    constexpr std::uint32_t pretend = SECCOMP_RET_ERRNO | 0;
    constexpr std::uint32_t allow = SECCOMP_RET_ALLOW;
    const std::uint32_t lowest_allowed_nice = static_cast<std::uint32_t>(game_nice) ^ sign_bit;
    sock_filter program[] = {
        /* 0 */ statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        /* 1 */ jump(BPF_JMP | BPF_JEQ | BPF_K, this_architecture, 0, 10),
        /* 2 */ statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        /* 3 */ jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_setpriority, 0, 3),
        // setpriority(which, who, nice): a nice value above the game's is lowering.
        /* 4 */ statement(BPF_LD | BPF_W | BPF_ABS, low_word_of_argument(2)),
        /* 5 */ statement(BPF_ALU | BPF_XOR | BPF_K, sign_bit),
        /* 6 */ jump(BPF_JMP | BPF_JGT | BPF_K, lowest_allowed_nice, 6, 5),
        /* 7 */ jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_sched_setscheduler, 0, 4),
        // sched_setscheduler(thread, policy, parameters), the policy maybe with the reset flag.
        /* 8 */ statement(BPF_LD | BPF_W | BPF_ABS, low_word_of_argument(1)),
        /* 9 */ statement(BPF_ALU | BPF_AND | BPF_K, ~static_cast<std::uint32_t>(SCHED_RESET_ON_FORK)),
        /* 10 */ jump(BPF_JMP | BPF_JEQ | BPF_K, SCHED_BATCH, 2, 0),
        /* 11 */ jump(BPF_JMP | BPF_JEQ | BPF_K, SCHED_IDLE, 1, 0),
        /* 12 */ statement(BPF_RET | BPF_K, allow),
        /* 13 */ statement(BPF_RET | BPF_K, pretend),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};

    // A filter may only be installed by a process that can gain no privileges through exec; the
    // game runs no other program. TSYNC puts the filter on every thread already running too.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &filter) != 0) {
        native_log().debug("Threads may lower their priority: no seccomp filter ({})", std::strerror(errno));
        return false;
    }
    return true;
}

#else

bool keep_threads_at_the_game_priority()
{
    return false;
}

#endif

} // namespace druvel::platform
