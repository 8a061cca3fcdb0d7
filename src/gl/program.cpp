/*
 * Translates attribute types to GL enums and stores uniform values in a program's slots, checking
 * index and type before anything changes.
 */
#include "gl/program.hpp"

#include <fmt/format.h>

namespace druvel::gl {

GLenum attribute_enum(AttributeType type)
{
    switch (type) {
    case AttributeType::Byte:
        return GL_BYTE;
    case AttributeType::UnsignedByte:
        return GL_UNSIGNED_BYTE;
    case AttributeType::Float:
        return GL_FLOAT;
    }
    // Reached only by a value outside the enumeration.
    return GL_FLOAT;
}

std::expected<void, GLError> Program::set_uniform(std::size_t index, UniformValue value)
{
    if (index >= uniforms.size())
        return std::unexpected(GLError{fmt::format("Uniform index {} is out of range", index)});
    // uniform_types runs parallel to uniforms, so the one bounds check covers both; they must keep
    // equal lengths.
    const UniformType expected = uniform_types[index];
    if (value.type() != expected) {
        return std::unexpected(GLError{fmt::format("Wrong uniform type. Expected: {} Got uniform of type: {}",
                                                   to_string(expected), to_string(value.type()))});
    }
    // The value that was there is released here, with the texture reference it may hold.
    uniforms[index].value = std::move(value);
    return {};
}

} // namespace druvel::gl
