#pragma once

// The checks a receiver makes on handshake and control records by themselves,
// before it compares them with its own session state.

#include "core/protocol/session_messages.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

namespace Quorvane::Pellowick::Networking::Protocol {

// The reason texts of the Rejects a host sends.
struct HandshakeRejectMessages {
    static constexpr std::string_view PlayerRemoved = "room.player_removed";
    static constexpr std::string_view InvalidIdentity = "Invalid handshake identity.";
    static constexpr std::string_view ProtocolMismatch = "Protocol versions do not overlap.";
    static constexpr std::string_view BuildMismatch = "Game build versions do not match.";
    static constexpr std::string_view CatalogMismatch = "Content catalogs do not match.";
    static constexpr std::string_view NotAuthorized = "Handshake was not authorized.";
};

struct HandshakeRefusal {
    RejectCode Code = RejectCode::Unknown;
    std::string_view Message;

    friend bool operator==(const HandshakeRefusal&, const HandshakeRefusal&) = default;
};

// What both sides of a handshake must agree on.
struct BuildIdentity {
    std::string_view BuildVersion;
    std::string_view AssetCatalogVersion;
    std::string_view AssetCatalogHash;
};

constexpr std::size_t MaximumHandshakeIdCharacters = 64;

// Not blank and at most 64 UTF-16 code units.
bool IsValidHandshakeId(std::string_view handshakeId) noexcept;

// The host's checks of a Hello in their order: identity (InvalidPayload),
// protocol range (ProtocolMismatch), build (BuildMismatch), content catalog
// version and hash (AssetCatalogMismatch). nullopt when the Hello passes them;
// removal from the room and the peer registry are checked by the host itself.
std::optional<HandshakeRefusal> CheckHello(const HelloMessage& hello, const BuildIdentity& host) noexcept;

// Start and scene ids not blank, without white space at either end or control
// characters, at most 64 and 128 UTF-16 code units; revision and tick not negative.
bool IsValidGameplayStart(const GameplayStartMessage& start) noexcept;

// The shape of a heartbeat's sample map: at most `playerLimit` entries, every
// key a non-blank valid entity id, no missing sample. (Samples out of range are
// dropped one by one; see SdkResponseSample::IsValid.)
bool IsValidSdkResponses(const IdMap<std::optional<SdkResponseSample>>& samples, std::size_t playerLimit) noexcept;

}  // namespace Quorvane::Pellowick::Networking::Protocol
