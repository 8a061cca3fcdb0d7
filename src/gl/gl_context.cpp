/*
 * Makes the GL objects, draws with them and deletes the ones that fall out of use, all through one
 * shared table of entry points. A create call stores one copy of the new object's handle in the
 * registry of its kind and gives another to the caller, so a use count of one later means that
 * only the registry is left. Both public draws end in one private routine that sets blending,
 * program, viewport, target, uniforms and attributes afresh before it draws. Shaders come before
 * the program that links them, a texture before its framebuffer, and uniform values before the
 * draw that needs them.
 */
#include "gl/gl_context.hpp"

#include "base/overloaded.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

namespace druvel::gl {

namespace {

// Messages for a GL that hands out no object (name 0).
constexpr std::string_view no_shader = "could not create a shader object";
constexpr std::string_view no_program = "could not create a program object";
constexpr std::string_view no_vertex_array = "could not create a vertex array object";
constexpr std::string_view no_buffer = "could not create a buffer object";
constexpr std::string_view no_texture = "could not create a texture object";
constexpr std::string_view no_framebuffer = "could not create a framebuffer object";

// Wraps a message as the failed side of a std::expected. The text is copied into the GLError, so
// the view need not outlive the call.
std::unexpected<GLError> error(std::string_view message)
{
    return std::unexpected(GLError{std::string(message)});
}

// The name of a framebuffer status that OpenGL ES 2.0 or desktop OpenGL defines (the game may draw
// through either), or an empty view for any other value.
std::string_view framebuffer_status_name(GLenum status)
{
    // The cases written as numbers have no constant of that plain name in the ES 2.0 core header.
    // The names returned are literals, so the views stay valid for the whole run.
    switch (status) {
    case 0x8219:
        return "GL_FRAMEBUFFER_UNDEFINED";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS:
        return "GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS";
    case 0x8CDB:
        return "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER";
    case 0x8CDC:
        return "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return "GL_FRAMEBUFFER_UNSUPPORTED";
    case 0x8D56:
        return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
    case 0x8DA8:
        return "GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS";
    default:
        return {};
    }
}

// The error for a framebuffer the driver does not report complete: its status as a number (0 when
// the check itself failed) and, where a standard defines it, by name.
std::unexpected<GLError> incomplete_framebuffer(GLenum status)
{
    // Four hex digits, padded with zeros: GL_FRAMEBUFFER_UNSUPPORTED ends as "status 0x8CDD
    // (GL_FRAMEBUFFER_UNSUPPORTED)", while a failed check gives "status 0x0000" with no name after
    // it.
    std::string message = fmt::format("the framebuffer is not complete: status 0x{:04X}", status);
    if (const std::string_view name = framebuffer_status_name(status); !name.empty())
        message += fmt::format(" ({})", name);
    return error(message);
}

// The info log of a shader or a program, read through that kind's two getters.
std::string info_log(GLuint object, PFNGLGETSHADERIVPROC get_parameter, PFNGLGETSHADERINFOLOGPROC get_log)
{
    // GL counts the closing null character in this length and gives 0 when there is no log.
    GLint length = 0;
    get_parameter(object, GL_INFO_LOG_LENGTH, &length);
    // A negative length would turn into a huge size in the cast, so it is raised to 0 first.
    std::string log(static_cast<std::size_t>(std::max(length, 0)), '\0');
    GLsizei written = 0;
    if (length > 0) get_log(object, length, &written, log.data());
    // The written count leaves out the closing null. A log "error" has length 6 and 5 characters
    // written, and the resize drops the sixth.
    log.resize(static_cast<std::size_t>(written));
    return log;
}

// Takes out every entry that only the registry still holds and deletes its object. The list is
// walked from its last entry to its first; a removed entry's place is taken by the current last
// one, which has already been looked at.
template <class Delete> void sweep(std::vector<GlHandle>& registry, Delete delete_object)
{
    // The test comes before the decrement, so three entries are visited as 2, 1, 0 and an empty
    // registry not at all. With A, B, C and only B unused, C is kept, then moved into B's place,
    // which leaves A, C.
    for (std::size_t i = registry.size(); i-- > 0;) {
        // Copies held by other objects count too: a Framebuffer keeps its texture's entry above
        // one even when the Texture itself is gone.
        if (registry[i].use_count() != 1) continue;
        // Read before the entry is overwritten, since the handle is no longer in the list when the
        // object is deleted.
        const GLuint name = registry[i].name();
        registry[i] = std::move(registry.back());
        registry.pop_back();
        delete_object(name);
    }
}

// Sends one stored value to the program in use, so glUseProgram must come first. Only textures
// advance the unit counter: a texture, a float and a second texture take units 0 and 1.
void send_uniform(const GlFunctions& gl, GLint location, const UniformValue& value, GLint& texture_unit)
{
    using V = UniformValue;
    std::visit(
        base::Overloaded{
            [&](const Texture& texture) {
                // The active unit decides where the next bind goes, so this comes before
                // glBindTexture. The unit constants are consecutive, which makes GL_TEXTURE0 + 1
                // the second one.
                gl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(texture_unit));
                gl.glBindTexture(GL_TEXTURE_2D, texture.handle.name());
                // A sampler uniform takes the index of the unit, not the name of the texture.
                gl.glUniform1i(location, texture_unit);
                ++texture_unit;
            },
            [&](const V::Int& v) { gl.glUniform1i(location, v.value); },
            [&](const V::Int2& v) { gl.glUniform2i(location, v.values[0], v.values[1]); },
            [&](const V::Int3& v) { gl.glUniform3i(location, v.values[0], v.values[1], v.values[2]); },
            [&](const V::Int4& v) {
                gl.glUniform4i(location, v.values[0], v.values[1], v.values[2], v.values[3]);
            },
            [&](const V::Float& v) { gl.glUniform1f(location, v.value); },
            [&](const V::Float2& v) { gl.glUniform2f(location, v.values[0], v.values[1]); },
            [&](const V::Float3& v) { gl.glUniform3f(location, v.values[0], v.values[1], v.values[2]); },
            [&](const V::Float4& v) {
                gl.glUniform4f(location, v.values[0], v.values[1], v.values[2], v.values[3]);
            },
            [&](const V::Mat2& v) { gl.glUniformMatrix2fv(location, 1, GL_FALSE, v.columns.data()); },
            [&](const V::Mat3& v) { gl.glUniformMatrix3fv(location, 1, GL_FALSE, v.columns.data()); },
            [&](const V::Mat4& v) { gl.glUniformMatrix4fv(location, 1, GL_FALSE, v.columns.data()); },
        },
        value.payload());
}

} // namespace

// Copies the table once and makes no GL call. Programs, meshes and textures made later share this
// copy, which lives until its last holder is gone.
GlContext::GlContext(const GlFunctions& table) : functions(std::make_shared<const GlFunctions>(table)) {}

std::expected<Shader, GLError> GlContext::create_shader(GLenum kind, std::string_view source)
{
    const GlFunctions& gl = *functions;
    const GLuint shader = gl.glCreateShader(kind);
    if (shader == 0) return error(no_shader);
    const GLchar* text = source.data();
    // A string_view need not end in a null character, so GL is told the length instead of
    // searching for the end.
    const auto length = static_cast<GLint>(source.size());
    gl.glShaderSource(shader, 1, &text, &length);
    gl.glCompileShader(shader);
    // Starts as failure, so a query that writes nothing is not taken for a compiled shader.
    GLint compiled = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_FALSE)
        return std::unexpected(GLError{info_log(shader, gl.glGetShaderiv, gl.glGetShaderInfoLog)});
    GlHandle handle(shader);
    // The registry takes a copy and the caller gets the original, so the count stays above one for
    // as long as the caller keeps the shader.
    shaders.push_back(handle);
    return Shader{std::move(handle)};
}

// Links first and looks locations up afterwards, because GL assigns them at link time. Uniform i
// of the description becomes entry i of both `types` and `slots`; that index is also the number in
// the draw's "is not set" message.
std::expected<Program, GLError> GlContext::create_program(const ProgramDesc& desc)
{
    const GlFunctions& gl = *functions;
    const GLuint program = gl.glCreateProgram();
    if (program == 0) return error(no_program);
    gl.glAttachShader(program, desc.vertex_shader.handle.name());
    gl.glAttachShader(program, desc.fragment_shader.handle.name());
    gl.glLinkProgram(program);
    GLint linked = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_FALSE)
        return std::unexpected(GLError{info_log(program, gl.glGetProgramiv, gl.glGetProgramInfoLog)});

    std::vector<UniformType> types;
    std::vector<UniformSlot> slots;
    for (const UniformDesc& uniform : desc.uniforms) {
        const GLint location = gl.glGetUniformLocation(program, uniform.name.c_str());
        // GL also answers -1 for a uniform that the linked program does not actually use, so a
        // declared name must matter to the shaders' result and not just appear in their source.
        if (location < 0)
            return std::unexpected(GLError{"could not get location for uniform " + uniform.name});
        types.push_back(uniform.type);
        // The slot starts without a value, and drawing is refused until it has one.
        slots.push_back(UniformSlot{location, std::nullopt});
    }
    std::vector<ResolvedAttribute> attributes;
    for (const AttributeDesc& attribute : desc.attributes) {
        const GLint location = gl.glGetAttribLocation(program, attribute.name.c_str());
        // As with uniforms, an attribute the shaders do not use has no location. The check also
        // has to come before the cast to unsigned below, where -1 would become a large index.
        if (location < 0)
            return std::unexpected(GLError{"could not get location of attribute " + attribute.name});
        attributes.push_back(ResolvedAttribute{static_cast<GLuint>(location), attribute.components,
                                               attribute.offset, attribute.type});
    }

    GlHandle handle(program);
    programs.push_back(handle);
    // The program holds both shader handles as well, so a sweep leaves the shaders alone while the
    // program lives, even if the caller has dropped them.
    return Program{
        functions,        std::move(handle), desc.vertex_shader.handle, desc.fragment_shader.handle,
        std::move(types), std::move(slots),  std::move(attributes),     desc.stride};
}

