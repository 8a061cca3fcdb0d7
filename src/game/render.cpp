#include "game/render.hpp"

#include "base/fatal.hpp"
#include "game/room_shades.hpp"
#include "game/view.hpp"
#include "graphics/sprite_batch.hpp"
#include "graphics/sprite_program.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory_resource>

namespace druvel::game {

namespace {

using base::value_or_fatal;

void set(gl::Program& program, std::size_t slot, gl::UniformValue value)
{
    value_or_fatal(program.set_uniform(slot, std::move(value)));
}

void set_transform(gl::Program& program, const Mat3& transform)
{
    set(program, graphics::transform_slot, gl::UniformValue::Mat3{transform});
}

// Where a frame goes, and how: into `target` (null: the window) through the game's one program.
struct Canvas {
    gl::GlContext& gl;
    const gl::Framebuffer* target;
};

void draw(Canvas canvas, const Game& game, const gl::Mesh& mesh)
{
    value_or_fatal(canvas.gl.draw(game.program, mesh, canvas.target));
}

void upload_and_draw(Canvas canvas, Game& game, gl::Mesh& mesh, const graphics::SpriteBatch& batch)
{
    graphics::upload_batch(mesh, batch);
    draw(canvas, game, mesh);
}

// Where the player enters the room behind the block: that room's entrance on the entry's side.
Cell entrance_for(const Room& room, Side side)
{
    const std::optional<Cell>& cell = entrance(room, side);
    if (!cell) base::fatal("the entered room has no entrance on the side of the entry");
    return *cell;
}

// Two of the entered room's cells outward from its entrance.
Vec2 outward(Side side)
{
    switch (side) {
    case Side::Left:
        return {-2.0f, 0.0f};
    case Side::Right:
        return {2.0f, 0.0f};
    case Side::Top:
        break;
    }
    return {0.0f, 2.0f};
}

void draw_plain(Canvas canvas, Game& game, std::uint32_t frame, const graphics::SpriteBatch& dust,
                std::pmr::memory_resource& scratch)
{
    set_transform(game.program, world_transform);
    const Vec2 origin = game.player_sprite.origin;
    const SpriteTransform placed = player_transform(game.player.facing_left, origin.x, origin.y);

    graphics::SpriteBatch player = graphics::batch_in(scratch);
    graphics::push_frame(game.player_sprite, frame, placed, game.player.pos.x, game.player.pos.y,
                         graphics::white, player);
    graphics::upload_batch(game.sprite_mesh, player);
    set(game.program, graphics::texture_slot, game.atlas_texture);
    draw(canvas, game, game.sprite_mesh);
    upload_and_draw(canvas, game, game.sprite_mesh, dust);

    // The room goes over the player and the dust: walls hide what is behind them.
    set(game.program, graphics::texture_slot, game.room_images[index(game.current_room)]);
    draw(canvas, game, game.room_quad);
}

void draw_entry(Canvas canvas, Game& game, std::uint32_t frame, const graphics::SpriteBatch& dust,
                std::pmr::memory_resource& scratch)
{
    const RoomEntry& entry = game.entry;
    const float t = entry.time;
    const float cx = static_cast<float>(entry.cell.x);
    const float cy = static_cast<float>(entry.cell.y);
    const Cell cell = entrance_for(game.rooms[index(entry.room)], *entry.side);
    const EntryPath path{{cx, cy},
                         {static_cast<float>(cell.x), static_cast<float>(cell.y)},
                         outward(*entry.side),
                         game.player.hitbox.y};

    const EntryPlayer drawn = entry_player(t, game.player.pos, path);
    const Vec2 origin = game.player_sprite.origin;
    const SpriteTransform placed =
        entry_player_transform(game.player.facing_left, drawn.scale, origin.x, origin.y);
    graphics::SpriteBatch player = graphics::batch_in(scratch);
    graphics::push_frame(game.player_sprite, frame, placed, drawn.position.x, drawn.position.y,
                         graphics::white, player);

    set_transform(game.program, zoom_transform(t, cx, cy));
    graphics::upload_batch(game.sprite_mesh, player);
    set(game.program, graphics::texture_slot, game.room_images[index(game.current_room)]);
    draw(canvas, game, game.room_quad);
    set(game.program, graphics::texture_slot, game.atlas_texture);
    draw(canvas, game, game.sprite_mesh);
    upload_and_draw(canvas, game, game.sprite_mesh, dust);

    // The entered room fades in over the block; the speaker button keeps this fade too.
    set(game.program, graphics::alpha_slot, gl::UniformValue::Float{entry_alpha(t)});
    set_transform(game.program, inner_transform(t, cx, cy));
    set(game.program, graphics::texture_slot, game.room_images[index(entry.room)]);
    draw(canvas, game, game.room_quad);
}

} // namespace

void render(Game& game, gl::GlContext& gl, const gl::Framebuffer* target)
{
    const Canvas canvas{gl, target};
    const auto shades = room_shades(game.current_room);
    const graphics::Color background = color_of(shades[0]);
    gl.clear(target, background.r, background.g, background.b, background.a);

    const std::uint32_t frame = player_frame(game.player.vel.y, game.player.walk_time);

    // A frame's quads are few (the player, the dust, the speaker): their vertices come from this
    // buffer, so steady play draws without touching the heap. A frame thick with dust that
    // outgrows it takes the rest from the heap.
    std::array<std::byte, 16384> buffer;
    std::pmr::monotonic_buffer_resource scratch(buffer.data(), buffer.size());

    graphics::SpriteBatch dust = graphics::batch_in(scratch);
    dust.vertices.reserve(game.particles.size() * graphics::vertices_per_quad);
    const graphics::Color dust_color = color_of(shades[2]);
    for (const Particle& particle : game.particles)
        graphics::push_frame(game.dust_sprite, dust_frame(particle.age), particle.x, particle.y, dust_color,
                             dust);

    set(game.program, graphics::alpha_slot, gl::UniformValue::Float{1.0f});
    if (game.entry.side)
        draw_entry(canvas, game, frame, dust, scratch);
    else
        draw_plain(canvas, game, frame, dust, scratch);

    graphics::SpriteBatch speaker = graphics::batch_in(scratch);
    graphics::push_frame(game.speaker_sprite, game.music_muted ? 0 : 1, game.mute_button.x,
                         game.mute_button.y, graphics::white, speaker);
    set(game.program, graphics::texture_slot, game.atlas_texture);
    set_transform(game.program, pixels_transform);
    upload_and_draw(canvas, game, game.hud_mesh, speaker);
}

} // namespace druvel::game
