#include "platform/sdl/own_size.hpp"

#include "base/window_size.hpp"

namespace druvel::platform {

namespace {

constexpr PixelSize own_size{static_cast<int>(base::window_size), static_cast<int>(base::window_size)};

// A compositor answers a request within this time of the window taking its own size (its answer
// follows the first frame drawn at that size). The same size given later is a new change: sway
// accepts a request without a word, and tiling the window again gives the same tile's size.
constexpr std::chrono::seconds answer_time{1};

} // namespace

OwnSizeAnswer answer_size_change(OwnSizeRequests& requests, PixelSize size, bool fullscreen, bool wayland,
                                 std::chrono::steady_clock::time_point now)
{
    // In fullscreen the size is the screen's; on X11 SDL itself tells the window manager that the
    // window's size is fixed.
    if (fullscreen || !wayland) return OwnSizeAnswer::Nothing;
    if (size == own_size) {
        // SDL 2.26 reports the requested size as soon as it is asked for, before any answer.
        if (!requests.own_size_since) requests.own_size_since = now;
        return OwnSizeAnswer::Nothing;
    }
    const bool settled = requests.own_size_since && now - *requests.own_size_since >= answer_time;
    requests.own_size_since.reset();
    if (requests.asked_after == size && !settled) return OwnSizeAnswer::Refused;
    requests.asked_after = size;
    return OwnSizeAnswer::Ask;
}

} // namespace druvel::platform
