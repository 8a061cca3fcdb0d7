/*
 * Refills a mesh's array buffer through the mesh's own function table and records how many
 * vertices a draw will use.
 */
#include "gl/mesh.hpp"

#include <cassert>

namespace druvel::gl {

void upload_vertices(Mesh& mesh, std::span<const std::byte> vertices, std::uint32_t count)
{
    assert(mesh.functions && "uploading into an empty Mesh");
    const GlFunctions& gl = *mesh.functions;
    mesh.vertex_count = count;
    gl.glBindVertexArray(mesh.vertex_array.name());
    gl.glBindBuffer(GL_ARRAY_BUFFER, mesh.buffer.name());
    // glBufferData replaces the buffer's whole storage, so the new size may differ from the
    // previous upload's.
    gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size()), vertices.data(),
                    GL_STATIC_DRAW);
}

} // namespace druvel::gl
