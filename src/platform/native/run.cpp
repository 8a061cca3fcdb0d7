/*
 * Opens a plain SDL window and polls its events until a quit event ends the process.
 */
#include "platform/native/run.hpp"

#include "platform/fatal.hpp"

#include <SDL.h>

#include <cstdlib>
#include <string>

namespace druvel::platform {

void run(std::string_view title, std::uint32_t width, std::uint32_t height)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) fatal(SDL_GetError());
    // A string_view need not end in a null, so SDL gets a copy.
    SDL_Window* window = SDL_CreateWindow(std::string(title).c_str(), SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, static_cast<int>(width),
                                          static_cast<int>(height), SDL_WINDOW_SHOWN);
    if (window == nullptr) fatal(SDL_GetError());
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            // Ends the process at once, with no destructors or atexit handlers run.
            if (event.type == SDL_QUIT) std::_Exit(EXIT_SUCCESS);
        }
        // Keeps the polling from taking a whole core.
        SDL_Delay(10);
    }
}

} // namespace druvel::platform
