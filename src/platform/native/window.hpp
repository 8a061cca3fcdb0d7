// The game's one window with its OpenGL ES 2.0 context, made current on the main thread.
#pragma once

#include "gl/gl_functions.hpp"

#include <SDL.h>

#include <cstdint>
#include <string_view>

namespace druvel::platform {

struct Window {
    SDL_Window* handle = nullptr;
    SDL_GLContext context = nullptr;
};

// Opens the window (not resizable) with an OpenGL ES 2.0 context and makes the context current.
// Every failure is fatal and carries SDL's error text.
Window create_window(std::string_view title, std::uint32_t width, std::uint32_t height);

// Fills the GL function table through the window's context; a missing entry point is fatal.
gl::GlFunctions load_gl(const Window& window);

// Shows the frame just drawn.
void present(Window& window);

// The drawable's size in physical pixels.
void drawable_size(const Window& window, int& width, int& height);

} // namespace druvel::platform
