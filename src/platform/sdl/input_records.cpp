/*
 * Controller plugging is followed first, then the event is translated, and a mouse move over a
 * scaled picture is last mapped back to picture pixels.
 */
#include "platform/sdl/input_records.hpp"

#include "platform/sdl/fullscreen.hpp"
#include "platform/sdl/input_translation.hpp"
#include "platform/sdl/pads.hpp"
#include "platform/sdl/screen.hpp"

#include <variant>

namespace druvel::platform {

std::optional<game::InputEvent> input_record(const SDL_Event& event, const Window& window)
{
    // Comes before the early return below: a plugged-in event gives no record, yet its controller
    // must still be opened.
    follow_pad_plugging(event);
    std::optional<game::InputEvent> record = translate(event);
    if (!record) return std::nullopt;
    if (auto* move = std::get_if<game::MouseMove>(&*record);
        move != nullptr && !shows_frame_unscaled(window)) {
        // Drawing uses this same placement. On 1920 x 1080 the picture starts at x = 622, so a
        // cursor at 622 becomes 0.
        const PicturePlacement placement = place_picture(window.drawable.width, window.drawable.height);
        const base::Vec2 point = picture_position(placement, {move->x, move->y});
        *move = game::MouseMove{point.x, point.y};
    }
    return record;
}

} // namespace druvel::platform
