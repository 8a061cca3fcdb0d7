#include "game/new_game.hpp"

#include "assets.hpp"
#include "base/fatal.hpp"
#include "game/builtin_rooms.hpp"
#include "game/room_image.hpp"
#include "game/room_preview.hpp"
#include "game/sprite_sheets.hpp"
#include "game/view.hpp"
#include "graphics/sprite_batch.hpp"
#include "graphics/sprite_program.hpp"
#include "graphics/texture_atlas.hpp"

#include <utility>

namespace druvel::game {

namespace {

using base::value_or_fatal;

gl::Mesh new_mesh(gl::GlContext& gl)
{
    return value_or_fatal(gl.create_mesh());
}

graphics::SpriteSheet new_sheet(graphics::TextureAtlas& atlas, std::span<const std::uint8_t> png,
                                const SheetLayout& layout)
{
    return sprite_sheet(value_or_fatal(atlas.add_image(png)), layout);
}

mixer::Sound load_sound(std::span<const std::uint8_t> stream)
{
    return value_or_fatal(mixer::Mixer::load(stream));
}

} // namespace

Game new_game(gl::GlContext& gl, std::shared_ptr<mixer::Mixer> mixer)
{
    Game game;
    game.program = value_or_fatal(graphics::create_sprite_program(gl));

    graphics::TextureAtlas atlas = value_or_fatal(graphics::create_texture_atlas(gl));
    game.atlas_texture = atlas.texture;

    game.sprite_mesh = new_mesh(gl);
    game.hud_mesh = new_mesh(gl);
    game.room_quad = new_mesh(gl);
    graphics::upload_batch(game.room_quad, graphics::room_quad_batch());

    // The order of the atlas insertions decides where every image lands.
    const graphics::AtlasRect wall_sheet = value_or_fatal(atlas.add_image(assets::sprites_wall_png));

    // Every preview exists before any room is drawn, so that a room can show any room,
    // itself included.
    game.rooms = builtin_rooms();
    RoomPreviews previews;
    for (std::size_t k = 0; k < colored_kind_count; ++k) {
        const auto pixels = preview_pixels(game.rooms[k], static_cast<TileKind>(k));
        previews[k] = value_or_fatal(atlas.add_pixels(pixels, preview_size, preview_size));
    }
    for (std::size_t k = 0; k < colored_kind_count; ++k) {
        const auto batch = room_image_batch(game.rooms[k], static_cast<TileKind>(k), wall_sheet, previews);
        game.room_images[k] = value_or_fatal(render_room_image(gl, game.program, game.atlas_texture, batch));
    }

    game.player_sprite = new_sheet(atlas, assets::sprites_player_png, player_layout);
    game.player = Player{};

    game.move_sound = load_sound(assets::sounds_move_ogg);
    game.jump_sound = load_sound(assets::sounds_jump_ogg);
    game.land_sound = load_sound(assets::sounds_land_ogg);
    game.stop_sound = load_sound(assets::sounds_stop_ogg);
    game.enter_sound = load_sound(assets::sounds_enter_ogg);
    // Only the voice keeps the music; the game never plays it again.
    game.music_voice = mixer->play(load_sound(assets::sounds_music_ogg), music_volume, true);
    game.mixer = std::move(mixer);

    game.speaker_sprite = new_sheet(atlas, assets::sprites_speaker_png, speaker_layout);
    game.dust_sprite = new_sheet(atlas, assets::sprites_dust_png, dust_layout);
    return game;
}

} // namespace druvel::game
