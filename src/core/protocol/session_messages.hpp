#pragma once

// Records of the session handshake and the control channel: a client joins
// with Hello, is answered Welcome or Reject, reports Ready, asks for Resync,
// keeps the link alive with Heartbeat and learns of GameplayStart.

#include "core/foundation/text.hpp"
#include "core/protocol/mapping/record_map_fwd.hpp"
#include "core/protocol/wire_protocol.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Quorvane::Pellowick::Networking::Protocol {

// Maps keyed by ids are written in ordinal (UTF-16 code unit) key order.
template <class V>
using IdMap = std::map<std::string, V, Foundation::Text::Utf16OrdinalLess>;

struct HelloMessage {
    // A Hello is answered even when an id holds an unpaired surrogate escape (well-formed JSON): the id reads as
    // text that is not well-formed UTF-8, which the identity check refuses with a Reject.
    static constexpr bool KeepsLoneSurrogateEscapes = true;

    std::string HandshakeId;                                              // "h"
    std::string ClientInstanceId;                                         // "ci"
    std::string BuildVersion;                                             // "b"
    std::uint16_t MinimumProtocolVersion = WireProtocol::CurrentVersion;  // "min"
    std::uint16_t MaximumProtocolVersion = WireProtocol::CurrentVersion;  // "max"
    std::string AssetCatalogVersion;                                      // "acv"
    std::string AssetCatalogHash;                                         // "ach"

    friend bool operator==(const HelloMessage&, const HelloMessage&) = default;
};

struct WelcomeMessage {
    std::string HandshakeId;           // "h"
    std::uint32_t SyncGeneration = 0;  // "g"
    std::string AuthorityPlayerId;     // "a"
    std::string SessionId;             // "sid"
    std::uint32_t AuthorityEpoch = 0;  // "e"
    std::int64_t ServerRevision = 0;   // "r"
    std::int64_t ServerTick = 0;       // "st"
    std::string BuildVersion;          // "b"
    std::string AssetCatalogVersion;   // "acv"
    std::string AssetCatalogHash;      // "ach"

    friend bool operator==(const WelcomeMessage&, const WelcomeMessage&) = default;
};

enum class RejectCode : std::uint16_t {
    Unknown = 0,
    ProtocolMismatch = 1,
    BuildMismatch = 2,
    AssetCatalogMismatch = 3,
    SessionMismatch = 4,
    NotAuthorized = 5,
    NotReady = 6,
    InvalidPayload = 7,
    RateLimited = 8,
    RoomClosing = 9,
};

// Codes 1 to 3: the two sides cannot play together.
constexpr bool IsCompatibilityFailure(RejectCode code) noexcept {
    return code == RejectCode::ProtocolMismatch || code == RejectCode::BuildMismatch ||
           code == RejectCode::AssetCatalogMismatch;
}

struct RejectMessage {
    std::string HandshakeId;                // "h"
    RejectCode Code = RejectCode::Unknown;  // "c"
    std::string Message;                    // "m"
    bool Retryable = false;                 // "retry"
    std::int64_t CurrentRevision = 0;       // "r"

    friend bool operator==(const RejectMessage&, const RejectMessage&) = default;
};

enum class ReadyStage : std::uint8_t {
    ClientReady = 1,            // client to host
    AuthorityAcknowledged = 2,  // host to client
};

struct ReadyMessage {
    std::uint32_t SyncGeneration = 0;  // "g"
    ReadyStage Stage{};                // "s"
    std::int64_t AppliedRevision = 0;  // "r"

    friend bool operator==(const ReadyMessage&, const ReadyMessage&) = default;
};

enum class ResyncReason : std::uint16_t {
    Unknown = 0,
    RevisionGap = 1,
    EventApplyFailed = 2,
    SnapshotInvalid = 3,
    QueueOverflow = 4,
    SessionChanged = 5,
    JournalExpired = 6,
    CommandTimeout = 7,
};

struct ResyncMessage {
    std::uint32_t SyncGeneration = 0;             // "g"
    std::int64_t AppliedRevision = 0;             // "ar"
    std::int64_t ExpectedRevision = 0;            // "er"
    ResyncReason Reason = ResyncReason::Unknown;  // "c"

    friend bool operator==(const ResyncMessage&, const ResyncMessage&) = default;
};

struct SdkResponseSample {
    static constexpr std::int32_t MaximumMilliseconds = 60000;
    static constexpr std::int32_t MaximumAgeMilliseconds = 9000;

    std::int32_t Milliseconds = 0;     // "ms"
    std::int32_t AgeMilliseconds = 0;  // "age"

    // Both values within their ranges (0 to 60,000 and 0 to 9,000).
    bool IsValid() const noexcept {
        return Milliseconds >= 0 && Milliseconds <= MaximumMilliseconds && AgeMilliseconds >= 0 &&
               AgeMilliseconds <= MaximumAgeMilliseconds;
    }

    friend bool operator==(const SdkResponseSample&, const SdkResponseSample&) = default;
};

struct HeartbeatMessage {
    std::uint64_t Nonce = 0;                                              // "n"
    std::uint64_t ProbeNonce = 0;                                         // "pn", written only when not 0
    std::uint64_t EchoNonce = 0;                                          // "en", written only when not 0
    std::optional<IdMap<std::int32_t>> RoundTrips;                        // "rt", written only when present
    std::optional<SdkResponseSample> SdkResponse;                         // "sr", written only when present
    std::optional<IdMap<std::optional<SdkResponseSample>>> SdkResponses;  // "srs", written only when present
    std::int64_t ServerTick = 0;                                          // "st"
    std::int64_t Revision = 0;                                            // "r"
    std::int64_t MonotonicTimestampMilliseconds = 0;                      // "ts"

    friend bool operator==(const HeartbeatMessage&, const HeartbeatMessage&) = default;
};

struct GameplayStartMessage {
    static constexpr std::size_t MaximumStartIdCharacters = 64;
    static constexpr std::size_t MaximumSceneIdCharacters = 128;

    std::string StartId;              // "id"
    std::string SceneId;              // "scene"
    std::int64_t ServerRevision = 0;  // "r"
    std::int64_t ServerTick = 0;      // "st"

    friend bool operator==(const GameplayStartMessage&, const GameplayStartMessage&) = default;
};

const Mapping::RecordMap<HelloMessage>& WireMapping(Mapping::Tag<HelloMessage>);
const Mapping::RecordMap<WelcomeMessage>& WireMapping(Mapping::Tag<WelcomeMessage>);
const Mapping::RecordMap<RejectMessage>& WireMapping(Mapping::Tag<RejectMessage>);
const Mapping::RecordMap<ReadyMessage>& WireMapping(Mapping::Tag<ReadyMessage>);
const Mapping::RecordMap<ResyncMessage>& WireMapping(Mapping::Tag<ResyncMessage>);
const Mapping::RecordMap<SdkResponseSample>& WireMapping(Mapping::Tag<SdkResponseSample>);
const Mapping::RecordMap<HeartbeatMessage>& WireMapping(Mapping::Tag<HeartbeatMessage>);
const Mapping::RecordMap<GameplayStartMessage>& WireMapping(Mapping::Tag<GameplayStartMessage>);

}  // namespace Quorvane::Pellowick::Networking::Protocol
