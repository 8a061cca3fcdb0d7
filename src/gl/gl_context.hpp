// The game's one handle on OpenGL. It makes every GL resource (shaders, programs, meshes,
// textures, framebuffers), performs the game's one kind of draw (triangles with premultiplied
// alpha, into a texture or into the window) and is the only place where GL objects are
// deleted: `collect_garbage`, once per frame, deletes every object that nothing holds any more.
#pragma once

#include "base/window_size.hpp"
#include "gl/framebuffer.hpp"
#include "gl/gl_error.hpp"
#include "gl/gl_functions.hpp"
#include "gl/gl_handle.hpp"
#include "gl/mesh.hpp"
#include "gl/program.hpp"
#include "gl/texture.hpp"
#include "gl/uniform.hpp"

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

namespace druvel::gl {

// Draws into the window always use the window's fixed size; it is not queried.
inline constexpr GLsizei window_size_pixels = static_cast<GLsizei>(base::window_size);

// A rectangle of the window's pixels, x to the right and y upwards from the bottom-left corner.
struct WindowArea {
    GLint x = 0;
    GLint y = 0;
    GLsizei width = 0;
    GLsizei height = 0;
};

struct GlContext {
    // Made once the GL context is current and `functions` is filled (or a test's fake table).
    explicit GlContext(const GlFunctions& functions);
    GlContext(GlContext&&) = default;
    GlContext& operator=(GlContext&&) = default;
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Compiles `source`; kind is GL_VERTEX_SHADER or GL_FRAGMENT_SHADER. A compile failure
    // returns the driver's info log as the message.
    std::expected<Shader, GLError> create_shader(GLenum kind, std::string_view source);
    // Links the two shaders, then finds every declared uniform and, after them, every attribute.
    std::expected<Program, GLError> create_program(const ProgramDesc& desc);
    // A vertex array with one array buffer, no vertices.
    std::expected<Mesh, GLError> create_mesh();
    // Nearest filtering, clamped to the edge, contents undefined. The texture stays bound.
    std::expected<Texture, GLError> create_texture(TextureFormat format, std::uint32_t width,
                                                   std::uint32_t height);
    // Renders into `texture`. The framebuffer stays bound. One that the driver does not report
    // complete is an error carrying the driver's status.
    std::expected<Framebuffer, GLError> create_framebuffer(const Texture& texture);
    // Copies the window's bottom-left texture.width x texture.height pixels, as drawn so far this
    // frame, into `texture` (whose format must have no channel the window lacks: Rgb fits every
    // window). The texture stays bound.
    void copy_from_window(const Texture& texture);
    // Binds `target` (null: the window) and clears all of it to the colour (r, g, b, a), 0..1.
    void clear(const Framebuffer* target, float r, float g, float b, float a);
    // Draws the mesh's triangles with the program and its stored uniforms, into `target` or,
    // when it is null, into the window. A slot never set is an error and nothing is drawn.
    std::expected<void, GLError> draw(const Program& program, const Mesh& mesh,
                                      const Framebuffer* target = nullptr);
    // The same draw into the window, with clip space -1..1 spread over `area` instead of the
    // window's fixed 675 x 675 pixels: for a window of another size (fullscreen).
    std::expected<void, GLError> draw_into_area(const Program& program, const Mesh& mesh, WindowArea area);
    // Deletes the GL object of every registered handle that nobody but its registry holds.
    void collect_garbage();

    SharedGlFunctions functions;
    // One reference to every live GL object, by kind.
    std::vector<GlHandle> shaders;
    std::vector<GlHandle> programs;
    std::vector<GlHandle> vertex_arrays;
    std::vector<GlHandle> buffers;
    std::vector<GlHandle> textures;
    std::vector<GlHandle> framebuffers;

  private:
    // Every draw: into `framebuffer` (0: the window) with the viewport `viewport`.
    std::expected<void, GLError> draw_to(const Program& program, const Mesh& mesh, GLuint framebuffer,
                                         WindowArea viewport);
};

} // namespace druvel::gl
