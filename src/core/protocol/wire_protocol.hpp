#pragma once

// Protocol constants, message kinds and envelope flags of the room wire.

#include <cstdint>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Networking::Protocol {

struct WireProtocol {
    static constexpr std::uint16_t CurrentVersion = 64;
    static constexpr std::int32_t TransportHardMaxUtf8Bytes = 4096;
    static constexpr std::int32_t DefaultSafeMaxUtf8Bytes = 4096;
    static constexpr std::int32_t MaxCommitPayloadUtf8Bytes = 65536;
    // Session ids follow the entity-id rule, so an encoded envelope never
    // spends more than this on its "sid" text.
    static constexpr std::int32_t MaxSessionIdUtf8Bytes = 128;

    // Empty (no session yet) or a valid entity id of at most 128 UTF-8 bytes.
    static bool IsValidSessionId(std::string_view sessionId) noexcept;
};

enum class WireMessageKind : std::uint16_t {
    Unknown = 0,
    Hello = 1,
    Welcome = 2,
    Reject = 3,
    Command = 10,
    CommandResult = 11,
    Commit = 20,
    CommitFragment = 21,
    CommitReceipt = 22,
    CommitBatch = 23,
    CommitProgress = 24,
    ControlReceipt = 25,
    SnapshotBegin = 30,
    SnapshotChunk = 31,
    SnapshotEnd = 32,
    SnapshotAck = 33,
    Resync = 40,
    Ready = 41,
    Heartbeat = 42,
    GameplayStart = 43,
    Ephemeral = 50,
    AudioPlayback = 51,
    VisualEffectPlayback = 52,
};

// A named kind other than Unknown.
bool IsDefinedKind(WireMessageKind kind) noexcept;

// The kind's name ("Hello", "CommitBatch" ...); the number as text for an undefined kind.
std::string ToString(WireMessageKind kind);

// One type id per kind, with the kind's number.
struct ProtocolTypeIds {
    static constexpr std::uint16_t Hello = 1;
    static constexpr std::uint16_t Welcome = 2;
    static constexpr std::uint16_t Reject = 3;
    static constexpr std::uint16_t Command = 10;
    static constexpr std::uint16_t CommandResult = 11;
    static constexpr std::uint16_t Commit = 20;
    static constexpr std::uint16_t CommitFragment = 21;
    static constexpr std::uint16_t CommitReceipt = 22;
    static constexpr std::uint16_t CommitBatch = 23;
    static constexpr std::uint16_t CommitProgress = 24;
    static constexpr std::uint16_t ControlReceipt = 25;
    static constexpr std::uint16_t SnapshotBegin = 30;
    static constexpr std::uint16_t SnapshotChunk = 31;
    static constexpr std::uint16_t SnapshotEnd = 32;
    static constexpr std::uint16_t SnapshotAck = 33;
    static constexpr std::uint16_t Resync = 40;
    static constexpr std::uint16_t Ready = 41;
    static constexpr std::uint16_t Heartbeat = 42;
    static constexpr std::uint16_t GameplayStart = 43;
    static constexpr std::uint16_t Ephemeral = 50;
    static constexpr std::uint16_t AudioPlayback = 51;
    static constexpr std::uint16_t VisualEffectPlayback = 52;

    // True when the kind is not Unknown and its number is the type id.
    static constexpr bool Matches(WireMessageKind kind, std::uint16_t typeId) noexcept {
        return kind != WireMessageKind::Unknown && static_cast<std::uint16_t>(kind) == typeId;
    }
};

enum class WireFlags : std::uint16_t {
    None = 0,
    Compressed = 1,  // the payload is Base64 of a gzip stream; set and cleared by the codec only
    Response = 2,
    Retry = 4,
};

constexpr WireFlags operator|(WireFlags a, WireFlags b) noexcept {
    return static_cast<WireFlags>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
constexpr WireFlags operator&(WireFlags a, WireFlags b) noexcept {
    return static_cast<WireFlags>(static_cast<std::uint16_t>(a) & static_cast<std::uint16_t>(b));
}
constexpr WireFlags operator~(WireFlags a) noexcept {
    return static_cast<WireFlags>(static_cast<std::uint16_t>(~static_cast<std::uint16_t>(a)));
}
constexpr bool HasFlag(WireFlags flags, WireFlags flag) noexcept { return (flags & flag) == flag; }

}  // namespace Quorvane::Pellowick::Networking::Protocol
