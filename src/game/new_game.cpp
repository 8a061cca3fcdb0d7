/*
 * Builds the running game in two stages. The first makes a GameContent without GL: it draws the
 * room previews in memory and decodes the sheets and sounds. The second consumes that content,
 * fills the texture atlas, draws each room into a texture of its own, and moves the rooms and
 * sounds into the Game. Results that may be failures are unwrapped by value_or_fatal, which stops
 * the program, so callers get no half-built game to handle.
 */
#include "game/new_game.hpp"

#include "assets.hpp"
#include "base/fatal.hpp"
#include "game/builtin_rooms.hpp"
#include "game/room_image.hpp"
#include "game/room_preview.hpp"
#include "game/sprite_sheets.hpp"
#include "game/view.hpp"
#include "graphics/png_image.hpp"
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

graphics::SpriteSheet new_sheet(graphics::TextureAtlas& atlas, const graphics::RgbaImage& image,
                                const SheetLayout& layout)
{
    // The sheet is cut from the rectangle the atlas assigns, so the pixels have to be added first.
    return sprite_sheet(value_or_fatal(atlas.add_pixels(image.pixels, image.width, image.height)), layout);
}

graphics::RgbaImage decode_sheet(std::span<const std::uint8_t> png)
{
    return value_or_fatal(graphics::decode_png(png));
}

mixer::Sound load_sound(std::span<const std::uint8_t> stream)
{
    return value_or_fatal(mixer::Mixer::load(stream));
}

} // namespace

GameContent load_content()
{
    return load_content(builtin_rooms());
}

GameContent load_content(RoomMap rooms)
{
    GameContent content;
    // The previews are drawn from content.rooms, so the rooms must be in place before the loop.
    content.rooms = std::move(rooms);
    // Here k is both array index and kind, which works only while the coloured kinds are numbered
    // from 0 in the map's order.
    for (std::size_t k = 0; k < colored_kind_count; ++k)
        content.previews[k] = preview_pixels(content.rooms[k], static_cast<TileKind>(k));
    content.wall_sheet = decode_sheet(assets::sprites_wall_png);
    content.player_sheet = decode_sheet(assets::sprites_player_png);
    content.speaker_sheet = decode_sheet(assets::sprites_speaker_png);
    content.dust_sheet = decode_sheet(assets::sprites_dust_png);
    content.move_sound = load_sound(assets::sounds_move_ogg);
    content.jump_sound = load_sound(assets::sounds_jump_ogg);
    content.land_sound = load_sound(assets::sounds_land_ogg);
    content.stop_sound = load_sound(assets::sounds_stop_ogg);
    content.enter_sound = load_sound(assets::sounds_enter_ogg);
    content.music = load_sound(assets::sounds_music_ogg);
    return content;
}

Game new_game(gl::GlContext& gl, std::shared_ptr<mixer::Mixer> mixer)
{
    return new_game(gl, std::move(mixer), load_content());
}

Game new_game(gl::GlContext& gl, std::shared_ptr<mixer::Mixer> mixer, GameContent content)
{
    Game game;
    game.program = value_or_fatal(graphics::create_sprite_program(gl));

    graphics::TextureAtlas atlas = value_or_fatal(graphics::create_texture_atlas(gl));
    // This copy names the same GL texture as the atlas, so the images added later are visible
    // through it as well.
    game.atlas_texture = atlas.texture;

    game.sprite_mesh = new_mesh(gl);
    game.hud_mesh = new_mesh(gl);
    game.room_quad = new_mesh(gl);
    graphics::upload_batch(game.room_quad, graphics::room_quad_batch());

    // The order of the atlas insertions decides where every image lands.
    const graphics::RgbaImage& wall = content.wall_sheet;
    // Only a local rectangle is kept: the wall goes into the room images below, and Game has no
    // sheet for it.
    const graphics::AtlasRect wall_sheet =
        value_or_fatal(atlas.add_pixels(wall.pixels, wall.width, wall.height));

    // Every preview exists before any room is drawn, so that a room can show any room,
    // itself included.
    game.rooms = std::move(content.rooms);
    RoomPreviews previews;
    for (std::size_t k = 0; k < colored_kind_count; ++k)
        previews[k] = value_or_fatal(atlas.add_pixels(content.previews[k], preview_size, preview_size));
    for (std::size_t k = 0; k < colored_kind_count; ++k) {
        const auto batch = room_image_batch(game.rooms[k], static_cast<TileKind>(k), wall_sheet, previews);
        // Draws with the program and atlas texture already stored in `game`, so both must be set
        // before this loop.
        game.room_images[k] = value_or_fatal(render_room_image(gl, game.program, game.atlas_texture, batch));
    }

    // The room images use only the wall and the previews, so sheets added from here on do not
    // affect them.
    game.player_sprite = new_sheet(atlas, content.player_sheet, player_layout);
    game.player = Player{};

    game.move_sound = std::move(content.move_sound);
    game.jump_sound = std::move(content.jump_sound);
    game.land_sound = std::move(content.land_sound);
    game.stop_sound = std::move(content.stop_sound);
    game.enter_sound = std::move(content.enter_sound);
    // Only the voice keeps the music; the game never plays it again.
    game.music_voice = mixer->play(content.music, music_volume, true);
    // Without this, the content would hold on to the music until the end of the call.
    content.music = {};
    // The pointer is moved only after the music has started; moved earlier, `mixer` would be null
    // in the call to play.
    game.mixer = std::move(mixer);

    game.speaker_sprite = new_sheet(atlas, content.speaker_sheet, speaker_layout);
    game.dust_sprite = new_sheet(atlas, content.dust_sheet, dust_layout);
    // The atlas object ends with this call. The game keeps its texture and the sheets but nothing
    // with which to add further images.
    return game;
}

} // namespace druvel::game
