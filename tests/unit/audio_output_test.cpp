// The real output path through SDL's own test drivers: "disk" writes every device buffer to a
// file, and a driver name that does not exist stands for a system without an output device. Each
// case runs in a child process of its own, since SDL's audio state lives for the whole process.
#include "platform/sdl/audio/audio_output.hpp"
#include "platform/sdl/audio/fill_output.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace druvel::platform {
namespace {

using namespace std::chrono_literals;

constexpr auto patience = 10s; // for a stream that should have started long before

// A looping 300-sample sound (300 does not divide any device buffer, so the loop wraps inside
// buffers) whose first samples are the 16-bit ends: the stream starts with a sample that is not
// silent.
mixer::Sound test_sound()
{
    std::vector<std::int16_t> samples{-32768, 32767};
    for (int i = 2; i < 300; ++i)
        samples.push_back(static_cast<std::int16_t>(i * 211 % 60000 - 30000));
    return mixer::Sound(std::move(samples));
}

std::vector<float> read_floats(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<float> floats(bytes.size() / sizeof(float));
    if (!floats.empty()) std::memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
    return floats;
}

// Waits for `ready` to hold, giving up after `patience`.
template <class Ready> bool wait_for(Ready ready)
{
    const auto give_up = std::chrono::steady_clock::now() + patience;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

#ifdef _WIN32
constexpr const char* null_device = "NUL";
#else
constexpr const char* null_device = "/dev/null";
#endif

[[noreturn]] void end_child(const std::string& problem)
{
    std::fputs(problem.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(problem.empty() ? EXIT_SUCCESS : EXIT_FAILURE);
}

std::string compare_disk_stream(const std::filesystem::path& path, const mixer::Sound& sound,
                                std::future<std::string>& failure)
{
    constexpr std::size_t wanted = 3 * 4096; // a few device buffers of the library's default size
#ifdef _WIN32
    // On Windows SDL's disk writer opens its file for itself alone, so it is read once the device
    // is closed (by ending SDL's audio), after growing well past the silence and the samples wanted.
    constexpr std::uintmax_t enough_bytes = 4 * wanted * sizeof(float);
    wait_for([&] {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        return !error && size >= enough_bytes;
    });
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
#endif
    std::vector<float> samples;
    std::size_t start = 0;
    const bool written = wait_for([&] {
        samples = read_floats(path);
        start = 0;
        while (start < samples.size() && samples[start] == 0.0f)
            ++start;
        return samples.size() - start >= wanted;
    });
    if (!written) {
        if (failure.wait_for(0s) == std::future_status::ready)
            return "the audio side failed: " + failure.get();
        return "the disk file did not receive the stream (" + std::to_string(samples.size()) + " floats)";
    }
    for (std::size_t i = 0; i < start; ++i) {
        if (std::signbit(samples[i])) return "the silence before the stream is not exact zeros";
    }
    for (std::size_t j = 0; j < wanted; ++j) {
        const float s = sound.samples()[j % sound.size()];
        const auto mixed = static_cast<std::int16_t>(std::floor(((s / 32767.0f) * 0.5f) * 32767.0f));
        const float expected = mixed < 0 ? mixed / 32768.0f : mixed / 32767.0f;
        if (samples[start + j] != expected) {
            return "sample " + std::to_string(j) + " of the stream is " + std::to_string(samples[start + j]) +
                   ", not " + std::to_string(expected);
        }
    }
    return "";
}

// Plays the test sound at half volume through the disk driver and checks the file against what
// the mixing rule gives: after the silence SDL writes before the stream is started, the looping
// sound sample by sample as float.
std::string check_disk_stream()
{
    const std::filesystem::path path =
        std::filesystem::path(testing::TempDir()) /
        ("druvel_audio_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
         ".raw");
    SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
    SDL_setenv("SDL_DISKAUDIOFILE", path.string().c_str(), 1);
    const mixer::Sound sound = test_sound();
    auto mixer = std::make_shared<mixer::Mixer>();
    mixer->play(sound, 0.5f, true);
    std::promise<std::string> failed;
    std::future<std::string> failure = failed.get_future();
    start_audio_thread(mixer, [&](std::string_view message) { failed.set_value(std::string(message)); });

    const std::string problem = compare_disk_stream(path, sound, failure);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return problem;
}

TEST(AudioOutputDeathTest, DiskDriverReceivesTheMixedStream)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(end_child(check_disk_stream()), testing::ExitedWithCode(0), "");
}

// Without an output device the start-up thread reports it and ends; the game side carries on.
std::string check_without_device()
{
    SDL_setenv("SDL_AUDIODRIVER", "druvel_no_such_driver", 1);
    auto mixer = std::make_shared<mixer::Mixer>();
    std::promise<void> reported;
    start_audio_thread(mixer, [&](std::string_view message) {
        report_audio_failure(message);
        reported.set_value();
    });
    if (reported.get_future().wait_for(patience) != std::future_status::ready)
        return "no failure was reported";

    // The game keeps starting voices; with no pass running they all stay.
    const mixer::Sound sound = test_sound();
    for (int i = 0; i < 3; ++i)
        mixer->play(sound, 1.0f, false);
    return mixer->voice_count() == 3 ? "" : "the mixer lost voices without a pass";
}

TEST(AudioOutputDeathTest, NoDeviceIsReportedAndTheGameRunsOn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(end_child(check_without_device()), testing::ExitedWithCode(0),
                "audio stopped: no output device available\n");
}

#ifdef __linux__
// A device that fails while playing (the disk driver writing to a full disk) ends the stream: the
// error is reported and no mixing pass runs after it.
std::string check_lost_device()
{
    SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
    SDL_setenv("SDL_DISKAUDIOFILE", "/dev/full", 1);
    auto mixer = std::make_shared<mixer::Mixer>();
    const mixer::VoiceId id = mixer->play(test_sound(), 1.0f, true);
    std::promise<void> reported;
    start_audio_thread(mixer, [&](std::string_view message) {
        report_audio_failure(message);
        reported.set_value();
    });
    if (reported.get_future().wait_for(patience) != std::future_status::ready)
        return "no failure was reported";

    const std::uint64_t position = mixer->voice(id)->position;
    std::this_thread::sleep_for(300ms); // a few device buffers' time
    return mixer->voice(id)->position == position ? "" : "the mixer was still called after the error";
}

TEST(AudioOutputDeathTest, LostDeviceEndsTheStream)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(end_child(check_lost_device()), testing::ExitedWithCode(0),
                "audio stopped: audio output device disconnected\n");
}
#endif

// The game thread starts and changes voices while SDL's stream thread mixes as fast as the disk
// driver lets it (no delay, writing to the null device); the short voices are all retired by passes.
std::string check_playing_while_streaming()
{
    SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
    SDL_setenv("SDL_DISKAUDIOFILE", null_device, 1);
    SDL_setenv("SDL_DISKAUDIODELAY", "0", 1);
    auto mixer = std::make_shared<mixer::Mixer>();
    const mixer::VoiceId music = mixer->play(test_sound(), 0.5f, true);
    start_audio_thread(mixer, [](std::string_view message) { report_audio_failure(message); });

    const mixer::Sound blip(std::vector<std::int16_t>(64, 1000));
    for (int i = 0; i < 500; ++i) {
        const mixer::VoiceId id = mixer->play(blip, 1.0f, true);
        // Runs of each call, so that passes also fall between calls of one kind.
        for (int j = 0; j < 8; ++j)
            mixer->set_volume(music, j % 2 == 0 ? 0.0f : 0.5f);
        for (int j = 0; j < 8; ++j)
            mixer->set_looping(id, j % 2 == 0);
    }
    if (!wait_for([&] { return mixer->voice_count() == 1; })) return "the stream did not retire the voices";
    return mixer->voice(music).has_value() ? "" : "the looping voice ended";
}

TEST(AudioStreamThreads, GameThreadPlaysWhileTheStreamMixes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(end_child(check_playing_while_streaming()), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace druvel::platform
