#include "base/window_size.hpp"
#include "platform/native/run.hpp"

// On Windows SDL supplies the program's entry (WinMain for the windowed program) and calls this
// main under the name SDL_main; elsewhere it changes nothing.
#include <SDL_main.h>

int main(int, char**)
{
    druvel::platform::run("Druvel", druvel::base::window_size, druvel::base::window_size);
}
