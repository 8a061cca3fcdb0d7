// The GL layer's error: one message. Callers stop the game on it and show it in its printed
// form, GLError("message").
#pragma once

#include <ostream>
#include <string>

namespace druvel::gl {

struct GLError {
    std::string message;
    friend bool operator==(const GLError&, const GLError&) = default;
};

// GLError("message")
std::string to_string(const GLError& error);
std::ostream& operator<<(std::ostream& out, const GLError& error);

} // namespace druvel::gl
