// When a window on Wayland asks for its own 675 x 675 back: once for each size the compositor
// gives. The same size given again at once is a refusal, kept and shown scaled, so the two never
// fight. See docs/workarounds.md.
#pragma once

#include <chrono>
#include <optional>

namespace druvel::platform {

// A window's drawable size in pixels.
struct PixelSize {
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const PixelSize&, const PixelSize&) = default;
};

// What the window remembers of its requests for its own size.
struct OwnSizeRequests {
    std::optional<PixelSize> asked_after; // the compositor's size that the last request answered
    // Since when the window has had its own size; empty while it has another.
    std::optional<std::chrono::steady_clock::time_point> own_size_since;
};

enum class OwnSizeAnswer {
    Nothing, // nothing to do: the window has its own size, is fullscreen, or is not on Wayland
    Ask,     // ask the compositor for the frame's own size
    Refused, // the compositor gave the same size again: keep it, shown scaled
};

// What to do about the window's size having changed to `size` at `now`; `requests` keeps what the
// next change needs to know.
OwnSizeAnswer answer_size_change(OwnSizeRequests& requests, PixelSize size, bool fullscreen, bool wayland,
                                 std::chrono::steady_clock::time_point now);

} // namespace druvel::platform
