// Files the player names on the command line: read whole, or written through as the game runs.
// Names are UTF-8 everywhere (SDL hands the Windows command line over in UTF-8).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace druvel::base {

// The whole file, or why it cannot be read (the system's words). A file longer than `max_bytes`
// is an error too.
std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::string& name, std::size_t max_bytes);

// A file made new (emptied if it exists), written at given offsets. Every write goes straight to
// the system, so what has been written survives the process ending in any way.
class WrittenFile {
  public:
    static std::expected<WrittenFile, std::string> create(const std::string& name);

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
    explicit WrittenFile(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_ = -1;
};

} // namespace druvel::base