std::expected<Mesh, GLError> GlContext::create_mesh()
{
    const GlFunctions& gl = *functions;
    GLuint vertex_array = 0;
    gl.glGenVertexArrays(1, &vertex_array);
    if (vertex_array == 0) return error(no_vertex_array);
    GlHandle vertex_array_handle(vertex_array);
    // Registered before the buffer is made, so that the sweep can find the vertex array if the
    // next step fails.
    vertex_arrays.push_back(vertex_array_handle);

    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    // The vertex array made above is then held by its registry only and goes at the next sweep.
    if (buffer == 0) return error(no_buffer);
    GlHandle buffer_handle(buffer);
    buffers.push_back(buffer_handle);
    // With a vertex count of 0, a draw of this mesh is valid but puts nothing on the target.
    return Mesh{functions, std::move(vertex_array_handle), std::move(buffer_handle), 0};
}

std::expected<Texture, GLError> GlContext::create_texture(TextureFormat format, std::uint32_t width,
                                                          std::uint32_t height)
{
    const GlFunctions& gl = *functions;
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    if (texture == 0) return error(no_texture);
    // The parameter and image calls below act on whatever texture is bound, so this must come
    // first. It replaces the previous binding of the active unit.
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    // GL's default minifying filter expects mipmaps. Only level 0 is made here, so without this
    // line the texture would be incomplete and would not sample its contents.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // ES 2.0 requires clamping for textures whose sides are not powers of two; the default,
    // repeat, would make those incomplete.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The null data pointer reserves storage of this size without filling it.
    gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(texture_enum(format)), static_cast<GLsizei>(width),
                    static_cast<GLsizei>(height), 0, creation_data_enum(format), GL_UNSIGNED_BYTE, nullptr);
    GlHandle handle(texture);
    textures.push_back(handle);
    return Texture{functions, std::move(handle), width, height, format};
}

// Attaches level 0 of the texture as the only attachment, so draws into this framebuffer have no
// depth or stencil buffer.
std::expected<Framebuffer, GLError> GlContext::create_framebuffer(const Texture& texture)
{
    const GlFunctions& gl = *functions;
    GLuint framebuffer = 0;
    gl.glGenFramebuffers(1, &framebuffer);
    if (framebuffer == 0) return error(no_framebuffer);
    GlHandle handle(framebuffer);
    framebuffers.push_back(handle);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glBindTexture(GL_TEXTURE_2D, texture.handle.name());
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.handle.name(), 0);
    // A driver may refuse a texture as a colour target (its format, its size). Draws into such a
    // framebuffer fail with a GL error that the game never reads, and the picture would stay
    // empty. The object made is then held only by its registry and goes at the next sweep.
    if (const GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER); status != GL_FRAMEBUFFER_COMPLETE)
        return incomplete_framebuffer(status);
    // Holding the texture's handle keeps a sweep from deleting the attachment. The size is copied
    // because draw makes its viewport from it.
    return Framebuffer{std::move(handle), texture.handle, texture.width, texture.height};
}

void GlContext::copy_from_window(const Texture& texture)
{
    const GlFunctions& gl = *functions;
    // Copies read from the bound framebuffer, so the window has to be bound here. It stays bound
    // afterwards.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glBindTexture(GL_TEXTURE_2D, texture.handle.name());
    // Level 0, texture offset (0, 0), window origin (0, 0). This overwrites the existing storage
    // and does not resize it.
    gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, static_cast<GLsizei>(texture.width),
                           static_cast<GLsizei>(texture.height));
}

