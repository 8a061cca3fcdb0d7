// Writes pictures as PNG: 8 bits per channel, RGBA, no extra chunks, fixed compression settings,
// so the same pixels always give the same bytes.
#pragma once

#include "image.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace druvel::sprites {

std::expected<std::vector<std::uint8_t>, std::string> encode_png(const Image& image);

std::expected<void, std::string> write_file(const std::filesystem::path& path,
                                            const std::vector<std::uint8_t>& bytes);

} // namespace druvel::sprites
