#include "platform/sdl/pads.hpp"

#include "platform/sdl/logging.hpp"

#include <SDL.h>
#include <spdlog/spdlog.h>

namespace druvel::platform {

void start_pads()
{
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        native_log().warn("Playing without game controllers: {}", SDL_GetError());
}

void follow_pad_plugging(const SDL_Event& event)
{
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which);
        if (pad == nullptr) {
            native_log().warn("Could not open game controller {}: {}", event.cdevice.which, SDL_GetError());
            return;
        }
        const char* name = SDL_GameControllerName(pad);
        native_log().info("Game controller {} plugged in: {}",
                          SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)),
                          name != nullptr ? name : "(no name)");
    } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(event.cdevice.which)) {
            SDL_GameControllerClose(pad);
            native_log().info("Game controller {} pulled out", event.cdevice.which);
        }
    }
}

} // namespace druvel::platform