void GlContext::clear(const Framebuffer* target, float r, float g, float b, float a)
{
    const GlFunctions& gl = *functions;
    // Name 0 is the window. The target stays bound after the clear, which neither blends nor
    // follows the viewport.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, target != nullptr ? target->handle.name() : 0);
    gl.glClearColor(r, g, b, a);
    gl.glClear(GL_COLOR_BUFFER_BIT);
}

std::expected<void, GLError> GlContext::draw(const Program& program, const Mesh& mesh,
                                             const Framebuffer* target)
{
    if (target != nullptr) {
        // The viewport follows the target's size: a 320 x 200 texture is drawn with the area 0, 0,
        // 320, 200.
        const WindowArea whole{0, 0, static_cast<GLsizei>(target->width),
                               static_cast<GLsizei>(target->height)};
        return draw_to(program, mesh, target->handle.name(), whole);
    }
    return draw_to(program, mesh, 0, WindowArea{0, 0, window_size_pixels, window_size_pixels});
}

std::expected<void, GLError> GlContext::draw_into_area(const Program& program, const Mesh& mesh,
                                                       WindowArea area)
{
    // With an area of x 100 and width 400, clip x -1 lands at pixel 100 and clip x 1 at pixel 500.
    return draw_to(program, mesh, 0, area);
}

std::expected<void, GLError> GlContext::draw_to(const Program& program, const Mesh& mesh, GLuint framebuffer,
                                                WindowArea viewport)
{
    // Both handles must be set. The asserts check this only in builds without NDEBUG.
    assert(program.handle && "drawing with an empty Program");
    assert(mesh.vertex_array && "drawing an empty Mesh");
    const GlFunctions& gl = *functions;
    // Colours leave the fragment shader premultiplied by their alpha.
    gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The result is source + destination * (1 - source alpha). Half-transparent white arrives as
    // 0.5 in all four channels and gives 0.5 grey over black.
    gl.glEnable(GL_BLEND);
    // The attribute settings made below are recorded in the bound vertex array, so it must be
    // bound before them.
    gl.glBindVertexArray(mesh.vertex_array.name());
    // glVertexAttribPointer remembers the buffer bound at that moment, so the mesh's buffer has to
    // be in place before the attribute loop.
    gl.glBindBuffer(GL_ARRAY_BUFFER, mesh.buffer.name());
    gl.glUseProgram(program.handle.name());
    gl.glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);

    // Units are handed out anew for each draw, in the order of the uniforms.
    GLint texture_unit = 0;
    for (std::size_t i = 0; i < program.uniforms.size(); ++i) {
        const UniformSlot& slot = program.uniforms[i];
        // Leaves before glDrawArrays, so the picture is untouched, but the bindings above and any
        // earlier uniforms have already been set.
        if (!slot.value) return std::unexpected(GLError{fmt::format("uniform {} is not set", i)});
        send_uniform(gl, slot.location, *slot.value, texture_unit);
    }
    // The layout belongs to the program and the vertex array to the mesh, so it is set again on
    // each draw; the mesh may last have been drawn with another program.
    for (const ResolvedAttribute& attribute : program.attributes) {
        gl.glEnableVertexAttribArray(attribute.location);
        // With a buffer bound, the pointer argument is a byte offset into it. At stride 16 and
        // offset 8, vertex 2 is read from byte 2 * 16 + 8 = 40.
        gl.glVertexAttribPointer(
            attribute.location, static_cast<GLint>(attribute.components), attribute_enum(attribute.type),
            GL_FALSE, static_cast<GLsizei>(program.stride),
            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(attribute.offset)));
    }
    // The count is in vertices: 6 make two triangles, and a remainder of one or two is ignored.
    gl.glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(mesh.vertex_count));
    return {};
}

// The one place where GL objects are deleted.
void GlContext::collect_garbage()
{
    const GlFunctions& gl = *functions;
    // GL keeps a deleted shader alive while it is attached to a program, so programs go first and
    // release theirs.
    sweep(programs, [&](GLuint name) { gl.glDeleteProgram(name); });
    sweep(shaders, [&](GLuint name) { gl.glDeleteShader(name); });
    // The plural delete calls take a count and an array, here the lambda's own copy of one name.
    sweep(vertex_arrays, [&](GLuint name) { gl.glDeleteVertexArrays(1, &name); });
    sweep(buffers, [&](GLuint name) { gl.glDeleteBuffers(1, &name); });
    sweep(textures, [&](GLuint name) { gl.glDeleteTextures(1, &name); });
    sweep(framebuffers, [&](GLuint name) { gl.glDeleteFramebuffers(1, &name); });
}

} // namespace druvel::gl
