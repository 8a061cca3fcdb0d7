/*
 * Wraps the file calls of Windows and POSIX behind one integer handle and turns their failures
 * into text. Reading opens a file, checks its kind and size, then collects it block by block up to
 * the limit. Writing a whole new file builds on the class for offset writes: the bytes go to a
 * temporary name, are flushed to disk, and only then get the final name. The order of flush, close
 * and rename matters, and a failure at any of these steps removes the temporary file.
 */
#include "base/files.hpp"

#include "base/windows_api.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace druvel::base {

namespace {

// Fits results of every success type, since std::unexpected converts to any std::expected whose
// error is a string.
std::unexpected<std::string> failure(std::string message)
{
    return std::unexpected(std::move(message));
}

// No file: -1, which is also Windows' INVALID_HANDLE_VALUE.
constexpr std::intptr_t no_file = -1;

#ifdef _WIN32

std::wstring wide(const std::string& name)
{
    // The first call only measures. The length is passed explicitly, so no terminating zero is
    // counted; the wstring supplies its own. An empty name gives length 0 and so an empty result.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), out.data(), length);
    return out;
}

std::string system_error()
{
    // Read before anything else, because later system calls may overwrite the last error.
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    // The system allocates the text, which is copied here and then freed. When it has no text for
    // the code, the number stands in, as in "error 1234", and the pointer is still null, which
    // LocalFree accepts.
    std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    // System messages end in a full stop and a line break. Without them the text can stand inside
    // a longer message: "Access is denied.\r\n" becomes "Access is denied".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

// Handles are kept as integers so that the header needs no Windows types; this turns one back for
// a system call.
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

// Looks at the error of the last failed call, so it must be asked before another system call is
// made.
bool exists_error()
{
#ifdef _WIN32
    const DWORD code = GetLastError();
    return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
#else
    return errno == EEXIST;
#endif
}

constexpr std::string_view exists_already = "a file of that name exists already";

// The file opened for reading, as the handle WrittenFile keeps too, with its size. Only a regular
// file is opened: a FIFO would block the game until someone writes to it, a device could give
// bytes for ever.
std::expected<std::pair<std::intptr_t, std::uint64_t>, std::string> open_to_read(const std::string& name)
{
    constexpr std::string_view not_regular = "it is not a regular file (a pipe, a device or the like)";
#ifdef _WIN32
    const HANDLE file = CreateFileW(wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Windows refuses to open a folder this way, with a message that does not say so.
        const DWORD attributes = GetFileAttributesW(wide(name).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return failure("it is a folder");
        return failure(system_error());
    }
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return failure(std::string(not_regular));
    }
    // The caller owns the handle from here on and must close it.
    return std::pair{reinterpret_cast<std::intptr_t>(file), static_cast<std::uint64_t>(size.QuadPart)};
#else
    // Not blocking: opening a FIFO for reading would wait for a writer.
    const int file = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file < 0) return failure(system_error());
    struct stat status {};
    // If fstat itself fails, the zeroed status is no folder either, and the error is the general
    // one.
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        const bool folder = S_ISDIR(status.st_mode);
        close(file);
        return failure(folder ? "it is a folder" : std::string(not_regular));
    }
    return std::pair{static_cast<std::intptr_t>(file), static_cast<std::uint64_t>(status.st_size)};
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
    // A read interrupted by a signal before it got anything is simply repeated.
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

std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::string& name,
                                                                std::size_t max_bytes)
{
    const auto opened = open_to_read(name);
    if (!opened) return failure(opened.error());
    const auto [file, size] = *opened;
    // Closes the file on every way out below, including an exception from a growing vector.
    const struct Closing {
        std::intptr_t file;
        ~Closing() { close_file(file); }
    } closing{file};
    const auto too_long = [&] {
        return failure("it is longer than " + std::to_string(max_bytes) + " bytes, far more than it can be");
    };
    // Tested before the reserve, so that a huge file costs no memory.
    if (size > max_bytes) return too_long();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    std::array<std::uint8_t, 65536> block{};
    // The size may change while the file is read: the limit holds for what is really read.
    while (bytes.size() <= max_bytes) {
        // A file of exactly `max_bytes` still gets one more read, which must return 0 to prove
        // that it ends there. With a limit of 100000, a file that keeps growing stops the loop
        // after two full blocks, at 131072 bytes, so the excess is never more than one block.
        const auto got = read_some(file, block);
        if (!got) return failure(got.error());
        if (*got == 0) return bytes;
        bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*got));
    }
    return too_long();
}

