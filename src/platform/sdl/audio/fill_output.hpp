// The audio stream's data callback: every device buffer is one mixing pass, converted from the
// mixer's signed 16-bit samples to the stream's 32-bit float samples one for one.
#pragma once

#include "mixer/mixer.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace druvel::platform {

struct OutputState {
    std::shared_ptr<mixer::Mixer> mixer;    // kept for as long as the stream plays
    std::vector<std::int16_t> mix_buffer{}; // empty between calls; its storage is reused
};

// −32768 maps to −1.0 and 32767 to 1.0: negative samples step by 1/32768, the rest by 1/32767.
float output_sample(std::int16_t sample);

// Fills `out` (interleaved, as many samples as the device asked for) with one mixing pass. The
// mixer's lock is held only for the pass, not for the conversion.
void fill_output(OutputState& state, std::span<float> out);

} // namespace druvel::platform
