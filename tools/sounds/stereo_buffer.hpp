// A rendered sound before encoding: two channels of samples in [-1, 1] at one sample rate.
#pragma once

#include <cstddef>
#include <vector>

namespace druvel::sounds {

struct StereoBuffer {
    int rate = 44100;
    std::vector<double> left;
    std::vector<double> right;

    StereoBuffer() = default;
    StereoBuffer(int sample_rate, std::size_t frames) : rate(sample_rate), left(frames), right(frames) {}

    std::size_t frames() const { return left.size(); }
};

} // namespace druvel::sounds
