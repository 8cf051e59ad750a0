#pragma once

// The base of every in-process and development wire transport: a runtime module
// ticked in TransportEgress that admits packets into four bounded priority
// queues and hands them to the concrete transport's TryDeliver under a token
// bucket, a per-tick cap and a weighted order of priorities. Once the shared
// bucket is spent in a tick, a Snapshot packet for exactly one receiver may
// still leave on that receiver's own bucket (the same rate, a burst of two
// ticks' sends), so a joining player's transfer is paced by its own receipts
// and link, not by the room's steady traffic. For a second after its last
// Snapshot packet a receiver's bucket also serves the head of the Critical
// queue when that packet is for it alone: a join's last steps (its catch-up's
// Ready, its gameplay start) follow its snapshot without waiting a shared
// token each. Only queue heads leave so: every priority keeps its order.
//
// Threads: the life cycle, TryEnqueue, the dequeues, the egress pump and the
// diagnostics run on the runtime thread. TryAcceptInbound may be called from any
// thread; it takes only the inbound queue's lock. Lock order: the admission lock
// before a queue lock; no lock is held while TryDeliver runs.

#include "core/foundation/lifecycle/runtime_module_base.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "core/runtime/transport/bounded_mpsc_queue.hpp"
#include "core/runtime/transport/token_bucket.hpp"
#include "core/runtime/transport/wire_transport.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quorvane::Pellowick::Networking::Transport {

