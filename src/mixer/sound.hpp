// A decoded sound: immutable interleaved signed 16-bit samples, shared by the game and every
// voice that plays it. It keeps no sample rate or channel count; the mixer plays one stored
// sample per device sample.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace druvel::mixer {

class Sound {
public:
    Sound() = default; // no samples
    explicit Sound(std::vector<std::int16_t> samples)
        : samples_(std::make_shared<const std::vector<std::int16_t>>(std::move(samples)))
    {
    }

    std::span<const std::int16_t> samples() const
    {
        return samples_ ? std::span<const std::int16_t>(*samples_) : std::span<const std::int16_t>();
    }
    std::size_t size() const { return samples_ ? samples_->size() : 0; }

    // How many handles share these samples (the game's own plus one per voice).
    long use_count() const { return samples_.use_count(); }

private:
    std::shared_ptr<const std::vector<std::int16_t>> samples_;
};

} // namespace druvel::mixer
