#include "ico_file.hpp"

#include "png_file.hpp"

#include <cstddef>
#include <limits>
#include <string>
#include <utility>

namespace druvel::sprites {
namespace {

constexpr std::uint32_t largest_side_px = 256;
// A side of 256 does not fit the directory's one-byte fields and is written as 0.
constexpr std::uint32_t png_side_px = 256;
constexpr std::size_t icon_dir_bytes = 6;
constexpr std::size_t dir_entry_bytes = 16;
constexpr std::uint32_t bitmap_header_bytes = 40;
constexpr std::uint16_t bits_per_pixel = 32;
// Where only the mask counts (no alpha blending), a pixel less than half covered is left out.
constexpr std::uint8_t opaque_from_alpha = 128;

void put_u8(std::vector<std::uint8_t>& out, std::uint8_t value)
{
    out.push_back(value);
}

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The mask's rows, like the bitmap's, are padded to whole 32-bit words.
std::uint32_t mask_row_bytes(std::uint32_t width)
{
    return (width + 31) / 32 * 4;
}

// A device-independent bitmap as icons keep it: the header gives twice the height (colour rows,
// then mask rows), and both run from the bottom row up. The colours are BGRA; in the mask,
// a set bit marks a transparent pixel.
std::vector<std::uint8_t> encode_bitmap(const Image& picture)
{
    const std::uint32_t side = picture.width;
    const std::uint32_t colour_bytes = side * side * 4;
    const std::uint32_t mask_bytes = mask_row_bytes(side) * side;
    std::vector<std::uint8_t> out;
    out.reserve(bitmap_header_bytes + colour_bytes + mask_bytes);

    put_u32(out, bitmap_header_bytes);
    put_u32(out, side);     // width
    put_u32(out, side * 2); // height of colour and mask together
    put_u16(out, 1);        // planes
    put_u16(out, bits_per_pixel);
    put_u32(out, 0); // no compression
    put_u32(out, colour_bytes + mask_bytes);
    put_u32(out, 0); // pixels per metre, x and y: not given
    put_u32(out, 0);
    put_u32(out, 0); // palette size: none
    put_u32(out, 0);

    for (std::uint32_t row = side; row-- > 0;) {
        for (std::uint32_t x = 0; x < side; ++x) {
            const Rgba pixel = picture.at(x, row);
            put_u8(out, pixel.b);
            put_u8(out, pixel.g);
            put_u8(out, pixel.r);
            put_u8(out, pixel.a);
        }
    }
    for (std::uint32_t row = side; row-- > 0;) {
        std::vector<std::uint8_t> bits(mask_row_bytes(side), 0);
        for (std::uint32_t x = 0; x < side; ++x) {
            if (picture.at(x, row).a < opaque_from_alpha)
                bits[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        }
        out.insert(out.end(), bits.begin(), bits.end());
    }
    return out;
}

} // namespace

std::expected<std::vector<std::uint8_t>, std::string> encode_ico(std::span<const Image> pictures)
{
    if (pictures.empty() || pictures.size() > std::numeric_limits<std::uint16_t>::max())
        return std::unexpected("an icon file holds 1 to 65535 pictures");

    std::vector<std::vector<std::uint8_t>> images;
    for (const Image& picture : pictures) {
        if (picture.width != picture.height || picture.width == 0 || picture.width > largest_side_px)
            return std::unexpected("icon pictures are square, 1 to 256 pixels on a side, not " +
                                   std::to_string(picture.width) + " x " + std::to_string(picture.height));
        if (picture.width == png_side_px) {
            auto png = encode_png(picture);
            if (!png) return std::unexpected(png.error());
            images.push_back(std::move(*png));
        } else {
            images.push_back(encode_bitmap(picture));
        }
    }

    std::vector<std::uint8_t> out;
    put_u16(out, 0); // reserved
    put_u16(out, 1); // an icon, not a cursor
    put_u16(out, static_cast<std::uint16_t>(pictures.size()));
    std::size_t offset = icon_dir_bytes + dir_entry_bytes * pictures.size();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const auto side = static_cast<std::uint8_t>(pictures[i].width % png_side_px);
        put_u8(out, side); // width
        put_u8(out, side); // height
        put_u8(out, 0);    // palette colours: none
        put_u8(out, 0);    // reserved
        put_u16(out, 1);   // planes
        put_u16(out, bits_per_pixel);
        put_u32(out, static_cast<std::uint32_t>(images[i].size()));
        put_u32(out, static_cast<std::uint32_t>(offset));
        offset += images[i].size();
    }
    for (const auto& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

} // namespace druvel::sprites
