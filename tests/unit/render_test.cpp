// Drawing a frame, against the recording GL: which draws happen in which order, with which
// meshes, textures, transforms and fades.
#include "fake_gl.hpp"
#include "game/builtin_rooms.hpp"
#include "game/render.hpp"
#include "game/view.hpp"
#include "game_atlas.hpp"
#include "test_world.hpp"
#include "graphics/sprite_program.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace druvel::game {
namespace {

using graphics::AtlasRect;
using graphics::Vertex;
using test::FakeGl;

template <class T, class E> T ok(std::expected<T, E> result)
{
    EXPECT_TRUE(result.has_value());
    return std::move(*result);
}

// The game's drawing resources as construction makes them, with the sheets where the atlas puts
// them, but blank textures: enough to draw frames against the recording GL.
class RenderTest : public ::testing::Test {
  protected:
    RenderTest()
    {
        game.rooms = builtin_rooms();
        testing::add_drawing(game, gl);
        game.mixer = std::make_shared<mixer::Mixer>();
        // Building the drawing resources makes GL calls of its own. Forgetting them here lets the
        // tests compare the recorded calls with what one frame issues.
        fake.clear_calls();
    }

    GLuint texture_name(const gl::Texture& texture) const { return texture.handle.name(); }
    GLuint vertex_array(const gl::Mesh& mesh) const { return mesh.vertex_array.name(); }

    std::vector<float> transform_of(const FakeGl::Draw& draw) const
    {
        return draw.uniforms.at("u_transform").floats;
    }
    float alpha_of(const FakeGl::Draw& draw) const { return draw.uniforms.at("u_alpha").floats.at(0); }

    // Sets up the entry alone and leaves the player and the current room as they were, so a frame
    // still has the old room to draw. The time is written directly, with no update steps, which
    // lets a test look at an exact moment.
    void enter(TileKind room, Side side, Cell cell, float time)
    {
        game.entry.room = room;
        game.entry.side = side;
        game.entry.cell = cell;
        game.entry.time = time;
    }

    // The order of these members matters: the context is built from the fake's functions, so the
    // fake comes first. Members are destroyed in reverse, so the game, which holds the textures
    // and meshes, goes while the context and the fake still exist.
    FakeGl fake;
    gl::GlContext gl{fake.functions()};
    Game game;
};

// Flattens a matrix into the form in which the fake keeps a uniform's floats, so that the two
// compare exactly, element by element.
std::vector<float> as_vector(const Mat3& m)
{
    return {m.begin(), m.end()};
}

// The smallest box around a draw's vertices, as (x0, y0, x1, y1).
std::array<float, 4> bounds(const std::vector<Vertex>& vertices)
{
    // The box starts inside out, so the first vertex replaces all four sides. With no vertices it
    // stays that way and matches no real box.
    std::array<float, 4> box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const Vertex& v : vertices)
        box = {std::min(box[0], v.x), std::min(box[1], v.y), std::max(box[2], v.x), std::max(box[3], v.y)};
    return box;
}

