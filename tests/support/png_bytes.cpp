/*
 * Runs libpng's simplified writer twice over the same tightly packed rows, first to learn the size
 * and then to fill a buffer, aborting the test program with libpng's message if either pass fails.
 */
#include "png_bytes.hpp"

#include <cstdio>
#include <cstdlib>

namespace druvel::test {

std::vector<std::uint8_t> encode_png(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                     std::uint32_t height, png_uint_32 format,
                                     std::span<const std::uint8_t> colormap)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    const std::size_t channels = PNG_IMAGE_SAMPLE_CHANNELS(format); // of a colour-map entry
    // With one-byte samples, 6 colormap bytes at 3 channels make 2 entries; an empty colormap
    // gives 0.
    image.colormap_entries = static_cast<png_uint_32>(channels > 0 ? colormap.size() / channels : 0);
    png_alloc_size_t size = 0;
    const void* map = colormap.empty() ? nullptr : colormap.data();
    if (png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, map) == 0) {
        std::fprintf(stderr, "encode_png: %s\n", image.message);
        std::abort();
    }
    std::vector<std::uint8_t> out(size);
    if (png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, map) == 0) {
        std::fprintf(stderr, "encode_png: %s\n", image.message);
        std::abort();
    }
    // The second call sets size to the bytes written, so the buffer ends there.
    out.resize(size);
    return out;
}

} // namespace druvel::test
