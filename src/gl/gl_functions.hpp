// The table of OpenGL ES 2.0 entry points through which every GL call of the game goes. It is
// filled by name at start-up through the context's procedure lookup; tests fill it with a
// recording fake instead, so the GL layer can be checked without a GPU.
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <expected>
#include <string>

namespace druvel::gl {

// Every entry point the game uses: (member name, pointer type). The member names are the GL
// names, so code reads `gl.glDrawArrays(...)`.
#define DRUVEL_GL_FUNCTIONS(X)                                                                               \
    X(glActiveTexture, PFNGLACTIVETEXTUREPROC)                                                               \
    X(glAttachShader, PFNGLATTACHSHADERPROC)                                                                 \
    X(glBindBuffer, PFNGLBINDBUFFERPROC)                                                                     \
    X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                                                           \
    X(glBindTexture, PFNGLBINDTEXTUREPROC)                                                                   \
    X(glBlendFunc, PFNGLBLENDFUNCPROC)                                                                       \
    X(glBufferData, PFNGLBUFFERDATAPROC)                                                                     \
    X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)                                             \
    X(glClear, PFNGLCLEARPROC)                                                                               \
    X(glClearColor, PFNGLCLEARCOLORPROC)                                                                     \
    X(glCompileShader, PFNGLCOMPILESHADERPROC)                                                               \
    X(glCopyTexSubImage2D, PFNGLCOPYTEXSUBIMAGE2DPROC)                                                       \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC)                                                               \
    X(glCreateShader, PFNGLCREATESHADERPROC)                                                                 \
    X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC)                                                               \
    X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)                                                     \
    X(glDeleteProgram, PFNGLDELETEPROGRAMPROC)                                                               \
    X(glDeleteShader, PFNGLDELETESHADERPROC)                                                                 \
    X(glDeleteTextures, PFNGLDELETETEXTURESPROC)                                                             \
    X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSOESPROC)                                                  \
    X(glDrawArrays, PFNGLDRAWARRAYSPROC)                                                                     \
    X(glEnable, PFNGLENABLEPROC)                                                                             \
    X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)                                           \
    X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)                                                 \
    X(glGenBuffers, PFNGLGENBUFFERSPROC)                                                                     \
    X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                                                           \
    X(glGenTextures, PFNGLGENTEXTURESPROC)                                                                   \
    X(glGenVertexArrays, PFNGLGENVERTEXARRAYSOESPROC)                                                        \
    X(glBindVertexArray, PFNGLBINDVERTEXARRAYOESPROC)                                                        \
    X(glGetAttribLocation, PFNGLGETATTRIBLOCATIONPROC)                                                       \
    X(glGetError, PFNGLGETERRORPROC)                                                                         \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                                                       \
    X(glGetProgramiv, PFNGLGETPROGRAMIVPROC)                                                                 \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                                                         \
    X(glGetShaderiv, PFNGLGETSHADERIVPROC)                                                                   \
    X(glGetString, PFNGLGETSTRINGPROC)                                                                       \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                                                     \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC)                                                                   \
    X(glPixelStorei, PFNGLPIXELSTOREIPROC)                                                                   \
    X(glReadPixels, PFNGLREADPIXELSPROC)                                                                     \
    X(glShaderSource, PFNGLSHADERSOURCEPROC)                                                                 \
    X(glTexImage2D, PFNGLTEXIMAGE2DPROC)                                                                     \
    X(glTexParameteri, PFNGLTEXPARAMETERIPROC)                                                               \
    X(glTexSubImage2D, PFNGLTEXSUBIMAGE2DPROC)                                                               \
    X(glUniform1f, PFNGLUNIFORM1FPROC)                                                                       \
    X(glUniform1i, PFNGLUNIFORM1IPROC)                                                                       \
    X(glUniform2f, PFNGLUNIFORM2FPROC)                                                                       \
    X(glUniform2i, PFNGLUNIFORM2IPROC)                                                                       \
    X(glUniform3f, PFNGLUNIFORM3FPROC)                                                                       \
    X(glUniform3i, PFNGLUNIFORM3IPROC)                                                                       \
    X(glUniform4f, PFNGLUNIFORM4FPROC)                                                                       \
    X(glUniform4i, PFNGLUNIFORM4IPROC)                                                                       \
    X(glUniformMatrix2fv, PFNGLUNIFORMMATRIX2FVPROC)                                                         \
    X(glUniformMatrix3fv, PFNGLUNIFORMMATRIX3FVPROC)                                                         \
    X(glUniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC)                                                         \
    X(glUseProgram, PFNGLUSEPROGRAMPROC)                                                                     \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                                                   \
    X(glViewport, PFNGLVIEWPORTPROC)

// One function pointer for each entry of the list above, null until it is filled. Calling a null
// entry is undefined behaviour, so a hand-filled table must set at least the functions that the
// code under test reaches. Copying the table copies pointers only. The three vertex array members
// carry the core names but the OES pointer types from gl2ext.h, because the ES 2.0 core header
// does not declare them; the loader may store either the core or the OES function there.
struct GlFunctions {
// Turns one list entry into one member: X(glClear, PFNGLCLEARPROC) becomes a member glClear of
// type PFNGLCLEARPROC that starts as null. The name must match GL's spelling exactly, since the
// loader makes its lookup string from the same word.
#define DRUVEL_GL_MEMBER(name, type) type name = nullptr;
    // The loader expands this same list, which keeps members and lookups in step. A new function
    // therefore goes into the list and not straight into the struct, where the loader would not
    // see it and would leave it null without reporting it missing. Each entry added also becomes a
    // requirement at start-up, because loading fails when the driver has no such function. The
    // order of the list sets the order of the members and decides which name is reported when
    // several are missing.
    DRUVEL_GL_FUNCTIONS(DRUVEL_GL_MEMBER)
#undef DRUVEL_GL_MEMBER
};

// Looks an entry point up by name; returns null when the driver does not have it.
using ProcLookup = void* (*)(const char* name);

// Fills every entry of the table through `lookup`. The vertex-array functions fall back to
// their OES names (ES 2.0 has them only as an extension). A missing entry point is an error
// naming it.
std::expected<GlFunctions, std::string> load_gl_functions(ProcLookup lookup);

} // namespace druvel::gl
