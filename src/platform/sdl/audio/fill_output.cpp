#include "platform/sdl/audio/fill_output.hpp"

namespace druvel::platform {

float output_sample(std::int16_t sample)
{
    const float s = sample;
    return sample < 0 ? s / 32768.0f : s / 32767.0f;
}

void fill_output(OutputState& state, std::span<float> out)
{
    // assign() only allocates when this buffer is longer than every one before it.
    state.mix_buffer.assign(out.size(), 0);
    state.mixer->mix(state.mix_buffer);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = output_sample(state.mix_buffer[i]);
    state.mix_buffer.clear();
}

} // namespace druvel::platform
