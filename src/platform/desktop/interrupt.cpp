#include "platform/desktop/interrupt.hpp"

#include "base/process_end.hpp"

#include <csignal>

namespace druvel::platform {

namespace {

extern "C" void end_on_signal(int)
{
    base::end_after_close();
}

// Ends the process on `signal`, unless the game was started with it ignored: a game started in
// the background by a script or under nohup keeps ignoring the terminal's Ctrl-C, as any program
// is expected to.
void end_on(int signal)
{
#ifdef _WIN32
    std::signal(signal, end_on_signal);
#else
    struct sigaction inherited {};
    if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = end_on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
#endif
}

} // namespace

void end_process_on_interrupt()
{
    end_on(SIGINT);
    end_on(SIGTERM);
}

} // namespace druvel::platform
