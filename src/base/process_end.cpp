#include "base/process_end.hpp"

#include "base/windows_api.hpp"

#include <atomic>
#include <cstdlib>

#ifndef _WIN32
#include <time.h>
#endif

namespace druvel::base {

namespace {

enum class Ending : int { Running, Closing, Failing };

// Lock-free, so that a signal handler may use it.
std::atomic<Ending> ending{Ending::Running};
static_assert(std::atomic<Ending>::is_always_lock_free);

// How long a close waits for a fatal report already under way before ending the process with
// the failure's status anyway: writing the report only blocks when nobody reads standard error.
constexpr int failure_grace_milliseconds = 200;

void sleep_milliseconds(int milliseconds)
{
#ifdef _WIN32
    Sleep(static_cast<DWORD>(milliseconds));
#else
    // nanosleep may be called from a signal handler.
    timespec delay{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&delay, &delay) != 0) {
    }
#endif
}

} // namespace

void end_process_now(int status)
{
#ifdef _WIN32
    // ExitProcess (behind _Exit) waits for the loader lock, which a thread opening the audio device
    // may hold for good; TerminateProcess does not (docs/workarounds.md).
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
#endif
    std::_Exit(status);
}

void end_after_close()
{
    Ending expected = Ending::Running;
    if (ending.compare_exchange_strong(expected, Ending::Closing) || expected == Ending::Closing)
        end_process_now(EXIT_SUCCESS);
    // A fatal error is being reported; it ends the process itself as soon as its report is out.
    sleep_milliseconds(failure_grace_milliseconds);
    end_process_now(EXIT_FAILURE);
}

bool claim_end_for_failure()
{
    Ending expected = Ending::Running;
    return ending.compare_exchange_strong(expected, Ending::Failing) || expected == Ending::Failing;
}

} // namespace druvel::base
