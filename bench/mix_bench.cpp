// The audio hot paths: one mixing pass over a device-sized buffer with the music and a few
// effects playing, the conversion to the stream's floats, and decoding a whole stream.
#include "mixer/mixer.hpp"
#include "platform/native/audio/fill_output.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using druvel::mixer::Mixer;
using druvel::mixer::Sound;

// The lengths of the game's own sounds, in interleaved samples: the music and three effects.
constexpr std::size_t music_samples = 2457792 * 2;
constexpr std::size_t effect_samples[] = {10048 * 2, 4800 * 2, 23104 * 2};

Sound noise(std::size_t length, std::uint32_t seed)
{
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    std::vector<std::int16_t> samples(length);
    for (auto& s : samples)
        s = static_cast<std::int16_t>(sample(generator));
    return Sound(std::move(samples));
}

// The music at half volume plus `state.range(0) − 1` effects, all looping so that every pass
// mixes the same number of voices.
void play_voices(Mixer& mixer, const benchmark::State& state)
{
    static const Sound music = noise(music_samples, 1);
    static const std::vector<Sound> effects = {noise(effect_samples[0], 2), noise(effect_samples[1], 3),
                                               noise(effect_samples[2], 4)};
    mixer.play(music, 0.5f, true);
    for (std::int64_t i = 1; i < state.range(0); ++i)
        mixer.play(effects[static_cast<std::size_t>(i - 1)], 1.0f, true);
}

void BM_MixPass(benchmark::State& state)
{
    constexpr std::size_t buffer_samples = 1024;
    Mixer mixer;
    play_voices(mixer, state);
    std::vector<std::int16_t> out(buffer_samples);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), std::int16_t{0});
        mixer.mix(out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Items are output samples: the cost of one sample of a pass is the inverse of the rate.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(buffer_samples));
}
BENCHMARK(BM_MixPass)->Arg(1)->Arg(4);

void BM_FillOutput(benchmark::State& state)
{
    constexpr std::size_t device_buffer = 4096 * 2; // SDL's default buffer at 48 kHz, two channels
    druvel::platform::OutputState output{std::make_shared<Mixer>()};
    play_voices(*output.mixer, state);
    std::vector<float> out(device_buffer);
    for (auto _ : state) {
        druvel::platform::fill_output(output, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(device_buffer));
}
BENCHMARK(BM_FillOutput)->Arg(4);

void write_u32(std::ofstream& file, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

void write_u16(std::ofstream& file, std::uint16_t value)
{
    file.put(static_cast<char>(value & 0xff));
    file.put(static_cast<char>(value >> 8));
}

// Five seconds of two-channel music-like sound (chords and a little noise) at 48 kHz as a
// 16-bit WAV file, for the reference encoder.
void write_wav(const std::filesystem::path& path)
{
    constexpr std::uint32_t rate_hz = 48000;
    constexpr std::uint32_t frames = 5 * rate_hz;
    std::ofstream file(path, std::ios::binary);
    file.write("RIFF", 4);
    write_u32(file, 36 + frames * 4);
    file.write("WAVEfmt ", 8);
    write_u32(file, 16);
    write_u16(file, 1); // PCM
    write_u16(file, 2);
    write_u32(file, rate_hz);
    write_u32(file, rate_hz * 4);
    write_u16(file, 4);
    write_u16(file, 16);
    file.write("data", 4);
    write_u32(file, frames * 4);
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> hiss(-0.02, 0.02);
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        const double t = frame / static_cast<double>(rate_hz);
        const double chord = 0.2 * std::sin(2 * std::numbers::pi * 220.0 * t) +
                             0.15 * std::sin(2 * std::numbers::pi * 277.18 * t) +
                             0.1 * std::sin(2 * std::numbers::pi * 329.63 * t * (1.0 + 0.01 * std::sin(t)));
        write_u16(file,
                  static_cast<std::uint16_t>(static_cast<std::int16_t>(32767 * (chord + hiss(generator)))));
        write_u16(file, static_cast<std::uint16_t>(
                            static_cast<std::int16_t>(32767 * (0.8 * chord + hiss(generator)))));
    }
}

// Encodes the sound with oggenc (vorbis-tools) at the built-in streams' nominal 160 kbit/s.
std::vector<std::uint8_t> encoded_stream()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string stem =
        "druvel_mix_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::filesystem::path wav = folder / (stem + ".wav");
    const std::filesystem::path ogg = folder / (stem + ".ogg");
    write_wav(wav);
    const std::string command = "oggenc -Q -b 160 -o \"" + ogg.string() + "\" \"" + wav.string() + "\"";
    const int status = std::system(command.c_str());
    std::vector<std::uint8_t> bytes;
    if (status == 0) {
        std::ifstream file(ogg, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(wav);
    std::filesystem::remove(ogg);
    return bytes;
}

void BM_DecodeStream(benchmark::State& state)
{
    static const std::vector<std::uint8_t> stream = encoded_stream();
    if (stream.empty()) {
        state.SkipWithError("oggenc (vorbis-tools) could not make the stream");
        return;
    }
    std::size_t samples = 0;
    for (auto _ : state) {
        auto sound = Mixer::load(stream);
        if (!sound) {
            state.SkipWithError(sound.error().c_str());
            return;
        }
        samples = sound->size();
        benchmark::DoNotOptimize(sound->samples().data());
    }
    // Items are decoded frames of two channels.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples / 2));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_DecodeStream)->Unit(benchmark::kMillisecond);

} // namespace
