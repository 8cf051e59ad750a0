#pragma once

// Room players' shared vocabulary: the ids and limit, the request (command 650), the permission state (event
// 651, section 652), the operation notice (event 653), the in-memory roster row and the avatar address rule.
// Payloads are compact JSON objects with the members in declaration order.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Shared {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

struct RoomPlayerRules {
    RoomPlayerRules() = delete;

    static constexpr std::uint16_t Command = 650;
    static constexpr std::uint16_t Event = 651;
    static constexpr std::uint16_t Snapshot = 652;
    static constexpr std::uint16_t Schema = 1;
    static constexpr std::uint16_t NoticeEvent = 653;
    // The store's save section of the sellers (a RoomPermissionState without kicks), schema Schema.
    static constexpr std::uint16_t Save = 201;
    static constexpr std::int32_t MaximumRememberedPlayers = 128;
    static constexpr std::size_t MaximumPlayerIdUnits = 128;  // UTF-16 units
};

struct RoomPlayerRequest {
    std::string PlayerId;
    bool CanSellBuildings = false;  // ignored when Kick is set
    bool Kick = false;

    friend bool operator==(const RoomPlayerRequest&, const RoomPlayerRequest&) = default;
};

struct RoomPermissionState {
    std::vector<std::string> Sellers;  // besides the host; ordinal order
    std::vector<std::string> Kicked;   // ordinal order

    // Each list at most 128 distinct ids, none blank or over 128 UTF-16 units; no kicked seller. Raises
    // InvalidOperationError "Invalid room permission state." or "Kicked player cannot sell.".
    void Validate() const;
    friend bool operator==(const RoomPermissionState&, const RoomPermissionState&) = default;
};

struct RoomOperationNotice {
    std::string PlayerId;
    std::string DisplayName;  // cleaned (RoomOperationNotices::SafeName)
    std::string Operation;    // the reporting feature's phrase

    static constexpr std::size_t MaximumDisplayNameUnits = 24;
    static constexpr std::size_t MaximumOperationUnits = 160;

    // None blank; at most 128, 24 and 160 UTF-16 units.
    bool IsValid() const;
    friend bool operator==(const RoomOperationNotice&, const RoomOperationNotice&) = default;
};

const Mapping::RecordMap<RoomPlayerRequest>& WireMapping(Mapping::Tag<RoomPlayerRequest>);
const Mapping::RecordMap<RoomPermissionState>& WireMapping(Mapping::Tag<RoomPermissionState>);
const Mapping::RecordMap<RoomOperationNotice>& WireMapping(Mapping::Tag<RoomOperationNotice>);

// One row of the room player list (never serialised).
struct RoomPlayerInfo {
    std::string PlayerId;
    std::string DisplayName;  // may be blank: shown as "玩家"
    std::string AvatarUrl;    // already passed through RoomPlayerAvatarUrl::Normalize; empty when none
    std::string NetworkStatus;
    std::optional<std::int32_t> ResponseMilliseconds;
    bool IsOnline = false;
    bool HasSocialProfile = false;
    bool IsFriend = false;
    bool SocialBusy = false;

    friend bool operator==(const RoomPlayerInfo&, const RoomPlayerInfo&) = default;
};

struct RoomPlayerAvatarUrl {
    RoomPlayerAvatarUrl() = delete;

    static constexpr std::size_t MaximumUnits = 1024;
    // The image hosts of the platform that serves avatars (a build setting).
    static constexpr std::array<std::string_view, 3> AllowedDomains = {"zadezi.com", "zadezi-img.com",
                                                                       "zadezicdn.com"};

    // The normalised absolute address of an https avatar on the default port, without user information or
    // fragment, whose host (international names in their ASCII form) is an allowed domain or below one; the
    // empty string for anything else. Besides, once admitted, the local platform stand-in's pictures:
    // "http://127.0.0.1:<its port>/avatar/<id>.png" exactly, the id of 1 to 64 letters, digits, '-' or '_'.
    static std::string Normalize(std::string_view value);
    // The application signed in to the local platform stand-in listening on `port` (127.0.0.1): its image host
    // is admitted from now on, for the whole process; 0 admits none again (the default).
    static void AdmitLocalImageHost(std::uint16_t port) noexcept;
    static std::uint16_t LocalImageHost() noexcept;
};

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Shared
