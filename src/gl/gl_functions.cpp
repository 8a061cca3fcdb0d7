/*
 * Fills the table of GL entry points by name through the given lookup, trying the OES name where a
 * vertex array function is not found.
 */
#include "gl/gl_functions.hpp"

#include <string_view>

namespace druvel::gl {

namespace {

// Vertex array objects are core only from ES 3.0; an ES 2.0 driver offers them as OES.
const char* oes_fallback(std::string_view name)
{
    if (name == "glGenVertexArrays") return "glGenVertexArraysOES";
    if (name == "glBindVertexArray") return "glBindVertexArrayOES";
    if (name == "glDeleteVertexArrays") return "glDeleteVertexArraysOES";
    return nullptr;
}

} // namespace

std::expected<GlFunctions, std::string> load_gl_functions(ProcLookup lookup)
{
    GlFunctions table;
    // Keeps only the first missing name. Loading goes on after a failure, and the error is
    // returned once the whole list has been tried.
    std::string missing;
    auto fill = [&](const char* name, auto& entry) {
        void* proc = lookup(name);
        if (proc == nullptr) {
            if (const char* fallback = oes_fallback(name)) proc = lookup(fallback);
        }
        if (proc == nullptr) {
            if (missing.empty()) missing = name;
            return;
        }
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(proc);
    };
// Turns each list entry into a call such as fill("glClear", table.glClear).
#define DRUVEL_GL_LOAD(name, type) fill(#name, table.name);
    DRUVEL_GL_FUNCTIONS(DRUVEL_GL_LOAD)
#undef DRUVEL_GL_LOAD
    if (!missing.empty()) return std::unexpected("missing OpenGL entry point " + missing);
    return table;
}

} // namespace druvel::gl
