// The audio side: a detached start-up thread opens the default output device with a fixed
// 48 kHz, two-channel, 32-bit float stream (SDL converts it for whatever the device really is),
// whose data callback pulls each buffer from the mixer, then ends. Any failure here writes its
// message and ends only the audio side; the game runs on without sound.
#pragma once

#include "mixer/mixer.hpp"

#include <functional>
#include <memory>
#include <string_view>

namespace druvel::platform {

inline constexpr int output_rate_hz = 48000;
inline constexpr int output_channels = 2;

// What the audio side does with the message of a failure that ends it.
using AudioFailureReport = std::function<void(std::string_view message)>;

// Writes "audio stopped: <message>" to standard error.
void report_audio_failure(std::string_view message);

// The start-up thread's body: opens the default output device, starts the stream (which holds
// `mixer` from then on) and returns. The stream is never stopped. SDL's audio subsystem must have
// been initialised on the main thread before this runs.
void start_audio(std::shared_ptr<mixer::Mixer> mixer, AudioFailureReport report);

// On the calling (main) thread, initialises SDL's audio subsystem; then runs start_audio on a new
// thread that nobody waits for. Without an audio driver that starts, `report` is told there is no
// output device and no thread is started. A thread that cannot be created is fatal.
void start_audio_thread(std::shared_ptr<mixer::Mixer> mixer,
                        AudioFailureReport report = report_audio_failure);

} // namespace druvel::platform
