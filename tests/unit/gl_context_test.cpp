/*
 * Checks the GL context against a fake driver that records each call as a line of text and hands
 * out object names, so a test can compare exact call sequences without a real GL. Setting fields
 * of the fake, such as a compile status or a set of failing creations, steers later calls into
 * their error paths. Objects made through the context are handles shared with its registries, and
 * a sweep deletes those that only a registry still holds. The tests therefore follow objects from
 * creation through uniform setting and drawing to that sweep. Names come from one counter for all
 * kinds of object, so the expected numbers depend on the order in which a test makes things.
 */
#include "fake_gl.hpp"
#include "gl/gl_context.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace druvel::gl {
namespace {

using test::FakeGl;
using testing::ElementsAre;
using Calls = std::vector<std::string>;

// The identity reads the same by rows and by columns, so tests using it pin the nine values passed
// on but not which of the two orders they are in.
const UniformValue::Mat3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};

// The game's kind of program: a transform, a texture and a fade; position, uv and colour.
ProgramDesc sprite_like_desc(Shader vertex, Shader fragment)
{
    // The order of the uniforms fixes their slot numbers: transform 0, texture 1, alpha 2. A
    // vertex is 2 + 2 + 4 = 8 floats, which at 4 bytes each gives the stride of 32 and the offsets
    // 0, 8 and 16.
    return ProgramDesc{std::move(vertex),
                       std::move(fragment),
                       {{"u_transform", UniformType::Mat3},
                        {"u_texture", UniformType::Texture},
                        {"u_alpha", UniformType::Float}},
                       32,
                       {{"a_pos", 2, 0, AttributeType::Float},
                        {"a_uv", 2, 8, AttributeType::Float},
                        {"a_color", 4, 16, AttributeType::Float}}};
}

// Each test gets a new fixture, so names start again from 1 and the registries start empty. The
// helpers are for objects that must succeed, since they unwrap the result; tests of failures call
// the context directly.
class GlContextTest : public testing::Test {
  protected:
    Shader shader(GLenum kind = GL_VERTEX_SHADER)
    {
        auto made = gl.create_shader(kind, "void main() {}");
        EXPECT_TRUE(made.has_value());
        return *made;
    }
    Program program()
    {
        // Two separate statements, because C++ does not fix the order in which function arguments
        // are evaluated. This way the vertex shader gets the lower name, which the tests count on.
        Shader vertex = shader(GL_VERTEX_SHADER);
        Shader fragment = shader(GL_FRAGMENT_SHADER);
        auto made = gl.create_program(sprite_like_desc(std::move(vertex), std::move(fragment)));
        EXPECT_TRUE(made.has_value()) << made.error();
        return *made;
    }
    Texture texture(std::uint32_t width = 1024, std::uint32_t height = 1024)
    {
        auto made = gl.create_texture(TextureFormat::Rgba, width, height);
        EXPECT_TRUE(made.has_value());
        return *made;
    }
    Mesh mesh()
    {
        auto made = gl.create_mesh();
        EXPECT_TRUE(made.has_value());
        return *made;
    }
    // The framebuffer keeps its own hold on the texture, so callers may pass a temporary, as in
    // framebuffer(texture()).
    Framebuffer framebuffer(const Texture& color)
    {
        auto made = gl.create_framebuffer(color);
        EXPECT_TRUE(made.has_value()) << made.error();
        return *made;
    }
    // Collects and returns only the calls made by that collection.
    Calls collect()
    {
        // Clearing first drops the creation and drawing calls of the test so far. An empty result
        // then means that the sweep itself deleted nothing.
        fake.clear_calls();
        gl.collect_garbage();
        return fake.calls();
    }

    // The fake must be declared before the context: members are initialised in this order, and the
    // context is built from the fake's function table. They are destroyed in reverse, so the fake
    // outlives the context.
    FakeGl fake;
    GlContext gl{fake.functions()};
};

TEST_F(GlContextTest, FakeTableFillsEveryEntryPoint)
{
    const GlFunctions table = fake.functions();
// The function list applies this macro to each of its entries, so a GL function added to the list
// is checked here without a change to the test. The stringised name tells which entry was null.
#define DRUVEL_CHECK_ENTRY(name, type) EXPECT_NE(table.name, nullptr) << #name;
    DRUVEL_GL_FUNCTIONS(DRUVEL_CHECK_ENTRY)
#undef DRUVEL_CHECK_ENTRY
}

TEST_F(GlContextTest, ShaderIsCompiledFromTheSourceAsGivenAndRegistered)
{
    const std::string source = "#version 100\nvoid main() {}";
    auto made = gl.create_shader(GL_FRAGMENT_SHADER, source);
    ASSERT_TRUE(made.has_value());
    // The 27 bytes are 13 for the version line with its newline and 14 for the main function, so
    // nothing was added to the source or cut from it.
    EXPECT_EQ(fake.calls(),
              (Calls{"glCreateShader(GL_FRAGMENT_SHADER) -> 1", "glShaderSource(1, 1, <27 bytes>)",
                     "glCompileShader(1)", "glGetShaderiv(1, GL_COMPILE_STATUS) -> 1"}));
    EXPECT_EQ(fake.shader_source(1), source);
    ASSERT_EQ(gl.shaders.size(), 1u);
    EXPECT_EQ(gl.shaders[0].name(), 1u);
    // One count is the registry's handle and the other is the handle in the returned shader. A
    // count of 1 would make the shader ready for deletion while the caller still uses it.
    EXPECT_EQ(made->handle.use_count(), 2);
}

