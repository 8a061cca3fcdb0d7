/*
 * Stands in for the OpenGL driver in tests: a table of plain functions writes each call down as
 * text and keeps just enough state to answer queries and describe draws. Control goes from the
 * table through Uncounted, which pauses allocation counting, to an entry in FakeGlEntries, which
 * finds the live FakeGl through a thread-local pointer. Bind, use and set calls update the current
 * state, and a draw copies that state together with the uniforms and vertex bytes. A FakeGl must
 * therefore be alive on the calling thread, and state must be set before the draw that is to show
 * it.
 */
#include "fake_gl.hpp"

#include "allocation_counter.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cassert>
#include <cstdlib>
#include <utility>

namespace druvel::test {

namespace {

// The innermost living fake on this thread. GL functions take no object argument, so the entries
// have no other way to find their fake.
thread_local FakeGl* current_fake = nullptr;

FakeGl& fake()
{
    assert(current_fake != nullptr && "a GL call without a FakeGl alive on this thread");
    return *current_fake;
}

// Turns a GL constant into the text used in the call records. A value not in the table comes out
// as hexadecimal padded to four digits, so an unlisted constant still gives a stable, readable
// record.
std::string enum_name(GLenum value)
{
    // Built once, on the first call. When that call comes through the function table, NotCounted
    // is in force and the map's own allocations stay out of the count.
    static const std::map<GLenum, std::string_view> names{
        {GL_TEXTURE_2D, "GL_TEXTURE_2D"},
        {GL_ARRAY_BUFFER, "GL_ARRAY_BUFFER"},
        {GL_ELEMENT_ARRAY_BUFFER, "GL_ELEMENT_ARRAY_BUFFER"},
        {GL_FRAMEBUFFER, "GL_FRAMEBUFFER"},
        {GL_COLOR_ATTACHMENT0, "GL_COLOR_ATTACHMENT0"},
        {GL_FRAMEBUFFER_COMPLETE, "GL_FRAMEBUFFER_COMPLETE"},
        {GL_ALPHA, "GL_ALPHA"},
        {GL_RGB, "GL_RGB"},
        {GL_RGBA, "GL_RGBA"},
        {GL_LUMINANCE, "GL_LUMINANCE"},
        {0x1903, "GL_RED"},
        {0x8227, "GL_RG"},
        {0x80E0, "GL_BGR"},
        {0x80E1, "GL_BGRA"},
        {0x8D94, "GL_RED_INTEGER"},
        {0x8228, "GL_RG_INTEGER"},
        {0x8D98, "GL_RGB_INTEGER"},
        {0x8D99, "GL_RGBA_INTEGER"},
        {0x8D9A, "GL_BGR_INTEGER"},
        {0x8D9B, "GL_BGRA_INTEGER"},
        {GL_BYTE, "GL_BYTE"},
        {GL_UNSIGNED_BYTE, "GL_UNSIGNED_BYTE"},
        {GL_FLOAT, "GL_FLOAT"},
        {GL_SRC_ALPHA, "GL_SRC_ALPHA"},
        {GL_ONE_MINUS_SRC_ALPHA, "GL_ONE_MINUS_SRC_ALPHA"},
        {GL_BLEND, "GL_BLEND"},
        {GL_NEAREST, "GL_NEAREST"},
        {GL_LINEAR, "GL_LINEAR"},
        {GL_CLAMP_TO_EDGE, "GL_CLAMP_TO_EDGE"},
        {GL_TEXTURE_MIN_FILTER, "GL_TEXTURE_MIN_FILTER"},
        {GL_TEXTURE_MAG_FILTER, "GL_TEXTURE_MAG_FILTER"},
        {GL_TEXTURE_WRAP_S, "GL_TEXTURE_WRAP_S"},
        {GL_TEXTURE_WRAP_T, "GL_TEXTURE_WRAP_T"},
        {GL_VERTEX_SHADER, "GL_VERTEX_SHADER"},
        {GL_FRAGMENT_SHADER, "GL_FRAGMENT_SHADER"},
        {GL_COMPILE_STATUS, "GL_COMPILE_STATUS"},
        {GL_LINK_STATUS, "GL_LINK_STATUS"},
        {GL_INFO_LOG_LENGTH, "GL_INFO_LOG_LENGTH"},
        {GL_STATIC_DRAW, "GL_STATIC_DRAW"},
        {GL_DYNAMIC_DRAW, "GL_DYNAMIC_DRAW"},
        {GL_STREAM_DRAW, "GL_STREAM_DRAW"},
        {GL_COLOR_BUFFER_BIT, "GL_COLOR_BUFFER_BIT"},
        {GL_UNPACK_ALIGNMENT, "GL_UNPACK_ALIGNMENT"},
        {GL_PACK_ALIGNMENT, "GL_PACK_ALIGNMENT"},
        {GL_VERSION, "GL_VERSION"},
        {GL_RENDERER, "GL_RENDERER"},
    };
    // Texture units are consecutive values, so the number is worked out: GL_TEXTURE0 + 3 gives
    // "GL_TEXTURE3".
    if (value >= GL_TEXTURE0 && value <= GL_TEXTURE31)
        return fmt::format("GL_TEXTURE{}", value - GL_TEXTURE0);
    if (auto found = names.find(value); found != names.end()) return std::string(found->second);
    return fmt::format("{:#06x}", value);
}

// Blend factors and primitive modes share their small values with other enums.
std::string blend_factor_name(GLenum value)
{
    // 0 and 1 are also GL_POINTS and GL_LINES, so they are named here, where the meaning is known,
    // and not in the shared table, which would print 0x0000 and 0x0001.
    if (value == GL_ZERO) return "GL_ZERO";
    if (value == GL_ONE) return "GL_ONE";
    return enum_name(value);
}

// Names the primitive modes here for the same reason: GL_POINTS is 0 and GL_LINES is 1. A mode
// without a case, such as GL_LINE_STRIP, falls through to enum_name and its hexadecimal form.
std::string mode_name(GLenum value)
{
    switch (value) {
    case GL_POINTS:
        return "GL_POINTS";
    case GL_LINES:
        return "GL_LINES";
    case GL_TRIANGLES:
        return "GL_TRIANGLES";
    case GL_TRIANGLE_STRIP:
        return "GL_TRIANGLE_STRIP";
    case GL_TRIANGLE_FAN:
        return "GL_TRIANGLE_FAN";
    default:
        return enum_name(value);
    }
}

std::string boolean(GLboolean value)
{
    return value == GL_FALSE ? "GL_FALSE" : "GL_TRUE";
}

// Addresses differ from run to run, so a record says only whether data was passed. That keeps
// whole records comparable with fixed strings.
std::string pointer(const void* data)
{
    return data == nullptr ? "null" : "data";
}

// Names 3 and 4 give "[3, 4]"; a count of zero gives "[]".
std::string names_list(GLsizei n, const GLuint* names)
{
    std::vector<GLuint> list(names, names + n);
    return fmt::format("[{}]", fmt::join(list, ", "));
}

// Copies a raw GL array into a vector, for formatting or for keeping after the caller's memory is
// gone.
template <class T> std::vector<T> list_of(const T* values, std::size_t count)
{
    return std::vector<T>(values, values + count);
}

// Counts one byte for each component and does not look at the pixel type, so the sizes hold for
// byte-sized components. The default of 4 covers GL_RGBA and the formats without a case of their
// own.
std::size_t bytes_per_pixel(GLenum format)
{
    switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
    case 0x1903:
        return 1;
    case 0x8227:
        return 2;
    case GL_RGB:
    case 0x80E0:
        return 3;
    default:
        return 4;
    }
}

} // namespace

