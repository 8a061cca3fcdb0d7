/*
 * Builds a game around a mixer, drives it through update and turns the mixer's voices into
 * comparable values. add_drawing is a separate step after make_test_world, for tests that draw.
 * Taking next_voice_id before a step and passing it to voices_from afterwards gives just the
 * voices started in between.
 */
#include "test_world.hpp"

#include "base/fatal.hpp"
#include "game/builtin_rooms.hpp"
#include "game/room.hpp"
#include "game/update.hpp"
#include "game_atlas.hpp"
#include "graphics/sprite_program.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <memory>

namespace druvel::game::testing {

namespace {

// Every sound of a different length, so that a voice's sound can be told by its samples.
mixer::Sound sound_of(std::size_t length, std::int16_t value)
{
    return mixer::Sound(std::vector<std::int16_t>(length, value));
}

} // namespace

Room room_from(const std::string& text)
{
    auto room = parse_room(text);
    // The message is evaluated only when the check fails, so error() is not called on a parsed
    // room.
    EXPECT_TRUE(room.has_value()) << room.error();
    return room.value_or(Room{});
}

Game make_test_world()
{
    Game game;
    game.rooms = builtin_rooms();
    game.mixer = std::make_shared<mixer::Mixer>();
    game.move_sound = sound_of(20, 1);
    game.jump_sound = sound_of(21, 2);
    game.land_sound = sound_of(22, 3);
    game.stop_sound = sound_of(23, 4);
    game.enter_sound = sound_of(24, 5);
    game.music_voice = game.mixer->play(sound_of(25, 6), 0.5f, true);
    return game;
}

void add_drawing(Game& game, gl::GlContext& gl)
{
    const auto made = [](auto result) {
        if (!result) base::fatal("the recording GL refused a resource");
        return std::move(*result);
    };
    // The recording GL numbers objects as they are created, so reordering these calls changes the
    // names seen in recorded calls.
    game.program = made(graphics::create_sprite_program(gl));
    game.atlas_texture = made(gl.create_texture(gl::TextureFormat::Rgba, 1024, 1024));
    game.sprite_mesh = made(gl.create_mesh());
    game.hud_mesh = made(gl.create_mesh());
    game.room_quad = made(gl.create_mesh());
    graphics::upload_batch(game.room_quad, graphics::room_quad_batch());
    for (auto& image : game.room_images)
        image = made(gl.create_texture(gl::TextureFormat::Rgba, 225, 225));
    game.player_sprite = test::player_sheet();
    game.speaker_sprite = test::speaker_sheet();
    game.dust_sprite = test::dust_sheet();
}

void step(Game& game, std::initializer_list<game::InputEvent> input)
{
    update(game, std::span<const game::InputEvent>(input.begin(), input.size()));
}

void steps(Game& game, int count)
{
    for (int i = 0; i < count; ++i)
        update(game, {});
}

void place_standing(Game& game, TileKind room, Vec2 pos)
{
    game.current_room = room;
    game.player.pos = pos;
    game.player.vel = {0.0f, 0.0f};
    game.player.air_time = 0.0f;
    game.player.walk_time = -1.0f;
    // The held keys and jump time belong to the game, not the player, and are reset too so that
    // input from earlier steps does not act on the next one.
    game.held = {};
    game.jump_time = 1.0f;
}

void PrintTo(const HeardVoice& voice, std::ostream* os)
{
    *os << voice.sound << " at " << voice.volume << (voice.looping ? " looping" : "");
}

std::vector<HeardVoice> voices_from(const Game& game, mixer::VoiceId first)
{
    const std::pair<const mixer::Sound*, const char*> names[] = {
        {&game.move_sound, "move"}, {&game.jump_sound, "jump"},   {&game.land_sound, "land"},
        {&game.stop_sound, "stop"}, {&game.enter_sound, "enter"},
    };
    std::vector<HeardVoice> heard;
    const mixer::VoiceId end = next_voice_id(game);
    for (mixer::VoiceId id = first; id < end; ++id) {
        const std::optional<mixer::Voice> voice = game.mixer->voice(id);
        if (!voice) continue;
        std::string name = id == game.music_voice ? "music" : "other";
        // Sounds are matched by the address of their samples, not by length or value, so a voice
        // must share its samples with the game's Sound. The music is in none of these fields and
        // is told by its id.
        for (const auto& [sound, sound_name] : names)
            if (voice->sound.samples().data() == sound->samples().data()) name = sound_name;
        heard.push_back({name, voice->volume, voice->looping});
    }
    return heard;
}

mixer::VoiceId next_voice_id(const Game& game)
{
    return game.mixer->voice_count();
}

} // namespace druvel::game::testing

namespace druvel::game {

// GoogleTest finds these printers by argument-dependent lookup, so they must stay in the namespace
// of the types they print.
void PrintTo(TileKind kind, std::ostream* os)
{
    // Indexed by the enum's value, so the order here must follow TileKind; an index past the end
    // prints the fallback.
    constexpr const char* names[] = {"Red",  "Orange", "Yellow",  "Green",   "Teal",  "Aqua", "Cyan",
                                     "Blue", "Purple", "Magenta", "Fuchsia", "Empty", "Wall"};
    const auto i = static_cast<std::size_t>(kind);
    *os << (i < std::size(names) ? names[i] : "TileKind?");
}

void PrintTo(Side side, std::ostream* os)
{
    constexpr const char* names[] = {"Left", "Right", "Top"};
    const auto i = static_cast<std::size_t>(side);
    *os << (i < std::size(names) ? names[i] : "Side?");
}

void PrintTo(Cell cell, std::ostream* os)
{
    *os << "(" << cell.x << ", " << cell.y << ")";
}

// Nine significant digits tell any two different floats apart, so unequal positions do not print
// alike.
void PrintTo(Vec2 v, std::ostream* os)
{
    *os << std::setprecision(9) << "(" << v.x << ", " << v.y << ")";
}

} // namespace druvel::game
