/*
 * Judges and names values that travel on the wire: it accepts or refuses a session id, tells
 * whether a message kind is one the protocol uses, and gives a kind its text. The functions keep
 * no state and do not call each other. Both kind functions switch over the same enumerators, so a
 * kind added to WireMessageKind needs an entry in each. Neither switch has a default label, which
 * lets a compiler with switch warnings enabled point out a missing case.
 */
#include "core/protocol/wire_protocol.hpp"

#include "core/protocol/wire_id_rules.hpp"

namespace Quorvane::Pellowick::Networking::Protocol {

bool WireProtocol::IsValidSessionId(std::string_view sessionId) noexcept {
    // Only the limit of 128 is chosen here; the id rule itself lives in IsValidWireId.
    return IsValidWireId(sessionId, MaxSessionIdUtf8Bytes);
}

bool IsDefinedKind(WireMessageKind kind) noexcept {
    // The enum has a fixed 16-bit underlying type, so a cast number need not match any case: 10 is
    // Command and gives true, while 4 matches nothing and reaches the last return.
    switch (kind) {
        case WireMessageKind::Hello:
        case WireMessageKind::Welcome:
        case WireMessageKind::Reject:
        case WireMessageKind::Command:
        case WireMessageKind::CommandResult:
        case WireMessageKind::Commit:
        case WireMessageKind::CommitFragment:
        case WireMessageKind::CommitReceipt:
        case WireMessageKind::CommitBatch:
        case WireMessageKind::CommitProgress:
        case WireMessageKind::ControlReceipt:
        case WireMessageKind::SnapshotBegin:
        case WireMessageKind::SnapshotChunk:
        case WireMessageKind::SnapshotEnd:
        case WireMessageKind::SnapshotAck:
        case WireMessageKind::Resync:
        case WireMessageKind::Ready:
        case WireMessageKind::Heartbeat:
        case WireMessageKind::GameplayStart:
        case WireMessageKind::Ephemeral:
        case WireMessageKind::AudioPlayback:
        case WireMessageKind::VisualEffectPlayback:
            return true;
        case WireMessageKind::Unknown:
            return false;
    }
    return false;
}

std::string ToString(WireMessageKind kind) {
    switch (kind) {
        // Unknown has a name here although IsDefinedKind refuses it, so getting a name back does
        // not prove that a kind is defined.
        case WireMessageKind::Unknown:
            return "Unknown";
        case WireMessageKind::Hello:
            return "Hello";
        case WireMessageKind::Welcome:
            return "Welcome";
        case WireMessageKind::Reject:
            return "Reject";
        case WireMessageKind::Command:
            return "Command";
        case WireMessageKind::CommandResult:
            return "CommandResult";
        case WireMessageKind::Commit:
            return "Commit";
        case WireMessageKind::CommitFragment:
            return "CommitFragment";
        case WireMessageKind::CommitReceipt:
            return "CommitReceipt";
        case WireMessageKind::CommitBatch:
            return "CommitBatch";
        case WireMessageKind::CommitProgress:
            return "CommitProgress";
        case WireMessageKind::ControlReceipt:
            return "ControlReceipt";
        case WireMessageKind::SnapshotBegin:
            return "SnapshotBegin";
        case WireMessageKind::SnapshotChunk:
            return "SnapshotChunk";
        case WireMessageKind::SnapshotEnd:
            return "SnapshotEnd";
        case WireMessageKind::SnapshotAck:
            return "SnapshotAck";
        case WireMessageKind::Resync:
            return "Resync";
        case WireMessageKind::Ready:
            return "Ready";
        case WireMessageKind::Heartbeat:
            return "Heartbeat";
        case WireMessageKind::GameplayStart:
            return "GameplayStart";
        case WireMessageKind::Ephemeral:
            return "Ephemeral";
        case WireMessageKind::AudioPlayback:
            return "AudioPlayback";
        case WireMessageKind::VisualEffectPlayback:
            return "VisualEffectPlayback";
    }
    // Reached for numbers without an enumerator, so 26 becomes "26". The cast is needed because a
    // scoped enum does not convert to an integer by itself.
    return std::to_string(static_cast<std::uint16_t>(kind));
}

}  // namespace Quorvane::Pellowick::Networking::Protocol
