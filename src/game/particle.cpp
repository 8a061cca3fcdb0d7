/*
 * Keeps the dust motes in an unordered vector, where removal costs one copy and emission draws
 * from the game's random generator.
 */
#include "game/particle.hpp"

#include "game/portable_math.hpp"
#include "game/time_step.hpp"
#include "game/tuning.hpp"

namespace druvel::game {

using tuning::dust_drag;
using tuning::dust_scatter;
using tuning::radians_per_degree;

std::vector<Particle> particle_list()
{
    constexpr std::size_t room_for = 64;
    std::vector<Particle> particles;
    particles.reserve(room_for);
    return particles;
}

void advance_particles(std::vector<Particle>& particles)
{
    // The index is tested before it is decremented, so an empty list skips the loop and the
    // unsigned index never wraps while in use.
    for (std::size_t i = particles.size(); i-- > 0;) {
        Particle& p = particles[i];
        // The position moves by the speed before drag, so a new mote's first step is undamped.
        p.x = p.x + p.vx * dt;
        p.y = p.y + p.vy * dt;
        p.vx = p.vx * dust_drag;
        p.vy = p.vy * dust_drag;
        p.age = p.age + dt;
        if (p.age >= particle_lifetime) {
            // The last mote has been advanced already, so it can take this place.
            particles[i] = particles.back();
            particles.pop_back();
        }
    }
}

void emit_particle(std::vector<Particle>& particles, Rng& rng, Vec2 feet, float max_speed)
{
    // Each draw takes the generator's next number, so reordering them changes the dust a given
    // seed produces.
    const float angle = uniform(rng, 45.0f, 135.0f) * radians_per_degree;
    const float speed = uniform(rng, 0.0f, max_speed);
    const float offset = uniform(rng, -dust_scatter, dust_scatter);
    particles.push_back(
        {feet.x + offset, feet.y, portable_cos(angle) * speed, portable_sin(angle) * speed, 0.0f});
}

} // namespace druvel::game
