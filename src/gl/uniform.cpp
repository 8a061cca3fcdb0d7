/*
 * Gives uniform types readable names, used by the stream operator and by the type mismatch message
 * of Program::set_uniform.
 */
#include "gl/uniform.hpp"

namespace druvel::gl {

// The returned views point at string literals, so they stay valid for the whole run.
std::string_view to_string(UniformType type)
{
    switch (type) {
    case UniformType::Texture:
        return "Texture";
    case UniformType::Int:
        return "Int";
    case UniformType::Int2:
        return "Int2";
    case UniformType::Int3:
        return "Int3";
    case UniformType::Int4:
        return "Int4";
    case UniformType::Float:
        return "Float";
    case UniformType::Float2:
        return "Float2";
    case UniformType::Float3:
        return "Float3";
    case UniformType::Float4:
        return "Float4";
    case UniformType::Mat2:
        return "Mat2";
    case UniformType::Mat3:
        return "Mat3";
    case UniformType::Mat4:
        return "Mat4";
    }
    // A value cast from outside the enumeration ends here and still prints.
    return "?";
}

std::ostream& operator<<(std::ostream& out, UniformType type)
{
    return out << to_string(type);
}

} // namespace druvel::gl
