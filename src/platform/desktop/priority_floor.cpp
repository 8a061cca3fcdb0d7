#include "platform/desktop/priority_floor.hpp"

#include "base/windows_api.hpp"
#include "platform/sdl/logging.hpp"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

// The floor is a Linux seccomp filter: on Linux itself, and for the Windows game under Wine on
// Linux (x86-64 only, built with MinGW's GCC).
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define DRUVEL_FLOOR_ON_LINUX
#elif defined(_WIN32) && defined(__x86_64__) && defined(__GNUC__)
#define DRUVEL_FLOOR_UNDER_WINE
#endif

#ifdef DRUVEL_FLOOR_ON_LINUX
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

#if defined(DRUVEL_FLOOR_ON_LINUX) || defined(DRUVEL_FLOOR_UNDER_WINE)

namespace {

// The filter is a program of Linux's classic BPF, which the kernel runs on every system call of
// the process. The numbers below are the kernel's ABI; where the kernel's headers are at hand they
// are checked against them.

// What the filter needs to know of the kernel and processor it runs on.
struct Kernel {
    std::uint32_t architecture; // seccomp's AUDIT_ARCH_* value
    std::uint32_t setpriority;  // system call numbers
    std::uint32_t sched_setscheduler;
    std::uint32_t sched_setattr;
};

// One instruction, and the program as the kernel takes it (the layouts of sock_filter and
// sock_fprog).
struct Instruction {
    std::uint16_t code;
    std::uint8_t if_true; // how many instructions a jump skips
    std::uint8_t if_false;
    std::uint32_t k;
};
struct Program {
    unsigned short length;
    const Instruction* instructions;
};

constexpr std::uint16_t load_word = 0x20;     // BPF_LD | BPF_W | BPF_ABS
constexpr std::uint16_t jump_if_equal = 0x15; // BPF_JMP | BPF_JEQ | BPF_K
constexpr std::uint16_t jump_if_above = 0x25; // BPF_JMP | BPF_JGT | BPF_K (unsigned)
constexpr std::uint16_t exclusive_or = 0xa4;  // BPF_ALU | BPF_XOR | BPF_K
constexpr std::uint16_t bitwise_and = 0x54;   // BPF_ALU | BPF_AND | BPF_K
constexpr std::uint16_t return_value = 0x06;  // BPF_RET | BPF_K

// Where the filter finds the call (struct seccomp_data): its number, the architecture, and the low
// 32 bits of an argument (the processors the game runs on are little-endian; priorities and
// policies are C ints, whatever the upper half of the register holds).
constexpr std::uint32_t call_number = 0;
constexpr std::uint32_t call_architecture = 4;
constexpr std::uint32_t argument(std::uint32_t index)
{
    return 16 + 8 * index;
}

constexpr std::uint32_t allow = 0x7fff0000u;   // SECCOMP_RET_ALLOW
constexpr std::uint32_t pretend = 0x00050000u; // SECCOMP_RET_ERRNO with errno 0: success, nothing done
constexpr std::uint32_t no_such_call = 0x00050000u | 38u; // SECCOMP_RET_ERRNO with ENOSYS
constexpr std::uint32_t batch_policy = 3;                 // SCHED_BATCH
constexpr std::uint32_t idle_policy = 5;                  // SCHED_IDLE
constexpr std::uint32_t reset_on_fork = 0x40000000u;
// Classic BPF compares unsigned; flipping the sign bit orders signed ints the same way.
constexpr std::uint32_t sign_bit = 0x80000000u;

#ifdef DRUVEL_FLOOR_ON_LINUX
static_assert(sizeof(Instruction) == sizeof(sock_filter) && sizeof(Program) == sizeof(sock_fprog));
static_assert(load_word == (BPF_LD | BPF_W | BPF_ABS) && jump_if_equal == (BPF_JMP | BPF_JEQ | BPF_K) &&
              jump_if_above == (BPF_JMP | BPF_JGT | BPF_K) && exclusive_or == (BPF_ALU | BPF_XOR | BPF_K) &&
              bitwise_and == (BPF_ALU | BPF_AND | BPF_K) && return_value == (BPF_RET | BPF_K));
static_assert(call_number == offsetof(seccomp_data, nr) &&
              call_architecture == offsetof(seccomp_data, arch) &&
              argument(2) == offsetof(seccomp_data, args) + 16);
static_assert(allow == SECCOMP_RET_ALLOW && pretend == SECCOMP_RET_ERRNO &&
              no_such_call == (SECCOMP_RET_ERRNO | ENOSYS) && batch_policy == SCHED_BATCH &&
              idle_policy == SCHED_IDLE && reset_on_fork == SCHED_RESET_ON_FORK);
#endif

// A refused request reports success: SDL, told that lowering failed, would ask the system's
// RealtimeKit service over D-Bus instead, and Mesa ignores the answer anyway. sched_setattr takes
// its policy and nice value through a pointer, which a filter cannot read: it answers as a kernel
// without it would (ENOSYS), so that a library takes one of the two calls the filter can read.
std::array<Instruction, 16> priority_floor(const Kernel& kernel, int game_nice)
{
    const std::uint32_t lowest_allowed_nice = static_cast<std::uint32_t>(game_nice) ^ sign_bit;
    return {{
        /* 0 */ {load_word, 0, 0, call_architecture},
        /* 1 */ {jump_if_equal, 0, 11, kernel.architecture}, // another ABI (x32, say): allow
        /* 2 */ {load_word, 0, 0, call_number},
        /* 3 */ {jump_if_equal, 0, 3, kernel.setpriority},
        // setpriority(which, who, nice): a nice value above the game's is lowering.
        /* 4 */ {load_word, 0, 0, argument(2)},
        /* 5 */ {exclusive_or, 0, 0, sign_bit},
        /* 6 */ {jump_if_above, 7, 6, lowest_allowed_nice},
        /* 7 */ {jump_if_equal, 7, 0, kernel.sched_setattr},
        /* 8 */ {jump_if_equal, 0, 4, kernel.sched_setscheduler},
        // sched_setscheduler(thread, policy, parameters), the policy maybe with the reset flag.
        /* 9 */ {load_word, 0, 0, argument(1)},
        /* 10 */ {bitwise_and, 0, 0, ~reset_on_fork},
        /* 11 */ {jump_if_equal, 2, 0, batch_policy},
        /* 12 */ {jump_if_equal, 1, 0, idle_policy},
        /* 13 */ {return_value, 0, 0, allow},
        /* 14 */ {return_value, 0, 0, pretend},
        /* 15 */ {return_value, 0, 0, no_such_call},
    }};
}

// What a failed seccomp call says: with TSYNC, a positive answer names a thread that could not
// take the filter, and errno means nothing.
std::string seccomp_failure(long result, int error)
{
    if (result > 0) return "thread " + std::to_string(result) + " of the game could not take the filter";
    return std::strerror(error);
}

void say_not_in_place(const std::string& why)
{
    native_log().debug("Threads may lower their priority: {}", why);
}

} // namespace

