#include "base/files.hpp"

#include "base/windows_api.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace druvel::base {

namespace {

std::unexpected<std::string> failure(std::string message)
{
    return std::unexpected(std::move(message));
}

// No file: -1, which is also Windows' INVALID_HANDLE_VALUE.
constexpr std::intptr_t no_file = -1;

#ifdef _WIN32

std::wstring wide(const std::string& name)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), out.data(), length);
    return out;
}

std::string system_error()
{
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

HANDLE handle_of(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}
#else
std::string system_error()
{
    return std::strerror(errno);
}
#endif

// The file opened for reading, as the handle WrittenFile keeps too.
std::expected<std::intptr_t, std::string> open_to_read(const std::string& name)
{
#ifdef _WIN32
    const HANDLE file = CreateFileW(wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failure(system_error());
    return reinterpret_cast<std::intptr_t>(file);
#else
    const int file = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return failure(system_error());
    struct stat status {};
    if (fstat(file, &status) == 0 && S_ISDIR(status.st_mode)) {
        close(file);
        return failure("it is a folder");
    }
    return file;
#endif
}

// Reads what comes next into `block`: how many bytes, 0 at the end of the file.
std::expected<std::size_t, std::string> read_some(std::intptr_t file, std::span<std::uint8_t> block)
{
#ifdef _WIN32
    DWORD got = 0;
    if (!ReadFile(handle_of(file), block.data(), static_cast<DWORD>(block.size()), &got, nullptr))
        return failure(system_error());
    return got;
#else
    for (;;) {
        const ssize_t got = read(static_cast<int>(file), block.data(), block.size());
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return failure(system_error());
    }
#endif
}

void close_file(std::intptr_t file)
{
#ifdef _WIN32
    CloseHandle(handle_of(file));
#else
    close(static_cast<int>(file));
#endif
}

} // namespace

std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::string& name, std::size_t max_bytes)
{
    const auto file = open_to_read(name);
    if (!file) return failure(file.error());
    const struct Closing {
        std::intptr_t file;
        ~Closing() { close_file(file); }
    } closing{*file};
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 65536> block{};
    while (bytes.size() <= max_bytes) {
        const auto got = read_some(*file, block);
        if (!got) return failure(got.error());
        if (*got == 0) return bytes;
        bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*got));
    }
    return failure("it is longer than " + std::to_string(max_bytes) + " bytes, far more than it can be");
}

std::expected<WrittenFile, std::string> WrittenFile::create(const std::string& name)
{
#ifdef _WIN32
    const HANDLE file = CreateFileW(wide(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failure(system_error());
    return WrittenFile(reinterpret_cast<std::intptr_t>(file));
#else
    const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) return failure(system_error());
    return WrittenFile(file);
#endif
}

WrittenFile::WrittenFile(WrittenFile&& other) noexcept : handle_(std::exchange(other.handle_, no_file)) {}

WrittenFile& WrittenFile::operator=(WrittenFile&& other) noexcept
{
    std::swap(handle_, other.handle_);
    return *this;
}

WrittenFile::~WrittenFile()
{
    if (handle_ != no_file) close_file(handle_);
}

std::expected<void, std::string> WrittenFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
#ifdef _WIN32
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD written = 0;
        if (!WriteFile(handle_of(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &written, &at))
            return failure(system_error());
#else
        const ssize_t written = pwrite(static_cast<int>(handle_), bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return failure(system_error());
#endif
        if (written == 0) return failure("nothing more could be written");
        bytes = bytes.subspan(static_cast<std::size_t>(written));
        offset += static_cast<std::uint64_t>(written);
    }
    return {};
}

bool WrittenFile::cut_at(std::uint64_t size)
{
#ifdef _WIN32
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(handle_of(handle_), end, nullptr, FILE_BEGIN) && SetEndOfFile(handle_of(handle_));
#else
    return ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) == 0;
#endif
}

} // namespace druvel::base
