/*
 * Builds in-memory images and render targets of checked size, and turns PNG or JPEG bytes into an
 * image. Decoding moves from cheap tests to costly ones: empty input, signature, byte length,
 * declared size, and only then the full decode by stb_image. A failed test ends the work with an
 * error code and no image.
 */
#include "engine/render/texture.hpp"

#include <stb_image.h>

#include <climits>
#include <cstring>
#include <new>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

namespace {
void CheckSize(std::int32_t width, std::int32_t height, std::int32_t limit) {
    if (width < 1 || width > limit) {
        throw Foundation::ArgumentOutOfRangeError("width", width, "The texture size is out of range.");
    }
    if (height < 1 || height > limit) {
        throw Foundation::ArgumentOutOfRangeError("height", height, "The texture size is out of range.");
    }
}

bool StartsWith(std::span<const std::byte> bytes, std::initializer_list<unsigned char> magic) {
    // Comparing lengths first keeps the loop from reading past a short input.
    if (bytes.size() < magic.size()) {
        return false;
    }
    std::size_t i = 0;
    for (unsigned char b : magic) {
        if (std::to_integer<unsigned char>(bytes[i++]) != b) {
            return false;
        }
    }
    return true;
}
}  // namespace

Texture2D::Texture2D(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> pixels)
    : Texture(width, height), _pixels(std::move(pixels)) {
    // The limit here is 8192, twice the side DecodeImage accepts. The check has to come before the
    // product below, where a negative side would turn into a huge unsigned number.
    CheckSize(width, height, MaxImageSide * 2);
    // A 2 x 3 image needs 2 * 3 * 4 = 24 bytes.
    if (_pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        throw Foundation::ArgumentError("pixels", "The pixels must hold width x height x 4 bytes.");
    }
}

RenderTexture::RenderTexture(std::int32_t width, std::int32_t height) : Texture(width, height) {
    CheckSize(width, height, 8192);
}

ImageDecodeResult DecodeImage(std::span<const std::byte> bytes) noexcept {
    if (bytes.empty()) {
        return {ImageDecodeError::Empty, nullptr};
    }
    const bool png = StartsWith(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
    const bool jpeg = StartsWith(bytes, {0xFF, 0xD8, 0xFF});
    if (!png && !jpeg) {
        return {ImageDecodeError::UnknownFormat, nullptr};
    }
    // stb_image takes the length as an int, so a longer buffer must stop before the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return {ImageDecodeError::TooLarge, nullptr};
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    // The header first, so a huge declared size is refused before any allocation.
    if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) {
        return {ImageDecodeError::Malformed, nullptr};
    }
    if (width < 1 || height < 1 || width > MaxImageSide || height > MaxImageSide) {
        return {ImageDecodeError::TooLarge, nullptr};
    }
    // The last argument asks for four channels whatever the file holds, which matches the four
    // bytes a pixel that Texture2D demands; channels still receives the file's own count.
    stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (pixels == nullptr) {
        return {ImageDecodeError::Malformed, nullptr};
    }
    try {
        std::vector<std::uint8_t> copy(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
        stbi_image_free(pixels);
        return {ImageDecodeError::None, std::make_shared<Texture2D>(width, height, std::move(copy))};
    } catch (...) {
        stbi_image_free(pixels);
        return {ImageDecodeError::TooLarge, nullptr};
    }
}

}  // namespace Quorvane::Pellowick::Engine