#endif

#if defined(DRUVEL_FLOOR_ON_LINUX)

bool keep_threads_at_the_game_priority()
{
#if defined(__x86_64__)
    constexpr std::uint32_t architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t architecture = AUDIT_ARCH_AARCH64;
#elif defined(__i386__)
    constexpr std::uint32_t architecture = AUDIT_ARCH_I386;
#else
    constexpr std::uint32_t architecture = 0;
#endif
    if (architecture == 0) {
        say_not_in_place("no filter for this processor");
        return false;
    }
    // The game's own nice value: libraries may not go below it (a player who starts the whole game
    // with `nice` keeps that choice for every thread).
    errno = 0;
    const int game_nice = getpriority(PRIO_PROCESS, 0);
    if (errno != 0) return false;
    const auto program =
        priority_floor({architecture, SYS_setpriority, SYS_sched_setscheduler, SYS_sched_setattr}, game_nice);
    const Program filter{static_cast<unsigned short>(program.size()), program.data()};
    // A filter may only be installed by a process that can gain no privileges through exec; the
    // game runs no other program. TSYNC puts the filter on every thread already running too.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        say_not_in_place(std::strerror(errno));
        return false;
    }
    const long result = syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &filter);
    if (result != 0) {
        say_not_in_place(seccomp_failure(result, errno));
        return false;
    }
    return true;
}

