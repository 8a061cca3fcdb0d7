/*
 * Builds the sprite shader program from GLSL sources embedded as bytes. create_sprite_program
 * compiles the vertex and then the fragment source, describes the pair with sprite_program_desc
 * and links it; the first failure ends the sequence and its error is returned.
 */
#include "graphics/sprite_program.hpp"

#include "graphics/sprite_batch.hpp"

#include <assets.hpp>

namespace druvel::graphics {

namespace {

// Views the bytes in place without a copy. No terminator is added, so readers must use the length.
std::string_view text(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

std::string_view sprite_vertex_shader_source()
{
    return text(assets::shaders_sprite_vert);
}

std::string_view sprite_fragment_shader_source()
{
    return text(assets::shaders_sprite_frag);
}

gl::ProgramDesc sprite_program_desc(gl::Shader vertex, gl::Shader fragment)
{
    using gl::AttributeType;
    using gl::UniformType;
    // The uniform order must match transform_slot, texture_slot and alpha_slot, since values are
    // set by index. Stride and offsets are taken from Vertex: 32 bytes, with fields at 0, 8 and
    // 16.
    return gl::ProgramDesc{
        std::move(vertex),
        std::move(fragment),
        {{"u_transform", UniformType::Mat3},
         {"u_texture", UniformType::Texture},
         {"u_alpha", UniformType::Float}},
        sizeof(Vertex),
        {{"a_pos", 2, offsetof(Vertex, x), AttributeType::Float},
         {"a_uv", 2, offsetof(Vertex, u), AttributeType::Float},
         {"a_color", 4, offsetof(Vertex, color), AttributeType::Float}},
    };
}

std::expected<gl::Program, gl::GLError> create_sprite_program(gl::GlContext& gl)
{
    auto vertex = gl.create_shader(GL_VERTEX_SHADER, sprite_vertex_shader_source());
    if (!vertex) return std::unexpected(vertex.error());
    auto fragment = gl.create_shader(GL_FRAGMENT_SHADER, sprite_fragment_shader_source());
    // Returning here drops the vertex shader's handle; its GL object stays until the context
    // collects it.
    if (!fragment) return std::unexpected(fragment.error());
    return gl.create_program(sprite_program_desc(std::move(*vertex), std::move(*fragment)));
}

} // namespace druvel::graphics
