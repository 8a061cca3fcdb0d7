// Shaders, the description a program is linked from, and the linked program with its uniform
// slots. A program remembers every uniform value it was given and sends all of them again on
// each draw; each value is checked against the type declared for its slot.
#pragma once

#include "gl/gl_error.hpp"
#include "gl/gl_handle.hpp"
#include "gl/uniform.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace druvel::gl {

struct Shader {
    GlHandle handle;
};

struct UniformDesc {
    std::string name; // as in the GLSL source
    UniformType type = UniformType::Float;
};

enum class AttributeType : std::uint8_t {
    Byte,         // GL_BYTE
    UnsignedByte, // GL_UNSIGNED_BYTE
    Float,        // GL_FLOAT
};

GLenum attribute_enum(AttributeType type);

struct AttributeDesc {
    std::string name; // as in the GLSL source
    std::uint32_t components = 0;
    std::uint32_t offset = 0; // bytes from the start of a vertex
    AttributeType type = AttributeType::Float;
};

struct ProgramDesc {
    Shader vertex_shader;
    Shader fragment_shader;
    std::vector<UniformDesc> uniforms; // their order gives the slot indices
    std::uint32_t stride = 0;          // bytes per vertex
    std::vector<AttributeDesc> attributes;
};

struct UniformSlot {
    GLint location = -1;
    std::optional<UniformValue> value; // unset until the first set_uniform
};

struct ResolvedAttribute {
    GLuint location = 0;
    std::uint32_t components = 0;
    std::uint32_t offset = 0; // bytes
    AttributeType type = AttributeType::Float;
};

// Default-constructed, it is an empty value that names no GL object.
struct Program {
    SharedGlFunctions functions;
    GlHandle handle;
    GlHandle vertex_shader;                 // kept alive as long as the program
    GlHandle fragment_shader;               // kept alive as long as the program
    std::vector<UniformType> uniform_types; // declared type of each slot
    std::vector<UniformSlot> uniforms;      // same order
    std::vector<ResolvedAttribute> attributes;
    std::uint32_t stride = 0; // bytes per vertex

    // Stores `value` in slot `index` for every later draw; makes no GL call. An index out of
    // range or a value of another type than the slot's is an error and leaves the slot as it was.
    std::expected<void, GLError> set_uniform(std::size_t index, UniformValue value);
};

} // namespace druvel::gl