TEST_F(GlContextTest, CompileFailureReturnsTheInfoLogUnchangedAndRegistersNothing)
{
    fake.compile_status = GL_FALSE;
    fake.shader_log = "0:2(15): error: `nonsense' undeclared\n";
    auto made = gl.create_shader(GL_VERTEX_SHADER, "nonsense");
    ASSERT_FALSE(made.has_value());
    // The log ends in a newline and must still have it here: the message is the driver's text with
    // no prefix and no trimming.
    EXPECT_EQ(made.error().message, fake.shader_log);
    EXPECT_TRUE(gl.shaders.empty());
}

TEST_F(GlContextTest, ProgramLinksThenResolvesUniformsBeforeAttributes)
{
    const Program made = program(); // shaders 1 and 2, program 3
    // Kept in a local so that both iterators below come from the same vector. The first 8 entries
    // are skipped because each of the two shaders takes four calls: create, source, compile and
    // status.
    const Calls calls = fake.calls();
    EXPECT_EQ(
        Calls(calls.begin() + 8, calls.end()),
        (Calls{"glCreateProgram() -> 3", "glAttachShader(3, 1)", "glAttachShader(3, 2)", "glLinkProgram(3)",
               "glGetProgramiv(3, GL_LINK_STATUS) -> 1", "glGetUniformLocation(3, \"u_transform\") -> 0",
               "glGetUniformLocation(3, \"u_texture\") -> 1", "glGetUniformLocation(3, \"u_alpha\") -> 2",
               "glGetAttribLocation(3, \"a_pos\") -> 0", "glGetAttribLocation(3, \"a_uv\") -> 1",
               "glGetAttribLocation(3, \"a_color\") -> 2"}));
    EXPECT_EQ(made.handle.name(), 3u);
    EXPECT_EQ(made.vertex_shader.name(), 1u);
    EXPECT_EQ(made.fragment_shader.name(), 2u);
    EXPECT_THAT(made.uniform_types, ElementsAre(UniformType::Mat3, UniformType::Texture, UniformType::Float));
    ASSERT_EQ(made.uniforms.size(), 3u);
    // The fake gives out locations from 0 in the order of the queries, so here slot and location
    // are equal. No slot has a value until set_uniform fills it.
    for (GLint i = 0; i < 3; ++i) {
        EXPECT_EQ(made.uniforms[static_cast<std::size_t>(i)].location, i);
        EXPECT_FALSE(made.uniforms[static_cast<std::size_t>(i)].value.has_value());
    }
    ASSERT_EQ(made.attributes.size(), 3u);
    // The third attribute stands for all of them: its location comes from the driver, while
    // components and offset are carried over from the description.
    EXPECT_EQ(made.attributes[2].location, 2u);
    EXPECT_EQ(made.attributes[2].components, 4u);
    EXPECT_EQ(made.attributes[2].offset, 16u);
    EXPECT_EQ(made.stride, 32u);
    ASSERT_EQ(gl.programs.size(), 1u);
    EXPECT_EQ(gl.programs[0].name(), 3u);
    EXPECT_EQ(made.functions, gl.functions);
}

TEST_F(GlContextTest, LinkFailureReturnsTheProgramInfoLog)
{
    fake.link_status = GL_FALSE;
    fake.program_log = "error: vertex shader lacks `main'\n";
    // Both shaders compile, so the link is the first step that can fail. Their names are not
    // checked, so the order in which the two arguments are evaluated does not matter.
    auto made = gl.create_program(sprite_like_desc(shader(), shader(GL_FRAGMENT_SHADER)));
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error().message, fake.program_log);
    EXPECT_TRUE(gl.programs.empty());
}

TEST_F(GlContextTest, FirstMissingLocationEndsProgramCreation)
{
    // The last column shows where creation stopped. A missing uniform ends it before any attribute
    // is asked for, hence 0, even when an attribute is missing too, as in the second row. With
    // a_uv missing, a_pos and a_uv were asked for, hence 2; a_color is the third query.
    const struct {
        std::vector<std::string> missing;
        std::string message;
        std::size_t attribute_queries;
    } cases[] = {
        {{"u_texture"}, "could not get location for uniform u_texture", 0},
        {{"u_alpha", "a_pos"}, "could not get location for uniform u_alpha", 0},
        {{"a_uv"}, "could not get location of attribute a_uv", 2},
        {{"a_color"}, "could not get location of attribute a_color", 3},
    };
    for (const auto& c : cases) {
        // A new fake and context for each row keep the missing names and the recorded calls of one
        // case out of the next.
        FakeGl local;
        GlContext context{local.functions()};
        local.missing_locations.insert(c.missing.begin(), c.missing.end());
        auto vertex = context.create_shader(GL_VERTEX_SHADER, "v");
        auto fragment = context.create_shader(GL_FRAGMENT_SHADER, "f");
        auto made = context.create_program(sprite_like_desc(*vertex, *fragment));
        ASSERT_FALSE(made.has_value());
        EXPECT_EQ(made.error().message, c.message);
        EXPECT_EQ(local.calls_starting_with("glGetAttribLocation").size(), c.attribute_queries) << c.message;
        EXPECT_TRUE(context.programs.empty());
    }
}

