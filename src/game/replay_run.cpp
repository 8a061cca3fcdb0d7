/*
 * Plays a recorded run on a game that only simulates, and reduces where it ended to a few values
 * that can be compared. ReplayCursor hands out the records step by step, run_replay feeds them to
 * update, and state_hash folds the resulting game into one number. A run repeats only from the
 * same starting state, which simulation_game builds and restart_run restores.
 */
#include "game/replay_run.hpp"

#include "base/fnv_hash.hpp"
#include "game/builtin_rooms.hpp"
#include "game/update.hpp"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <memory>

namespace druvel::game {

namespace {

// Indexed by a room's kind, so the order must follow TileKind's coloured values; a name left out
// would leave a null pointer for run_end_text to print.
constexpr std::array<const char*, colored_kind_count> room_names = {
    "Red", "Orange", "Yellow", "Green", "Teal", "Aqua", "Cyan", "Blue", "Purple", "Magenta", "Fuchsia"};

void add_vec(base::FnvHash& hash, Vec2 v)
{
    hash.add(v.x);
    hash.add(v.y);
}

} // namespace

Game simulation_game()
{
    Game game;
    game.rooms = builtin_rooms();
    game.mixer = std::make_shared<mixer::Mixer>();
    // The sounds stay empty: which voices play decides nothing in the run.
    game.music_voice = game.mixer->play(mixer::Sound{}, music_volume, true);
    return game;
}

void restart_run(Game& game)
{
    // Done through the handle before it is dropped; afterwards nothing here could reach that
    // voice.
    if (game.move_voice) game.mixer->set_looping(*game.move_voice, false);
    game.move_voice.reset();
    game.mixer->set_volume(game.music_voice, music_volume);
    game.player = Player{};
    game.particles.clear();
    game.rng = Rng{};
    game.mouse = {};
    game.jump_time = 0.0f;
    game.held = HeldDirections{};
    game.dust_time = 0.0f;
    game.entry = RoomEntry{};
    game.music_muted = false;
    game.current_room = TileKind::Blue;
}

std::uint64_t state_hash(const Game& game)
{
    base::FnvHash hash;
    hash.add(game.current_room);
    const Player& player = game.player;
    add_vec(hash, player.pos);
    add_vec(hash, player.vel);
    hash.add(player.air_time);
    hash.add(player.walk_time);
    hash.add(player.facing_left);
    // The count goes in ahead of the particles, so lists of different lengths stay distinct, and
    // as 32 bits because the width of size_t varies by platform.
    hash.add(static_cast<std::uint32_t>(game.particles.size()));
    for (const Particle& p : game.particles) {
        for (const float field : {p.x, p.y, p.vx, p.vy, p.age})
            hash.add(field);
    }
    hash.add(game.rng.high);
    hash.add(game.rng.low);
    add_vec(hash, game.mouse);
    hash.add(game.jump_time);
    game.held.add_to(hash);
    hash.add(game.dust_time);
    hash.add(game.entry.cell.x);
    hash.add(game.entry.cell.y);
    hash.add(game.entry.time);
    hash.add(game.entry.side.has_value());
    if (game.entry.side) hash.add(*game.entry.side);
    hash.add(game.entry.room);
    hash.add(game.music_muted);
    hash.add(game.move_voice.has_value());
    return hash.value();
}

// Members are initialised in declaration order, so replay_ already owns the bytes when reader_
// takes its view of them.
ReplayCursor::ReplayCursor(Replay replay) : replay_(std::move(replay)), reader_(replay_.steps)
{
    next_recorded_ = reader_.next(next_records_);
}

std::span<const InputEvent> ReplayCursor::next_step()
{
    if (finished()) return {};
    const std::uint64_t step = taken_++;
    // With records at steps 0 and 3 of five, the calls give records, nothing, nothing, records,
    // nothing. After the last recorded step next_recorded_ is empty and equals no step.
    if (next_recorded_ != step) return {};
    // The swap keeps the span handed out apart from the vector that the next line decodes into;
    // the span holds until a later call swaps again.
    std::swap(taking_, next_records_);
    next_recorded_ = reader_.next(next_records_);
    return taking_;
}

RunEnd run_replay(Game& game, Replay replay)
{
    ReplayCursor cursor(std::move(replay));
    while (!cursor.finished())
        update(game, cursor.next_step());
    return {.steps = cursor.steps_taken(),
            .room = game.current_room,
            .position = game.player.pos,
            .hash = state_hash(game)};
}

std::string run_end_text(const RunEnd& end)
{
    // The longest text has 104 characters, with a 20-digit step count, a 7-letter room and two
    // 15-character floats, so nothing is cut off.
    std::array<char, 160> text{};
    // Nine significant digits give every float back exactly.
    std::snprintf(text.data(), text.size(),
                  "steps %" PRIu64 "\nroom %s\nposition %.9g %.9g\nstate %016" PRIx64 "\n", end.steps,
                  room_names[index(end.room)], static_cast<double>(end.position.x),
                  static_cast<double>(end.position.y), end.hash);
    return text.data();
}

} // namespace druvel::game
