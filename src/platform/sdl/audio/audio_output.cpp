#include "platform/sdl/audio/audio_output.hpp"

#include "base/fatal.hpp"
#include "platform/sdl/audio/fill_output.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <system_error>
#include <thread>

namespace druvel::platform {

namespace {

// Everything the stream's callback owns. It lives as long as the stream, that is until the
// process ends.
struct Stream {
    OutputState output;
    AudioFailureReport report;
    std::atomic<SDL_AudioDeviceID> device = 0;
    bool stopped = false; // touched only on SDL's stream thread
};

// Ends the audio side from SDL's stream thread: the device is paused, so the callback (and with it
// every mixing pass) is not called again.
void on_stream_error(Stream& stream, std::string_view message)
{
    stream.stopped = true;
    SDL_PauseAudioDevice(stream.device, 1);
    stream.report(message);
}

void SDLCALL on_device_buffer(void* userdata, Uint8* bytes, int length_bytes)
{
    Stream& stream = *static_cast<Stream*>(userdata);
    const std::span<float> out(reinterpret_cast<float*>(bytes),
                               static_cast<std::size_t>(length_bytes) / sizeof(float));
    // SDL keeps calling back after it lost the device (so that timing never stalls); a lost
    // device is this stream's error.
    if (!stream.stopped && SDL_GetAudioDeviceStatus(stream.device) == SDL_AUDIO_STOPPED) {
        on_stream_error(stream, "audio output device disconnected");
    }
    if (stream.stopped) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    try {
        fill_output(stream.output, out);
    } catch (const std::exception& error) {
        // Nothing may unwind into SDL's thread.
        std::fill(out.begin(), out.end(), 0.0f);
        on_stream_error(stream, error.what());
    }
}

} // namespace

void report_audio_failure(std::string_view message)
{
    std::fprintf(stderr, "audio stopped: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
}

void start_audio(std::shared_ptr<mixer::Mixer> mixer, AudioFailureReport report)
{
    // A driver that knows its devices and has none.
    if (SDL_GetNumAudioDevices(0) == 0) {
        report("no output device available");
        return;
    }

    auto stream = std::make_unique<Stream>();
    stream->output.mixer = std::move(mixer);
    stream->report = std::move(report);

    SDL_AudioSpec wanted{};
    wanted.freq = output_rate_hz;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = output_channels;
    wanted.samples = 0; // the library's default buffer size
    wanted.callback = on_device_buffer;
    wanted.userdata = stream.get();
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts the fixed stream to the device's own format.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        stream->report(std::string("could not open the audio output device: ") + SDL_GetError());
        return;
    }
    if (obtained.format != AUDIO_F32SYS || obtained.channels != output_channels ||
        obtained.freq != output_rate_hz) {
        SDL_CloseAudioDevice(device);
        stream->report("Output format not supported");
        return;
    }

    // From here on the stream owns its state: it plays until the process ends.
    Stream* const playing = stream.release();
    playing->device = device;
    SDL_PauseAudioDevice(device, 0);
}

void start_audio_thread(std::shared_ptr<mixer::Mixer> mixer, AudioFailureReport report)
{
    // SDL's subsystem bookkeeping is not thread-safe, so the audio side is started here, on the
    // main thread; only opening and starting the device happen on the start-up thread. No driver
    // that can start is the same as no device.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        report("no output device available");
        return;
    }
    try {
        std::thread(start_audio, std::move(mixer), std::move(report)).detach();
    } catch (const std::system_error& error) {
        base::fatal(std::string("could not start the audio thread: ") + error.what());
    }
}

} // namespace druvel::platform