// The table's entries: each records its call and answers from the fake's state.
struct FakeGlEntries {
    static void GL_APIENTRY ActiveTexture(GLenum texture)
    {
        fake().record(fmt::format("glActiveTexture({})", enum_name(texture)));
        // Keeps the unit as an index, so GL_TEXTURE2 is stored as 2. BindTexture and TexSubImage2D
        // use it to pick the slot in textures.
        fake().state_.active_unit = texture - GL_TEXTURE0;
    }
    static void GL_APIENTRY AttachShader(GLuint program, GLuint shader)
    {
        fake().record(fmt::format("glAttachShader({}, {})", program, shader));
    }
    static void GL_APIENTRY BindBuffer(GLenum target, GLuint buffer)
    {
        fake().record(fmt::format("glBindBuffer({}, {})", enum_name(target), buffer));
        // Only the array buffer binding is tracked, because BufferData and draw_arrays read vertex
        // bytes through it. Element buffer binds appear in the call records alone.
        if (target == GL_ARRAY_BUFFER) fake().state_.array_buffer = buffer;
    }
    static void GL_APIENTRY BindFramebuffer(GLenum target, GLuint framebuffer)
    {
        fake().record(fmt::format("glBindFramebuffer({}, {})", enum_name(target), framebuffer));
        fake().state_.framebuffer = framebuffer;
    }
    static void GL_APIENTRY BindTexture(GLenum target, GLuint texture)
    {
        fake().record(fmt::format("glBindTexture({}, {})", enum_name(target), texture));
        // The binding belongs to the active unit, as in GL: the same call after
        // glActiveTexture(GL_TEXTURE1) leaves the texture of unit 0 in place.
        if (target == GL_TEXTURE_2D) fake().state_.textures[fake().state_.active_unit] = texture;
    }
    static void GL_APIENTRY BlendFunc(GLenum source, GLenum destination)
    {
        fake().record(
            fmt::format("glBlendFunc({}, {})", blend_factor_name(source), blend_factor_name(destination)));
        // Kept as the raw constants, not the names, and copied into each later draw.
        fake().state_.blend_func = {source, destination};
    }
    static void GL_APIENTRY BufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
    {
        fake().record(fmt::format("glBufferData({}, {}, {}, {})", enum_name(target), size, pointer(data),
                                  enum_name(usage)));
        // Buffers on other targets are recorded but their contents are not kept.
        if (target != GL_ARRAY_BUFFER) return;
        // The bytes are filed under the buffer bound at this moment, so glBindBuffer has to come
        // first.
        auto& bytes = fake().buffers_[fake().state_.array_buffer];
        // Replaces the old contents entirely, as glBufferData does. With null data the buffer
        // keeps the requested size filled with zeros: size 12 gives 12 zero bytes.
        bytes.assign(static_cast<std::size_t>(size), 0);
        // The bytes are copied because the caller may reuse its memory as soon as the call
        // returns. The test also keeps memcpy away from null pointers, which it does not allow
        // even for zero bytes.
        if (data != nullptr && size > 0) std::memcpy(bytes.data(), data, bytes.size());
    }
    // Answers with the preset framebuffer_status, whatever has been attached. Setting that field
    // to another value takes the caller down its path for an incomplete framebuffer.
    static GLenum GL_APIENTRY CheckFramebufferStatus(GLenum target)
    {
        const GLenum status = fake().framebuffer_status;
        fake().record(
            fmt::format("glCheckFramebufferStatus({}) -> {}", enum_name(target), enum_name(status)));
        return status;
    }
    static void GL_APIENTRY Clear(GLbitfield mask)
    {
        // A mask of several bits is not in the name table and prints as a number: colour and depth
        // together, 0x4000 | 0x0100, give "0x4100".
        fake().record(fmt::format("glClear({})", enum_name(mask)));
    }
    static void GL_APIENTRY ClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
    {
        fake().record(fmt::format("glClearColor({}, {}, {}, {})", r, g, b, a));
    }
    static void GL_APIENTRY CompileShader(GLuint shader)
    {
        // Nothing is compiled. The outcome is whatever compile_status and shader_log hold when
        // glGetShaderiv and glGetShaderInfoLog are called.
        fake().record(fmt::format("glCompileShader({})", shader));
    }
    static GLuint GL_APIENTRY CreateProgram()
    {
        // The name is drawn before the record is written, so that the record can show the result.
        // It is 0 when "glCreateProgram" is listed in failing_creations.
        const GLuint name = fake().next_name("glCreateProgram");
        fake().record(fmt::format("glCreateProgram() -> {}", name));
        return name;
    }
    static GLuint GL_APIENTRY CreateShader(GLenum type)
    {
        // Shaders of both types share the key "glCreateShader", so listing it makes vertex and
        // fragment shaders fail alike.
        const GLuint name = fake().next_name("glCreateShader");
        fake().record(fmt::format("glCreateShader({}) -> {}", enum_name(type), name));
        return name;
    }
    // Deleting only adds a record, here and in the other delete entries. The stored bytes and
    // sources stay readable afterwards, and next_name does not hand the number out again.
    static void GL_APIENTRY DeleteBuffers(GLsizei n, const GLuint* names)
    {
        fake().record(fmt::format("glDeleteBuffers({}, {})", n, names_list(n, names)));
    }
    static void GL_APIENTRY DeleteFramebuffers(GLsizei n, const GLuint* names)
    {
        fake().record(fmt::format("glDeleteFramebuffers({}, {})", n, names_list(n, names)));
    }
    static void GL_APIENTRY DeleteProgram(GLuint program)
    {
        fake().record(fmt::format("glDeleteProgram({})", program));
    }
    static void GL_APIENTRY DeleteShader(GLuint shader)
    {
        fake().record(fmt::format("glDeleteShader({})", shader));
    }
    static void GL_APIENTRY DeleteTextures(GLsizei n, const GLuint* names)
    {
        fake().record(fmt::format("glDeleteTextures({}, {})", n, names_list(n, names)));
    }
    static void GL_APIENTRY DeleteVertexArrays(GLsizei n, const GLuint* names)
    {
        fake().record(fmt::format("glDeleteVertexArrays({}, {})", n, names_list(n, names)));
    }
    static void GL_APIENTRY DrawArrays(GLenum mode, GLint first, GLsizei count)
    {
        fake().record(fmt::format("glDrawArrays({}, {}, {})", mode_name(mode), first, count));
        // The record gives the call's place among the others, and draw_arrays then stores the
        // state it ran with.
        fake().draw_arrays(mode, first, count);
    }
    static void GL_APIENTRY Enable(GLenum capability)
    {
        fake().record(fmt::format("glEnable({})", enum_name(capability)));
        // Blending is the one capability whose state is kept, because each draw reports it. Others
        // are visible in the call records.
        if (capability == GL_BLEND) fake().state_.blend = true;
    }
    static void GL_APIENTRY EnableVertexAttribArray(GLuint index)
    {
        fake().record(fmt::format("glEnableVertexAttribArray({})", index));
    }
    static void GL_APIENTRY FramebufferTexture2D(GLenum target, GLenum attachment, GLenum texture_target,
                                                 GLuint texture, GLint level)
    {
        fake().record(fmt::format("glFramebufferTexture2D({}, {}, {}, {}, {})", enum_name(target),
                                  enum_name(attachment), enum_name(texture_target), texture, level));
    }
    // Shared by the four glGen functions. The function's name is both the start of the record and
    // the key that next_name looks up in failing_creations, so a listed function fills the whole
    // array with zeros. Two textures might be recorded as "glGenTextures(2) -> 3, 4".
    static void generate(const char* function, GLsizei n, GLuint* names)
    {
        for (GLsizei i = 0; i < n; ++i)
            names[i] = fake().next_name(function);
        fake().record(fmt::format("{}({}) -> {}", function, n,
                                  fmt::join(list_of(names, static_cast<std::size_t>(n)), ", ")));
    }
    static void GL_APIENTRY GenBuffers(GLsizei n, GLuint* names) { generate("glGenBuffers", n, names); }
    static void GL_APIENTRY GenFramebuffers(GLsizei n, GLuint* names)
    {
        generate("glGenFramebuffers", n, names);
    }
    static void GL_APIENTRY GenTextures(GLsizei n, GLuint* names) { generate("glGenTextures", n, names); }
    static void GL_APIENTRY GenVertexArrays(GLsizei n, GLuint* names)
    {
        generate("glGenVertexArrays", n, names);
    }
    static void GL_APIENTRY BindVertexArray(GLuint array)
    {
        fake().record(fmt::format("glBindVertexArray({})", array));
        // Noted for draws only. The array buffer binding is left alone, since in GL it is not part
        // of a vertex array.
        fake().state_.vertex_array = array;
    }
    static GLint GL_APIENTRY GetAttribLocation(GLuint program, const GLchar* name)
    {
        // The false picks the attribute numbering of the program; GetUniformLocation passes true
        // for the uniform one.
        const GLint location = fake().location(program, name, false);
        fake().record(fmt::format("glGetAttribLocation({}, \"{}\") -> {}", program, name, location));
        return location;
    }
    static GLenum GL_APIENTRY GetError()
    {
        // Queries are recorded too, so a check for errors shows up in the order of calls.
        fake().record("glGetError() -> 0");
        return GL_NO_ERROR;
    }
    // Follows GL's rules for both info log functions: size is the room in out including the
    // terminator, while the length reported leaves the terminator out. A log "bad" with size 3
    // writes "ba" and a terminator and reports 2; with size 10 it writes all of it and reports 3.
    static void info_log(const std::string& log, GLsizei size, GLsizei* length, GLchar* out)
    {
        // Size is tested first because size - 1 would wrap round to a huge unsigned number for
        // zero. With no room nothing is written and the length is 0.
        const std::size_t written = size > 0 ? std::min(log.size(), static_cast<std::size_t>(size) - 1) : 0;
        if (size > 0) {
            std::memcpy(out, log.data(), written);
            out[written] = '\0';
        }
        if (length != nullptr) *length = static_cast<GLsizei>(written);
    }
    static void GL_APIENTRY GetProgramInfoLog(GLuint program, GLsizei size, GLsizei* length, GLchar* log)
    {
        fake().record(fmt::format("glGetProgramInfoLog({}, {})", program, size));
        info_log(fake().program_log, size, length, log);
    }
    // Answers both status queries. GL counts the terminator in the log length, so "bad" gives 4,
    // and an empty log gives 0. Any name other than GL_INFO_LOG_LENGTH gets the preset status
    // value.
    static GLint status(GLint value, const std::string& log, GLenum name)
    {
        if (name == GL_INFO_LOG_LENGTH) return log.empty() ? 0 : static_cast<GLint>(log.size() + 1);
        return value;
    }
    // The answer comes from link_status and program_log and is the same for every program. It is
    // written to *value first, because the record quotes it.
    static void GL_APIENTRY GetProgramiv(GLuint program, GLenum name, GLint* value)
    {
        *value = status(fake().link_status, fake().program_log, name);
        fake().record(fmt::format("glGetProgramiv({}, {}) -> {}", program, enum_name(name), *value));
    }
    static void GL_APIENTRY GetShaderInfoLog(GLuint shader, GLsizei size, GLsizei* length, GLchar* log)
    {
        fake().record(fmt::format("glGetShaderInfoLog({}, {})", shader, size));
        info_log(fake().shader_log, size, length, log);
    }
    // The shader counterpart of GetProgramiv, with one compile_status and one shader_log shared by
    // all shaders.
    static void GL_APIENTRY GetShaderiv(GLuint shader, GLenum name, GLint* value)
    {
        *value = status(fake().compile_status, fake().shader_log, name);
        fake().record(fmt::format("glGetShaderiv({}, {}) -> {}", shader, enum_name(name), *value));
    }
    static const GLubyte* GL_APIENTRY GetString(GLenum name)
    {
        fake().record(fmt::format("glGetString({})", enum_name(name)));
        // Static, because the caller keeps the pointer after the call returns. The same text
        // answers every name asked for.
        static const char text[] = "FakeGl";
        return reinterpret_cast<const GLubyte*>(text);
    }
    static GLint GL_APIENTRY GetUniformLocation(GLuint program, const GLchar* name)
    {
        const GLint location = fake().location(program, name, true);
        fake().record(fmt::format("glGetUniformLocation({}, \"{}\") -> {}", program, name, location));
        return location;
    }
    static void GL_APIENTRY LinkProgram(GLuint program)
    {
        // Like compiling, linking does no work; link_status decides what the caller is told.
        fake().record(fmt::format("glLinkProgram({})", program));
    }
    static void GL_APIENTRY PixelStorei(GLenum name, GLint value)
    {
        fake().record(fmt::format("glPixelStorei({}, {})", enum_name(name), value));
    }
    static void GL_APIENTRY ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                                       GLenum type, void* pixels)
    {
        fake().record(fmt::format("glReadPixels({}, {}, {}, {}, {}, {})", x, y, width, height,
                                  enum_name(format), enum_name(type)));
        // The caller gets a black, fully transparent image rather than leftover memory, so results
        // do not vary between runs. A 4 by 2 GL_RGBA read clears 4 * 2 * 4 = 32 bytes, and pixels
        // must have that much room.
        std::memset(pixels, 0,
                    static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                        bytes_per_pixel(format));
    }
    // Joins the pieces into one text, which shader_source() later returns. The strings "ab" and
    // "cdef" with lengths -1 and 2 give "abcd", recorded as 4 bytes.
    static void GL_APIENTRY ShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings,
                                         const GLint* lengths)
    {
        std::string source;
        for (GLsizei i = 0; i < count; ++i) {
            // By GL's rule a missing length array or a negative length means the string ends at
            // its terminator. Otherwise the length counts, and the string need not have a
            // terminator.
            if (lengths != nullptr && lengths[i] >= 0)
                source.append(strings[i], static_cast<std::size_t>(lengths[i]));
            else
                source.append(strings[i]);
        }
        // The record gives only the size, to keep the list of calls readable. It has to come
        // before the move below, which empties source.
        fake().record(fmt::format("glShaderSource({}, {}, <{} bytes>)", shader, count, source.size()));
        fake().sources_[shader] = std::move(source);
    }
    static void GL_APIENTRY TexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width,
                                       GLsizei height, GLint border, GLenum format, GLenum type,
                                       const void* pixels)
    {
        // Creating a texture image is only recorded, and its pixels are not kept; texture_uploads_
        // is filled by TexSubImage2D. The internal format arrives signed, hence the cast for the
        // name lookup.
        fake().record(fmt::format("glTexImage2D({}, {}, {}, {}, {}, {}, {}, {}, {})", enum_name(target),
                                  level, enum_name(static_cast<GLenum>(internal_format)), width, height,
                                  border, enum_name(format), enum_name(type), pointer(pixels)));
    }
    static void GL_APIENTRY CopyTexSubImage2D(GLenum target, GLint level, GLint x_offset, GLint y_offset,
                                              GLint x, GLint y, GLsizei width, GLsizei height)
    {
        fake().record(fmt::format("glCopyTexSubImage2D({}, {}, {}, {}, {}, {}, {}, {})", enum_name(target),
                                  level, x_offset, y_offset, x, y, width, height));
    }
    static void GL_APIENTRY TexParameteri(GLenum target, GLenum name, GLint value)
    {
        // The value is printed as a constant name, which suits the filter and wrap settings:
        // GL_LINEAR appears by name and not as 9729.
        fake().record(fmt::format("glTexParameteri({}, {}, {})", enum_name(target), enum_name(name),
                                  enum_name(static_cast<GLenum>(value))));
    }
    static void GL_APIENTRY TexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width,
                                          GLsizei height, GLenum format, GLenum type, const void* pixels)
    {
        fake().record(fmt::format("glTexSubImage2D({}, {}, {}, {}, {}, {}, {}, {}, {})", enum_name(target),
                                  level, x, y, width, height, enum_name(format), enum_name(type),
                                  pointer(pixels)));
        // The upload is credited to the texture bound to the active unit at this moment, so later
        // binds do not change where it is said to have gone.
        FakeGl::TextureUpload upload{
            fake().state_.textures[fake().state_.active_unit], x, y, width, height, format, {}};
        // Null pixels still leave an upload entry, with its rectangle and format but no bytes.
        if (pixels != nullptr) {
            const auto* bytes = static_cast<const std::uint8_t*>(pixels);
            // Rows are taken as tightly packed, whatever glPixelStorei has set: a 3 by 2 GL_RGB
            // upload copies 3 * 2 * 3 = 18 bytes. The copy lets the caller reuse its memory at
            // once.
            upload.bytes.assign(bytes, bytes + static_cast<std::size_t>(width) *
                                                   static_cast<std::size_t>(height) *
                                                   bytes_per_pixel(format));
        }
        fake().texture_uploads_.push_back(std::move(upload));
    }
    // All uniform entries end here. In GL a uniform belongs to the program in use, so the value is
    // stored under that program and the location, and glUseProgram must come first. A later value
    // replaces the earlier one, and values survive a switch to another program and back.
    static void uniform(std::string text, GLint location, FakeGl::UniformRecord value)
    {
        fake().record(std::move(text));
        FakeGl& f = fake();
        // A value set at location -1 is stored under -1, which location() gives to no name in its
        // tables, so it never appears in a draw. This matches GL, which ignores such a call.
        f.uniform_values_[{f.state_.program, location}] = std::move(value);
    }
    static void GL_APIENTRY Uniform1f(GLint l, GLfloat a)
    {
        // In the record the first list holds floats and the second integers; each entry fills one
        // and leaves the other empty.
        uniform(fmt::format("glUniform1f({}, {})", l, a), l, {{a}, {}});
    }
    static void GL_APIENTRY Uniform1i(GLint l, GLint a)
    {
        // The integer goes into the second list, so a test can tell glUniform1i from glUniform1f
        // by the stored value as well as by the text.
        uniform(fmt::format("glUniform1i({}, {})", l, a), l, {{}, {a}});
    }
    static void GL_APIENTRY Uniform2f(GLint l, GLfloat a, GLfloat b)
    {
        uniform(fmt::format("glUniform2f({}, {}, {})", l, a, b), l, {{a, b}, {}});
    }
    static void GL_APIENTRY Uniform2i(GLint l, GLint a, GLint b)
    {
        uniform(fmt::format("glUniform2i({}, {}, {})", l, a, b), l, {{}, {a, b}});
    }
    static void GL_APIENTRY Uniform3f(GLint l, GLfloat a, GLfloat b, GLfloat c)
    {
        uniform(fmt::format("glUniform3f({}, {}, {}, {})", l, a, b, c), l, {{a, b, c}, {}});
    }
    static void GL_APIENTRY Uniform3i(GLint l, GLint a, GLint b, GLint c)
    {
        uniform(fmt::format("glUniform3i({}, {}, {}, {})", l, a, b, c), l, {{}, {a, b, c}});
    }
    static void GL_APIENTRY Uniform4f(GLint l, GLfloat a, GLfloat b, GLfloat c, GLfloat d)
    {
        uniform(fmt::format("glUniform4f({}, {}, {}, {}, {})", l, a, b, c, d), l, {{a, b, c, d}, {}});
    }
    static void GL_APIENTRY Uniform4i(GLint l, GLint a, GLint b, GLint c, GLint d)
    {
        uniform(fmt::format("glUniform4i({}, {}, {}, {}, {})", l, a, b, c, d), l, {{}, {a, b, c, d}});
    }
    // Size is the number of floats in one matrix: 4, 9 or 16. Two 2 by 2 matrices therefore copy 4
    // * 2 = 8 floats. They are kept in the order given, and the transpose flag shows only in the
    // call record.
    static void matrix(const char* function, std::size_t size, GLint l, GLsizei count, GLboolean transpose,
                       const GLfloat* values)
    {
        auto floats = list_of(values, size * static_cast<std::size_t>(count));
        uniform(fmt::format("{}({}, {}, {}, [{}])", function, l, count, boolean(transpose),
                            fmt::join(floats, ", ")),
                l, {floats, {}});
    }
    static void GL_APIENTRY UniformMatrix2fv(GLint l, GLsizei count, GLboolean transpose,
                                             const GLfloat* values)
    {
        matrix("glUniformMatrix2fv", 4, l, count, transpose, values);
    }
    static void GL_APIENTRY UniformMatrix3fv(GLint l, GLsizei count, GLboolean transpose,
                                             const GLfloat* values)
    {
        matrix("glUniformMatrix3fv", 9, l, count, transpose, values);
    }
    static void GL_APIENTRY UniformMatrix4fv(GLint l, GLsizei count, GLboolean transpose,
                                             const GLfloat* values)
    {
        matrix("glUniformMatrix4fv", 16, l, count, transpose, values);
    }
    static void GL_APIENTRY UseProgram(GLuint program)
    {
        fake().record(fmt::format("glUseProgram({})", program));
        // From here on uniform values are filed under this program, and draws name it and collect
        // its uniforms.
        fake().state_.program = program;
    }
    static void GL_APIENTRY VertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                                GLsizei stride, const void* offset)
    {
        // With a buffer bound, GL reads the last argument as a byte offset and not as an address,
        // so it is recorded as a number: an attribute 8 bytes into a vertex shows 8.
        fake().record(fmt::format("glVertexAttribPointer({}, {}, {}, {}, {}, {})", index, size,
                                  enum_name(type), boolean(normalized), stride,
                                  reinterpret_cast<std::uintptr_t>(offset)));
    }
    static void GL_APIENTRY Viewport(GLint x, GLint y, GLsizei width, GLsizei height)
    {
        fake().record(fmt::format("glViewport({}, {}, {}, {})", x, y, width, height));
        // Copied into each later draw, which lets a test check the area that draw covered.
        fake().state_.viewport = {x, y, width, height};
    }
};

