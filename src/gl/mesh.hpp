// A vertex array object with one array buffer. Its owner uploads the vertices itself (bind the
// vertex array, bind the buffer, glBufferData) and then sets how many vertices a draw uses.
#pragma once

#include "gl/gl_handle.hpp"

#include <cstdint>

namespace druvel::gl {

// Default-constructed, it is an empty value that names no GL object.
struct Mesh {
    SharedGlFunctions functions;
    GlHandle vertex_array;
    GlHandle buffer;
    std::uint32_t vertex_count = 0;
};

} // namespace druvel::gl
