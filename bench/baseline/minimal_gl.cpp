// The least a window like the game's needs: SDL2, a 675 x 675 window with the same OpenGL ES 2.0
// context request, and frames presented as fast as they go until the window is closed. It is the
// yardstick the game's start-up, memory and frame rate are measured against.
//
//     minimal_gl clear   every frame is only cleared, to the Blue room's background
//     minimal_gl quads   every frame also draws four textured, blended quads (one covering the
//                        window, three small ones), each with a draw call of its own, shaded as
//                        the game shades its quads: the texel times a fade, times the vertex's
//                        colour
//     minimal_gl atlas   what start-up needs at the least: the same shader pair and a 1024 x 1024
//                        texture (the game's atlas size), uploaded once; every frame is cleared
//                        and draws the three small quads, so the driver compiles the shaders
//                        before the first frame, as the game's driver does
//
// It reads no files. With `sound` after the mode it also opens the default audio device through
// SDL, as the game does, and plays silence into it: the least a game with sound starts.
#include <SDL.h>
#include <SDL_opengles2.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int window_size = 675;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "minimal_gl: %s: %s\n", what, SDL_GetError());
    std::exit(EXIT_FAILURE);
}

template <class F> F load(const char* name)
{
    void* proc = SDL_GL_GetProcAddress(name);
    if (proc == nullptr) fail(name);
    return reinterpret_cast<F>(proc);
}

struct Gl {
    PFNGLCLEARCOLORPROC ClearColor = load<PFNGLCLEARCOLORPROC>("glClearColor");
    PFNGLCLEARPROC Clear = load<PFNGLCLEARPROC>("glClear");
    PFNGLCREATESHADERPROC CreateShader = load<PFNGLCREATESHADERPROC>("glCreateShader");
    PFNGLSHADERSOURCEPROC ShaderSource = load<PFNGLSHADERSOURCEPROC>("glShaderSource");
    PFNGLCOMPILESHADERPROC CompileShader = load<PFNGLCOMPILESHADERPROC>("glCompileShader");
    PFNGLCREATEPROGRAMPROC CreateProgram = load<PFNGLCREATEPROGRAMPROC>("glCreateProgram");
    PFNGLATTACHSHADERPROC AttachShader = load<PFNGLATTACHSHADERPROC>("glAttachShader");
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation = load<PFNGLBINDATTRIBLOCATIONPROC>("glBindAttribLocation");
    PFNGLLINKPROGRAMPROC LinkProgram = load<PFNGLLINKPROGRAMPROC>("glLinkProgram");
    PFNGLUSEPROGRAMPROC UseProgram = load<PFNGLUSEPROGRAMPROC>("glUseProgram");
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = load<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation");
    PFNGLUNIFORM1IPROC Uniform1i = load<PFNGLUNIFORM1IPROC>("glUniform1i");
    PFNGLUNIFORM1FPROC Uniform1f = load<PFNGLUNIFORM1FPROC>("glUniform1f");
    PFNGLGENBUFFERSPROC GenBuffers = load<PFNGLGENBUFFERSPROC>("glGenBuffers");
    PFNGLBINDBUFFERPROC BindBuffer = load<PFNGLBINDBUFFERPROC>("glBindBuffer");
    PFNGLBUFFERDATAPROC BufferData = load<PFNGLBUFFERDATAPROC>("glBufferData");
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray =
        load<PFNGLENABLEVERTEXATTRIBARRAYPROC>("glEnableVertexAttribArray");
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer = load<PFNGLVERTEXATTRIBPOINTERPROC>("glVertexAttribPointer");
    PFNGLGENTEXTURESPROC GenTextures = load<PFNGLGENTEXTURESPROC>("glGenTextures");
    PFNGLBINDTEXTUREPROC BindTexture = load<PFNGLBINDTEXTUREPROC>("glBindTexture");
    PFNGLTEXPARAMETERIPROC TexParameteri = load<PFNGLTEXPARAMETERIPROC>("glTexParameteri");
    PFNGLTEXIMAGE2DPROC TexImage2D = load<PFNGLTEXIMAGE2DPROC>("glTexImage2D");
    PFNGLBLENDFUNCPROC BlendFunc = load<PFNGLBLENDFUNCPROC>("glBlendFunc");
    PFNGLENABLEPROC Enable = load<PFNGLENABLEPROC>("glEnable");
    PFNGLVIEWPORTPROC Viewport = load<PFNGLVIEWPORTPROC>("glViewport");
    PFNGLDRAWARRAYSPROC DrawArrays = load<PFNGLDRAWARRAYSPROC>("glDrawArrays");
};

constexpr const char* vertex_source = R"(#version 100
attribute highp vec2 a_pos;
attribute highp vec2 a_uv;
attribute highp vec4 a_color;
varying highp vec2 v_uv;
varying highp vec4 v_color;
void main()
{
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_pos, 0.0, 1.0);
})";

constexpr const char* fragment_source = R"(#version 100
varying highp vec2 v_uv;
varying highp vec4 v_color;
uniform sampler2D u_texture;
uniform highp float u_alpha;
void main()
{
    highp vec4 texel = texture2D(u_texture, v_uv);
    gl_FragColor = vec4(texel.rgb * u_alpha, texel.a * u_alpha) * v_color;
})";