namespace {

// The fake's own bookkeeping (call records, copies of buffers) is not the game's: what an entry
// point allocates is left out of any allocation count.
template <auto entry> struct Uncounted;
// Takes the return type and arguments apart from the entry's own type and builds a function with
// the same signature, so its address fits the same slot of the table. Each entry gets its own
// version, because the entry is a template argument and not stored data.
template <class R, class... Args, R(GL_APIENTRY* entry)(Args...)> struct Uncounted<entry> {
    static R GL_APIENTRY call(Args... args)
    {
        // Lives until the entry has returned, then puts the flag back as it was, whether or not a
        // counter was armed.
        const NotCounted pause;
        return entry(args...);
    }
};

} // namespace

// Takes over as the thread's current fake and remembers the one before it, so fakes can nest. They
// must end in the reverse order of their creation, on the same thread, and stay at the same
// address while alive.
FakeGl::FakeGl() : previous_(std::exchange(current_fake, this)) {}

FakeGl::~FakeGl()
{
    // Calls made after this go to the outer fake again, or have none to go to if this was the
    // outermost.
    current_fake = previous_;
}

// The table holds plain function pointers and is not tied to this object: each call goes to
// whichever fake is current when it is made. A newly faked GL function needs both an entry in
// FakeGlEntries and a line here, and going through Uncounted keeps its bookkeeping out of
// allocation counts.
gl::GlFunctions FakeGl::functions() const
{
    gl::GlFunctions table;
    using E = FakeGlEntries;
    table.glActiveTexture = &Uncounted<&E::ActiveTexture>::call;
    table.glAttachShader = &Uncounted<&E::AttachShader>::call;
    table.glBindBuffer = &Uncounted<&E::BindBuffer>::call;
    table.glBindFramebuffer = &Uncounted<&E::BindFramebuffer>::call;
    table.glBindTexture = &Uncounted<&E::BindTexture>::call;
    table.glBlendFunc = &Uncounted<&E::BlendFunc>::call;
    table.glBufferData = &Uncounted<&E::BufferData>::call;
    table.glCheckFramebufferStatus = &Uncounted<&E::CheckFramebufferStatus>::call;
    table.glClear = &Uncounted<&E::Clear>::call;
    table.glClearColor = &Uncounted<&E::ClearColor>::call;
    table.glCompileShader = &Uncounted<&E::CompileShader>::call;
    table.glCreateProgram = &Uncounted<&E::CreateProgram>::call;
    table.glCreateShader = &Uncounted<&E::CreateShader>::call;
    table.glDeleteBuffers = &Uncounted<&E::DeleteBuffers>::call;
    table.glDeleteFramebuffers = &Uncounted<&E::DeleteFramebuffers>::call;
    table.glDeleteProgram = &Uncounted<&E::DeleteProgram>::call;
    table.glDeleteShader = &Uncounted<&E::DeleteShader>::call;
    table.glDeleteTextures = &Uncounted<&E::DeleteTextures>::call;
    table.glDeleteVertexArrays = &Uncounted<&E::DeleteVertexArrays>::call;
    table.glDrawArrays = &Uncounted<&E::DrawArrays>::call;
    table.glEnable = &Uncounted<&E::Enable>::call;
    table.glEnableVertexAttribArray = &Uncounted<&E::EnableVertexAttribArray>::call;
    table.glFramebufferTexture2D = &Uncounted<&E::FramebufferTexture2D>::call;
    table.glGenBuffers = &Uncounted<&E::GenBuffers>::call;
    table.glGenFramebuffers = &Uncounted<&E::GenFramebuffers>::call;
    table.glGenTextures = &Uncounted<&E::GenTextures>::call;
    table.glGenVertexArrays = &Uncounted<&E::GenVertexArrays>::call;
    table.glBindVertexArray = &Uncounted<&E::BindVertexArray>::call;
    table.glGetAttribLocation = &Uncounted<&E::GetAttribLocation>::call;
    table.glGetError = &Uncounted<&E::GetError>::call;
    table.glGetProgramInfoLog = &Uncounted<&E::GetProgramInfoLog>::call;
    table.glGetProgramiv = &Uncounted<&E::GetProgramiv>::call;
    table.glGetShaderInfoLog = &Uncounted<&E::GetShaderInfoLog>::call;
    table.glGetShaderiv = &Uncounted<&E::GetShaderiv>::call;
    table.glGetString = &Uncounted<&E::GetString>::call;
    table.glGetUniformLocation = &Uncounted<&E::GetUniformLocation>::call;
    table.glLinkProgram = &Uncounted<&E::LinkProgram>::call;
    table.glPixelStorei = &Uncounted<&E::PixelStorei>::call;
    table.glReadPixels = &Uncounted<&E::ReadPixels>::call;
    table.glShaderSource = &Uncounted<&E::ShaderSource>::call;
    table.glCopyTexSubImage2D = &Uncounted<&E::CopyTexSubImage2D>::call;
    table.glTexImage2D = &Uncounted<&E::TexImage2D>::call;
    table.glTexParameteri = &Uncounted<&E::TexParameteri>::call;
    table.glTexSubImage2D = &Uncounted<&E::TexSubImage2D>::call;
    table.glUniform1f = &Uncounted<&E::Uniform1f>::call;
    table.glUniform1i = &Uncounted<&E::Uniform1i>::call;
    table.glUniform2f = &Uncounted<&E::Uniform2f>::call;
    table.glUniform2i = &Uncounted<&E::Uniform2i>::call;
    table.glUniform3f = &Uncounted<&E::Uniform3f>::call;
    table.glUniform3i = &Uncounted<&E::Uniform3i>::call;
    table.glUniform4f = &Uncounted<&E::Uniform4f>::call;
    table.glUniform4i = &Uncounted<&E::Uniform4i>::call;
    table.glUniformMatrix2fv = &Uncounted<&E::UniformMatrix2fv>::call;
    table.glUniformMatrix3fv = &Uncounted<&E::UniformMatrix3fv>::call;
    table.glUniformMatrix4fv = &Uncounted<&E::UniformMatrix4fv>::call;
    table.glUseProgram = &Uncounted<&E::UseProgram>::call;
    table.glVertexAttribPointer = &Uncounted<&E::VertexAttribPointer>::call;
    table.glViewport = &Uncounted<&E::Viewport>::call;
    return table;
}

