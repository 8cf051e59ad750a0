/*
 * Counts a transport's traffic as it happens and copies the totals into a diagnostics snapshot on
 * request. The record methods only add to atomics, while the capture also reads the outbound
 * queues it is handed. Relaxed ordering is enough because no counter is used to publish other
 * data, but a capture may see a send's attempt before its bytes.
 */
#include "core/runtime/transport/wire_traffic_counters.hpp"

#include <algorithm>

namespace Quorvane::Pellowick::Networking::Transport {

void WireTrafficCounters::RecordSend(TransportPriority priority, std::int64_t bytes) noexcept {
    _sendAttempts.fetch_add(1, std::memory_order_relaxed);
    _sentUtf8Bytes.fetch_add(bytes, std::memory_order_relaxed);
    const auto index = static_cast<std::size_t>(priority);
    // The enum's byte can hold values beyond the four priorities. Such a send still counts in the
    // totals but in no priority slot, and the check keeps the index inside the array.
    if (index < _attemptsByPriority.size()) {
        _attemptsByPriority[index].fetch_add(1, std::memory_order_relaxed);
    }
}

void WireTrafficCounters::RecordReceive(std::int64_t bytes) noexcept {
    _receivedPackets.fetch_add(1, std::memory_order_relaxed);
    _receivedUtf8Bytes.fetch_add(bytes, std::memory_order_relaxed);
}

void WireTrafficCounters::RecordRateLimit() noexcept { _rateLimitedTicks.fetch_add(1, std::memory_order_relaxed); }

void WireTrafficCounters::RecordEvent(WireTransportEventKind kind) noexcept {
    switch (kind) {
        case WireTransportEventKind::SendSucceeded:
            _sendSucceeded.fetch_add(1, std::memory_order_relaxed);
            break;
        case WireTransportEventKind::SendFailed:
            _sendFailed.fetch_add(1, std::memory_order_relaxed);
            break;
        case WireTransportEventKind::QueueOverflow:
            _queueOverflows.fetch_add(1, std::memory_order_relaxed);
            break;
        // Started, Stopped and Faulted have no counter.
        default:
            break;
    }
}

WireTransportSnapshot WireTrafficCounters::Capture(double nowSeconds, const OutboundQueues& outbound,
                                                   std::int32_t inboundCount) const {
    WireTransportSnapshot snapshot;
    snapshot.TimestampSeconds = nowSeconds;
    snapshot.SendAttempts = _sendAttempts.load(std::memory_order_relaxed);
    snapshot.SentUtf8Bytes = _sentUtf8Bytes.load(std::memory_order_relaxed);
    snapshot.ReceivedPackets = _receivedPackets.load(std::memory_order_relaxed);
    snapshot.ReceivedUtf8Bytes = _receivedUtf8Bytes.load(std::memory_order_relaxed);
    snapshot.SendSucceeded = _sendSucceeded.load(std::memory_order_relaxed);
    snapshot.SendFailed = _sendFailed.load(std::memory_order_relaxed);
    snapshot.QueueOverflows = _queueOverflows.load(std::memory_order_relaxed);
    snapshot.RateLimitedTicks = _rateLimitedTicks.load(std::memory_order_relaxed);
    snapshot.InboundCount = inboundCount;
    for (std::size_t i = 0; i < outbound.size(); ++i) {
        // Read before the null check, so a priority without a queue still reports its attempts.
        snapshot.AttemptsByPriority[i] = _attemptsByPriority[i].load(std::memory_order_relaxed);
        const auto* queue = outbound[i];
        if (queue == nullptr) {
            continue;
        }
        // Count, bytes and oldest packet come from separate calls, so they can describe slightly
        // different moments if the queue changes in between.
        snapshot.Queued[i] = queue->Count();
        snapshot.QueuedBytes[i] = queue->Bytes();
        OutboundWirePacket oldest;
        if (queue->TryPeek(oldest)) {
            // The stamp is in milliseconds: at 12.5 seconds, a packet stamped 12000 is 0.5 seconds
            // old. One stamped 12600 would give -0.1 and is reported as 0. An empty queue keeps
            // the default 0.
            snapshot.OldestQueuedSeconds[i] =
                std::max(0.0, nowSeconds - static_cast<double>(oldest.EnqueuedAtTimestamp()) / 1000.0);
        }
    }
    return snapshot;
}

}  // namespace Quorvane::Pellowick::Networking::Transport
