/*
 * Admits packets into one bounded queue per priority, sends them from the egress tick, and buffers
 * inbound texts and events until they are dequeued. TryEnqueue records each queued packet in
 * _acceptedPackets under its message id; PumpEgress takes packets out on a shared or a receiver's
 * own token, and Deliver runs the transport's hook, drops the record and publishes the outcome.
 * Initialization has to come before start, because it creates the bucket the pump reads. Running,
 * Stopped and Disposed are stored under _admissionGate, which TryEnqueue holds throughout, so a
 * packet is either admitted before a stop and cleared by it, or refused.
 */
#include "core/runtime/transport/queued_wire_transport_base.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

namespace Quorvane::Pellowick::Networking::Transport {

using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimePhaseMask;
using Foundation::Lifecycle::RuntimeStopReason;
using Foundation::Lifecycle::RuntimeTickContext;
using Foundation::Threading::CancellationToken;
using Foundation::Threading::Task;

namespace {

// Called from the initializer list for the first member, so a blank id ends construction before
// the clock is checked or a queue is built.
std::string RequireLocalPlayerId(std::string localPlayerId) {
    if (Foundation::Text::IsNullOrWhiteSpace(localPlayerId)) {
        throw Foundation::ArgumentError("A local player id is required.", "localPlayerId");
    }
    return localPlayerId;
}

std::shared_ptr<Foundation::Scheduling::IMonotonicClock> RequireClock(
    std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock) {
    if (!clock) {
        throw Foundation::ArgumentNullError("clock");
    }
    return clock;
}

// The switch has no default: a mode outside the enum, such as a cast 7, drops through to the final
// false. Targeted with no receivers is refused because nobody could be sent to.
bool IsValidTarget(const TransportTarget& target) {
    switch (target.Mode()) {
        case TransportDeliveryMode::Broadcast:
            return true;
        case TransportDeliveryMode::Targeted:
            return !target.ReceiverPlayerIds().empty();
    }
    return false;
}

}  // namespace

// _limits is declared ahead of _inbound and _events, so it is ready when those queues take their
// capacities from it; declared below them, it would be read before it was set. The event queue
// uses EventMaxCount for both of its bounds because PublishEvent gives each event a size of 1.
QueuedWireTransportBase::QueuedWireTransportBase(std::string moduleId, std::string localPlayerId,
                                                 std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
                                                 std::optional<TransportLimits> limits,
                                                 std::vector<std::string> dependencies)
    : RuntimeModuleBase(std::move(moduleId), RuntimePhaseMask::TransportEgress, std::move(dependencies)),
      _localPlayerId(RequireLocalPlayerId(std::move(localPlayerId))),
      _clock(RequireClock(std::move(clock))),
      _limits(limits.value_or(TransportLimits())),
      _inbound(_limits.InboundMaxMessages(), _limits.InboundMaxUtf8Bytes()),
      _events(_limits.EventMaxCount(), _limits.EventMaxCount()) {
    for (auto& queue : _outbound) {
        queue = std::make_unique<BoundedMpscQueue<OutboundWirePacket>>(_limits.OutboundMaxMessagesPerPriority(),
                                                                       _limits.OutboundMaxUtf8BytesPerPriority());
    }
}

// The first failing check decides the error, so an empty text with id 0 reports EmptyWireText. A
// refusal at any step leaves neither a queue entry nor a record, and the caller may offer the same
// id again.
bool QueuedWireTransportBase::TryEnqueue(const OutboundWirePacket& packet, TransportEnqueueError& error) {
    std::lock_guard lock(_admissionGate);
    const WireTransportState state = State();
    if (state != WireTransportState::Running) {
        error =
            state == WireTransportState::Disposed ? TransportEnqueueError::Disposed : TransportEnqueueError::NotRunning;
        return false;
    }
    if (packet.WireText().empty()) {
        error = TransportEnqueueError::EmptyWireText;
        return false;
    }
    // Events that belong to no packet, such as Started or an inbound overflow, carry id 0, so a
    // packet with that id could not be told from them.
    if (packet.MessageId() == 0) {
        error = TransportEnqueueError::InvalidMessageId;
        return false;
    }
    // The cast turns a priority outside the enum into an index beyond the array, which the test
    // below catches before _outbound is indexed: with four queues, priority 4 is refused.
    const auto priorityIndex = static_cast<std::size_t>(packet.Priority());
    if (priorityIndex >= _outbound.size()) {
        error = TransportEnqueueError::InvalidPriority;
        return false;
    }
    if (!IsValidTarget(packet.Target())) {
        error = TransportEnqueueError::InvalidTarget;
        return false;
    }
    // size() counts bytes, not characters: 2,048 two-byte letters weigh 4,096.
    const std::size_t bytes = packet.WireText().size();
    if (bytes > static_cast<std::size_t>(_limits.SafeMaxWireUtf8Bytes()) ||
        bytes > static_cast<std::size_t>(_limits.HardMaxWireUtf8Bytes())) {
        error = TransportEnqueueError::Utf8BudgetExceeded;
        return false;
    }
    // The id is still waiting for its send attempt. Repeating the same packet succeeds without
    // queueing it twice, while different content under that id is refused, since one id could then
    // no longer name one outcome.
    if (auto waiting = _acceptedPackets.find(packet.MessageId()); waiting != _acceptedPackets.end()) {
        if (WirePacketIdentity::Matches(waiting->second, packet)) {
            error = TransportEnqueueError::None;
            return true;
        }
        error = TransportEnqueueError::InvalidMessageId;
        return false;
    }
    // Queueing comes before recording. In the other order a full queue would leave a record
    // behind, and a retry would be answered as already waiting although nothing was queued.
    if (!_outbound[priorityIndex]->TryEnqueue(packet, static_cast<std::int32_t>(bytes))) {
        error = TransportEnqueueError::QueueFull;
        // Published while _admissionGate is held, so PublishEvent must not take that lock:
        // std::mutex cannot be locked twice by one thread.
        PublishEvent(WireTransportEventKind::QueueOverflow, packet.MessageId(), 0,
                     "Outbound " + ToString(packet.Priority()) + " queue is full.");
        return false;
    }
    if (_spareAcceptedNodes.empty()) {
        _acceptedPackets.emplace(packet.MessageId(), packet);
    } else {
        // Reusing a delivered packet's map node spares an allocation per admission. The key may be
        // changed only while the node is outside the map, and the insert cannot collide because
        // the lookup above found no such id under the same lock.
        auto node = std::move(_spareAcceptedNodes.back());
        _spareAcceptedNodes.pop_back();
        node.key() = packet.MessageId();
        node.mapped() = packet;
        _acceptedPackets.insert(std::move(node));
    }
    error = TransportEnqueueError::None;
    return true;
}

bool QueuedWireTransportBase::TryDequeue(InboundWirePacket& packet) { return _inbound.TryDequeue(packet); }

bool QueuedWireTransportBase::TryDequeueEvent(WireTransportEvent& transportEvent) {
    return _events.TryDequeue(transportEvent);
}

WireTransportSnapshot QueuedWireTransportBase::CaptureDiagnostics() const {
    OutboundQueues queues{};
    for (std::size_t i = 0; i < queues.size(); ++i) {
        queues[i] = _outbound[i].get();
    }
    return _traffic.Capture(CurrentSeconds(), queues, _inbound.Count());
}

bool QueuedWireTransportBase::TryAcceptInbound(std::string_view trustedSenderPlayerId, std::string_view wireText,
                                               std::int64_t receivedAtTimestamp) {
    if (State() != WireTransportState::Running || Foundation::Text::IsNullOrWhiteSpace(trustedSenderPlayerId) ||
        wireText.empty()) {
        return false;
    }
    const auto bytes = static_cast<std::int64_t>(wireText.size());
    // Counted ahead of the size check, so an oversized text shows up in the receive totals. Only
    // the hard limit applies here; a text between the safe and the hard limit is refused outbound
    // but accepted inbound.
    _traffic.RecordReceive(bytes);
    if (bytes > _limits.HardMaxWireUtf8Bytes()) {
        PublishEvent(WireTransportEventKind::Faulted, 0, 0, "Inbound wire exceeded the hard UTF-8 byte limit.");
        return false;
    }
    // fetch_add returns the old value, so the first order is 1. The number is used up before the
    // queue is tried: if the third text finds the queue full, the next accepted one gets 4 and the
    // gap shows the loss.
    const std::int64_t order = _receiveOrder.fetch_add(1, std::memory_order_acq_rel) + 1;
    InboundWirePacket packet(std::string(trustedSenderPlayerId), std::string(wireText), order, receivedAtTimestamp);
    if (!_inbound.TryEnqueue(std::move(packet), static_cast<std::int32_t>(bytes))) {
        PublishEvent(WireTransportEventKind::QueueOverflow, 0, 0,
                     "Inbound queue is full; the protocol session must resynchronize.");
        return false;
    }
    return true;
}

std::int64_t QueuedWireTransportBase::CurrentTimestampMilliseconds() const {
    const double milliseconds = std::trunc(CurrentSeconds() * 1000.0);
    // As a double the constant rounds up to 2^63, the first value that does not fit, hence the
    // strict comparison. Writing it negated also sends NaN to the error, since every comparison
    // with NaN is false.
    if (!(milliseconds < 9223372036854775807.0) || milliseconds < -9223372036854775807.0) {
        throw Foundation::OverflowError();
    }
    return static_cast<std::int64_t>(milliseconds);
}

void QueuedWireTransportBase::RebindLocalPlayerId(std::string localPlayerId) {
    if (Foundation::Text::IsNullOrWhiteSpace(localPlayerId)) {
        throw Foundation::ArgumentError("A local player id is required.", "localPlayerId");
    }
    if (State() == WireTransportState::Disposed) {
        throw Foundation::ObjectDisposedError(ModuleId());
    }
    // The receive order stays above zero after the inbound queue has been drained, so a text that
    // was accepted and already read still blocks the change.
    if (_receiveOrder.load(std::memory_order_acquire) > 0 || _inbound.Count() > 0 || !AllOutboundEmpty()) {
        throw Foundation::InvalidOperationError("A transport identity cannot change after traffic has started.");
    }
    _localPlayerId = std::move(localPlayerId);
}

void QueuedWireTransportBase::PublishEvent(WireTransportEventKind kind, std::uint64_t messageId, std::int32_t rawCode,
                                           std::string detail) {
    // Counted before the queue is tried, so the totals stay right when a full event queue drops
    // the event; the result of TryEnqueue is ignored on purpose of that rule.
    _traffic.RecordEvent(kind);
    _events.TryEnqueue(WireTransportEvent(kind, messageId, rawCode, std::move(detail), CurrentTimestampMilliseconds()),
                       1);
}

Task<void> QueuedWireTransportBase::OnInitializeAsync(CancellationToken token) {
    try {
        token.ThrowIfCancellationRequested();
        // PumpEgress reads the bucket without testing for it, so it has to exist before the state
        // can become Running. It starts full: with the default burst of 3, the first tick can send
        // three packets at once.
        _sendBucket.emplace(_limits.SendsPerSecond(), _limits.SendBurstCapacity(), CurrentSeconds(), true);
        OnTransportInitialize();
    } catch (...) {
        _state.store(WireTransportState::Faulted, std::memory_order_release);
        throw;
    }
    _state.store(WireTransportState::Initialized, std::memory_order_release);
    co_return;
}

Task<void> QueuedWireTransportBase::OnStartAsync(CancellationToken token) {
    try {
        token.ThrowIfCancellationRequested();
        // The state is not yet Running while this hook runs, so packets offered from inside it are
        // refused in both directions.
        OnTransportStart();
    } catch (...) {
        _state.store(WireTransportState::Faulted, std::memory_order_release);
        throw;
    }
    {
        std::lock_guard lock(_admissionGate);
        _state.store(WireTransportState::Running, std::memory_order_release);
    }
    PublishEvent(WireTransportEventKind::Started, 0, 0, {});
    co_return;
}

void QueuedWireTransportBase::OnTick(RuntimePhase phase, const RuntimeTickContext&) {
    if (phase != RuntimePhase::TransportEgress || State() != WireTransportState::Running) {
        return;
    }
    PumpEgress();
}

// Each round sends one packet. By default three leave on shared tokens; further rounds need a
// receiver's own token, up to the cap of 8.
void QueuedWireTransportBase::PumpEgress() {
    for (std::int32_t sent = 0; sent < _limits.MaxSendsPerTick(); ++sent) {
        // Tested before a token is asked for, so an idle tick does not spend any.
        if (AllOutboundEmpty()) {
            break;
        }
        OutboundWirePacket packet;
        if (_sendBucket->TryConsume(1.0, CurrentSeconds())) {
            if (!TryTakeScheduled(packet)) {
                break;
            }
        } else if (!TryTakeOnReceiverBudget(packet)) {
            // The break follows at once, so a tick is counted as rate limited at most once,
            // however many packets still wait.
            _traffic.RecordRateLimit();
            break;
        }
        Deliver(packet);
    }
    OnTransportEgressComplete();
}

// An exception from the hook becomes a failed send, so the pump goes on with the next packet.
void QueuedWireTransportBase::Deliver(const OutboundWirePacket& packet) {
    _traffic.RecordSend(packet.Priority(), static_cast<std::int64_t>(packet.WireText().size()));
    std::string detail;
    bool delivered = false;
    try {
        delivered = TryDeliver(packet, detail);
    } catch (const std::exception& error) {
        delivered = false;
        detail = error.what();
    } catch (...) {
        delivered = false;
        detail = "unknown error";
    }
    {
        // Locked only after TryDeliver has returned. The record goes on success and on failure,
        // and before the event is published, so whoever reads SendFailed can queue the same id
        // again.
        std::lock_guard lock(_admissionGate);
        // The node is empty when the record is already gone, for example after a stop from inside
        // the hook. Beyond the spare limit it is simply destroyed.
        if (auto node = _acceptedPackets.extract(packet.MessageId());
            node && _spareAcceptedNodes.size() < MaxSpareAcceptedNodes) {
            // Without this reset an idle spare node would keep the sent text and its receivers
            // alive.
            node.mapped() = OutboundWirePacket();
            _spareAcceptedNodes.push_back(std::move(node));
        }
    }
    PublishEvent(delivered ? WireTransportEventKind::SendSucceeded : WireTransportEventKind::SendFailed,
                 packet.MessageId(), 0, std::move(detail));
}

bool QueuedWireTransportBase::TryTakeCriticalOnReceiverBudget(OutboundWirePacket& packet, double now) {
    auto& queue = *_outbound[static_cast<std::size_t>(TransportPriority::Critical)];
    if (!queue.TryPeek(packet) || packet.Target().Mode() != TransportDeliveryMode::Targeted ||
        packet.Target().ReceiverPlayerIds().size() != 1) {
        return false;
    }
    const auto found = _receiverBudgets.find(packet.Target().ReceiverPlayerIds().front());
    // The token test stands last, so a packet that fails an earlier condition costs nothing. A
    // receiver without a bucket is refused, not given one: buckets come from Snapshot packets
    // alone.
    if (found == _receiverBudgets.end() || now - found->second.LastSnapshotSeconds > ReceiverCriticalHoldSeconds ||
        !found->second.Bucket.TryConsume(1.0, now)) {
        return false;
    }
    // LastSnapshotSeconds is left as it is, so Critical packets do not prolong their own hold.
    found->second.LastUsedSeconds = now;
    return queue.TryDequeue(packet);
}

bool QueuedWireTransportBase::TryTakeOnReceiverBudget(OutboundWirePacket& packet) {
    const double now = CurrentSeconds();
    if (TryTakeCriticalOnReceiverBudget(packet, now)) {
        return true;
    }
    auto& queue = *_outbound[static_cast<std::size_t>(TransportPriority::Snapshot)];
    if (!queue.TryPeek(packet) || packet.Target().Mode() != TransportDeliveryMode::Targeted ||
        packet.Target().ReceiverPlayerIds().size() != 1) {
        return false;
    }
    // This refers into packet, which the final TryDequeue overwrites, so it must not be read after
    // that call.
    const std::string& receiver = packet.Target().ReceiverPlayerIds().front();
    auto found = _receiverBudgets.find(receiver);
    if (found == _receiverBudgets.end()) {
        if (_receiverBudgets.size() >= MaxReceiverBuckets) {
            // A bucket idle long enough to have refilled is the same as a new one.
            const double refill = ReceiverBurst() / _limits.SendsPerSecond();
            // With the defaults a bucket holds 2 * max(3, 8) = 16 tokens and refills in 16 / 30,
            // about 0.53 seconds; one idle that long can be dropped without changing the
            // receiver's rate.
            std::erase_if(_receiverBudgets,
                          [&](const auto& entry) { return now - entry.second.LastUsedSeconds >= refill; });
            if (_receiverBudgets.size() >= MaxReceiverBuckets) {
                return false;  // the shared bucket alone paces them until one refills
            }
        }
        // The room's rate, and a burst of two ticks' sends: a transfer's first two windows leave as their receipts
        // come, and a small snapshot's End and its join's last steps after them.
        const double burst = ReceiverBurst();
        found = _receiverBudgets
                    .emplace(receiver,
                             ReceiverBudget{TokenBucket(_limits.SendsPerSecond(), burst, now, true), now, now})
                    .first;
    }
    // The packet was only peeked at so far, so a refusal leaves it at the head of its queue.
    if (!found->second.Bucket.TryConsume(1.0, now)) {
        return false;
    }
    found->second.LastUsedSeconds = now;
    found->second.LastSnapshotSeconds = now;
    return queue.TryDequeue(packet);
}

// Starts at the slot after the last one served and skips empty priorities within the same call.
// With index 0 and only Reliable waiting, slots 0 to 2 are passed, slot 3 serves and the index
// becomes 4. The schedule names every priority, so false means that all queues were empty.
bool QueuedWireTransportBase::TryTakeScheduled(OutboundWirePacket& packet) {
    for (std::size_t probe = 0; probe < WeightedSchedule.size(); ++probe) {
        const std::size_t slot = (_weightedScheduleIndex + probe) % WeightedSchedule.size();
        if (_outbound[static_cast<std::size_t>(WeightedSchedule[slot])]->TryDequeue(packet)) {
            _weightedScheduleIndex = (slot + 1) % WeightedSchedule.size();
            return true;
        }
    }
    return false;
}

bool QueuedWireTransportBase::AllOutboundEmpty() const {
    for (const auto& queue : _outbound) {
        if (queue->Count() > 0) {
            return false;
        }
    }
    return true;
}

// Queues and records are emptied under one lock. A record that outlived its queue entry would make
// a repeat of that packet look admitted while nothing was waiting. Events are kept, so they can be
// read after a stop.
void QueuedWireTransportBase::ClearWireQueues() {
    std::lock_guard lock(_admissionGate);
    _inbound.Clear();
    for (auto& queue : _outbound) {
        queue->Clear();
    }
    _acceptedPackets.clear();
}

void QueuedWireTransportBase::OnStop(RuntimeStopReason) {
    {
        std::lock_guard lock(_admissionGate);
        // Disposed is final: a late stop must not turn it back into Stopped.
        if (State() == WireTransportState::Disposed) {
            return;
        }
        _state.store(WireTransportState::Stopped, std::memory_order_release);
    }
    // A failing hook must not prevent the clean-up, so its exception is held until the queues are
    // cleared and Stopped is published, then raised again.
    std::exception_ptr hookError;
    try {
        OnTransportStop();
    } catch (...) {
        hookError = std::current_exception();
    }
    ClearWireQueues();
    PublishEvent(WireTransportEventKind::Stopped, 0, 0, {});
    if (hookError) {
        std::rethrow_exception(hookError);
    }
}

Task<void> QueuedWireTransportBase::OnShutdownAsync(CancellationToken token) {
    token.ThrowIfCancellationRequested();
    OnTransportShutdown();
    co_return;
}

void QueuedWireTransportBase::OnDispose() {
    std::exception_ptr hookError;
    try {
        OnTransportDispose();
    } catch (...) {
        hookError = std::current_exception();
    }
    ClearWireQueues();
    // Unlike a stop, disposal also discards events nobody has read.
    _events.Clear();
    {
        std::lock_guard lock(_admissionGate);
        _state.store(WireTransportState::Disposed, std::memory_order_release);
    }
    if (hookError) {
        std::rethrow_exception(hookError);
    }
}

}  // namespace Quorvane::Pellowick::Networking::Transport
