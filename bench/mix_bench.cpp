// The audio hot paths, each beside a yardstick measured in the same run: one mixing pass beside a
// plain saturating 16-bit add of the same samples, the device callback, and decoding the music
// with the game's own `load` beside libvorbisfile's ov_read over the same bytes.
#include "assets.hpp"
#include "mixer/mixer.hpp"
#include "platform/sdl/audio/fill_output.hpp"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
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

const Sound& music()
{
    static const Sound sound = noise(music_samples, 1);
    return sound;
}

const Sound& effect(std::size_t k)
{
    static const std::vector<Sound> sounds = {noise(effect_samples[0], 2), noise(effect_samples[1], 3),
                                              noise(effect_samples[2], 4)};
    return sounds[k];
}

// What the game plays: the music at half volume plus `voices − 1` effects at full volume. The
// second set has every voice at 0.7, where no volume has a shortcut. All loop, so that every
// pass mixes the same number of voices.
struct VoiceSet {
    float music_volume;
    float effect_volume;
};
constexpr VoiceSet as_the_game_plays{0.5f, 1.0f};
constexpr VoiceSet every_volume_scaled{0.7f, 0.7f};

void play_voices(Mixer& mixer, std::int64_t voices, VoiceSet set)
{
    mixer.play(music(), set.music_volume, true);
    for (std::int64_t i = 1; i < voices; ++i)
        mixer.play(effect(static_cast<std::size_t>(i - 1)), set.effect_volume, true);
}

// Items are output samples of one voice: the counter is the time of one sample of one voice.
void count_voice_samples(benchmark::State& state, std::int64_t voices, std::size_t buffer_samples)
{
    const auto items = static_cast<double>(state.iterations()) * static_cast<double>(voices) *
                       static_cast<double>(buffer_samples);
    state.counters["per_voice_sample"] =
        benchmark::Counter(items, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Arguments: voices, samples per pass, voice set (0 as the game plays, 1 every volume scaled).
void BM_MixPass(benchmark::State& state)
{
    const std::int64_t voices = state.range(0);
    const auto buffer_samples = static_cast<std::size_t>(state.range(1));
    Mixer mixer;
    play_voices(mixer, voices, state.range(2) == 0 ? as_the_game_plays : every_volume_scaled);
    std::vector<std::int16_t> out(buffer_samples);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), std::int16_t{0});
        mixer.mix(out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    count_voice_samples(state, voices, buffer_samples);
}
BENCHMARK(BM_MixPass)
    ->ArgNames({"voices", "samples", "scaled"})
    ->Args({1, 1024, 0})
    ->Args({4, 1024, 0})
    ->Args({1, 1024, 1})
    ->Args({4, 1024, 1})
    ->Args({4, 8192, 1});

// The yardstick: the same voices' samples added into the buffer with 16-bit saturation and no
// scaling at all, wrapping around the end of each sound the same way.
void BM_SaturatingAddYardstick(benchmark::State& state)
{
    const std::int64_t voices = state.range(0);
    const auto buffer_samples = static_cast<std::size_t>(state.range(1));
    std::vector<const Sound*> sounds = {&music()};
    for (std::int64_t i = 1; i < voices; ++i)
        sounds.push_back(&effect(static_cast<std::size_t>(i - 1)));
    std::vector<std::size_t> positions(sounds.size(), 0);
    std::vector<std::int16_t> out(buffer_samples);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), std::int16_t{0});
        for (std::size_t v = 0; v < sounds.size(); ++v) {
            const std::span<const std::int16_t> samples = sounds[v]->samples();
            std::size_t position = positions[v];
            for (std::size_t i = 0; i < buffer_samples;) {
                const std::size_t run = std::min(buffer_samples - i, samples.size() - position);
                for (std::size_t k = 0; k < run; ++k) {
                    const int sum = out[i + k] + samples[position + k];
                    out[i + k] = static_cast<std::int16_t>(std::clamp(sum, -32768, 32767));
                }
                i += run;
                position = (position + run) % samples.size();
            }
            positions[v] = position;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    count_voice_samples(state, voices, buffer_samples);
}
BENCHMARK(BM_SaturatingAddYardstick)
    ->ArgNames({"voices", "samples"})
    ->Args({1, 1024})
    ->Args({4, 1024})
    ->Args({4, 8192});