// Gives the order of calls without arguments or results, by cutting each record at its first
// parenthesis: "glGenBuffers(1) -> 3" becomes "glGenBuffers". Unlike the entries, this is not
// wrapped in NotCounted, so calling it while a counter is armed adds to the count.
std::vector<std::string> FakeGl::names() const
{
    std::vector<std::string> out;
    for (const std::string& call : calls_)
        out.push_back(call.substr(0, call.find('(')));
    return out;
}

// The match is on plain text, so "glUniform1" finds both glUniform1f and glUniform1i. Ending the
// prefix with the parenthesis, as in "glUniform1f(", selects a single function. The calls keep
// their order.
std::vector<std::string> FakeGl::calls_starting_with(std::string_view prefix) const
{
    std::vector<std::string> out;
    for (const std::string& call : calls_)
        if (call.starts_with(prefix)) out.push_back(call);
    return out;
}

// Returns a copy of what glBufferData last stored. A buffer that never received data gives an
// empty result, the same as one given zero bytes. The lookup uses find because the index operator
// would add an entry, which a const method cannot do.
std::vector<std::uint8_t> FakeGl::buffer_bytes(GLuint buffer) const
{
    auto found = buffers_.find(buffer);
    return found != buffers_.end() ? found->second : std::vector<std::uint8_t>{};
}

