#include "base/console.hpp"
#include "base/fatal.hpp"
#include "base/window_size.hpp"
#include "platform/desktop/command_line.hpp"
#include "platform/desktop/replays.hpp"
#include "platform/desktop/run.hpp"
#include "platform/desktop/world_folder.hpp"

#include <cstdio>
#include <cstdlib>
#include <span>

// On Windows SDL supplies the program's entry (WinMain for the windowed program) and calls this
// main under the name SDL_main; elsewhere it changes nothing.
#include <SDL_main.h>

int main(int argc, char** argv)
{
    // --version, --help and a wrong argument answer on the console the game was started from.
    druvel::base::use_parent_console();
    using druvel::platform::CommandLineRequest;
    const auto line = druvel::platform::parse_command_line(std::span<const char* const>(
        argv + (argc > 0 ? 1 : 0), static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
    if (!line) druvel::base::fatal(line.error() + "\n\n" + druvel::platform::usage_text());
    switch (line->request) {
    case CommandLineRequest::PrintVersion:
        druvel::base::write_to(stdout, druvel::platform::version_text());
        return EXIT_SUCCESS;
    case CommandLineRequest::PrintUsage:
        druvel::base::write_to(stdout, druvel::platform::usage_text());
        return EXIT_SUCCESS;
    case CommandLineRequest::Play:
        break;
    }
    // A world that cannot be played ends the game here, before any window opens.
    const druvel::game::RoomMap rooms = druvel::platform::rooms_to_play(line->play);
    if (line->play.check) druvel::platform::check_replay(line->play, rooms);
    druvel::platform::run("Druvel", druvel::base::window_size, druvel::base::window_size, line->play, rooms);
}
