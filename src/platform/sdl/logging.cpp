/*
 * Builds one logger on standard error and installs it as spdlog's process-wide default, which
 * native_log then hands out. Until init_logging has run, native_log gives spdlog's own default
 * logger, with its own level and pattern.
 */
#include "platform/sdl/logging.hpp"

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
    // A variable set to an empty string counts as unset.
    if (value == nullptr || *value == '\0') return spdlog::level::err;
    // from_str answers `off` for anything it does not know; an unknown word keeps the default.
    const spdlog::level::level_enum level = spdlog::level::from_str(value);
    if (level == spdlog::level::off && std::string(value) != "off") return spdlog::level::err;
    return level;
}

} // namespace

void init_logging()
{
    auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    auto logger = std::make_shared<spdlog::logger>(native_target, sink);
    logger->set_pattern("[%Y-%m-%dT%H:%M:%S.%f %l %n] %v");
    logger->set_level(level_from_environment());
    logger->flush_on(spdlog::level::err);
    spdlog::set_default_logger(logger);
}

spdlog::logger& native_log()
{
    // The raw pointer skips the shared count; the reference holds only while this logger stays the
    // default.
    return *spdlog::default_logger_raw();
}

} // namespace druvel::platform
