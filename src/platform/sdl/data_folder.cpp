#include "platform/sdl/data_folder.hpp"

#include "platform/sdl/window.hpp"

#include <SDL.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include "base/windows_api.hpp"
#else
#include <sys/stat.h>
#endif

namespace druvel::platform {

std::expected<std::string, std::string> data_subfolder(const std::string& name)
{
    // An empty organisation: the folder is the game's own, with no company folder above it.
    char* found = SDL_GetPrefPath("", "Druvel");
    if (found == nullptr) return std::unexpected("the game's data folder cannot be had: " + sdl_error());
    std::string folder = found;
    SDL_free(found);
#ifdef _WIN32
    folder += name + "\\";
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, folder.data(), static_cast<int>(folder.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, folder.data(), static_cast<int>(folder.size()), wide.data(), length);
    if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return std::unexpected("could not make the folder \"" + folder + "\"");
#else
    folder += name + "/";
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        return std::unexpected("could not make the folder \"" + folder + "\": " + std::strerror(errno));
#endif
    return folder;
}

} // namespace druvel::platform
