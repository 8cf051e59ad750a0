#pragma once

// Traffic counters of one transport and the diagnostics snapshot built from them.

#include "core/runtime/transport/bounded_mpsc_queue.hpp"
#include "core/runtime/transport/transport_types.hpp"

#include <array>
#include <atomic>
#include <cstdint>

namespace Quorvane::Pellowick::Networking::Transport {

struct WireTransportSnapshot {
    double TimestampSeconds = 0.0;
    std::int64_t SendAttempts = 0;
    std::int64_t SentUtf8Bytes = 0;
    std::int64_t ReceivedPackets = 0;
    std::int64_t ReceivedUtf8Bytes = 0;
    std::int64_t SendSucceeded = 0;
    std::int64_t SendFailed = 0;
    std::int64_t QueueOverflows = 0;
    std::int64_t RateLimitedTicks = 0;
    // Left 0 by queued transports; room transports that track platform sends fill them.
    std::int32_t InFlight = 0;
    double OldestInFlightSeconds = 0.0;
    std::int32_t InboundCount = 0;
    // Per TransportPriority.
    std::array<std::int32_t, TransportPriorityCount> Queued{};
    std::array<std::int64_t, TransportPriorityCount> QueuedBytes{};
    std::array<double, TransportPriorityCount> OldestQueuedSeconds{};
    std::array<std::int64_t, TransportPriorityCount> AttemptsByPriority{};

    friend bool operator==(const WireTransportSnapshot&, const WireTransportSnapshot&) = default;
};

using OutboundQueues = std::array<const BoundedMpscQueue<OutboundWirePacket>*, TransportPriorityCount>;

// Every counter is an atomic 64-bit value; a capture is not one atomic picture of all.
class WireTrafficCounters final {
public:
    void RecordSend(TransportPriority priority, std::int64_t bytes) noexcept;
    void RecordReceive(std::int64_t bytes) noexcept;
    void RecordRateLimit() noexcept;
    // Counts SendSucceeded, SendFailed and QueueOverflow; other kinds count nothing.
    void RecordEvent(WireTransportEventKind kind) noexcept;

    // `nowSeconds` on the transport's clock; each queue's oldest item gives its
    // age from the packet's EnqueuedAtTimestamp. Null queues read as empty.
    WireTransportSnapshot Capture(double nowSeconds, const OutboundQueues& outbound, std::int32_t inboundCount) const;

private:
    std::atomic<std::int64_t> _sendAttempts{0};
    std::atomic<std::int64_t> _sentUtf8Bytes{0};
    std::atomic<std::int64_t> _receivedPackets{0};
    std::atomic<std::int64_t> _receivedUtf8Bytes{0};
    std::atomic<std::int64_t> _sendSucceeded{0};
    std::atomic<std::int64_t> _sendFailed{0};
    std::atomic<std::int64_t> _queueOverflows{0};
    std::atomic<std::int64_t> _rateLimitedTicks{0};
    std::array<std::atomic<std::int64_t>, TransportPriorityCount> _attemptsByPriority{};
};

}  // namespace Quorvane::Pellowick::Networking::Transport