TEST_F(GlContextTest, ObjectTheGlCannotMakeIsAnError)
{
    // Each row names the GL function that refuses to make an object and the message the caller
    // then gets.
    const struct {
        std::string creator;
        std::string message;
    } cases[] = {
        {"glCreateShader", "could not create a shader object"},
        {"glCreateProgram", "could not create a program object"},
        {"glGenVertexArrays", "could not create a vertex array object"},
        {"glGenBuffers", "could not create a buffer object"},
        {"glGenTextures", "could not create a texture object"},
    };
    for (const auto& c : cases) {
        FakeGl local;
        GlContext context{local.functions()};
        local.failing_creations.insert(c.creator);
        std::string message;
        if (c.creator == "glCreateShader")
            message = context.create_shader(GL_VERTEX_SHADER, "v").error().message;
        // An empty description is enough, since creation ends before the shaders or any names in
        // it are needed.
        if (c.creator == "glCreateProgram") message = context.create_program(ProgramDesc{}).error().message;
        // Vertex arrays and buffers are both reached through create_mesh, which makes one of each,
        // so these two rows share a branch.
        if (c.creator.starts_with("glGen") && c.creator != "glGenTextures")
            message = context.create_mesh().error().message;
        if (c.creator == "glGenTextures")
            message = context.create_texture(TextureFormat::Rgba, 1, 1).error().message;
        EXPECT_EQ(message, c.message);
        // The vertex array registry is left out on purpose of the rows: when the buffer fails, the
        // mesh's vertex array has already been made and registered. The next test follows what
        // becomes of it.
        EXPECT_TRUE(context.shaders.empty() && context.programs.empty() && context.buffers.empty() &&
                    context.textures.empty());
    }
}

TEST_F(GlContextTest, VertexArrayOfAFailedMeshIsDeletedByTheNextSweep)
{
    // A mesh makes its vertex array first, so failing the buffer leaves vertex array 1 with no
    // holder but the registry. That is the state the sweep looks for, so the error path needs no
    // deletion of its own.
    fake.failing_creations.insert("glGenBuffers");
    ASSERT_FALSE(gl.create_mesh().has_value());
    EXPECT_EQ(collect(), (Calls{"glDeleteVertexArrays(1, [1])"}));
    EXPECT_TRUE(gl.vertex_arrays.empty());
}

TEST_F(GlContextTest, MeshIsAVertexArrayAndABufferWithNoVertices)
{
    const Mesh made = mesh();
    // The buffer is 2 and not 1 because the fake counts names across kinds. No bind or upload
    // appears: making a mesh only reserves its two objects.
    EXPECT_EQ(fake.calls(), (Calls{"glGenVertexArrays(1) -> 1", "glGenBuffers(1) -> 2"}));
    EXPECT_EQ(made.vertex_array.name(), 1u);
    EXPECT_EQ(made.buffer.name(), 2u);
    EXPECT_EQ(made.vertex_count, 0u);
    EXPECT_EQ(gl.vertex_arrays.size(), 1u);
    EXPECT_EQ(gl.buffers.size(), 1u);
}

TEST_F(GlContextTest, TextureIsMadeNearestAndClampedWithoutData)
{
    // Width and height differ so that swapping them anywhere on the way would show.
    const Texture made = texture(1024, 512);
    // The minifying filter has to be set, because GL's default one reads mipmaps and only level 0
    // is given storage here; such a texture would count as incomplete. The parameters apply to
    // whichever texture is bound, so the bind comes first. The null pointer allocates the image
    // without filling it.
    EXPECT_EQ(
        fake.calls(),
        (Calls{"glGenTextures(1) -> 1", "glBindTexture(GL_TEXTURE_2D, 1)",
               "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST)",
               "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST)",
               "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE)",
               "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE)",
               "glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1024, 512, 0, GL_RGBA, GL_UNSIGNED_BYTE, null)"}));
    EXPECT_EQ(made.width, 1024u);
    EXPECT_EQ(made.height, 512u);
    EXPECT_EQ(made.format, TextureFormat::Rgba);
    EXPECT_EQ(gl.textures.size(), 1u);
}

