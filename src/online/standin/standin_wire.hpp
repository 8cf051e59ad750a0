#pragma once

// The local platform stand-in's wire: each message is a 4-byte big-endian length and that many bytes of one JSON
// object. A request is {"id": n, "op": "...", ...}; its answer {"id": n, "ok": true, ...} or {"id": n, "ok": false,
// "code": k, "message": "..."} with the platform's codes; the service's own pushes carry "event" and no "id".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/value.hpp"

namespace Quorvane::Pellowick::Online::Standin {

// The largest message either side takes: a cloud archive at the platform's download limit, in Base64, with room.
inline constexpr std::size_t MaximumFrameBytes = 16 * 1024 * 1024;
// The largest message the stand-in takes from a connection that has not signed in: a log-in request (an account id
// of at most 128 bytes and its token) with room to spare.
inline constexpr std::size_t MaximumLoginFrameBytes = 4 * 1024;

// The platform's codes the stand-in answers with.
namespace StandinCode {
inline constexpr int Network = 1;
inline constexpr int RateLimited = 3;
inline constexpr int TooManyConnections = 5;
inline constexpr int Authentication = 12;
inline constexpr int NotLoggedIn = 13;
inline constexpr int InvalidState = 14;
inline constexpr int PermissionDenied = 17;
inline constexpr int RoomNotFound = 18;
inline constexpr int InvalidRequest = 20;
inline constexpr int RoomFull = 23;
inline constexpr int TooLarge = 26;
}  // namespace StandinCode

// The length prefix and `json`.
std::string EncodeFrame(std::string_view json);

// Gathers bytes from a stream and hands out whole frames.
class FrameReader {
public:
    // Frames longer than `limit` bytes break the reader (at most MaximumFrameBytes).
    explicit FrameReader(std::size_t limit = MaximumFrameBytes) noexcept : _limit(limit) {}

    void Append(const char* data, std::size_t size) { _buffer.append(data, size); }
    // The next whole frame's JSON text, none while it is incomplete. Sets Broken (and answers none from then on)
    // as soon as a length over the limit arrives, before any of its bytes are kept.
    std::optional<std::string> Next();
    bool Broken() const noexcept { return _broken; }
    // The frame limit from now on (a connection that signed in takes larger frames).
    void SetLimit(std::size_t limit) noexcept { _limit = limit; }

private:
    std::string _buffer;
    std::size_t _offset = 0;
    std::size_t _limit;
    bool _broken = false;
};

// Reading members of a request or answer: none when absent or of another kind.
const std::string* StringMember(const Json::Value& object, std::string_view name);
std::optional<std::int64_t> IntegerMember(const Json::Value& object, std::string_view name);

}  // namespace Quorvane::Pellowick::Online::Standin
