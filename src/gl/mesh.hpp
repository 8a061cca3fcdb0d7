// A vertex array object with one array buffer, and the number of vertices a draw of it uses.
#pragma once

#include "gl/gl_handle.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace druvel::gl {

// Default-constructed, it is an empty value that names no GL object.
struct Mesh {
    SharedGlFunctions functions;
    GlHandle vertex_array;
    GlHandle buffer;
    std::uint32_t vertex_count = 0;
};

// Replaces the mesh's vertices with `vertices` (their bytes, in the layout the drawing program
// reads), `count` of them, with GL_STATIC_DRAW even for meshes refilled every frame.
void upload_vertices(Mesh& mesh, std::span<const std::byte> vertices, std::uint32_t count);

} // namespace druvel::gl
