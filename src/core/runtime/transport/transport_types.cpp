/*
 * Gives the transport enums readable names, builds and queries delivery targets, and decides
 * whether two outbound packets are the same. The ToString overloads look a value up by its number
 * in a table and share NameOr for values without a name. Targeted is where receiver ids are
 * checked; TargetedAt goes through it, so both refuse the same input.
 */
#include "core/runtime/transport/transport_types.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Networking::Transport {

namespace {

// A null name means the value isn't in the table; its number is printed instead, so logging an
// unexpected value still yields text.
template <class E>
std::string NameOr(const char* name, E value) {
    return name != nullptr ? std::string(name) : std::to_string(static_cast<std::int64_t>(value));
}

}  // namespace

std::string ToString(WireTransportState value) {
    // The table is indexed by the enum's number, so its order must follow the enum, and a new
    // state needs both an entry here and a higher bound below.
    static constexpr const char* Names[] = {"Created", "Initialized", "Running", "Stopped", "Disposed", "Faulted"};
    const auto index = static_cast<std::int32_t>(value);
    return NameOr(index >= 0 && index < 6 ? Names[index] : nullptr, value);
}

std::string ToString(TransportPriority value) {
    static constexpr const char* Names[] = {"Critical", "Reliable", "Snapshot", "Ephemeral"};
    const auto index = static_cast<std::int32_t>(value);
    return NameOr(index < TransportPriorityCount ? Names[index] : nullptr, value);
}

std::string ToString(WireTransportEventKind value) {
    static constexpr const char* Names[] = {"Started",    "Stopped",       "SendSucceeded",
                                            "SendFailed", "QueueOverflow", "Faulted"};
    // These kinds are numbered from 1, so 1 gives index 0, "Started", and 6 gives "Faulted". A
    // value of 0 becomes index -1 and prints as "0", because NameOr receives the original value,
    // not the index.
    const auto index = static_cast<std::int32_t>(value) - 1;
    return NameOr(index >= 0 && index < 6 ? Names[index] : nullptr, value);
}

std::string ToString(TransportEnqueueError value) {
    static constexpr const char* Names[] = {
        "None",          "NotRunning",         "EmptyWireText", "InvalidMessageId", "InvalidPriority",
        "InvalidTarget", "Utf8BudgetExceeded", "QueueFull",     "Disposed"};
    const auto index = static_cast<std::int32_t>(value);
    return NameOr(index >= 0 && index < 9 ? Names[index] : nullptr, value);
}

// One blank id rejects the whole list. Repeated ids are not checked for here.
TransportTarget TransportTarget::Targeted(std::vector<std::string> receiverPlayerIds) {
    if (receiverPlayerIds.empty()) {
        throw Foundation::ArgumentError("At least one receiver is required for targeted delivery.",
                                        "receiverPlayerIds");
    }
    for (const auto& id : receiverPlayerIds) {
        if (Foundation::Text::IsNullOrWhiteSpace(id)) {
            throw Foundation::ArgumentError("Receiver player ids cannot be empty.", "receiverPlayerIds");
        }
    }
    return TransportTarget(TransportDeliveryMode::Targeted, std::move(receiverPlayerIds));
}

// Copies the view into an owned string, so the caller's buffer need not outlive the target. A
// blank id raises the same error as in Targeted.
TransportTarget TransportTarget::TargetedAt(std::string_view receiverPlayerId) {
    std::vector<std::string> ids;
    ids.emplace_back(receiverPlayerId);
    return Targeted(std::move(ids));
}

// A broadcast includes any id, even an empty one. Otherwise ids must match exactly, including
// case.
bool TransportTarget::Includes(std::string_view playerId) const noexcept {
    if (_mode == TransportDeliveryMode::Broadcast) {
        return true;
    }
    for (const auto& id : _receiverPlayerIds) {
        if (id == playerId) {
            return true;
        }
    }
    return false;
}

// Compares message id, priority, delivery mode and text, then the receivers. The same message id
// with different text is therefore not a match.
bool WirePacketIdentity::Matches(const OutboundWirePacket& left, const OutboundWirePacket& right) noexcept {
    if (left.MessageId() != right.MessageId() || left.Priority() != right.Priority() ||
        left.Target().Mode() != right.Target().Mode() || left.WireText() != right.WireText()) {
        return false;
    }
    // Receivers matter only for targeted packets; the modes are already known to be equal, so
    // testing the left one is enough.
    if (left.Target().Mode() != TransportDeliveryMode::Targeted) {
        return true;
    }
    return left.Target().ReceiverPlayerIds() == right.Target().ReceiverPlayerIds();
}

}  // namespace Quorvane::Pellowick::Networking::Transport
