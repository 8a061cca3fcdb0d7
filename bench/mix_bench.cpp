// The audio hot paths: one mixing pass over a device-sized buffer with the music and a few
// effects playing, the conversion to the stream's floats, and decoding a whole stream.
#include "assets.hpp"
#include "mixer/mixer.hpp"
#include "platform/native/audio/fill_output.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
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

// Decoding the game's music, the longest of its streams, as construction does.
void BM_DecodeStream(benchmark::State& state)
{
    const auto stream = druvel::assets::sounds_music_ogg;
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
