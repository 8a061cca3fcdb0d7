// The small by-value records into which the platform shell turns window input, and which the
// game's update step consumes. Only the keys and buttons the game can know are representable.
#pragma once

#include <cstdint>
#include <variant>

namespace druvel::game {

// Letters in alphabetical order (A is 0, D is 3, W is 22), then the named keys.
enum class Key : std::uint8_t {
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Space,
    Backspace,
    Enter,
    Escape,
    Slash,
    Home,
    Delete,
    End,
    Left,
    Up,
    Right,
    Down,
};

struct MouseButton {
    enum class Tag : std::uint8_t { Left, Middle, Right, Other };
    Tag tag = Tag::Left;
    std::uint8_t number = 0; // the window system's number of an `Other` button, 0 otherwise

    static constexpr MouseButton left() { return {Tag::Left, 0}; }
    static constexpr MouseButton middle() { return {Tag::Middle, 0}; }
    static constexpr MouseButton right() { return {Tag::Right, 0}; }
    static constexpr MouseButton other(std::uint8_t n) { return {Tag::Other, n}; }

    friend constexpr bool operator==(MouseButton, MouseButton) = default;
};

struct KeyDown {
    Key key;
    friend constexpr bool operator==(KeyDown, KeyDown) = default;
};
struct KeyUp {
    Key key;
    friend constexpr bool operator==(KeyUp, KeyUp) = default;
};
struct MouseDown {
    MouseButton button;
    friend constexpr bool operator==(MouseDown, MouseDown) = default;
};
struct MouseUp {
    MouseButton button;
    friend constexpr bool operator==(MouseUp, MouseUp) = default;
};
// Cursor position in physical pixels of the client area, origin top left, y down.
struct MouseMove {
    float x;
    float y;
    friend constexpr bool operator==(MouseMove, MouseMove) = default;
};
// Wheel movement as the window system reports it (lines or pixels; the record does not say).
struct MouseWheel {
    float dx;
    float dy;
    friend constexpr bool operator==(MouseWheel, MouseWheel) = default;
};

// A game controller, by the number the window system gives it while it stays plugged in.
using PadId = std::int32_t;

// The controller buttons the game acts on, named by their place on the common layout (South is
// A on an Xbox pad, Cross on a PlayStation pad; Back is Back, View, Select or Share; Start is
// Start, Menu or Options).
enum class PadButton : std::uint8_t { South, Back, DpadUp, DpadLeft, DpadRight, Start };

struct PadDown {
    PadId pad;
    PadButton button;
    friend constexpr bool operator==(PadDown, PadDown) = default;
};
struct PadUp {
    PadId pad;
    PadButton button;
    friend constexpr bool operator==(PadUp, PadUp) = default;
};
// The left stick's horizontal position, from -1 (all the way left) to 1 (all the way right).
struct PadStick {
    PadId pad;
    float x;
    friend constexpr bool operator==(PadStick, PadStick) = default;
};
// The controller was unplugged: whatever it held is let go.
struct PadGone {
    PadId pad;
    friend constexpr bool operator==(PadGone, PadGone) = default;
};

// The alternatives' order is the record's tag: KeyDown 0 ... MouseWheel 5, then the controller's
// records, PadDown 6 ... PadGone 9.
using InputEvent =
    std::variant<KeyDown, KeyUp, MouseDown, MouseUp, MouseMove, MouseWheel, PadDown, PadUp, PadStick, PadGone>;

} // namespace druvel::game