TEST_F(RenderTest, PlainFrameClearsThenDrawsPlayerDustRoomAndSpeaker)
{
    // Two motes share one draw: at six vertices a quad, that makes the count of 12 expected below.
    game.particles = {{5.0f, 5.0f, 0.0f, 0.0f, 0.0f}, {6.0f, 5.0f, 0.0f, 0.0f, 0.1f}};
    render(game, gl);

    // The opening parenthesis in the prefix keeps glClearColor out of the match, so this also
    // checks that the frame clears exactly once.
    EXPECT_EQ(fake.calls_starting_with("glClear("),
              (std::vector<std::string>{"glClear(GL_COLOR_BUFFER_BIT)"}));
    EXPECT_EQ(fake.calls_starting_with("glClearColor"),
              (std::vector<std::string>{fmt::format("glClearColor({}, {}, {}, {})", 141 / 255.0f,
                                                    150 / 255.0f, 179 / 255.0f, 1.0f)}));
    const auto& draws = fake.draws();
    ASSERT_EQ(draws.size(), 4u);

    const GLuint atlas = texture_name(game.atlas_texture);
    const GLuint blue_room = texture_name(game.room_images[index(TileKind::Blue)]);
    struct Expected {
        GLuint vertex_array;
        GLuint texture;
        GLsizei count;
        Mat3 transform;
    };
    // In draw order. The player and the dust go through the same mesh one after the other, so the
    // vertices read further down have to be those each draw had when it was issued, not what the
    // mesh holds at the end.
    const Expected expected[] = {
        {vertex_array(game.sprite_mesh), atlas, 6, world_transform},  // the player
        {vertex_array(game.sprite_mesh), atlas, 12, world_transform}, // two dust motes
        {vertex_array(game.room_quad), blue_room, 6, world_transform},
        {vertex_array(game.hud_mesh), atlas, 6, pixels_transform}, // the speaker
    };
    for (std::size_t i = 0; i < draws.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(draws[i].framebuffer, 0u);
        EXPECT_EQ(draws[i].vertex_array, expected[i].vertex_array);
        EXPECT_EQ(draws[i].textures.at(0), expected[i].texture);
        EXPECT_EQ(draws[i].count, expected[i].count);
        EXPECT_EQ(transform_of(draws[i]), as_vector(expected[i].transform));
        EXPECT_EQ(alpha_of(draws[i]), 1.0f);
    }

    // The player stands centred on its position, a cell wide and high.
    EXPECT_EQ(bounds(draws[0].vertices<Vertex>()), (std::array<float, 4>{1.5f, 1.5f, 2.5f, 2.5f}));
    // Dust in the room's dust shade; the speaker at its button, twice its sprite size.
    const auto dust = draws[1].vertices<Vertex>();
    EXPECT_EQ(dust[0].color, (graphics::Color{77 / 255.0f, 87 / 255.0f, 120 / 255.0f, 1.0f}));
    EXPECT_EQ(bounds(draws[3].vertices<Vertex>()), (std::array<float, 4>{8.0f, 645.0f, 26.0f, 667.0f}));
}

TEST_F(RenderTest, SpritesShowTheFramesOfTheirState)
{
    // Turns a quad's first vertex back into a pixel column of the atlas. Quad n starts at vertex n
    // * 6, and rounding absorbs the float error of scaling u by 1024.
    const auto u_of = [](const FakeGl::Draw& draw, std::size_t quad) {
        return std::lround(draw.vertices<Vertex>().at(quad * 6).u * 1024.0f);
    };
    game.player.vel.y = 3.0f; // rising: the jump frame
    // The last field chooses the mote's frame: 0, 0.1 and 0.19 give columns 430, 434 and 438, each
    // frame 4 pixels further right.
    game.particles = {{5, 5, 0, 0, 0.0f}, {5, 5, 0, 0, 0.1f}, {5, 5, 0, 0, 0.19f}};
    game.music_muted = true;
    render(game, gl);
    const auto& draws = fake.draws();
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(u_of(draws[0], 0), 275 + 7 * 15);
    EXPECT_EQ(u_of(draws[1], 0), 430);
    EXPECT_EQ(u_of(draws[1], 1), 434);
    EXPECT_EQ(u_of(draws[1], 2), 438);
    EXPECT_EQ(u_of(draws[3], 0), 411) << "the crossed-out note while muted";

    game.music_muted = false;
    render(game, gl);
    // The speaker is the last draw of a frame, so the back of the list is the second frame's
    // speaker whether or not the first frame's draws are still recorded.
    EXPECT_EQ(u_of(fake.draws().back(), 0), 420) << "the note while the music plays";
}

TEST_F(RenderTest, FacingLeftMirrorsThePlayerAroundItsPosition)
{
    game.player.facing_left = true;
    // A copy taken before drawing, so that a mirroring written into the game's own sheet would
    // show up in the comparisons below.
    const graphics::SpriteSheet sheet = game.player_sprite;
    render(game, gl);
    const auto player = fake.draws().at(0).vertices<Vertex>();
    EXPECT_GT(player[0].x, player[1].x) << "the bottom-left corner lies right of the bottom-right one";
    EXPECT_EQ(player[0].x, 2.5f) << "the sprite's pixel 0 is placed by m31 = +0.5 from the player's x";
    EXPECT_EQ(game.player_sprite.frames, sheet.frames) << "drawing leaves the game's sheet as it was";
    EXPECT_EQ(game.player_sprite.transform, sheet.transform) << "drawing leaves the game's sheet as it was";
    // Mirroring swaps the corners' x, 2.5 and 1.5, about the player's x of 2, so the box is the
    // same as when facing right.
    EXPECT_EQ(bounds(player), (std::array<float, 4>{1.5f, 1.5f, 2.5f, 2.5f}));
}