GLuint compile(const Gl& gl, GLenum kind, const char* source)
{
    const GLuint shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    return shader;
}

// Four quads in clip space: the whole window, then three small ones; x, y, u, v and a white
// r, g, b, a per vertex.
std::array<GLuint, 4> make_quads(const Gl& gl)
{
    const std::array<std::array<float, 4>, 4> corners{{
        {-1.0f, -1.0f, 1.0f, 1.0f},
        {-0.2f, -0.2f, -0.15f, -0.12f},
        {0.1f, -0.3f, 0.13f, -0.27f},
        {-0.95f, 0.9f, -0.9f, 0.97f},
    }};
    std::array<GLuint, 4> buffers{};
    gl.GenBuffers(4, buffers.data());
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const auto [x0, y0, x1, y1] = corners[i];
        const float vertices[] = {x0, y0, 0, 1, 1, 1, 1, 1, x1, y0, 1, 1, 1, 1, 1, 1,
                                  x0, y1, 0, 0, 1, 1, 1, 1, x1, y0, 1, 1, 1, 1, 1, 1,
                                  x1, y1, 1, 0, 1, 1, 1, 1, x0, y1, 0, 0, 1, 1, 1, 1};
        gl.BindBuffer(GL_ARRAY_BUFFER, buffers[i]);
        gl.BufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
    }
    return buffers;
}

// A `size` x `size` half-transparent checker, so that blending has work to do.
void make_texture(const Gl& gl, int size)
{
    std::vector<unsigned char> pixels(static_cast<std::size_t>(size * size * 4));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            unsigned char* p = &pixels[static_cast<std::size_t>((y * size + x) * 4)];
            const bool dark = ((x / 16) + (y / 16)) % 2 == 0;
            p[0] = dark ? 40 : 200;
            p[1] = 120;
            p[2] = dark ? 200 : 40;
            p[3] = dark ? 128 : 255;
        }
    }
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

// Opens the default audio device as the game does (48000 Hz, stereo, 32-bit float) and starts it.
// A device that cannot be opened is no failure: the program goes on silent, as the game does.
void play_silence()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = [](void*, Uint8* stream, int length) { std::memset(stream, 0, static_cast<std::size_t>(length)); };
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device != 0) SDL_PauseAudioDevice(device, 0);
}

} // namespace

int main(int argc, char** argv)
{
    const char* mode = argc >= 2 ? argv[1] : "";
    const bool atlas = std::strcmp(mode, "atlas") == 0;
    const bool quads = atlas || std::strcmp(mode, "quads") == 0;
    const bool sound = argc == 3 && std::strcmp(argv[2], "sound") == 0;
    if ((!quads && std::strcmp(mode, "clear") != 0) || argc > 3 || (argc == 3 && !sound)) {
        std::fprintf(stderr, "usage: %s clear|quads|atlas [sound]\n", argv[0]);
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) fail("SDL_Init");
    if (sound) play_silence();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window = SDL_CreateWindow("Druvel", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, window_size,
                                          window_size, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window == nullptr) fail("SDL_CreateWindow");
    if (SDL_GL_CreateContext(window) == nullptr) fail("SDL_GL_CreateContext");
    SDL_GL_SetSwapInterval(0);
    const Gl gl;

    std::array<GLuint, 4> buffers{};
    if (quads) {
        const GLuint program = gl.CreateProgram();
        gl.AttachShader(program, compile(gl, GL_VERTEX_SHADER, vertex_source));
        gl.AttachShader(program, compile(gl, GL_FRAGMENT_SHADER, fragment_source));
        gl.BindAttribLocation(program, 0, "a_pos");
        gl.BindAttribLocation(program, 1, "a_uv");
        gl.BindAttribLocation(program, 2, "a_color");
        gl.LinkProgram(program);
        gl.UseProgram(program);
        gl.Uniform1i(gl.GetUniformLocation(program, "u_texture"), 0);
        gl.Uniform1f(gl.GetUniformLocation(program, "u_alpha"), 1.0f);
        buffers = make_quads(gl);
        make_texture(gl, atlas ? 1024 : 256);
        gl.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        gl.Enable(GL_BLEND);
        gl.EnableVertexAttribArray(0);
        gl.EnableVertexAttribArray(1);
        gl.EnableVertexAttribArray(2);
    }
    gl.Viewport(0, 0, window_size, window_size);
    // The Blue room's background, so that the first frame is recognised as the game's is.
    gl.ClearColor(141.0f / 255.0f, 150.0f / 255.0f, 179.0f / 255.0f, 1.0f);

    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) return EXIT_SUCCESS;
        }
        gl.Clear(GL_COLOR_BUFFER_BIT);
        if (quads) {
            // The atlas floor leaves out the quad over the whole window: the first frame must
            // show the background at the centre.
            for (std::size_t i = atlas ? 1 : 0; i < buffers.size(); ++i) {
                const GLuint buffer = buffers[i];
                gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
                gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 32, nullptr);
                gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(8));
                gl.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(16));
                gl.DrawArrays(GL_TRIANGLES, 0, 6);
            }
        }
        SDL_GL_SwapWindow(window);
    }
}
