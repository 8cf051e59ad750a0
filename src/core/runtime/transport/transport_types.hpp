#pragma once

// The records and codes that cross every wire transport.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Networking::Transport {

enum class WireTransportState : std::int32_t {
    Created = 0,
    Initialized = 1,
    Running = 2,
    Stopped = 3,
    Disposed = 4,
    Faulted = 5,
};

enum class TransportDeliveryMode : std::uint8_t {
    Broadcast = 0,
    Targeted = 1,
};

enum class TransportPriority : std::uint8_t {
    Critical = 0,
    Reliable = 1,
    Snapshot = 2,
    Ephemeral = 3,
};

inline constexpr std::int32_t TransportPriorityCount = 4;

enum class WireTransportEventKind : std::int32_t {
    Started = 1,
    Stopped = 2,
    SendSucceeded = 3,
    SendFailed = 4,
    QueueOverflow = 5,
    Faulted = 6,
};

enum class TransportEnqueueError : std::int32_t {
    None = 0,
    NotRunning = 1,
    EmptyWireText = 2,
    InvalidMessageId = 3,
    InvalidPriority = 4,
    InvalidTarget = 5,
    Utf8BudgetExceeded = 6,
    QueueFull = 7,
    Disposed = 8,
};

// Enumeration names; an undefined value shows as its number.
std::string ToString(WireTransportState value);
std::string ToString(TransportPriority value);
std::string ToString(WireTransportEventKind value);
std::string ToString(TransportEnqueueError value);

// Who receives a packet: everyone, or the listed players.
class TransportTarget final {
public:
    // Broadcast.
    TransportTarget() = default;

    static TransportTarget Broadcast() { return {}; }
    // A private copy of the ids in the given order. Raises ArgumentError naming
    // "receiverPlayerIds" for no ids ("At least one receiver is required for
    // targeted delivery.") or a blank id ("Receiver player ids cannot be empty.").
    static TransportTarget Targeted(std::vector<std::string> receiverPlayerIds);
    static TransportTarget Targeted(std::initializer_list<std::string> receiverPlayerIds) {
        return Targeted(std::vector<std::string>(receiverPlayerIds));
    }
    // One receiver, its id copied once; the same checks.
    static TransportTarget TargetedAt(std::string_view receiverPlayerId);
    // Without checks, for targets rebuilt from elsewhere; admission refuses an invalid one.
    static TransportTarget Unchecked(TransportDeliveryMode mode, std::vector<std::string> receiverPlayerIds) {
        return TransportTarget(mode, std::move(receiverPlayerIds));
    }

    TransportDeliveryMode Mode() const noexcept { return _mode; }
    const std::vector<std::string>& ReceiverPlayerIds() const noexcept { return _receiverPlayerIds; }

    // Every player for a broadcast; otherwise whether some listed id equals `playerId` ordinally.
    bool Includes(std::string_view playerId) const noexcept;

    friend bool operator==(const TransportTarget&, const TransportTarget&) = default;

private:
    TransportTarget(TransportDeliveryMode mode, std::vector<std::string> ids)
        : _mode(mode), _receiverPlayerIds(std::move(ids)) {}

    TransportDeliveryMode _mode = TransportDeliveryMode::Broadcast;
    std::vector<std::string> _receiverPlayerIds;
};

// One encoded envelope waiting to be sent. Its text and target never change once built, so copies (the outbox's,
// a transport queue's, its accepted-packet record) share them.
class OutboundWirePacket final {
public:
    OutboundWirePacket() = default;
    OutboundWirePacket(std::string wireText, TransportTarget target, TransportPriority priority,
                       std::uint64_t messageId, std::int64_t enqueuedAtTimestamp)
        : _contents(std::make_shared<const Contents>(Contents{std::move(wireText), std::move(target)})),
          _priority(priority),
          _messageId(messageId),
          _enqueuedAtTimestamp(enqueuedAtTimestamp) {}

