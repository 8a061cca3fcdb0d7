/*
 * Prints a GL error; the stream operator goes through to_string, so both forms agree.
 */
#include "gl/gl_error.hpp"

namespace druvel::gl {

std::string to_string(const GLError& error)
{
    return "GLError(\"" + error.message + "\")";
}

std::ostream& operator<<(std::ostream& out, const GLError& error)
{
    return out << to_string(error);
}

} // namespace druvel::gl
