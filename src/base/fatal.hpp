// The one way the game stops on an error it cannot go on from: the message goes to standard
// error and the process ends with a non-zero status. A player on Windows, who usually has no
// console, also sees it in a message box. Audio failures never come here (they end only the
// audio side).
#pragma once

#include <exception>
#include <expected>
#include <future>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace druvel::base {

[[noreturn]] void fatal(std::string_view message);

// Shows a fatal message in a box with a title.
using ErrorBox = void (*)(const char* title, const char* message);

// What fatal reports before the process ends: "fatal error: " and the message, on standard error
// and, where `box` is given, in a box titled "Druvel".
void report_fatal(std::string_view message, ErrorBox box);

// The box fatal uses. On Windows, SDL's message box, unless standard error goes to a file or a
// pipe: whatever reads it there (a launcher, a test) has the message, and a modal box would keep
// the process waiting for a click. Elsewhere none: standard error is where errors are read.
ErrorBox fatal_error_box();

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

// The value of work done on another thread that start-up cannot go on without. Whatever that
// work threw (std::bad_alloc while decoding, say) is fatal: "<doing>: <what()>", or "<doing>: an
// unknown error" for an exception that is no std::exception. Without this the exception would
// leave `get` and end the process through std::terminate, with no report.
template <class T> T get_or_fatal(std::future<T>& future, std::string_view doing)
{
    try {
        return future.get();
    } catch (const std::exception& error) {
        fatal(std::string(doing) + ": " + error.what());
    } catch (...) {
        fatal(std::string(doing) + ": an unknown error");
    }
}

} // namespace druvel::base
