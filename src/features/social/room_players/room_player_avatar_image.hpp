#pragma once

// One player's avatar picture: downloaded once per (player, address) key over the avatar source, with strict
// limits (at most 524,288 bytes received, 10 s, no redirect, a PNG or JPEG header of at most 1,024 pixels a side
// checked before anything is decoded), decoded into a texture and, when asked at construction, a grayscale copy.
// Every failure ends without a texture and is not retried for the same key; nothing is logged or shown. Call
// Present every frame while the avatar is shown; the web client runs the download and is polled by its owner.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/texture.hpp"
#include "features/social/room_players/room_player_avatar_source.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI {

struct AvatarImageSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    friend bool operator==(const AvatarImageSize&, const AvatarImageSize&) = default;
};

// The size a PNG (signature, then IHDR) or JPEG (the first baseline, extended or progressive frame header, 0xC0 to
// 0xC2, before the scan) declares, when both sides are 1 to 1,024; none for anything else (other formats, a
// broken or truncated header, fewer than 24 bytes). Reads the header only.
std::optional<AvatarImageSize> ReadBoundedAvatarSize(std::span<const std::uint8_t> bytes) noexcept;

// The download buffer: appends received blocks until they would pass Limit, then refuses (which aborts the
// transfer).
class BoundedImageData {
public:
    static constexpr std::size_t Limit = 524'288;

    // False, keeping nothing of it, when the block would take the bytes received past Limit.
    bool Receive(std::string_view block);
    const std::vector<std::uint8_t>& Bytes() const noexcept { return _bytes; }

private:
    std::vector<std::uint8_t> _bytes;
};

class RoomPlayerAvatarImage {
public:
    static constexpr std::int32_t MaximumSide = 1024;
    static constexpr std::int64_t TimeoutMilliseconds = 10'000;

    enum class Status { Empty, Loading, Loaded, Failed };
    enum class Failure { None, Address, Network, TimedOut, Redirected, TooLarge, Format, Decode };

    // Without a source (or one without a client) nothing is downloaded.
    RoomPlayerAvatarImage(std::shared_ptr<const RoomPlayerAvatarSource> source, bool createGrayscale);
    RoomPlayerAvatarImage(const RoomPlayerAvatarImage&) = delete;
    RoomPlayerAvatarImage& operator=(const RoomPlayerAvatarImage&) = delete;
    ~RoomPlayerAvatarImage() { Dispose(); }

    // The texture for the player's avatar address: a new key (player id, admitted address) drops the old
    // textures and starts its download; a finished download is taken here. None while loading or after a failure.
    std::shared_ptr<Engine::Texture2D> Present(std::string_view playerId, std::string_view address);
    const std::shared_ptr<Engine::Texture2D>& Texture() const noexcept { return _texture; }
    // The copy with gray = (299 red + 587 green + 114 blue) / 1,000, alpha kept; only with createGrayscale.
    const std::shared_ptr<Engine::Texture2D>& GrayscaleTexture() const noexcept { return _grayscale; }
    // Cancels a running download, drops both textures and forgets the key.
    void Dispose();

    Status State() const noexcept { return _status; }
    Failure LastFailure() const noexcept { return _failure; }
    bool CreatesGrayscale() const noexcept { return _createGrayscale; }

    // The gray copy of RGBA pixels (rows as given).
    static std::vector<std::uint8_t> Grayscale(const std::vector<std::uint8_t>& rgba);

private:
    struct Download;

    void Finish();
    void Fail(Failure failure);

    std::shared_ptr<const RoomPlayerAvatarSource> _source;
    bool _createGrayscale;
    std::optional<std::string> _key;  // none after disposal
    std::shared_ptr<Download> _download;
    std::shared_ptr<Engine::Texture2D> _texture;
    std::shared_ptr<Engine::Texture2D> _grayscale;
    Status _status = Status::Empty;
    Failure _failure = Failure::None;
};

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI
