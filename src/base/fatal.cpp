/*
 * Ends the process on an error in a fixed order: claim the end, report, terminate. The claim comes
 * before anything is written, so that a close already under way stays silent. Within the report
 * the box comes last, because it blocks until it is dismissed and the text should be on standard
 * error by then.
 */
#include "base/fatal.hpp"

#include "base/console.hpp"
#include "base/process_end.hpp"
#include "base/windows_api.hpp"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace druvel::base {

namespace {

constexpr const char* box_title = "Druvel";

#ifdef _WIN32
void show_message_box(const char* title, const char* message)
{
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, message, nullptr);
}

bool standard_error_is_file_or_pipe()
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr)));
    // A missing or invalid handle gives FILE_TYPE_UNKNOWN and a console FILE_TYPE_CHAR, so in both
    // cases the box is shown.
    const DWORD type = GetFileType(handle);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}
#endif

} // namespace

ErrorBox fatal_error_box()
{
#ifdef _WIN32
    return standard_error_is_file_or_pipe() ? nullptr : &show_message_box;
#else
    return nullptr;
#endif
}

void report_fatal(std::string_view message, ErrorBox box)
{
    const std::string text = "fatal error: " + std::string(message);
    // What was logged before the error comes out ahead of it.
    spdlog::default_logger_raw()->flush();
    write_to(stderr, text + "\n");
    if (box != nullptr) box(box_title, text.c_str());
}

void fatal(std::string_view message)
{
    // A close request that came first is already ending the game with status 0.
    if (!claim_end_for_failure()) end_process_now(EXIT_SUCCESS);
    report_fatal(message, fatal_error_box());
    end_process_now(EXIT_FAILURE);
}

} // namespace druvel::base
