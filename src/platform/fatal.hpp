// The one way the game stops on an error it cannot go on from: the message goes to standard
// error and the process ends with a non-zero status. Audio failures never come here (they end
// only the audio side).
#pragma once

#include <string_view>

namespace druvel::platform {

[[noreturn]] void fatal(std::string_view message);

} // namespace druvel::platform
