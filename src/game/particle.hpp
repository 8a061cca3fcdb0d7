// Dust motes: puffed from the player's feet while it walks and when it lands, they fly up,
// slow down and vanish after a fifth of a second.
#pragma once

#include "game/geometry.hpp"
#include "game/rng.hpp"

#include <vector>

namespace druvel::game {

struct Particle {
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    float age = 0.0f; // seconds since emission
    friend constexpr bool operator==(const Particle&, const Particle&) = default;
};

inline constexpr float particle_lifetime = 0.2f; // seconds

// An empty list of motes with room for more than play ever raises at once (walking keeps about
// eight alive, a landing adds ten), so that steady play never grows it.
std::vector<Particle> particle_list();

// One step of every mote, last to first; an expired mote is replaced by the last one.
void advance_particles(std::vector<Particle>& particles);

// Appends one mote at `feet` (the middle of the bottom of the player's hitbox), scattered up to
// a quarter cell sideways, flying upwards between 45 and 135 degrees at up to `max_speed`.
void emit_particle(std::vector<Particle>& particles, Rng& rng, Vec2 feet, float max_speed);

} // namespace druvel::game
