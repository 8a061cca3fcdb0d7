/*
 * Tests whether a standard stream leads to a real handle, and sends output to the attached console
 * where it does not. The test is made afresh on each call, so a stream that was reopened
 * successfully takes the ordinary stdio path from then on. On other platforms there is nothing to
 * attach to, and a write is just followed by a flush.
 */
#include "base/console.hpp"

#include "base/windows_api.hpp"

namespace druvel::base {

#ifdef _WIN32

namespace {

bool has_nowhere_to_go(std::FILE* stream)
{
    const int descriptor = _fileno(stream);
    // The negative descriptor of a stream without a file is caught first, as _get_osfhandle needs
    // a valid one.
    return descriptor < 0 || GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor))) == FILE_TYPE_UNKNOWN;
}

} // namespace

void use_parent_console()
{
    const bool output_free = has_nowhere_to_go(stdout);
    const bool error_free = has_nowhere_to_go(stderr);
    if (!output_free && !error_free) return;
    // Fails when the game has a console already (Wine hands a windowed program its parent's).
    AttachConsole(ATTACH_PARENT_PROCESS);
    std::FILE* console = nullptr;
    if (output_free) freopen_s(&console, "CONOUT$", "w", stdout);
    // Standard error loses its buffer here, so that a message is out even if the process ends
    // abruptly.
    if (error_free && freopen_s(&console, "CONOUT$", "w", stderr) == 0) std::setvbuf(stderr, nullptr, _IONBF, 0);
}

void write_to(std::FILE* stream, std::string_view text)
{
    if (has_nowhere_to_go(stream)) {
        const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr);
        if (console == INVALID_HANDLE_VALUE) return;
        DWORD written = 0;
        WriteFile(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(console);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

#else

void use_parent_console() {}

void write_to(std::FILE* stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

#endif

} // namespace druvel::base