// Gives the joined text of the last glShaderSource for this shader, or an empty string if there
// was none.
std::string FakeGl::shader_source(GLuint shader) const
{
    auto found = sources_.find(shader);
    return found != sources_.end() ? found->second : std::string{};
}

// One counter serves every kind of object, so a texture and a buffer from the same fake never
// share a number and a mix-up of the two shows in the records.
GLuint FakeGl::next_name(std::string_view creator)
{
    // 0 is never a valid object name in GL. The counter is left alone, so a failed creation uses
    // up no number.
    if (failing_creations.contains(std::string(creator))) return 0;
    return ++last_name_;
}

// Numbers names in the order they are first asked for, separately for each program and for
// uniforms and attributes. Asking for "a", "b" and "a" again gives 0, 1 and 0. The shader source
// is not consulted, so a name counts as present unless missing_locations lists it.
GLint FakeGl::location(GLuint program, const std::string& name, bool uniform)
{
    // -1 is GL's answer for a name the program does not have. Returning early keeps the name out
    // of the table, so it takes no number and appears in no draw.
    if (missing_locations.contains(name)) return -1;
    auto& table = uniform ? locations_[program].uniforms : locations_[program].attributes;
    // The size is read before the insertion, so the first name gets 0. For a name already there,
    // try_emplace changes nothing and returns the existing entry.
    auto [entry, added] = table.try_emplace(name, static_cast<GLint>(table.size()));
    return entry->second;
}

