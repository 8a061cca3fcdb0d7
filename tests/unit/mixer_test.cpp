#include "mixer/mixer.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace druvel::mixer {
namespace {

TEST(MixerIds, CountUpFromZeroWhicheverThreadPlays)
{
    Mixer mixer;
    const Sound sound(std::vector<std::int16_t>{1, 2, 3});
    EXPECT_EQ(mixer.play(sound, 1.0f, false), 0u);
    VoiceId from_other_thread = 0;
    std::thread([&] { from_other_thread = mixer.play(sound, 1.0f, false); }).join();
    EXPECT_EQ(from_other_thread, 1u);
    EXPECT_EQ(mixer.play(sound, 1.0f, false), 2u);
}

} // namespace
} // namespace druvel::mixer
