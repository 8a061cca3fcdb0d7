// Asks sway to close a window the way its kill binding ($mod+Shift+q) does: it runs the command
// `[con_id=<id>] kill` through sway's IPC socket ($SWAYSOCK), and sway sends the window's client
// the close request of its window system (xdg_toplevel.close for a Wayland client,
// WM_DELETE_WINDOW for an X11 client of Xwayland).
// Usage: sway_close_request <container id> [milliseconds process id]
// With a time and the window's process, it then waits that long at most for the process to end
// and prints how long that took in milliseconds, counted from the moment the command was sent;
// the exit status is 3 if the process outlived the time, and 4 if whether it ended cannot be told.
// Status 1 means the command could not be sent or sway refused it (its answer is printed).
#include "process_end.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using close_request::Clock;
using close_request::wait_for_end;

// sway's IPC messages: "i3-ipc", the payload's length and the message type, both 32-bit in the
// machine's byte order, then the payload.
constexpr std::string_view ipc_magic = "i3-ipc";
constexpr std::uint32_t run_command = 0;

bool write_all(int socket, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(socket, bytes, size);
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool read_all(int socket, void* data, std::size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = read(socket, bytes, size);
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

int connect_to_sway()
{
    const char* path = std::getenv("SWAYSOCK");
    if (path == nullptr || std::strlen(path) >= sizeof(sockaddr_un::sun_path)) {
        std::fprintf(stderr, "SWAYSOCK does not name sway's socket\n");
        return -1;
    }
    const int ipc = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path);
    if (ipc < 0 || connect(ipc, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "cannot connect to sway at %s: %s\n", path, std::strerror(errno));
        if (ipc >= 0) close(ipc);
        return -1;
    }
    return ipc;
}

bool send_command(int ipc, const std::string& command)
{
    char header[14];
    const auto length = static_cast<std::uint32_t>(command.size());
    std::memcpy(header, ipc_magic.data(), ipc_magic.size());
    std::memcpy(header + 6, &length, sizeof length);
    std::memcpy(header + 10, &run_command, sizeof run_command);
    return write_all(ipc, header, sizeof header) && write_all(ipc, command.data(), command.size());
}

// sway's answer to the command: a JSON list with one result, or nothing if none came.
std::string read_answer(int ipc)
{
    char header[14];
    if (!read_all(ipc, header, sizeof header) || std::string_view(header, 6) != ipc_magic) return {};
    std::uint32_t length = 0;
    std::memcpy(&length, header + 6, sizeof length);
    std::string answer(length, '\0');
    if (!read_all(ipc, answer.data(), answer.size())) return {};
    return answer;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s <container id> [milliseconds process id]\n", argv[0]);
        return 2;
    }
    const int ipc = connect_to_sway();
    if (ipc < 0) return 1;
    const std::string command = std::string("[con_id=") + argv[1] + "] kill";
    if (!send_command(ipc, command)) {
        std::fprintf(stderr, "cannot send the command to sway: %s\n", std::strerror(errno));
        return 1;
    }
    const Clock::time_point sent_at = Clock::now();
    const std::string answer = read_answer(ipc);
    close(ipc);
    std::string compact = answer;
    std::erase(compact, ' ');
    if (compact.find("\"success\":true") == std::string::npos) {
        std::fprintf(stderr, "sway did not run \"%s\": %s\n", command.c_str(),
                     answer.empty() ? "no answer" : answer.c_str());
        return 1;
    }
    if (argc == 2) return 0;

    const auto patience = std::chrono::milliseconds(std::strtol(argv[2], nullptr, 10));
    const auto process = static_cast<pid_t>(std::strtol(argv[3], nullptr, 10));
    const bool ended = wait_for_end(process, sent_at + patience);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent_at);
    std::printf("%lld\n", static_cast<long long>(took.count()));
    return ended ? 0 : 3;
}
