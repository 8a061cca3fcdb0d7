/*
 * Converts between PNG bytes and RGBA pixels in memory. Each direction takes two libpng calls on
 * one png_image, and a zero return from either becomes an error carrying libpng's message.
 */
#include "graphics/png_image.hpp"

#include <png.h>

namespace druvel::graphics {

std::expected<RgbaImage, std::string> decode_png(std::span<const std::uint8_t> encoded)
{
    png_image image{};
    // libpng refuses a png_image whose version is not set, so this precedes the first call.
    image.version = PNG_IMAGE_VERSION;
    // On failure libpng has already released what it held.
    if (png_image_begin_read_from_memory(&image, encoded.data(), encoded.size()) == 0)
        return std::unexpected(std::string(image.message));
    // Must come after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it: a 2 x 3 image needs 24 bytes.
    image.format = PNG_FORMAT_RGBA;
    RgbaImage decoded{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    // A failed read has released libpng's state too.
    if (png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr) == 0)
        return std::unexpected(std::string(image.message));
    return decoded;
}

std::expected<std::vector<std::uint8_t>, std::string> encode_png(const RgbaImage& source)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = source.width;
    image.height = source.height;
    image.format = PNG_FORMAT_RGBA;
    // The first call finds the size, the second writes.
    png_alloc_size_t size = 0;
    // A null buffer asks only for the size. The row stride of 0 means tightly packed rows; libpng
    // is not told the vector's length, so pixels must really hold width * height * 4 bytes.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, source.pixels.data(), 0, nullptr) == 0)
        return std::unexpected(std::string(image.message));
    std::vector<std::uint8_t> encoded(size);
    if (png_image_write_to_memory(&image, encoded.data(), &size, 0, source.pixels.data(), 0, nullptr) == 0)
        return std::unexpected(std::string(image.message));
    // The second call sets size to the bytes written.
    encoded.resize(size);
    return encoded;
}

} // namespace druvel::graphics
