// The game's logger: records with time, level, target and message on standard error. The level
// filter comes from the DRUVEL_LOG environment variable (trace, debug, info, warn, error,
// critical, off); without it only errors are shown.
#pragma once

#include <memory>
#include <spdlog/logger.h>

namespace druvel::platform {

inline constexpr const char* log_level_variable = "DRUVEL_LOG";

// Sets up the process-wide logger. Call once, first thing at start-up.
void init_logging();

// The logger whose target names the platform shell ("druvel::platform::native").
spdlog::logger& native_log();

} // namespace druvel::platform
