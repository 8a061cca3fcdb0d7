// The one way the game stops on an error it cannot go on from: the message goes to standard
// error and the process ends with a non-zero status. Audio failures never come here (they end
// only the audio side).
#pragma once

#include <expected>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <utility>

namespace druvel::base {

[[noreturn]] void fatal(std::string_view message);

// The value of a result that start-up or drawing cannot go on without; an error is fatal and
// is shown in its printed form.
template <class T, class E> T value_or_fatal(std::expected<T, E>&& result)
{
    if (!result) {
        std::ostringstream message;
        message << result.error();
        fatal(message.str());
    }
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

} // namespace druvel::base
