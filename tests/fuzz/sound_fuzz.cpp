// Any bytes given to the sound loader either decode into a sound or are refused with a message;
// the loader never reads outside the bytes, never crashes on a damaged stream and never leaks.
#include "mixer/mixer.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto sound = druvel::mixer::Mixer::load(std::span<const std::uint8_t>(data, size));
    if (!sound && sound.error().empty()) std::abort();
    return 0;
}