TEST_F(GlContextTest, EachTextureFormatNamesItsTwoEnums)
{
    // For a plain format both enums are the same. Its integer counterpart keeps the first enum and
    // differs only in the second, so each row holds such a pair.
    const struct {
        TextureFormat format;
        GLenum texture;
        GLenum creation_data;
    } cases[] = {
        {TextureFormat::R, 0x1903, 0x1903},      {TextureFormat::RInteger, 0x1903, 0x8D94},
        {TextureFormat::Rg, 0x8227, 0x8227},     {TextureFormat::RgInteger, 0x8227, 0x8228},
        {TextureFormat::Rgb, GL_RGB, GL_RGB},    {TextureFormat::RgbInteger, GL_RGB, 0x8D98},
        {TextureFormat::Bgr, 0x80E0, 0x80E0},    {TextureFormat::BgrInteger, 0x80E0, 0x8D9A},
        {TextureFormat::Rgba, GL_RGBA, GL_RGBA}, {TextureFormat::RgbaInteger, GL_RGBA, 0x8D99},
        {TextureFormat::Bgra, 0x80E1, 0x80E1},   {TextureFormat::BgraInteger, 0x80E1, 0x8D9B},
    };
    for (const auto& c : cases) {
        // The format is printed as its number so that a failure tells which entry of the table it
        // came from.
        EXPECT_EQ(texture_enum(c.format), c.texture) << static_cast<int>(c.format);
        EXPECT_EQ(creation_data_enum(c.format), c.creation_data) << static_cast<int>(c.format);
    }
}

TEST_F(GlContextTest, FramebufferAttachesTheTextureAndStaysBound)
{
    const Texture target = texture(225, 225);
    // Removes the calls that made texture 1, leaving only those of the framebuffer.
    fake.clear_calls();
    const Framebuffer made = framebuffer(target);
    // Attaching and checking both act on the bound framebuffer, so the bind must come before them.
    // No call restores the earlier binding, which is why code that draws or copies afterwards has
    // to bind the framebuffer it wants.
    EXPECT_EQ(fake.calls(),
              (Calls{"glGenFramebuffers(1) -> 2", "glBindFramebuffer(GL_FRAMEBUFFER, 2)",
                     "glBindTexture(GL_TEXTURE_2D, 1)",
                     "glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 1, 0)",
                     "glCheckFramebufferStatus(GL_FRAMEBUFFER) -> GL_FRAMEBUFFER_COMPLETE"}));
    EXPECT_EQ(made.handle.name(), 2u);
    EXPECT_EQ(made.texture.name(), 1u);
    // The size is not passed in but taken from the texture, and a draw into this framebuffer uses
    // it for the viewport.
    EXPECT_EQ(made.width, 225u);
    EXPECT_EQ(made.height, 225u);
    EXPECT_EQ(gl.framebuffers.size(), 1u);
}

TEST_F(GlContextTest, FramebufferTheGlCannotMakeIsAnError)
{
    const Texture target = texture(225, 225);
    // Set after the texture exists, so the refusal can only concern the framebuffer object.
    fake.failing_creations.insert("glGenFramebuffers");
    const auto made = gl.create_framebuffer(target);
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error().message, "could not create a framebuffer object");
}

TEST_F(GlContextTest, IncompleteFramebufferIsAnErrorNamingTheDriversStatus)
{
    // A status with a known name is printed as number and name, any other as the number alone. The
    // number is padded to four hexadecimal digits, so 0 becomes 0x0000.
    const struct {
        GLenum status;
        std::string message;
    } cases[] = {
        {0x8CD6, "the framebuffer is not complete: status 0x8CD6 (GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT)"},
        {0x8CD7,
         "the framebuffer is not complete: status 0x8CD7 (GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT)"},
        {0x8CD9, "the framebuffer is not complete: status 0x8CD9 (GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS)"},
        {0x8CDD, "the framebuffer is not complete: status 0x8CDD (GL_FRAMEBUFFER_UNSUPPORTED)"},
        // Desktop OpenGL's statuses (the game may draw through a desktop context).
        {0x8219, "the framebuffer is not complete: status 0x8219 (GL_FRAMEBUFFER_UNDEFINED)"},
        {0x8CDB, "the framebuffer is not complete: status 0x8CDB (GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER)"},
        {0x8CDC, "the framebuffer is not complete: status 0x8CDC (GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER)"},
        {0x8D56, "the framebuffer is not complete: status 0x8D56 (GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE)"},
        {0x8DA8, "the framebuffer is not complete: status 0x8DA8 (GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS)"},
        // 0: the check itself failed. Then a value no standard names.
        {0, "the framebuffer is not complete: status 0x0000"},
        {0x8CDA, "the framebuffer is not complete: status 0x8CDA"},
    };
    const Texture target = texture(225, 225); // 1
    for (const auto& c : cases) {
        // The fake answers the next completeness check with this value, so one texture and one
        // context serve all rows.
        fake.framebuffer_status = c.status;
        const auto made = gl.create_framebuffer(target);
        ASSERT_FALSE(made.has_value()) << c.message;
        EXPECT_EQ(made.error().message, c.message);
    }
    // The framebuffer objects made on the way are held by nothing and go at the next sweep.
    gl.collect_garbage();
    EXPECT_TRUE(gl.framebuffers.empty());
}

