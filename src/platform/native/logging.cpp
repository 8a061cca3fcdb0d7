#include "platform/native/logging.hpp"

#include "base/windows_api.hpp"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace druvel::platform {

namespace {

constexpr const char* native_target = "druvel::platform::native";

spdlog::level::level_enum level_from_environment()
{
    const char* value = std::getenv(log_level_variable);
    if (value == nullptr || *value == '\0') return spdlog::level::err;
    // from_str answers `off` for anything it does not know; an unknown word keeps the default.
    const spdlog::level::level_enum level = spdlog::level::from_str(value);
    if (level == spdlog::level::off && std::string(value) != "off") return spdlog::level::err;
    return level;
}

#ifdef _WIN32
// The game is a windowed program, so started from a console (cmd, PowerShell) it has no standard
// error of its own: it writes to that console instead. Standard error that already goes somewhere
// (a file, a pipe, or a console handed down) is kept.
void attach_to_parent_console()
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr)));
    if (GetFileType(handle) != FILE_TYPE_UNKNOWN) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    std::FILE* console = nullptr;
    if (freopen_s(&console, "CONOUT$", "w", stderr) == 0) std::setvbuf(stderr, nullptr, _IONBF, 0);
}
#endif

} // namespace

void init_logging()
{
#ifdef _WIN32
    // Before the sink is made: it takes standard error's handle when it is made.
    attach_to_parent_console();
#endif
    auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    auto logger = std::make_shared<spdlog::logger>(native_target, sink);
    logger->set_pattern("[%Y-%m-%dT%H:%M:%S.%f %l %n] %v");
    logger->set_level(level_from_environment());
    logger->flush_on(spdlog::level::err);
    spdlog::set_default_logger(logger);
}

spdlog::logger& native_log()
{
    return *spdlog::default_logger_raw();
}

} // namespace druvel::platform