std::expected<void, std::string> check_new(const std::string& name)
{
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(wide(name).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return failure((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "it is a folder"
                                                                    : std::string(exists_already));
    const DWORD code = GetLastError();
    // A missing folder on the way counts as a free name too; creating the file then reports it.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
    return failure(system_error());
#else
    struct stat status {};
    // lstat looks at the link itself, so even a dangling link takes the name.
    if (lstat(name.c_str(), &status) == 0)
        return failure(S_ISDIR(status.st_mode) ? "it is a folder" : std::string(exists_already));
    if (errno == ENOENT) return {};
    return failure(system_error());
#endif
}

std::expected<void, std::string> make_folder(const std::string& name)
{
#ifdef _WIN32
    if (CreateDirectoryW(wide(name).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return {};
#else
    if (mkdir(name.c_str(), 0755) == 0 || errno == EEXIST) return {};
#endif
    return failure(system_error());
}

std::expected<WrittenFile, std::string> WrittenFile::create_new(const std::string& name)
{
#ifdef _WIN32
    // CREATE_NEW tests for the name and makes the file in one step, leaving no gap for another
    // process. Others may read the file while it is open, but not write, rename or delete it.
    const HANDLE file = CreateFileW(wide(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return failure(exists_error() ? std::string(exists_already) : system_error());
    return WrittenFile(reinterpret_cast<std::intptr_t>(file));
#else
    // O_EXCL also refuses a link of that name, dangling or not: it is never followed.
    const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
    if (file < 0) return failure(exists_error() ? std::string(exists_already) : system_error());
    return WrittenFile(file);
#endif
}

namespace {

// Gives `from` the name `to` unless a file has it; `from` stays where it is otherwise.
std::expected<void, std::string> rename_unless_taken(const std::string& from, const std::string& to)
{
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING, a file that exists is never replaced.
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) return {};
    return failure(exists_error() ? std::string(exists_already) : system_error());
#else
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    // These two errors mean that the file system or the kernel does not know the flag, and the
    // link below is tried instead. Any other error is final.
    if (errno != EINVAL && errno != ENOSYS)
        return failure(exists_error() ? std::string(exists_already) : system_error());
#endif
    // Where the file system cannot refuse to replace in a rename, a second link to the file can
    // only be made under a free name.
    if (link(from.c_str(), to.c_str()) != 0)
        return failure(exists_error() ? std::string(exists_already) : system_error());
    // Both names now lead to the same complete file, and dropping the old one finishes the move.
    unlink(from.c_str());
    return {};
#endif
}

void remove_file(const std::string& name)
{
#ifdef _WIN32
    DeleteFileW(wide(name).c_str());
#else
    unlink(name.c_str());
#endif
}

// Waits until the system has put the data on the disk, so that a power failure after the rename
// does not leave the final name on missing content.
bool flush_to_disk(std::intptr_t file)
{
#ifdef _WIN32
    return FlushFileBuffers(handle_of(file)) != 0;
#else
    return fsync(static_cast<int>(file)) == 0;
#endif
}

} // namespace

std::expected<void, std::string> write_new_file(const std::string& name, std::span<const std::uint8_t> bytes)
{
    // Refuses early, before any bytes are written. Another process may still take the name
    // afterwards, so the rename makes the deciding test.
    if (auto free = check_new(name); !free) return free;
        // Beside the file, so that the rename stays within one file system.
#ifdef _WIN32
    const unsigned long process = GetCurrentProcessId();
#else
    const unsigned long process = static_cast<unsigned long>(getpid());
#endif
    // The process number keeps two running games from sharing a temporary file: "a.bin" in process
    // 4321 is written as "a.bin.4321.part".
    const std::string aside = name + "." + std::to_string(process) + ".part";
    auto file = WrittenFile::create_new(aside);
    if (!file) return failure("could not make \"" + aside + "\" to write into: " + file.error());
    // Holds the first failure from here on; each later step runs only while it is still a success.
    auto written = file->write_at(0, bytes);
    if (written && !flush_to_disk(file->handle_)) written = failure(system_error());
    *file = WrittenFile(no_file);
    // The file has to be closed by now, as Windows would not rename it while the handle above was
    // open.
    if (written) written = rename_unless_taken(aside, name);
    if (!written) remove_file(aside);
    return written;
}

// The source is left without a file, so each handle has one owner and is closed once.
WrittenFile::WrittenFile(WrittenFile&& other) noexcept : handle_(std::exchange(other.handle_, no_file)) {}

WrittenFile& WrittenFile::operator=(WrittenFile&& other) noexcept
{
    // The old handle goes to `other`, whose destructor closes it. Assigning a temporary that holds
    // no file therefore closes this one at the end of the statement.
    std::swap(handle_, other.handle_);
    return *this;
}

WrittenFile::~WrittenFile()
{
    if (handle_ != no_file) close_file(handle_);
}

std::expected<void, std::string> WrittenFile::write_at(std::uint64_t offset,
                                                       std::span<const std::uint8_t> bytes)
{
    // The system may write less than asked, so the rest is tried again further on: if 4 of 10
    // bytes at offset 100 are written, 6 remain for offset 104. Empty input succeeds without a
    // system call.
    while (!bytes.empty()) {
#ifdef _WIN32
        // Gives the position with the write itself, split into two 32-bit halves: offset
        // 0x100000005 becomes Offset 5 and OffsetHigh 1.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD written = 0;
        if (!WriteFile(handle_of(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &written, &at))
            return failure(system_error());
#else
        const ssize_t written =
            pwrite(static_cast<int>(handle_), bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return failure(system_error());
#endif
        // Without this, a write that makes no progress would repeat for ever.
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
    // Windows cuts at the file pointer, which is moved there first. Later writes are not affected,
    // since write_at gives its own offset each time.
    return SetFilePointerEx(handle_of(handle_), end, nullptr, FILE_BEGIN) && SetEndOfFile(handle_of(handle_));
#else
    // A size beyond the present end lengthens the file instead, here as on Windows.
    return ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) == 0;
#endif
}

} // namespace druvel::base