void BM_FillOutput(benchmark::State& state)
{
    constexpr std::size_t device_buffer = 4096 * 2; // SDL's default buffer at 48 kHz, two channels
    druvel::platform::OutputState output{std::make_shared<Mixer>()};
    play_voices(*output.mixer, state.range(0), as_the_game_plays);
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
void BM_DecodeMusic(benchmark::State& state)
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
BENCHMARK(BM_DecodeMusic)->Unit(benchmark::kMillisecond);

// libvorbisfile reading the same bytes from memory.
struct MemoryFile {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
};

std::size_t read_memory(void* to, std::size_t size, std::size_t count, void* source)
{
    auto& file = *static_cast<MemoryFile*>(source);
    const std::size_t wanted = size * count;
    const std::size_t given = std::min(wanted, file.bytes.size() - file.position);
    std::memcpy(to, file.bytes.data() + file.position, given);
    file.position += given;
    return size == 0 ? 0 : given / size;
}

int seek_memory(void* source, ogg_int64_t offset, int whence)
{
    auto& file = *static_cast<MemoryFile*>(source);
    const auto size = static_cast<ogg_int64_t>(file.bytes.size());
    ogg_int64_t to = offset;
    if (whence == SEEK_CUR) to += static_cast<ogg_int64_t>(file.position);
    if (whence == SEEK_END) to += size;
    if (to < 0 || to > size) return -1;
    file.position = static_cast<std::size_t>(to);
    return 0;
}

long tell_memory(void* source)
{
    return static_cast<long>(static_cast<MemoryFile*>(source)->position);
}

// The yardstick: ov_open_callbacks over the bytes in memory, then ov_read to signed 16-bit
// little-endian samples straight into one buffer sized for the whole stream. (ov_read stops at
// the final granule position, so it delivers 192 frames fewer than `load`.)
void BM_DecodeMusicOvReadYardstick(benchmark::State& state)
{
    const auto stream = druvel::assets::sounds_music_ogg;
    const ov_callbacks callbacks{read_memory, seek_memory, nullptr, tell_memory};
    std::size_t samples = 0;
    for (auto _ : state) {
        MemoryFile file{stream};
        OggVorbis_File vorbis;
        if (ov_open_callbacks(&file, &vorbis, nullptr, 0, callbacks) != 0) {
            state.SkipWithError("ov_open_callbacks failed");
            return;
        }
        const auto channels = static_cast<std::size_t>(ov_info(&vorbis, -1)->channels);
        const std::size_t total = static_cast<std::size_t>(ov_pcm_total(&vorbis, -1)) * channels;
        const auto pcm = std::make_unique_for_overwrite<std::int16_t[]>(total);
        std::size_t filled = 0;
        int section = 0;
        for (;;) {
            const std::size_t room = std::min<std::size_t>((total - filled) * 2, 1 << 20);
            if (room == 0) break;
            const long got = ov_read(&vorbis, reinterpret_cast<char*>(pcm.get() + filled),
                                     static_cast<int>(room), 0, 2, 1, &section);
            if (got < 0) {
                state.SkipWithError("ov_read failed");
                break;
            }
            if (got == 0) break;
            filled += static_cast<std::size_t>(got) / 2;
        }
        samples = filled;
        benchmark::DoNotOptimize(pcm.get());
        ov_clear(&vorbis);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples / 2));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_DecodeMusicOvReadYardstick)->Unit(benchmark::kMillisecond);

} // namespace
