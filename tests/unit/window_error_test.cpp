// SDL words a failed window or context creation on Windows with Windows' last error code; when the
// window functions set none, the code left over from an environment look-up would name a false
// cause, and the report says instead that Windows gave no reason. Real causes pass unchanged.
#include "base/windows_api.hpp"
#include "platform/sdl/window.hpp"

#include <gtest/gtest.h>

#include <string>

namespace druvel::platform {
namespace {

#ifdef _WIN32
// Windows' own text for `code`, up to its line break, as SDL appends it.
std::string windows_text(DWORD code)
{
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text,
                   sizeof text, nullptr);
    std::string message = text;
    return message.substr(0, message.find('\r'));
}

TEST(WindowError, LeftOverEnvironmentCodeIsNotNamedAsTheCause)
{
    const std::string stale = "Couldn't create window: " + windows_text(ERROR_ENVVAR_NOT_FOUND);
    ASSERT_NE(stale, "Couldn't create window: ");
    EXPECT_EQ(without_stale_cause(stale), "Couldn't create window (Windows gave no reason)");
}
#endif

TEST(WindowError, RealCausesPassUnchanged)
{
    for (const std::string error :
         {"Couldn't create window: Invalid window handle.", "Could not create GLES window surface", ""}) {
        EXPECT_EQ(without_stale_cause(error), error);
    }
}

} // namespace
} // namespace druvel::platform