TEST_F(GlContextTest, SetUniformChecksIndexAndTypeAndMakesNoGlCall)
{
    Program made = program();
    fake.clear_calls();
    // Setting a uniform only stores the value in its slot; the GL calls for it are made when the
    // program is drawn.
    ASSERT_TRUE(made.set_uniform(0, identity).has_value());

    // The program has slots 0 to 2, so 3 is the first index past the end.
    auto out_of_range = made.set_uniform(3, UniformValue::Float{1.0f});
    ASSERT_FALSE(out_of_range.has_value());
    EXPECT_EQ(out_of_range.error().message, "Uniform index 3 is out of range");

    auto wrong_type = made.set_uniform(0, UniformValue::Float{1.0f});
    ASSERT_FALSE(wrong_type.has_value());
    EXPECT_EQ(wrong_type.error().message, "Wrong uniform type. Expected: Mat3 Got uniform of type: Float");
    // The slot keeps the matrix it had.
    ASSERT_TRUE(made.uniforms[0].value.has_value());
    EXPECT_EQ(std::get<UniformValue::Mat3>(made.uniforms[0].value->payload()).columns, identity.columns);

    // Making this texture does call GL, which is why the last check of the test filters for
    // uniform calls and does not expect an empty log.
    auto texture_for_float = made.set_uniform(2, texture());
    EXPECT_EQ(texture_for_float.error().message,
              "Wrong uniform type. Expected: Float Got uniform of type: Texture");
    // A refused value leaves an unset slot unset, so a later draw would still report it.
    EXPECT_FALSE(made.uniforms[2].value.has_value());

    EXPECT_TRUE(made.set_uniform(2, UniformValue::Float{0.5f}).has_value());
    // The prefix also matches the matrix calls, such as glUniformMatrix3fv, so the accepted values
    // for slots 0 and 2 are both covered.
    EXPECT_EQ(fake.calls_starting_with("glUniform"), Calls{});
}

TEST(UniformType, PrintsAsItsVariantName)
{
    // The position in this list is the enumerator's number, so Texture is 0 and Mat4 is 11. A kind
    // added to the enum needs its name at the same position here, since the loop runs over this
    // list and not over the enum.
    const std::array names{"Texture", "Int",    "Int2",   "Int3", "Int4", "Float",
                           "Float2",  "Float3", "Float4", "Mat2", "Mat3", "Mat4"};
    for (std::size_t tag = 0; tag < names.size(); ++tag)
        EXPECT_EQ(to_string(static_cast<UniformType>(tag)), names[tag]);
}

TEST(UniformValue, TagFollowsThePayload)
{
    // The type is not given separately but follows from what is stored, so the order of the
    // payload types and that of the enum must agree. The samples sit at 0, 3, 5 and 11, so a shift
    // in either order shows.
    EXPECT_EQ(UniformValue(Texture{}).type(), UniformType::Texture);
    EXPECT_EQ(UniformValue(UniformValue::Int3{}).type(), UniformType::Int3);
    EXPECT_EQ(UniformValue(UniformValue::Float{}).type(), UniformType::Float);
    EXPECT_EQ(UniformValue(UniformValue::Mat4{}).type(), UniformType::Mat4);
}

TEST(GLError, PrintsTheMessageQuotedInParentheses)
{
    EXPECT_EQ(to_string(GLError{"uniform 1 is not set"}), "GLError(\"uniform 1 is not set\")");
    // GoogleTest has to find the same text by itself, so that a failed expectation which streams
    // an error shows its message.
    EXPECT_EQ(testing::PrintToString(GLError{"x"}), "GLError(\"x\")");
}