TEST_F(RenderTest, EntryFrameZoomsTheOldRoomAndFadesTheNewOneIn)
{
    // Walking from the Blue room into its Green block from the left.
    enter(TileKind::Green, Side::Left, {13, 1}, 0.2f);
    render(game, gl);

    const auto& draws = fake.draws();
    ASSERT_EQ(draws.size(), 5u);
    const GLuint atlas = texture_name(game.atlas_texture);
    // Unlike in a plain frame, the old room comes before the sprites. The entered room follows
    // them, so it fades in over the old scene, and the speaker is still last.
    const GLuint expected_textures[] = {texture_name(game.room_images[index(TileKind::Blue)]), atlas, atlas,
                                        texture_name(game.room_images[index(TileKind::Green)]), atlas};
    const GLuint expected_arrays[] = {vertex_array(game.room_quad), vertex_array(game.sprite_mesh),
                                      vertex_array(game.sprite_mesh), vertex_array(game.room_quad),
                                      vertex_array(game.hud_mesh)};
    for (std::size_t i = 0; i < draws.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(draws[i].textures.at(0), expected_textures[i]);
        EXPECT_EQ(draws[i].vertex_array, expected_arrays[i]);
    }
    // The zoom centres on the entered cell, (13, 1). The expected matrices come from the view
    // functions with the same arguments, so this checks which transform each draw gets, not the
    // arithmetic inside it.
    const auto zoom = as_vector(zoom_transform(0.2f, 13.0f, 1.0f));
    EXPECT_EQ(transform_of(draws[0]), zoom);
    EXPECT_EQ(transform_of(draws[1]), zoom);
    EXPECT_EQ(transform_of(draws[3]), as_vector(inner_transform(0.2f, 13.0f, 1.0f)));
    EXPECT_EQ(alpha_of(draws[2]), 1.0f);
    EXPECT_EQ(alpha_of(draws[3]), 0.0f) << "the entered room is still invisible at t = 0.2";
    EXPECT_EQ(alpha_of(draws[4]), 0.0f) << "the speaker fades with it";
}

TEST_F(RenderTest, EntryFadeAndZoomAtItsEdges)
{
    struct Case {
        float t;
        float alpha;
    };
    // The fade is still 0 at 0.25 and half done at 0.375, which fits a straight ramp: (0.375 -
    // 0.25) * 4 = 0.5. These times are exact in binary, so the alphas can be compared without a
    // tolerance.
    for (const Case c : {Case{0.0f, 0.0f}, Case{0.25f, 0.0f}, Case{0.375f, 0.5f}}) {
        SCOPED_TRACE(c.t);
        fake.clear_calls();
        enter(TileKind::Green, Side::Left, {13, 1}, c.t);
        // Indexes below count from here, so draws left from an earlier case cannot be mistaken for
        // this frame's.
        const std::size_t before = fake.draws().size();
        render(game, gl);
        const auto& draws = fake.draws();
        ASSERT_EQ(draws.size(), before + 5);
        EXPECT_EQ(alpha_of(draws[before + 3]), c.alpha);
        EXPECT_EQ(alpha_of(draws[before + 4]), c.alpha);
        // At time 0 the old scene must look just as it did before the entry, or the picture would
        // jump as the zoom begins.
        if (c.t == 0.0f) {
            EXPECT_EQ(transform_of(draws[before]), as_vector(world_transform)) << "no zoom yet";
            EXPECT_EQ(bounds(draws[before + 1].vertices<Vertex>()),
                      (std::array<float, 4>{1.5f, 1.5f, 2.5f, 2.5f}))
                << "the player at full size where it stands";
        }
    }
}

TEST_F(RenderTest, EntryIntoARoomWithoutThatEntranceStops)
{
    // The Red room has no left entrance.
    enter(TileKind::Red, Side::Left, {13, 1}, 0.1f);
    // The frame is drawn in a child process, which must die with "entrance" in its error output.
    // Where death tests are not supported, the check is skipped.
    EXPECT_DEATH_IF_SUPPORTED(render(game, gl), "entrance");
}

} // namespace
} // namespace druvel::game
