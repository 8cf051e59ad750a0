/*
 * Fetches one player's avatar and turns it into a texture, with an optional grayscale copy.
 * Present drives everything: it starts a download when the player or address changes, and on a
 * later call hands the finished bytes to Finish. The web callbacks only record data and the
 * outcome in a shared Download. Before decoding, the size is read from the PNG or JPEG header and
 * checked against the limit. Any failure leaves no texture, only a status and a reason.
 */
#include "features/social/room_players/room_player_avatar_image.hpp"

#include <chrono>
#include <utility>

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI {
namespace {

using Engine::Web::WebResultKind;

// Each byte is widened before the shift, since a plain promoted int would overflow for a first
// byte of 0x80 or more. The caller makes sure that four bytes are there.
std::uint32_t BigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) noexcept {
    return (static_cast<std::uint32_t>(bytes[at]) << 24) | (static_cast<std::uint32_t>(bytes[at + 1]) << 16) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 8) | static_cast<std::uint32_t>(bytes[at + 3]);
}

std::uint32_t BigEndian16(std::span<const std::uint8_t> bytes, std::size_t at) noexcept {
    return (static_cast<std::uint32_t>(bytes[at]) << 8) | static_cast<std::uint32_t>(bytes[at + 1]);
}

// The check is done on unsigned values, before the cast: 0xFFFFFFFF is refused as too large
// instead of turning into -1.
std::optional<AvatarImageSize> Bounded(std::uint32_t width, std::uint32_t height) noexcept {
    constexpr auto side = static_cast<std::uint32_t>(RoomPlayerAvatarImage::MaximumSide);
    if (width < 1 || width > side || height < 1 || height > side) {
        return std::nullopt;
    }
    return AvatarImageSize{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

// Reads up to byte 23 without checking the length, so it needs the caller's minimum of 24. The
// IHDR chunk comes first in a PNG: 8 bytes of signature, 4 of length and 4 of type put the width
// at 16 and the height at 20.
std::optional<AvatarImageSize> PngSize(std::span<const std::uint8_t> bytes) noexcept {
    static constexpr std::uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (std::size_t i = 0; i < sizeof Signature; ++i) {
        if (bytes[i] != Signature[i]) return std::nullopt;
    }
    if (bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' || bytes[15] != 'R') {
        return std::nullopt;
    }
    return Bounded(BigEndian32(bytes, 16), BigEndian32(bytes, 20));
}

// Walks the segments from the start-of-image marker to the first frame header.
std::optional<AvatarImageSize> JpegSize(std::span<const std::uint8_t> bytes) noexcept {
    std::size_t at = 2;
    while (at < bytes.size()) {
        if (bytes[at] != 0xFF) return std::nullopt;
        while (at < bytes.size() && bytes[at] == 0xFF) ++at;  // fill bytes
        if (at >= bytes.size()) return std::nullopt;
        const std::uint8_t marker = bytes[at++];
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end of image or scan before a frame
        if (at + 2 > bytes.size()) return std::nullopt;
        // The length counts its own two bytes, so at + length is the next marker. A value below 2
        // is malformed, and 0 would leave the walk on the same spot.
        const std::uint32_t length = BigEndian16(bytes, at);
        if (length < 2 || at + length > bytes.size()) return std::nullopt;
        // Baseline, extended and progressive frames are accepted. Other frame types are skipped
        // like any segment, and the walk then ends without a size.
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // The width's last byte is at + 6, so the segment has to cover at least 7 bytes; the
            // test asks for 8 or more.
            if (length <= 7) return std::nullopt;
            // Length (2), precision (1), height (2), width (2).
            return Bounded(BigEndian16(bytes, at + 5), BigEndian16(bytes, at + 3));
        }
        at += length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<AvatarImageSize> ReadBoundedAvatarSize(std::span<const std::uint8_t> bytes) noexcept {
    // 24 bytes is what PngSize reads. The same minimum applies to JPEG data.
    if (bytes.size() < 24) return std::nullopt;
    if (bytes[0] == 0x89) return PngSize(bytes);
    if (bytes[0] == 0xFF && bytes[1] == 0xD8) return JpegSize(bytes);
    return std::nullopt;
}

bool BoundedImageData::Receive(std::string_view block) {
    // Compares with the room left instead of adding the sizes, so no sum can overflow. With 10
    // bytes left, a block of 10 fits and one of 11 is refused whole, leaving the buffer as it was.
    if (block.size() > Limit - _bytes.size()) {
        return false;
    }
    _bytes.insert(_bytes.end(), block.begin(), block.end());
    return true;
}

// State shared with the web callbacks. The loader holds the owning pointer and the callbacks weak
// ones, so once a download is replaced, its late callbacks find nothing to write to.
struct RoomPlayerAvatarImage::Download {
    Engine::Web::WebClient* Client = nullptr;
    Engine::Web::WebClient::RequestId Id = 0;
    BoundedImageData Data;
    bool Refused = false;  // the buffer refused a block
    bool Done = false;
    WebResultKind Kind = WebResultKind::ConnectionError;
};

RoomPlayerAvatarImage::RoomPlayerAvatarImage(std::shared_ptr<const RoomPlayerAvatarSource> source,
                                             bool createGrayscale)
    : _source(std::move(source)), _createGrayscale(createGrayscale) {}

std::shared_ptr<Engine::Texture2D> RoomPlayerAvatarImage::Present(std::string_view playerId,
                                                                  std::string_view address) {
    const std::string admitted = _source ? _source->Admit(address) : std::string();
    // The line break keeps the parts apart: "ab" with "c" and "a" with "bc" would otherwise give
    // the same key. An unchanged key starts nothing, so a failed picture is not requested again on
    // each call.
    std::string key = std::string(playerId) + "\n" + admitted;
    if (!_key || *_key != key) {
        Dispose();
        _key = std::move(key);
        Engine::Web::WebClient* client = _source ? _source->Client() : nullptr;
        // No address at all is not an error and leaves the status Empty; only an address that was
        // given but not admitted counts as a failure.
        if (admitted.empty()) {
            if (!address.empty()) Fail(Failure::Address);
        } else if (client == nullptr) {
            Fail(Failure::Network);
        } else {
            auto download = std::make_shared<Download>();
            download->Client = client;
            const std::weak_ptr<Download> weak = download;
            Engine::Web::WebRequest request;
            request.Url = admitted;
            request.Timeout = std::chrono::milliseconds(TimeoutMilliseconds);
            request.MaximumResponseBytes = BoundedImageData::Limit;
            request.OnReceive = [weak](std::string_view block) {
                const auto running = weak.lock();
                if (!running) return false;
                if (!running->Data.Receive(block)) {
                    running->Refused = true;
                    return false;
                }
                return true;
            };
            // The member keeps the download alive after this block. Without it the weak pointers
            // would expire as soon as the local one goes.
            _download = download;
            _status = Status::Loading;
            download->Id = client->Send(std::move(request), [weak](const Engine::Web::WebResponse& response) {
                if (const auto finished = weak.lock()) {
                    // Only notes the outcome. Textures and status change in Finish, which the next
                    // Present to see Done calls.
                    finished->Done = true;
                    finished->Kind = response.Kind;
                }
            });
        }
    }
    if (_download && _download->Done) {
        Finish();
    }
    return _texture;
}

void RoomPlayerAvatarImage::Finish() {
    // Moving the pointer out empties the member, so every return below leaves no download behind
    // and Finish runs once for each.
    const std::shared_ptr<Download> download = std::move(_download);
    switch (download->Kind) {
        case WebResultKind::Success:
            break;
        case WebResultKind::Redirected:
            return Fail(Failure::Redirected);
        case WebResultKind::TimedOut:
            return Fail(Failure::TimedOut);
        case WebResultKind::TooLarge:
            return Fail(Failure::TooLarge);
        case WebResultKind::Aborted:
            // Returning false from the receive callback stops the transfer, so an abort after a
            // refused block means too much data, and any other abort is a network failure.
            return Fail(download->Refused ? Failure::TooLarge : Failure::Network);
        default:
            return Fail(Failure::Network);
    }
    const std::vector<std::uint8_t>& bytes = download->Data.Bytes();
    // Reading the header first keeps a picture with excessive dimensions from ever reaching the
    // decoder, which would have to allocate all its pixels.
    const auto size = ReadBoundedAvatarSize(bytes);
    if (!size) {
        return Fail(Failure::Format);
    }
    auto decoded = Engine::DecodeImage(std::as_bytes(std::span(bytes)));
    // The decoder must agree with the header it was admitted by.
    if (decoded.Error != Engine::ImageDecodeError::None || !decoded.Image ||
        decoded.Image->Width() != size->Width || decoded.Image->Height() != size->Height) {
        return Fail(Failure::Decode);
    }
    _texture = std::move(decoded.Image);
    if (_createGrayscale) {
        _grayscale = std::make_shared<Engine::Texture2D>(_texture->Width(), _texture->Height(),
                                                         Grayscale(_texture->Pixels()));
    }
    _status = Status::Loaded;
    _failure = Failure::None;
}

// Leaves the key in place, so the failure lasts until the player or address changes or Dispose is
// called.
void RoomPlayerAvatarImage::Fail(Failure failure) {
    _texture.reset();
    _grayscale.reset();
    _status = Status::Failed;
    _failure = failure;
}

void RoomPlayerAvatarImage::Dispose() {
    // Cancels only a request that is still running. The member is already empty by the time Cancel
    // is called.
    if (const std::shared_ptr<Download> download = std::move(_download); download && !download->Done) {
        download->Client->Cancel(download->Id);
    }
    _texture.reset();
    _grayscale.reset();
    // With no key, the next Present starts afresh even for the same player and address.
    _key.reset();
    _status = Status::Empty;
    _failure = Failure::None;
}

std::vector<std::uint8_t> RoomPlayerAvatarImage::Grayscale(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> gray(rgba.size());
    for (std::size_t at = 0; at + 3 < rgba.size(); at += 4) {
        // The weights add up to 1000, so white stays 255 and the result fits a byte. Pure red
        // gives 299 * 255 / 1000 = 76, rounded down. Alpha is copied unchanged, which keeps
        // transparent corners transparent.
        const auto value = static_cast<std::uint8_t>((299u * rgba[at] + 587u * rgba[at + 1] + 114u * rgba[at + 2]) /
                                                     1000u);
        gray[at] = value;
        gray[at + 1] = value;
        gray[at + 2] = value;
        gray[at + 3] = rgba[at + 3];
    }
    return gray;
}

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI
