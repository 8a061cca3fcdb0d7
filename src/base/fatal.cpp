#include "base/fatal.hpp"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>

namespace druvel::base {

void fatal(std::string_view message)
{
    spdlog::default_logger_raw()->flush();
    std::fprintf(stderr, "fatal error: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    // _Exit: the detached audio thread may be inside the mixer; running static destructors
    // under it would turn a clean report into a crash.
    std::_Exit(EXIT_FAILURE);
}

} // namespace druvel::base
