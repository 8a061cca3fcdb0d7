/*
 * Turns the controls table into the text players read, skipping ways an action lacks.
 */
#include "platform/sdl/controls.hpp"

namespace druvel::platform {

std::string keyboard_or_mouse(const Control& control)
{
    // With both empty the result is empty, and controls_text would print a bare indent.
    if (control.keys.empty()) return std::string(control.mouse);
    if (control.mouse.empty()) return std::string(control.keys);
    return std::string(control.keys) + ", or " + std::string(control.mouse);
}

std::string controls_text()
{
    std::string text = "Controls (keyboard or mouse; game controller; touch, on the web page):\n";
    for (const Control& control : controls) {
        text += "  " + std::string(control.action) + "\n";
        text += "      " + keyboard_or_mouse(control) + "\n";
        // The fullscreen row has neither of these, so it takes two lines: its name and its keys.
        if (!control.controller.empty()) text += "      " + std::string(control.controller) + "\n";
        if (!control.touch.empty()) text += "      " + std::string(control.touch) + "\n";
    }
    return text;
}

} // namespace druvel::platform