// Takes a full copy of the state at the moment of the draw, so later binds, uniforms and buffer
// uploads leave earlier draws as they were.
void FakeGl::draw_arrays(GLenum mode, GLint first, GLsizei count)
{
    Draw draw;
    draw.program = state_.program;
    draw.framebuffer = state_.framebuffer;
    draw.viewport = state_.viewport;
    draw.blend = state_.blend;
    draw.blend_func = state_.blend_func;
    draw.vertex_array = state_.vertex_array;
    draw.array_buffer = state_.array_buffer;
    draw.textures = state_.textures;
    // Values are stored by location but reported by name, so this goes from each name the program
    // was asked for to its number and then to the value. If "a" has location 0, the value under
    // {program, 0} becomes uniforms["a"].
    for (const auto& [name, location] : locations_[state_.program].uniforms) {
        auto value = uniform_values_.find({state_.program, location});
        // A uniform that was looked up but not yet set is left out, so a test can tell it from one
        // set to zero.
        if (value != uniform_values_.end()) draw.uniforms[name] = value->second;
    }
    draw.mode = mode;
    draw.first = first;
    draw.count = count;
    // Copies the whole array buffer bound at the draw, not just the vertices from first to first +
    // count. A test that needs only those has to pick them out by the stride.
    draw.vertex_bytes = buffer_bytes(state_.array_buffer);
    draws_.push_back(std::move(draw));
}

} // namespace druvel::test