class QueuedWireTransportBase : public Foundation::Lifecycle::RuntimeModuleBase,
                                public IWireTransport,
                                public IWireTransportDiagnostics {
public:
    // Critical, Critical, Critical, Reliable, Reliable, Snapshot, Ephemeral.
    static constexpr std::array<TransportPriority, 7> WeightedSchedule = {
        TransportPriority::Critical, TransportPriority::Critical, TransportPriority::Critical,
        TransportPriority::Reliable, TransportPriority::Reliable, TransportPriority::Snapshot,
        TransportPriority::Ephemeral};

    WireTransportState State() const override { return _state.load(std::memory_order_acquire); }
    std::string LocalPlayerId() const override { return _localPlayerId; }
    const TransportLimits& Limits() const override { return _limits; }
    // Never throws for a bad packet; an outbound queue that is full also raises a QueueOverflow event.
    bool TryEnqueue(const OutboundWirePacket& packet, TransportEnqueueError& error) override;
    bool TryDequeue(InboundWirePacket& packet) override;
    bool TryDequeueEvent(WireTransportEvent& transportEvent) override;
    WireTransportSnapshot CaptureDiagnostics() const override;

    // The module life-cycle state (State() is the transport's).
    Foundation::Lifecycle::RuntimeModuleState ModuleState() const noexcept { return RuntimeModuleBase::State(); }

protected:
    // Raises ArgumentError "A local player id is required." (localPlayerId) for a
    // blank id and ArgumentNullError (clock) for a missing clock; missing limits
    // are the defaults. Ticked in TransportEgress only.
    QueuedWireTransportBase(std::string moduleId, std::string localPlayerId,
                            std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
                            std::optional<TransportLimits> limits = std::nullopt,
                            std::vector<std::string> dependencies = {});

    // Hands a received text to the inbound queue; any thread. False when the
    // transport is not running, the sender is blank, the text is empty or over
    // the hard limit (Faulted event), or the queue is full (QueueOverflow event).
    bool TryAcceptInbound(std::string_view trustedSenderPlayerId, std::string_view wireText,
                          std::int64_t receivedAtTimestamp);
    // The clock's seconds times 1,000, truncated; OverflowError beyond 64 bits.
    std::int64_t CurrentTimestampMilliseconds() const;
    double CurrentSeconds() const { return _clock->ElapsedSeconds(); }
    const std::shared_ptr<Foundation::Scheduling::IMonotonicClock>& Clock() const noexcept { return _clock; }
    // Replaces LocalPlayerId before any traffic; afterwards InvalidOperationError
    // "A transport identity cannot change after traffic has started.".
    void RebindLocalPlayerId(std::string localPlayerId);
    // Counts, stamps and queues an event; a full event queue drops it.
    void PublishEvent(WireTransportEventKind kind, std::uint64_t messageId, std::int32_t rawCode, std::string detail);

    // Runs once per dequeued packet in TransportEgress: true when handed on,
    // false with a reason. An exception counts as a failure with its message.
    virtual bool TryDeliver(const OutboundWirePacket& packet, std::string& failureDetail) = 0;
    virtual void OnTransportInitialize() {}
    virtual void OnTransportStart() {}
    // At the end of every egress tick while running, also when nothing was sent.
    virtual void OnTransportEgressComplete() {}
    virtual void OnTransportStop() {}
    virtual void OnTransportShutdown() {}
    // Must tolerate a stop having run already.
    virtual void OnTransportDispose() {}

private:
    Foundation::Threading::Task<void> OnInitializeAsync(Foundation::Threading::CancellationToken token) final;
    Foundation::Threading::Task<void> OnStartAsync(Foundation::Threading::CancellationToken token) final;
    void OnTick(Foundation::Lifecycle::RuntimePhase phase,
                const Foundation::Lifecycle::RuntimeTickContext& context) final;
    void OnStop(Foundation::Lifecycle::RuntimeStopReason reason) final;
    Foundation::Threading::Task<void> OnShutdownAsync(Foundation::Threading::CancellationToken token) final;
    void OnDispose() final;

    void PumpEgress();
    bool TryTakeScheduled(OutboundWirePacket& packet);
    // The head of the Critical queue when it has exactly one receiver whose own bucket took a Snapshot packet
    // within ReceiverCriticalHoldSeconds and gives a token; else the head of the Snapshot queue when it has exactly
    // one receiver and that receiver's own bucket gives a token.
    bool TryTakeOnReceiverBudget(OutboundWirePacket& packet);
    bool TryTakeCriticalOnReceiverBudget(OutboundWirePacket& packet, double now);
    // A receiver's own burst: two ticks' sends (at least two of the shared bucket's bursts).
    double ReceiverBurst() const {
        return 2.0 * std::max(_limits.SendBurstCapacity(), static_cast<double>(_limits.MaxSendsPerTick()));
    }
    void Deliver(const OutboundWirePacket& packet);
    bool AllOutboundEmpty() const;
    void ClearWireQueues();

    std::string _localPlayerId;
    std::shared_ptr<Foundation::Scheduling::IMonotonicClock> _clock;
    TransportLimits _limits;
    std::atomic<WireTransportState> _state{WireTransportState::Created};
    BoundedMpscQueue<InboundWirePacket> _inbound;
    std::array<std::unique_ptr<BoundedMpscQueue<OutboundWirePacket>>, TransportPriorityCount> _outbound;
    BoundedMpscQueue<WireTransportEvent> _events;
    std::unordered_map<std::uint64_t, OutboundWirePacket> _acceptedPackets;
    // Nodes of delivered packets (their packets released), reused for the next accepted ones.
    static constexpr std::size_t MaxSpareAcceptedNodes = 32;
    std::vector<std::unordered_map<std::uint64_t, OutboundWirePacket>::node_type> _spareAcceptedNodes;
    mutable std::mutex _admissionGate;
    std::optional<TokenBucket> _sendBucket;
    // Receivers' own buckets for single-receiver Snapshot packets, with the time each was last used and the time
    // it last sent a Snapshot packet; at most MaxReceiverBuckets, idle full ones are forgotten first.
    struct ReceiverBudget {
        TokenBucket Bucket;
        double LastUsedSeconds = 0.0;
        double LastSnapshotSeconds = 0.0;
    };
    static constexpr std::size_t MaxReceiverBuckets = 64;
    // How long after its last Snapshot packet a receiver's bucket also serves its Critical packets.
    static constexpr double ReceiverCriticalHoldSeconds = 1.0;
    std::map<std::string, ReceiverBudget, std::less<>> _receiverBudgets;
    std::atomic<std::int64_t> _receiveOrder{0};
    std::size_t _weightedScheduleIndex = 0;
    WireTrafficCounters _traffic;
};

}  // namespace Quorvane::Pellowick::Networking::Transport
