/*
 * Translates texture formats to GL enums and uploads pixels into part of an existing texture. The
 * two translations differ only for the integer formats: texture_enum folds each onto the plain
 * format with the same channels, while creation_data_enum keeps it distinct. Uploads describe
 * their pixels through texture_enum.
 */
#include "gl/texture.hpp"

namespace druvel::gl {

namespace {

// Formats that the ES 2.0 headers do not define, by their values in the GL registry.
constexpr GLenum gl_red = 0x1903;
constexpr GLenum gl_rg = 0x8227;
constexpr GLenum gl_bgr = 0x80E0;
constexpr GLenum gl_bgra = 0x80E1;
constexpr GLenum gl_red_integer = 0x8D94;
constexpr GLenum gl_rg_integer = 0x8228;
constexpr GLenum gl_rgb_integer = 0x8D98;
constexpr GLenum gl_rgba_integer = 0x8D99;
constexpr GLenum gl_bgr_integer = 0x8D9A;
constexpr GLenum gl_bgra_integer = 0x8D9B;

} // namespace

// Each integer format shares a case with its plain twin, so Rg and RgInteger both give 0x8227.
GLenum texture_enum(TextureFormat format)
{
    switch (format) {
    case TextureFormat::R:
    case TextureFormat::RInteger:
        return gl_red;
    case TextureFormat::Rg:
    case TextureFormat::RgInteger:
        return gl_rg;
    case TextureFormat::Rgb:
    case TextureFormat::RgbInteger:
        return GL_RGB;
    case TextureFormat::Bgr:
    case TextureFormat::BgrInteger:
        return gl_bgr;
    case TextureFormat::Rgba:
    case TextureFormat::RgbaInteger:
        return GL_RGBA;
    case TextureFormat::Bgra:
    case TextureFormat::BgraInteger:
        return gl_bgra;
    }
    return GL_RGBA;
}

// One result per format: Rg gives 0x8227 but RgInteger gives 0x8228.
GLenum creation_data_enum(TextureFormat format)
{
    switch (format) {
    case TextureFormat::R:
        return gl_red;
    case TextureFormat::RInteger:
        return gl_red_integer;
    case TextureFormat::Rg:
        return gl_rg;
    case TextureFormat::RgInteger:
        return gl_rg_integer;
    case TextureFormat::Rgb:
        return GL_RGB;
    case TextureFormat::RgbInteger:
        return gl_rgb_integer;
    case TextureFormat::Bgr:
        return gl_bgr;
    case TextureFormat::BgrInteger:
        return gl_bgr_integer;
    case TextureFormat::Rgba:
        return GL_RGBA;
    case TextureFormat::RgbaInteger:
        return gl_rgba_integer;
    case TextureFormat::Bgra:
        return gl_bgra;
    case TextureFormat::BgraInteger:
        return gl_bgra_integer;
    }
    return GL_RGBA;
}

void upload_pixels(const Texture& texture, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                   const std::uint8_t* pixels)
{
    const GlFunctions& gl = *texture.functions;
    // The texture stays bound to the active unit afterwards, so code relying on an earlier binding
    // has to bind again.
    gl.glBindTexture(GL_TEXTURE_2D, texture.handle.name());
    // Writes mip level 0 only. The rectangle must lie inside the texture, or GL rejects the call.
    // At GL's default unpack alignment of 4, Rgba rows need no padding: 3 pixels make 12 bytes.
    gl.glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y),
                       static_cast<GLsizei>(w), static_cast<GLsizei>(h), texture_enum(texture.format),
                       GL_UNSIGNED_BYTE, pixels);
}

} // namespace druvel::gl
