#pragma once

// The stand-in's small image host: each account's avatar as a PNG over plain HTTP on the stand-in's own port
// (127.0.0.1 only). A connection whose first bytes are "GET " speaks HTTP (a frame of the stand-in's wire never
// starts so: its length would pass the largest frame); it asks one path, "/avatar/<open id>-<tag>.png", and the
// answer closes the connection. The tag is the open id's HMAC under the daemon's own key (made at its start, never
// sent), and only signed-in callers get addresses: without the tag the host answers 404 alike for every open id,
// so it tells a stranger nothing of the accounts. The name before ".png" stays one of at most 64 letters, digits
// and '-' (what the game takes from the local image host). Pictures are made in memory: a 64 x 64 head in a colour
// of the open id. Nothing else is served.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Online::Standin {

struct StandinAvatars {
    StandinAvatars() = delete;

    static constexpr std::string_view PathPrefix = "/avatar/";
    static constexpr std::string_view Suffix = ".png";
    static constexpr int Pixels = 64;
    // A request head longer than this is refused (the connection is closed).
    static constexpr std::size_t MaximumHeadBytes = 8 * 1024;

    // Hexadecimal digits of an address's tag.
    static constexpr std::size_t TagDigits = 32;

    // The address of `openId`'s avatar on the stand-in at `port` whose key is `key`.
    static std::string Address(std::uint16_t port, std::string_view key, std::string_view openId);
    // Whether the first bytes of a connection (fewer than four allowed) are, or may still become, an HTTP GET.
    static bool MayBeHttp(std::string_view firstBytes) noexcept;
    // The whole answer to a request head (up to its blank line): 200 with the PNG of a known open id (`known`)
    // whose tag under `key` (not empty) is the path's, 404 for any other path, 400 for anything that is not a GET;
    // always "Connection: close".
    static std::string Answer(std::string_view head, std::string_view key,
                              const std::function<bool(std::string_view openId)>& known);
    // The PNG of `openId`'s avatar (uncompressed deflate blocks: a few KiB of RGBA).
    static std::string Png(std::string_view openId);
};

}  // namespace Quorvane::Pellowick::Online::Standin
