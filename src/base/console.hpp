// Standard output and error of the game on Windows, where it is a windowed program: started from a
// console (cmd, PowerShell) it gets neither, and what it writes there goes to that console
// instead. Elsewhere both are the process's own, and nothing changes.
#pragma once

#include <cstdio>
#include <string_view>

namespace druvel::base {

// On Windows, when standard output or error has nowhere to go, attaches the game to the console
// it was started from, if any, and gives it those streams. A stream that already goes somewhere
// (a file, a pipe, or a console handed down) is kept. Call first thing in main, before anything is
// written or the logger is made (its sink takes standard error's handle when it is made).
void use_parent_console();

// Writes `text` to `stream` (stdout or stderr) at once. On Windows a stream that still has nowhere
// to go (some C runtimes cannot reopen a stream that never had a handle) writes straight to the
// attached console; started from the desktop there is none, and the text goes nowhere.
void write_to(std::FILE* stream, std::string_view text);

} // namespace druvel::base