#elif defined(DRUVEL_FLOOR_UNDER_WINE)

namespace {

// A Linux system call made straight from this program, for the game under Wine on Linux: Wine
// runs the game's code as an ordinary Linux process, and Mesa's threads in it are Linux threads
// that no Windows call reaches. Answers the kernel's result (a negative errno on failure).
std::int64_t linux_call(std::int64_t number, std::int64_t first, std::int64_t second = 0,
                        std::int64_t third = 0, std::int64_t fourth = 0, std::int64_t fifth = 0)
{
    register std::int64_t fourth_register asm("r10") = fourth;
    register std::int64_t fifth_register asm("r8") = fifth;
    std::int64_t result = 0;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(first), "S"(second), "d"(third), "r"(fourth_register), "r"(fifth_register)
                 : "rcx", "r11", "memory");
    return result;
}

// x86-64 Linux's numbers.
constexpr Kernel linux_x86_64{0xc000003eu, 141, 144, 314};
constexpr std::int64_t linux_getpriority = 140;
constexpr std::int64_t linux_prctl = 157;
constexpr std::int64_t linux_seccomp = 317;
constexpr std::int64_t set_no_new_privileges = 38;
constexpr std::int64_t set_mode_filter = 1;
constexpr std::int64_t every_thread = 1; // SECCOMP_FILTER_FLAG_TSYNC

// Whether the processor runs x86-64 code natively: the raw calls below are x86-64 Linux's, and a
// game emulated on another processor (an ARM host, say) must not make them.
bool native_x86_64()
{
    using MachineQuery = BOOL(WINAPI*)(HANDLE process, USHORT * process_machine, USHORT * native_machine);
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    const FARPROC found = kernel32 != nullptr ? GetProcAddress(kernel32, "IsWow64Process2") : nullptr;
    if (found != nullptr) {
        USHORT process_machine = 0;
        USHORT native_machine = 0;
        if (reinterpret_cast<MachineQuery>(reinterpret_cast<void (*)()>(found))(
                GetCurrentProcess(), &process_machine, &native_machine))
            return native_machine == IMAGE_FILE_MACHINE_AMD64;
    }
    SYSTEM_INFO system{};
    GetNativeSystemInfo(&system);
    return system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
}

// Whether this program runs under Wine on a Linux host: Wine's ntdll tells the host's system.
bool under_wine_on_linux()
{
    using HostVersion = void (*)(const char** system, const char** release);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const FARPROC found = ntdll != nullptr ? GetProcAddress(ntdll, "wine_get_host_version") : nullptr;
    if (found == nullptr) return false;
    const char* system = nullptr;
    const char* release = nullptr;
    reinterpret_cast<HostVersion>(reinterpret_cast<void (*)()>(found))(&system, &release);
    return system != nullptr && std::strcmp(system, "Linux") == 0;
}

} // namespace

// Windows itself ends a process's threads whatever their priority; only under Wine on Linux do
// the host's rules hold, and the same floor as on Linux is put in place there.
bool keep_threads_at_the_game_priority()
{
    if (!under_wine_on_linux() || !native_x86_64()) return false;
    // The kernel's getpriority answers 20 - nice, so that its answers are never negative.
    const std::int64_t raw_priority = linux_call(linux_getpriority, 0, 0);
    if (raw_priority < 0) return false;
    const auto program = priority_floor(linux_x86_64, static_cast<int>(20 - raw_priority));
    const Program filter{static_cast<unsigned short>(program.size()), program.data()};
    const std::int64_t refused = linux_call(linux_prctl, set_no_new_privileges, 1);
    const std::int64_t result = refused != 0 ? refused
                                             : linux_call(linux_seccomp, set_mode_filter, every_thread,
                                                          reinterpret_cast<std::int64_t>(&filter));
    if (result != 0) {
        say_not_in_place(result > 0 ? seccomp_failure(static_cast<long>(result), 0)
                                    : std::strerror(static_cast<int>(-result)));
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
