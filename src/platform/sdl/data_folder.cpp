#include "platform/sdl/data_folder.hpp"

#include "base/files.hpp"
#include "platform/sdl/window.hpp"

#include <SDL.h>

namespace druvel::platform {

std::expected<std::string, std::string> data_subfolder(const std::string& name)
{
    // An empty organisation: the folder is the game's own, with no company folder above it.
    char* found = SDL_GetPrefPath("", "Druvel");
    if (found == nullptr) return std::unexpected("the game's data folder cannot be had: " + sdl_error());
    std::string folder = found;
    SDL_free(found);
    // The system's separator ends the path SDL gives.
    folder += name + folder.back();
    if (auto made = base::make_folder(folder); !made)
        return std::unexpected("could not make the folder \"" + folder + "\": " + made.error());
    return folder;
}

} // namespace druvel::platform
