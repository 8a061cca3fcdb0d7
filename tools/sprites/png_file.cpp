/*
 * Encodes an image through libpng into bytes in memory; writing bytes to disk is a separate step.
 * One WriteState on encode_png's stack serves libpng as both error pointer and I/O pointer, so the
 * callbacks can reach the output and the message buffer. On an error the message is stored,
 * control jumps back into write_png, which returns false, and encode_png frees the libpng structs
 * before it reports the message.
 */
#include "png_file.hpp"

#include <png.h>

#include <cstdio>
#include <fstream>

namespace druvel::sprites {
namespace {

struct WriteState {
    std::vector<std::uint8_t>* out = nullptr;
    // Holds a copy of the message, so it can still be read after the libpng structs are destroyed.
    char message[256] = {};
};

void append_bytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
    state->out->insert(state->out->end(), data, data + length);
}

// The vector needs no flushing, but a null callback would make libpng fall back to its own, which
// expects a FILE.
void flush_nothing(png_structp) {}

void record_error(png_structp png, png_const_charp message)
{
    auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    // libpng requires that an error handler never returns to it.
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

void write_rows(png_structp png, const Image& image)
{
    for (std::uint32_t y = 0; y < image.height; ++y)
        png_write_row(png, image.rgba.data() + std::size_t{y} * image.width * 4);
}

// libpng reports errors by a long jump back here; this function keeps no locals across it.
bool write_png(png_structp png, png_infop info, const Image& image)
{
    // setjmp gives 0 on the first pass and 1 when record_error jumps back.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Pixel art compresses best unfiltered, with the strongest deflate setting.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    write_rows(png, image);
    png_write_end(png, info);
    return true;
}

} // namespace

std::expected<std::vector<std::uint8_t>, std::string> encode_png(const Image& image)
{
    std::vector<std::uint8_t> bytes;
    WriteState state{&bytes};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, record_error, ignore_warning);
    if (png == nullptr) return std::unexpected("PNG writer could not be created");
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return std::unexpected("PNG writer could not be created");
    }
    png_set_write_fn(png, &state, append_bytes, flush_nothing);
    const bool written = write_png(png, info, image);
    png_destroy_write_struct(&png, &info);
    if (!written) return std::unexpected(std::string("PNG encoding failed: ") + state.message);
    return bytes;
}

std::expected<void, std::string> write_file(const std::filesystem::path& path,
                                            const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered bytes, so the test below catches a late write failure as well as a
    // failed open.
    file.close();
    if (!file) return std::unexpected("cannot write " + path.string());
    return {};
}

} // namespace druvel::sprites
