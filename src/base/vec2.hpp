// A point or a displacement in the plane, x to the right and y upwards, in whatever unit its
// user states (world cells, window pixels, sprite pixels).
#pragma once

namespace druvel::base {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
    friend constexpr bool operator==(Vec2, Vec2) = default;
};

} // namespace druvel::base
