// The game's one shader program: the built-in GLSL ES 1.00 sources, their uniforms (in slot
// order) and the vertex layout of `Vertex`.
#pragma once

#include "gl/gl_context.hpp"

#include <cstddef>
#include <expected>
#include <string_view>

namespace druvel::graphics {

// Uniform slots of the sprite program.
inline constexpr std::size_t transform_slot = 0; // u_transform, Mat3: positions to clip space
inline constexpr std::size_t texture_slot = 1;   // u_texture, Texture
inline constexpr std::size_t alpha_slot = 2;     // u_alpha, Float: fades a whole draw

// The built-in sources, exactly as embedded (no final line feed).
std::string_view sprite_vertex_shader_source();
std::string_view sprite_fragment_shader_source();

// Links the two compiled shaders with u_transform, u_texture, u_alpha and a_pos, a_uv, a_color.
gl::ProgramDesc sprite_program_desc(gl::Shader vertex, gl::Shader fragment);

// Compiles both built-in shaders (vertex first) and links the program.
std::expected<gl::Program, gl::GLError> create_sprite_program(gl::GlContext& gl);

} // namespace druvel::graphics