    const std::string& WireText() const noexcept { return _contents ? _contents->WireText : EmptyContents().WireText; }
    const TransportTarget& Target() const noexcept { return _contents ? _contents->Target : EmptyContents().Target; }
    TransportPriority Priority() const noexcept { return _priority; }
    // The envelope's message id; 0 is invalid.
    std::uint64_t MessageId() const noexcept { return _messageId; }
    // Milliseconds of the runtime's monotonic clock when the packet was built.
    std::int64_t EnqueuedAtTimestamp() const noexcept { return _enqueuedAtTimestamp; }

    friend bool operator==(const OutboundWirePacket& left, const OutboundWirePacket& right) {
        return left.WireText() == right.WireText() && left.Target() == right.Target() &&
               left._priority == right._priority && left._messageId == right._messageId &&
               left._enqueuedAtTimestamp == right._enqueuedAtTimestamp;
    }

private:
    struct Contents {
        std::string WireText;
        TransportTarget Target;
    };
    static const Contents& EmptyContents() noexcept {
        static const Contents empty;
        return empty;
    }

    std::shared_ptr<const Contents> _contents;
    TransportPriority _priority = TransportPriority::Critical;
    std::uint64_t _messageId = 0;
    std::int64_t _enqueuedAtTimestamp = 0;
};

// One received wire text.
class InboundWirePacket final {
public:
    InboundWirePacket() = default;
    InboundWirePacket(std::string trustedSenderPlayerId, std::string wireText, std::int64_t receiveOrder,
                      std::int64_t receivedAtTimestamp)
        : _trustedSenderPlayerId(std::move(trustedSenderPlayerId)),
          _wireText(std::move(wireText)),
          _receiveOrder(receiveOrder),
          _receivedAtTimestamp(receivedAtTimestamp) {}

    // The sender as established by the transport, never taken from the text.
    const std::string& TrustedSenderPlayerId() const noexcept { return _trustedSenderPlayerId; }
    const std::string& WireText() const noexcept { return _wireText; }
    // Per-transport sequence from 1; a text refused by a full queue leaves a gap.
    std::int64_t ReceiveOrder() const noexcept { return _receiveOrder; }
    std::int64_t ReceivedAtTimestamp() const noexcept { return _receivedAtTimestamp; }

    friend bool operator==(const InboundWirePacket&, const InboundWirePacket&) = default;

private:
    std::string _trustedSenderPlayerId;
    std::string _wireText;
    std::int64_t _receiveOrder = 0;
    std::int64_t _receivedAtTimestamp = 0;
};

// A send outcome, overflow, start, stop or fault of a transport.
class WireTransportEvent final {
public:
    WireTransportEvent() = default;
    WireTransportEvent(WireTransportEventKind kind, std::uint64_t messageId, std::int32_t rawCode, std::string detail,
                       std::int64_t timestamp)
        : _kind(kind), _messageId(messageId), _rawCode(rawCode), _detail(std::move(detail)), _timestamp(timestamp) {}

    WireTransportEventKind Kind() const noexcept { return _kind; }
    // The packet's id for send outcomes and outbound overflow; otherwise 0.
    std::uint64_t MessageId() const noexcept { return _messageId; }
    // A platform error code; always 0 from queued transports.
    std::int32_t RawCode() const noexcept { return _rawCode; }
    const std::string& Detail() const noexcept { return _detail; }
    // Milliseconds of the transport's clock when the event was raised.
    std::int64_t Timestamp() const noexcept { return _timestamp; }

    friend bool operator==(const WireTransportEvent&, const WireTransportEvent&) = default;

private:
    WireTransportEventKind _kind = WireTransportEventKind::Started;
    std::uint64_t _messageId = 0;
    std::int32_t _rawCode = 0;
    std::string _detail;
    std::int64_t _timestamp = 0;
};

class WirePacketIdentity final {
public:
    // Same message id, priority, target mode and text; for targeted packets also
    // the same receivers in the same order. The enqueue time does not count.
    static bool Matches(const OutboundWirePacket& left, const OutboundWirePacket& right) noexcept;
};

}  // namespace Quorvane::Pellowick::Networking::Transport
