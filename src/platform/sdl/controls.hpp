// The game's controls as players read them: every action and each way to do it, worded once here.
// `druvel --help` prints them from this table, and a test holds every document that lists them
// (the README, the manual page, the Windows players' text, the web page's line and the AppStream
// metainfo) to it, so none of them can fall behind the game.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace druvel::platform {

struct Control {
    std::string_view action;     // what it does, e.g. "jump"
    std::string_view keys;       // on the keyboard; empty where no key does it
    std::string_view mouse;      // with the mouse; empty where the mouse does not
    std::string_view controller; // on a game controller; empty where a controller does not
    std::string_view touch;      // on the web page's touch screen; empty where touch does not
    bool in_browser = true;      // whether the web page's game has it (a browser's fullscreen is its own)
};

inline constexpr std::array<Control, 4> controls{{
    {"run left / right", "A / D, or the left / right arrow", "", "the d-pad, or the left stick",
     "hold the Run left / Run right button"},
    {"jump", "W, Space, or the up arrow", "",
     "the south button (A on Xbox pads, Cross on PlayStation pads), or d-pad up", "hold the Jump button"},
    {"mute or unmute the music", "", "a mouse click on the speaker button (top left)",
     "Back (View, Select or Share)", "a tap on the speaker button"},
    {"fullscreen, and back to the window", "F11, or Alt+Enter", "", "", "", false},
}};

// The keyboard's way and the mouse's, as one phrase ("A / D, or ...", "a mouse click on ...").
std::string keyboard_or_mouse(const Control& control);

// The controls as `druvel --help` prints them, lines of at most 80 characters: a heading, then
// each action with its keyboard or mouse way, its game controller way and its way by touch on the
// web page indented below it.
std::string controls_text();

} // namespace druvel::platform
