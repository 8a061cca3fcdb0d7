// The window's own size on Wayland against scripted compositors: the game asks for its 675 x 675 at
// most once for each size the compositor gives, and never answers a refusal with another request.
#include "platform/sdl/own_size.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace druvel::platform {

void PrintTo(const PixelSize& size, std::ostream* out)
{
    *out << size.width << 'x' << size.height;
}

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr PixelSize own{675, 675};
constexpr PixelSize tile{1916, 1026};     // sway's tile on a 1920 x 1080 screen
constexpr PixelSize half_tile{958, 1026}; // the same tile once a second window shares it
constexpr PixelSize screen{2560, 1440};   // fullscreen

// How a compositor answers the game's requests for its own size.
enum class Compositor {
    Accepts,       // as sway does: the window is centred in its tile at its own size
    RefusesOnce,   // gives its size again to the first request only
    RefusesAlways, // gives its size again to every request
};
// A refusal comes this long after the request, as the compositor's answer to the frame the game
// drew at its own size.
constexpr milliseconds refusal_delay = 50ms;
// More requests than this are the fight without end.
constexpr int fight = 20;

// A size change as SDL reports it, `at` after the start.
struct Change {
    milliseconds at;
    PixelSize size;
    bool fullscreen = false;
};

struct Outcome {
    int requests = 0;
    PixelSize size = own; // the window's size after the last change
};

// Hands the compositor's own changes to the game in order, and with them the changes its requests
// bring: SDL reports the requested size at once (it takes it as the window's own), and a refusing
// compositor gives its size again refusal_delay later.
Outcome play(bool wayland, Compositor compositor, const std::vector<Change>& changes)
{
    const steady_clock::time_point start{};
    OwnSizeRequests requests;
    Outcome outcome;
    std::deque<Change> pending(changes.begin(), changes.end());
    while (!pending.empty() && outcome.requests <= fight) {
        const Change change = pending.front();
        pending.pop_front();
        outcome.size = change.size;
        if (answer_size_change(requests, change.size, change.fullscreen, wayland, start + change.at) !=
            OwnSizeAnswer::Ask)
            continue;
        ++outcome.requests;
        const bool refuses = compositor == Compositor::RefusesAlways ||
                             (compositor == Compositor::RefusesOnce && outcome.requests == 1);
        if (refuses) pending.push_front({change.at + refusal_delay, change.size});
        pending.push_front({change.at, own});
    }
    return outcome;
}

TEST(OwnSize, AsksAtMostOnceForEachSizeTheCompositorGives)
{
    using enum Compositor;
    const struct {
        std::string name;
        bool wayland;
        Compositor compositor;
        std::vector<Change> changes;
        int requests;
        PixelSize size;
    } cases[] = {
        {"accepts", true, Accepts, {{0ms, tile}}, 1, own},
        {"refuses once", true, RefusesOnce, {{0ms, tile}}, 1, tile},
        {"refuses always", true, RefusesAlways, {{0ms, tile}}, 1, tile},
        {"refused, the same size later", true, RefusesAlways, {{0ms, tile}, {5s, tile}, {9s, tile}}, 1, tile},
        {"refused, then another size", true, RefusesAlways, {{0ms, tile}, {5s, half_tile}}, 2, half_tile},
        // sway: tiled, floated (it keeps the window's size), tiled again into the same tile.
        {"accepted, the same size later", true, Accepts, {{0ms, tile}, {5s, tile}}, 2, own},
        // A compositor answers within a second: the same size until then is its answer.
        {"accepted, the same size within 1 s", true, Accepts, {{0ms, tile}, {999ms, tile}}, 1, tile},
        {"accepted, the same size after 1 s", true, Accepts, {{0ms, tile}, {1s, tile}}, 2, own},
        {"fullscreen and back", true, Accepts, {{0ms, screen, true}, {5s, own}}, 0, own},
        {"fullscreen, other sizes", true, RefusesAlways, {{0ms, screen, true}, {2s, tile, true}}, 0, tile},
        {"X11", false, Accepts, {{0ms, tile}}, 0, tile},
    };
    for (const auto& c : cases) {
        const Outcome outcome = play(c.wayland, c.compositor, c.changes);
        EXPECT_EQ(outcome.requests, c.requests) << c.name;
        EXPECT_EQ(outcome.size, c.size) << c.name;
    }
}

} // namespace
} // namespace druvel::platform
