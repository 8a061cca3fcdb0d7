// Files the player names on the command line: read whole, or written through as the game runs.
// Names are UTF-8 everywhere (SDL hands the Windows command line over in UTF-8).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace druvel::base {

// The whole file, or why it cannot be read (the system's words). Only a regular file is read (a
// FIFO or a device could block or never end), and one longer than `max_bytes` is an error too,
// found before its bytes are read.
std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::string& name,
                                                                std::size_t max_bytes);

// Why `name` must not be written: it exists (as a file, a folder or a link, which is not
// followed); or nothing when no file has that name.
std::expected<void, std::string> check_new(const std::string& name);

// Makes the folder `name` unless it is there already, or says why it cannot (the system's words).
std::expected<void, std::string> make_folder(const std::string& name);

// Writes `bytes` as a new file `name`, whole: into a file beside it first, which then takes the
// name only if no file has it yet. A file that exists is never replaced, and no one ever sees a
// half-written `name`.
std::expected<void, std::string> write_new_file(const std::string& name, std::span<const std::uint8_t> bytes);

// A file made new, written at given offsets. Every write goes straight to the system, so what has
// been written survives the process ending in any way.
class WrittenFile {
  public:
    // Makes the file; a file that exists already (or a link of that name) is an error.
    static std::expected<WrittenFile, std::string> create_new(const std::string& name);

    WrittenFile(WrittenFile&& other) noexcept;
    WrittenFile& operator=(WrittenFile&& other) noexcept;
    WrittenFile(const WrittenFile&) = delete;
    WrittenFile& operator=(const WrittenFile&) = delete;
    ~WrittenFile();

    // Writes all of `bytes` at `offset`, or says why not (the disk is full, say).
    std::expected<void, std::string> write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes);

    // Cuts the file off at `size` bytes; false when the system would not.
    bool cut_at(std::uint64_t size);

  private:
    friend std::expected<void, std::string> write_new_file(const std::string&, std::span<const std::uint8_t>);
    explicit WrittenFile(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_ = -1;
};

} // namespace druvel::base
