// Which run directions the player holds, and through what. A direction is held while any of its
// sources holds it: its letter key, its arrow key, or a controller's d-pad or left stick. Each
// source is kept on its own, so that letting go of one never stops the player while another still
// holds the direction, and a controller that is unplugged lets go of all it held.
#pragma once

#include "base/fnv_hash.hpp"
#include "game/input_event.hpp"

#include <array>
#include <cstddef>
#include <vector>

namespace druvel::game {

// How far the left stick must lean, past this, before it holds a direction: a stick at rest is
// seldom at 0.
constexpr float stick_dead_zone = 0.25f;

class HeldDirections {
  public:
    // Takes one record into account; records that hold no direction change nothing.
    void apply(const InputEvent& event);

    bool left() const;
    bool right() const;

    // The controllers that hold a slot now, to be let go when their records stop coming.
    std::vector<PadId> pads_in_use() const;

    // Everything held, for the hash of a run's state.
    void add_to(base::FnvHash& hash) const;

  private:
    struct Pad {
        PadId id = 0;
        bool in_use = false;
        bool dpad_left = false;
        bool dpad_right = false;
        float stick_x = 0.0f;
    };
    // Controllers beyond this many at once still jump and mute, but do not run.
    static constexpr std::size_t max_pads = 8;

    // The controller's slot, taken on its first record that holds something; nullptr when every
    // slot is taken (`take` false: also when it has none).
    Pad* pad(PadId id, bool take);

    bool letter_left_ = false;
    bool letter_right_ = false;
    bool arrow_left_ = false;
    bool arrow_right_ = false;
    std::array<Pad, max_pads> pads_{};
};

} // namespace druvel::game
