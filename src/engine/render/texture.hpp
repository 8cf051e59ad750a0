#pragma once

// Textures: images in memory (RGBA, 8 bits a channel, rows top to bottom) and
// render textures, which a camera draws into and a UI image shows. The GPU
// copies belong to the backend, which follows Version.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Quorvane::Pellowick::Engine {

class Texture {
public:
    virtual ~Texture() = default;
    std::int32_t Width() const noexcept { return _width; }
    std::int32_t Height() const noexcept { return _height; }

protected:
    Texture(std::int32_t width, std::int32_t height) : _width(width), _height(height) {}
    Texture(const Texture&) = default;
    Texture& operator=(const Texture&) = default;
    std::int32_t _width;
    std::int32_t _height;
};

class Texture2D final : public Texture {
public:
    // Raises ArgumentError naming "pixels" unless it holds width x height x 4 bytes
    // and ArgumentOutOfRangeError for a size below 1.
    Texture2D(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> pixels);
    const std::vector<std::uint8_t>& Pixels() const noexcept { return _pixels; }
    std::uint64_t Version() const noexcept { return _version; }

private:
    std::vector<std::uint8_t> _pixels;
    std::uint64_t _version = 1;
};

class RenderTexture final : public Texture {
public:
    // Raises ArgumentOutOfRangeError for a size below 1 or above 8192.
    RenderTexture(std::int32_t width, std::int32_t height);
};

enum class ImageDecodeError {
    None,
    Empty,
    UnknownFormat,  // neither PNG nor JPEG
    Malformed,
    TooLarge,  // beyond MaxImageSide on a side
};

inline constexpr std::int32_t MaxImageSide = 4096;

struct ImageDecodeResult {
    ImageDecodeError Error = ImageDecodeError::None;
    std::shared_ptr<Texture2D> Image;  // set exactly when Error is None
};

// Decodes a PNG or JPEG file held in memory (for example a downloaded picture);
// never raises for bad bytes.
ImageDecodeResult DecodeImage(std::span<const std::byte> bytes) noexcept;

}  // namespace Quorvane::Pellowick::Engine
