// A stand-in OpenGL for tests: a function table whose entries record every call (name and
// arguments, as text) and keep just enough state to answer like a driver: increasing object
// names, configurable compile/link results and locations, buffer contents, uniform values and a
// snapshot of the state at every draw.
//
//     FakeGl fake;
//     gl::GlContext gl{fake.functions()};
//     ... ;
//     EXPECT_EQ(fake.calls(), (std::vector<std::string>{"glViewport(0, 0, 675, 675)", ...}));
//
// GL entry points are plain C function pointers, so the table's functions reach the fake made
// last on the calling thread; a fake must outlive every GL call made through its table.
#pragma once

#include "gl/gl_functions.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace druvel::test {

class FakeGl {
  public:
    struct UniformRecord {
        std::vector<float> floats; // glUniform*f and glUniformMatrix*fv
        std::vector<GLint> ints;   // glUniform*i
        friend bool operator==(const UniformRecord&, const UniformRecord&) = default;
    };

    // The state in force when glDrawArrays was called.
    struct Draw {
        GLuint program = 0;
        GLuint framebuffer = 0; // 0: the window
        std::array<GLint, 4> viewport{};
        bool blend = false;
        std::array<GLenum, 2> blend_func{};
        GLuint vertex_array = 0;
        GLuint array_buffer = 0;
        std::map<GLuint, GLuint> textures;             // texture unit (0, 1, ...) -> bound 2D texture
        std::map<std::string, UniformRecord> uniforms; // by uniform name, the program's current values
        GLenum mode = 0;
        GLint first = 0;
        GLsizei count = 0;
        std::vector<std::uint8_t> vertex_bytes; // the bound array buffer's contents

        // The vertex bytes read as a list of T (e.g. graphics::Vertex).
        template <class T> std::vector<T> vertices() const
        {
            std::vector<T> out(vertex_bytes.size() / sizeof(T));
            if (!out.empty()) std::memcpy(out.data(), vertex_bytes.data(), out.size() * sizeof(T));
            return out;
        }
    };

    struct TextureUpload { // one glTexSubImage2D
        GLuint texture = 0;
        GLint x = 0;
        GLint y = 0;
        GLsizei width = 0;
        GLsizei height = 0;
        GLenum format = 0;
        std::vector<std::uint8_t> bytes;
    };

    FakeGl();
    ~FakeGl();
    FakeGl(const FakeGl&) = delete;
    FakeGl& operator=(const FakeGl&) = delete;

    // A table whose every entry records into this fake.
    gl::GlFunctions functions() const;

    // Every call so far, e.g. "glBindTexture(GL_TEXTURE_2D, 3)"; creators show what they handed
    // out ("glGenTextures(1) -> 3"); data pointers show as `data` or `null`.
    const std::vector<std::string>& calls() const { return calls_; }
    // Just the function names of calls().
    std::vector<std::string> names() const;
    // The calls whose text starts with `prefix` (e.g. "glDelete").
    std::vector<std::string> calls_starting_with(std::string_view prefix) const;
    // Forgets the calls so far (the GL state is kept).
    void clear_calls() { calls_.clear(); }

    const std::vector<Draw>& draws() const { return draws_; }
    const std::vector<TextureUpload>& texture_uploads() const { return texture_uploads_; }
    std::vector<std::uint8_t> buffer_bytes(GLuint buffer) const;
    std::string shader_source(GLuint shader) const;

    // Answers. Locations are handed out per program from 0 upwards in the order names are asked
    // for; a name in `missing_locations` gets -1. A function named in `failing_creations`
    // (glCreateShader, glCreateProgram, glGenVertexArrays, glGenBuffers, glGenTextures,
    // glGenFramebuffers) hands out 0. glCheckFramebufferStatus answers `framebuffer_status`.
    GLint compile_status = GL_TRUE;
    std::string shader_log;
    GLint link_status = GL_TRUE;
    std::string program_log;
    GLenum framebuffer_status = GL_FRAMEBUFFER_COMPLETE;
    std::set<std::string> missing_locations;
    std::set<std::string> failing_creations;

  private:
    friend struct FakeGlEntries; // the recording functions of the table

    void record(std::string text) { calls_.push_back(std::move(text)); }
    GLuint next_name(std::string_view creator);
    GLint location(GLuint program, const std::string& name, bool uniform);
    void draw_arrays(GLenum mode, GLint first, GLsizei count);

    struct State {
        GLuint program = 0;
        GLuint framebuffer = 0;
        std::array<GLint, 4> viewport{};
        bool blend = false;
        std::array<GLenum, 2> blend_func{};
        GLuint vertex_array = 0;
        GLuint array_buffer = 0;
        GLuint active_unit = 0;
        std::map<GLuint, GLuint> textures; // unit -> texture
    };
    struct Locations {
        std::map<std::string, GLint> uniforms;
        std::map<std::string, GLint> attributes;
    };
    State state_;
    std::vector<std::string> calls_;
    std::vector<Draw> draws_;
    std::vector<TextureUpload> texture_uploads_;
    std::map<GLuint, std::vector<std::uint8_t>> buffers_;
    std::map<GLuint, std::string> sources_;
    std::map<GLuint, Locations> locations_;
    std::map<std::pair<GLuint, GLint>, UniformRecord> uniform_values_;
    GLuint last_name_ = 0;
    FakeGl* previous_ = nullptr;
};

} // namespace druvel::test