TEST_F(GlContextTest, DrawSetsStateSendsUniformsAndAttributesThenDraws)
{
    // Takes shaders 1 and 2 and program 3; the names noted on the next lines continue from there.
    Program made = program();
    Mesh quad = mesh();                           // vertex array 4, buffer 5
    const Texture atlas = texture();              // 6
    const Texture room = texture(225, 225);       // 7
    const Framebuffer target = framebuffer(room); // 8
    // Set by hand, as no vertex data is uploaded; the draw passes this count on to glDrawArrays.
    quad.vertex_count = 6;
    ASSERT_TRUE(made.set_uniform(0, identity).has_value());
    ASSERT_TRUE(made.set_uniform(1, atlas).has_value());
    ASSERT_TRUE(made.set_uniform(2, UniformValue::Float{0.5f}).has_value());

    // This tail is the same for every target. Uniforms go out in slot order, then the attributes,
    // then the draw. The texture slot takes three steps: choose a unit, bind the texture there,
    // and give the uniform the unit. That is why location 1 receives 0, the unit, and not 6, the
    // texture's name.
    const Calls uniforms_and_attributes{
        "glUniformMatrix3fv(0, 1, GL_FALSE, [1, 0, 0, 0, 1, 0, 0, 0, 1])",
        "glActiveTexture(GL_TEXTURE0)",
        "glBindTexture(GL_TEXTURE_2D, 6)",
        "glUniform1i(1, 0)",
        "glUniform1f(2, 0.5)",
        "glEnableVertexAttribArray(0)",
        "glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 32, 0)",
        "glEnableVertexAttribArray(1)",
        "glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 32, 8)",
        "glEnableVertexAttribArray(2)",
        "glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 32, 16)",
        "glDrawArrays(GL_TRIANGLES, 0, 6)",
    };
    // The frame's 675 pixels doubled are 1350. Centring leaves (2560 - 1350) / 2 = 605 at the left
    // and (1440 - 1350) / 2 = 45 at the bottom.
    const WindowArea centred{605, 45, 1350, 1350}; // factor 2 on a 2560 x 1440 screen
    // With a framebuffer the viewport takes that framebuffer's size; with none it is the frame's
    // 675 x 675 in the window, which is framebuffer 0. An area also draws to the window but
    // supplies its own corner and size.
    const struct {
        const Framebuffer* target;
        const WindowArea* area; // given: drawn with draw_into_area instead
        std::string viewport;
        std::string framebuffer;
    } cases[] = {
        {&target, nullptr, "glViewport(0, 0, 225, 225)", "glBindFramebuffer(GL_FRAMEBUFFER, 8)"},
        {nullptr, nullptr, "glViewport(0, 0, 675, 675)", "glBindFramebuffer(GL_FRAMEBUFFER, 0)"},
        {nullptr, &centred, "glViewport(605, 45, 1350, 1350)", "glBindFramebuffer(GL_FRAMEBUFFER, 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewport);
        // Without this the log would still hold the creation calls or the draw of the row before.
        fake.clear_calls();
        if (c.area != nullptr)
            ASSERT_TRUE(gl.draw_into_area(made, quad, *c.area).has_value());
        else
            ASSERT_TRUE(gl.draw(made, quad, c.target).has_value());
        // These seven calls precede every draw. The program must be in use before uniforms are
        // sent, and the vertex array and buffer must be bound before the attribute pointers, which
        // record the buffer bound at that moment. The blend factors suit colours already
        // multiplied by their alpha.
        Calls expected{"glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA)",
                       "glEnable(GL_BLEND)",
                       "glBindVertexArray(4)",
                       "glBindBuffer(GL_ARRAY_BUFFER, 5)",
                       "glUseProgram(3)",
                       c.viewport,
                       c.framebuffer};
        expected.insert(expected.end(), uniforms_and_attributes.begin(), uniforms_and_attributes.end());
        EXPECT_EQ(fake.calls(), expected);
    }
}

TEST_F(GlContextTest, CopyFromWindowTakesTheTexturesSizeFromTheWindowsBottomLeftCorner)
{
    const Texture picture = texture(225, 120);            // 1
    // Leaves another framebuffer bound, so the copy reads the window only if it binds framebuffer
    // 0 itself.
    const Framebuffer elsewhere = framebuffer(texture()); // left bound
    fake.clear_calls();
    gl.copy_from_window(picture);
    // After the mip level, the first pair of zeros is the place in the texture and the second the
    // corner in the window, which GL counts from the bottom left. The size is the texture's own,
    // and unequal sides show that width comes first.
    EXPECT_EQ(fake.calls(), (Calls{"glBindFramebuffer(GL_FRAMEBUFFER, 0)", "glBindTexture(GL_TEXTURE_2D, 1)",
                                   "glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 225, 120)"}));
}

TEST_F(GlContextTest, EveryUniformKindIsSentWithItsOwnCallAndTexturesCountUnitsFromZero)
{
    // The position of a value is its slot and, with this fake, also its location, the first number
    // in the expected call. Inserting a row therefore shifts all numbers after it, the texture
    // slots included. Mat3 is not in the list; the draw test above covers it.
    const std::vector<std::pair<UniformValue, std::string>> values{
        {UniformValue::Int{-7}, "glUniform1i(0, -7)"},
        {UniformValue::Int2{{1, 2}}, "glUniform2i(1, 1, 2)"},
        {UniformValue::Int3{{1, 2, 3}}, "glUniform3i(2, 1, 2, 3)"},
        {UniformValue::Int4{{1, 2, 3, 4}}, "glUniform4i(3, 1, 2, 3, 4)"},
        {UniformValue::Float{0.25f}, "glUniform1f(4, 0.25)"},
        {UniformValue::Float2{{0.5f, 1.5f}}, "glUniform2f(5, 0.5, 1.5)"},
        {UniformValue::Float3{{1, 2, 3}}, "glUniform3f(6, 1, 2, 3)"},
        {UniformValue::Float4{{1, 2, 3, 4}}, "glUniform4f(7, 1, 2, 3, 4)"},
        {UniformValue::Mat2{{1, 2, 3, 4}}, "glUniformMatrix2fv(8, 1, GL_FALSE, [1, 2, 3, 4])"},
        {UniformValue::Mat4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
         "glUniformMatrix4fv(9, 1, GL_FALSE, [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1])"},
    };
    // Inside braces the initialisers are evaluated from left to right, so the shaders are 1 and 2
    // here. With no attributes, no attribute calls stand between the uniforms and the draw.
    ProgramDesc desc{shader(), shader(GL_FRAGMENT_SHADER), {}, 4, {}};
    for (std::size_t i = 0; i < values.size(); ++i)
        desc.uniforms.push_back({"u" + std::to_string(i), values[i].first.type()});
    // The ten values above fill slots 0 to 9, so the two textures get 10 and 11.
    desc.uniforms.push_back({"t0", UniformType::Texture});
    desc.uniforms.push_back({"t1", UniformType::Texture});
    Program made = *gl.create_program(desc); // 3
    const Texture first = texture();         // 4
    const Texture second = texture();        // 5
    // A mesh without vertices is still drawn: the call goes out with a count of 0.
    const Mesh empty = mesh();
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_TRUE(made.set_uniform(i, values[i].first).has_value());
    ASSERT_TRUE(made.set_uniform(values.size(), first).has_value());
    ASSERT_TRUE(made.set_uniform(values.size() + 1, second).has_value());

    fake.clear_calls();
    ASSERT_TRUE(gl.draw(made, empty).has_value());
    Calls expected;
    for (const auto& value : values)
        expected.push_back(value.second);
    // Units are counted over texture uniforms alone, so slots 10 and 11 use units 0 and 1 whatever
    // comes before them.
    expected.insert(expected.end(),
                    {"glActiveTexture(GL_TEXTURE0)", "glBindTexture(GL_TEXTURE_2D, 4)", "glUniform1i(10, 0)",
                     "glActiveTexture(GL_TEXTURE1)", "glBindTexture(GL_TEXTURE_2D, 5)", "glUniform1i(11, 1)",
                     "glDrawArrays(GL_TRIANGLES, 0, 0)"});
    const Calls calls = fake.calls();
    // Skips the seven state calls that open a draw, from the blend function to the framebuffer
    // bind.
    EXPECT_EQ(Calls(calls.begin() + 7, calls.end()), expected);
}

TEST_F(GlContextTest, UnsetSlotStopsTheDrawBeforeAnythingIsDrawn)
{
    Program made = program();
    const Mesh quad = mesh();
    // Slots 0 and 2 get values and slot 1 does not, so the gap lies between two good slots and the
    // draw has already sent one uniform when it meets it.
    ASSERT_TRUE(made.set_uniform(0, identity).has_value());
    ASSERT_TRUE(made.set_uniform(2, UniformValue::Float{1.0f}).has_value());
    fake.clear_calls();
    auto drawn = gl.draw(made, quad);
    ASSERT_FALSE(drawn.has_value());
    EXPECT_EQ(drawn.error().message, "uniform 1 is not set");
    // The state set so far stays; the first slot was sent, nothing after the gap.
    EXPECT_EQ(fake.names().back(), "glUniformMatrix3fv");
    EXPECT_TRUE(fake.draws().empty());

    // With every slot empty the first one is reported, so the number in the message is the lowest
    // unset slot.
    Program unset = program();
    EXPECT_EQ(gl.draw(unset, quad).error().message, "uniform 0 is not set");
}

TEST_F(GlContextTest, SweepWithEverythingHeldMakesNoCall)
{
    const Program held_program = program();
    const Mesh held_mesh = mesh();
    const Texture held_texture = texture();
    // The texture is a temporary; from here on only the framebuffer keeps it from being swept.
    const Framebuffer held_framebuffer = framebuffer(texture());
    EXPECT_EQ(collect(), Calls{});
    // The eight are two shaders and their program, a vertex array and a buffer, the held texture,
    // and the framebuffer with its own texture.
    EXPECT_EQ(gl.shaders.size() + gl.programs.size() + gl.vertex_arrays.size() + gl.buffers.size() +
                  gl.textures.size() + gl.framebuffers.size(),
              8u);
}

TEST_F(GlContextTest, DroppedProgramGoesWithBothShadersInOneSweep)
{
    {
        const Program dropped = program(); // shaders 1, 2; program 3
    }
    // The program value also held both shaders, so leaving the block frees all three at once and
    // one sweep is enough. Shader 2 goes before 1 because a registry is walked from its end.
    EXPECT_EQ(collect(), (Calls{"glDeleteProgram(3)", "glDeleteShader(2)", "glDeleteShader(1)"}));
    EXPECT_TRUE(gl.programs.empty());
    EXPECT_TRUE(gl.shaders.empty());
    // A second sweep finds nothing, since deleted objects also leave their registry; otherwise
    // their names would be deleted twice.
    EXPECT_EQ(collect(), Calls{});
}

TEST_F(GlContextTest, FramebufferKeepsItsTextureAndBothGoTextureFirst)
{
    // Optionals let the test give up each handle at a chosen moment instead of at the end of a
    // scope.
    std::optional<Texture> color = texture(225, 225);        // 1
    std::optional<Framebuffer> target = framebuffer(*color); // 2
    color.reset();
    // The framebuffer still holds texture 1, so dropping the caller's handle is not enough to free
    // it.
    EXPECT_EQ(collect(), Calls{});
    target.reset();
    // With the framebuffer gone, both objects are left to their registries. The texture is deleted
    // first because the texture registry is swept before that of the framebuffers.
    EXPECT_EQ(collect(), (Calls{"glDeleteTextures(1, [1])", "glDeleteFramebuffers(1, [2])"}));
}

TEST_F(GlContextTest, FramebufferAndTextureDroppedTogetherGoTextureFirst)
{
    {
        const Texture color = texture(225, 225);       // 1
        const Framebuffer target = framebuffer(color); // 2
    }
    // Locals are destroyed in reverse, so the framebuffer handle went first here. The order of
    // deletion still follows the registries and not the order in which handles were dropped.
    EXPECT_EQ(collect(), (Calls{"glDeleteTextures(1, [1])", "glDeleteFramebuffers(1, [2])"}));
}

TEST_F(GlContextTest, TextureInAUniformSlotLivesUntilTheSlotChanges)
{
    Program made = program();                 // 1..3
    std::optional<Texture> first = texture(); // 4
    const Texture second = texture();         // 5
    ASSERT_TRUE(made.set_uniform(1, *first).has_value());
    // The slot keeps its own handle to texture 4, so a caller may drop a texture that a later draw
    // still needs.
    first.reset();
    EXPECT_EQ(collect(), Calls{});
    // A failed set leaves the slot, and with it the texture, as it was.
    ASSERT_FALSE(made.set_uniform(1, UniformValue::Float{1.0f}).has_value());
    EXPECT_EQ(collect(), Calls{});
    ASSERT_TRUE(made.set_uniform(1, second).has_value());
    // Replacing the slot's value released texture 4. Texture 5 stays, held by both the slot and
    // the local.
    EXPECT_EQ(collect(), (Calls{"glDeleteTextures(1, [4])"}));
}

TEST_F(GlContextTest, SweepWalksEachRegistryFromTheEndAndFillsGapsWithTheLastEntry)
{
    std::vector<std::optional<Texture>> made;
    for (int i = 0; i < 4; ++i)
        made.push_back(texture()); // 1, 2, 3, 4
    // Textures 1 and 2 are now held by the registry alone, while 3 and 4 keep their holders in the
    // vector.
    made[0].reset();
    made[1].reset();
    // From the end: 4 and 3 are held; 2 goes and 3 takes its place; 1 goes and 3 (now last) takes its place.
    EXPECT_EQ(collect(), (Calls{"glDeleteTextures(1, [2])", "glDeleteTextures(1, [1])"}));
    std::vector<GLuint> left;
    for (const GlHandle& handle : gl.textures)
        left.push_back(handle.name());
    // The registry starts as [1, 2, 3, 4]. Removing 2 moves the last entry, 4, into its place and
    // leaves [1, 4, 3]; removing 1 then moves 3 to the front, giving [3, 4]. Because the walk runs
    // from the end, an entry moved into a gap has already been looked at.
    EXPECT_THAT(left, ElementsAre(3u, 4u));
}

TEST_F(GlContextTest, RegistriesAreSweptProgramsShadersVertexArraysBuffersTexturesFramebuffers)
{
    {
        const Framebuffer target = framebuffer(texture()); // texture 1, framebuffer 2
        const Mesh dropped_mesh = mesh();                  // 3, 4
        const Program dropped_program = program();         // shaders 5, 6; program 7
    }
    // Objects were made in nearly the opposite order, so this sequence can only come from the
    // fixed order of the registries. Within the shader registry 6 still precedes 5.
    EXPECT_EQ(collect(), (Calls{"glDeleteProgram(7)", "glDeleteShader(6)", "glDeleteShader(5)",
                                "glDeleteVertexArrays(1, [3])", "glDeleteBuffers(1, [4])",
                                "glDeleteTextures(1, [1])", "glDeleteFramebuffers(1, [2])"}));
}

TEST(GlHandle, CopiesShareOneCountAndMovesTakeItOver)
{
    // The count is what a sweep decides by: 1 means that only the registry is left. A copy raises
    // it to 2, a move hands that share over and keeps it at 2, and a reset brings it back to 1.
    GlHandle registry(7);
    EXPECT_EQ(registry.use_count(), 1);
    GlHandle copy = registry;
    EXPECT_EQ(registry.use_count(), 2);
    GlHandle moved = std::move(copy);
    EXPECT_EQ(registry.use_count(), 2);
    EXPECT_FALSE(copy); // NOLINT(bugprone-use-after-move): a moved-from handle is empty
    EXPECT_EQ(moved.name(), 7u);
    moved.reset();
    EXPECT_EQ(registry.use_count(), 1);
    // An empty handle shares no count, so it reports 0 and not 1.
    EXPECT_EQ(GlHandle().use_count(), 0);
}

} // namespace
} // namespace druvel::gl
