/*
 * Opens and closes controllers without storing a handle: SDL keeps the open ones, and they are
 * looked up again by instance id. start_pads has to run first, since the other functions need
 * SDL's controller layer.
 */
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

namespace {

void open_pad(int device_index)
{
    SDL_GameController* pad = SDL_GameControllerOpen(device_index);
    if (pad == nullptr) {
        native_log().warn("Could not open game controller {}: {}", device_index, SDL_GetError());
        return;
    }
    const char* name = SDL_GameControllerName(pad);
    native_log().info("Game controller {} plugged in: {}",
                      SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)),
                      name != nullptr ? name : "(no name)");
}

} // namespace

void open_plugged_pads()
{
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        // Opening an open controller again only raises SDL's reference count, and one close would
        // then not release it.
        if (SDL_IsGameController(index) &&
            SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(index)) == nullptr)
            open_pad(index);
    }
}

void follow_pad_plugging(const SDL_Event& event)
{
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        // For an added device `which` is a device index, as open_pad expects; for a removed one it
        // is the instance id.
        open_pad(event.cdevice.which);
    } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        // Null when the controller was not open, for example because opening it failed; there is
        // nothing to close then.
        if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(event.cdevice.which)) {
            SDL_GameControllerClose(pad);
            native_log().info("Game controller {} pulled out", event.cdevice.which);
        }
    }
}

} // namespace druvel::platform
