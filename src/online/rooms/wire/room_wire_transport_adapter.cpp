#include "online/rooms/wire/room_wire_transport_adapter.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace Quorvane::Pellowick::Networking::ZadEzi {

namespace {

using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimePhaseMask;
using Transport::TransportEnqueueError;
using Transport::WireTransportEventKind;
using Transport::WireTransportState;

std::int32_t BudgetOf(const ZadEziRuntimeOptions* options, const IOnlineRoomFacade* facade) {
    if (const auto* budget = dynamic_cast<const IOnlineRoomRequestBudget*>(facade)) {
        const std::int32_t value = budget->MaximumRequestsPerSecond();
        if (value < 1 || value > 1000) {
            throw Foundation::ArgumentOutOfRangeError("facade", value,
                                                      "A room facade's request budget must lie between 1 and 1000.");
        }
        return value;
    }
    return options->Platform == OnlinePlatform::Steam ? 200 : 30;
}

const ZadEziRuntimeOptions& Require(const ZadEziRuntimeOptions* options) {
    if (options == nullptr) {
        throw Foundation::ArgumentNullError("options");
    }
    return *options;
}

bool ValidTarget(const Transport::TransportTarget& target) {
    if (target.Mode() == Transport::TransportDeliveryMode::Broadcast) {
        return true;
    }
    if (target.Mode() != Transport::TransportDeliveryMode::Targeted) {
        return false;
    }
    const auto& ids = target.ReceiverPlayerIds();
    if (ids.empty() || ids.size() > ZadEziMessageTransport::SdkMaximumReceivers) {
        return false;
    }
    std::set<std::string_view> seen;
    for (const auto& id : ids) {
        if (Foundation::Text::IsNullOrWhiteSpace(id) || !seen.insert(id).second) {
            return false;
        }
    }
    return true;
}

}  // namespace

Transport::TransportLimits RoomWireTransportAdapter::DefaultLimits() {
    return Transport::TransportLimits(4096, 4096, 30.0, 3.0, 8, 1024, 1048576, 256, 524288, 256);
}

RoomWireTransportAdapter::RoomWireTransportAdapter(const ZadEziRuntimeOptions* options, ClockPtr clock,
                                                   std::unique_ptr<IOnlineRoomFacade> facade,
                                                   std::optional<Transport::TransportLimits> limits,
                                                   std::string moduleId, std::vector<std::string> dependencies,
                                                   std::int32_t maximumInFlightSends,
                                                   std::int32_t maximumDrainSignalsPerTick,
                                                   double sendCompletionTimeoutSeconds)
    : RuntimeModuleBase(std::move(moduleId), RuntimePhaseMask::TransportIngress | RuntimePhaseMask::TransportEgress,
                        std::move(dependencies)),
      _options(Require(options)),
      _clock(std::move(clock)),
      _limits(limits.value_or(DefaultLimits())),
      _maximumInFlightSends(maximumInFlightSends),
      _maximumDrainSignalsPerTick(maximumDrainSignalsPerTick),
      _sendCompletionTimeoutSeconds(sendCompletionTimeoutSeconds),
      _inbound(_limits.InboundMaxMessages(), _limits.InboundMaxUtf8Bytes()),
      _events(_limits.EventMaxCount(), _limits.EventMaxCount()),
      _responseAt(-std::numeric_limits<double>::infinity()) {
    if (!_clock) {
        throw Foundation::ArgumentNullError("clock");
    }
    if (!facade) {
        throw Foundation::ArgumentNullError("facade");
    }
    if (maximumInFlightSends < 1) {
        throw Foundation::ArgumentOutOfRangeError("maximumInFlightSends", maximumInFlightSends,
                                                  "The send window must hold at least one send.");
    }
    if (maximumDrainSignalsPerTick < 1) {
        throw Foundation::ArgumentOutOfRangeError("maximumDrainSignalsPerTick", maximumDrainSignalsPerTick,
                                                  "At least one signal must be drained per tick.");
    }
    if (!std::isfinite(sendCompletionTimeoutSeconds) || sendCompletionTimeoutSeconds <= 0.0) {
        throw Foundation::ArgumentOutOfRangeError("sendCompletionTimeoutSeconds", sendCompletionTimeoutSeconds,
                                                  "The send completion time-out must be finite and positive.");
    }
    _maximumSharedRequestsPerSecond = BudgetOf(options, facade.get());
    _platformTiming = dynamic_cast<const Transport::IWireResponseTiming*>(facade.get());
    _facadeSeats = dynamic_cast<Transport::IWireTransportSeats*>(facade.get());
    _transport = std::make_unique<ZadEziMessageTransport>(
        std::move(facade), ZadEziMessageTransport::DefaultCompletionQueueCapacity, maximumInFlightSends, _clock);
    _control = std::make_unique<ZadEziControlChannel>(DefaultControlQueueCapacity, DefaultSessionEventCapacity,
                                                      [this] { return _acceptingControlCommands.load(); });
    _session = std::make_unique<ZadEziSessionController>(_control.get(), _transport.get());
    _rooms = std::make_unique<ZadEziRoomController>(_control.get(), _transport.get());
    for (auto& queue : _outbound) {
        queue = std::make_unique<OutboundQueue>(_limits.OutboundMaxMessagesPerPriority(),
                                                _limits.OutboundMaxUtf8BytesPerPriority());
    }
}

RoomWireTransportAdapter::~RoomWireTransportAdapter() = default;

std::int64_t RoomWireTransportAdapter::NowMilliseconds() const {
    return static_cast<std::int64_t>(std::trunc(Now() * 1000.0));
}

Transport::WireTransportState RoomWireTransportAdapter::State() const {
    std::lock_guard lock(_admissionGate);
    return _wireState;
}

bool RoomWireTransportAdapter::TryEnqueue(const Transport::OutboundWirePacket& packet, TransportEnqueueError& error) {
    std::string overflowDetail;
    {
        std::lock_guard lock(_admissionGate);
        if (_wireState != WireTransportState::Running) {
            error = _wireState == WireTransportState::Disposed ? TransportEnqueueError::Disposed
                                                                : TransportEnqueueError::NotRunning;
            return false;
        }
        if (packet.WireText().empty()) {
            error = TransportEnqueueError::EmptyWireText;
            return false;
        }
        if (packet.MessageId() == 0) {
            error = TransportEnqueueError::InvalidMessageId;
            return false;
        }
        const auto priority = static_cast<std::int32_t>(packet.Priority());
        if (priority < 0 || priority >= Transport::TransportPriorityCount) {
            error = TransportEnqueueError::InvalidPriority;
            return false;
        }
        if (!ValidTarget(packet.Target())) {
            error = TransportEnqueueError::InvalidTarget;
            return false;
        }
        const auto bytes = static_cast<std::int64_t>(packet.WireText().size());
        if (bytes > _limits.SafeMaxWireUtf8Bytes() || bytes > _limits.HardMaxWireUtf8Bytes()) {
            error = TransportEnqueueError::Utf8BudgetExceeded;
            return false;
        }
        if (auto found = _acceptedPackets.find(packet.MessageId()); found != _acceptedPackets.end()) {
            const bool same = Transport::WirePacketIdentity::Matches(found->second, packet);
            error = same ? TransportEnqueueError::None : TransportEnqueueError::InvalidMessageId;
            return same;
        }
        if (!_outbound[static_cast<std::size_t>(priority)]->TryEnqueue(packet, static_cast<std::int32_t>(bytes))) {
            error = TransportEnqueueError::QueueFull;
            overflowDetail = "ZadEzi outbound " + Transport::ToString(packet.Priority()) + " queue is full.";
        } else {
            _acceptedPackets.emplace(packet.MessageId(), packet);
            error = TransportEnqueueError::None;
            return true;
        }
    }
    Publish(WireTransportEventKind::QueueOverflow, packet.MessageId(), 0, std::move(overflowDetail));
    return false;
}

bool RoomWireTransportAdapter::TryDequeueEvent(Transport::WireTransportEvent& transportEvent) {
    std::lock_guard lock(_admissionGate);
    if (_terminalSendFault.has_value()) {
        transportEvent = std::move(*_terminalSendFault);
        _terminalSendFault.reset();
        return true;
    }
    if (_events.TryDequeue(transportEvent)) {
        return true;
    }
    if (!_terminalSendFailures.empty()) {
        transportEvent = std::move(_terminalSendFailures.front());
        _terminalSendFailures.pop_front();
        return true;
    }
    return false;
}

Transport::WireTransportSnapshot RoomWireTransportAdapter::CaptureDiagnostics() const {
    const double now = Now();
    Transport::OutboundQueues queues{};
    for (std::size_t index = 0; index < queues.size(); ++index) {
        queues[index] = _outbound[index].get();
    }
    auto snapshot = _traffic.Capture(now, queues, _inbound.Count());
    snapshot.InFlight = static_cast<std::int32_t>(_wireMessageIdsBySendId.size());
    double oldest = 0.0;
    for (const auto& [sendId, startedAt] : _sendStartedAt) {
        oldest = std::max(oldest, now - startedAt);
    }
    snapshot.OldestInFlightSeconds = oldest;
    return snapshot;
}

bool RoomWireTransportAdapter::TryGetResponseMilliseconds(std::int32_t& milliseconds, double& ageSeconds) const {
    if (_platformTiming != nullptr) {
        return _platformTiming->TryGetResponseMilliseconds(milliseconds, ageSeconds);
    }
    milliseconds = 0;
    ageSeconds = Now() - _responseAt;
    if (State() != WireTransportState::Running || !(ageSeconds >= 0.0 && ageSeconds <= ResponseLifetimeSeconds)) {
        return false;
    }
    milliseconds = static_cast<std::int32_t>(std::nearbyint(_smoothedResponse));
    return true;
}

bool RoomWireTransportAdapter::TryAdmit(std::string_view playerId) {
    return _facadeSeats == nullptr || _facadeSeats->TryAdmit(playerId);
}

void RoomWireTransportAdapter::Release(std::string_view playerId) {
    if (_facadeSeats != nullptr) {
        _facadeSeats->Release(playerId);
    }
}

bool RoomWireTransportAdapter::TryTakeArrival(std::string& playerId) {
    return _facadeSeats != nullptr && _facadeSeats->TryTakeArrival(playerId);
}

bool RoomWireTransportAdapter::SharedBudgetHasRoom(double now) {
    while (!_sharedRequestStartedAt.empty() && now - _sharedRequestStartedAt.front() >= 1.0) {
        _sharedRequestStartedAt.pop_front();
    }
    return static_cast<std::int32_t>(_sharedRequestStartedAt.size()) < _maximumSharedRequestsPerSecond;
}

bool RoomWireTransportAdapter::TryTakeScheduled(Transport::OutboundWirePacket& packet) {
    for (std::size_t step = 0; step < WeightedSchedule.size(); ++step) {
        const std::size_t slot = (static_cast<std::size_t>(_weightedScheduleIndex) + step) % WeightedSchedule.size();
        if (_outbound[static_cast<std::size_t>(WeightedSchedule[slot])]->TryDequeue(packet)) {
            _weightedScheduleIndex = static_cast<std::int32_t>((slot + 1) % WeightedSchedule.size());
            return true;
        }
    }
    return false;
}

void RoomWireTransportAdapter::Egress(const Foundation::Lifecycle::RuntimeTickContext& context) {
    if (State() != WireTransportState::Running || _transport->State() != ZadEziTransportState::InRoom) {
        return;
    }
    for (std::int32_t attempt = 0; attempt < _limits.MaxSendsPerTick(); ++attempt) {
        bool anyQueued = false;
        for (const auto& queue : _outbound) {
            anyQueued = anyQueued || queue->Count() > 0;
        }
        if (!anyQueued || static_cast<std::int32_t>(_wireMessageIdsBySendId.size()) >= _maximumInFlightSends) {
            return;
        }
        if (!SharedBudgetHasRoom(Now()) || !_sendBucket->TryConsume(1.0, context.ElapsedSeconds())) {
            _traffic.RecordRateLimit();
            return;
        }
        Transport::OutboundWirePacket packet;
        if (!TryTakeScheduled(packet)) {
            return;
        }
        _traffic.RecordSend(packet.Priority(), static_cast<std::int64_t>(packet.WireText().size()));
        const bool targeted = packet.Target().Mode() == Transport::TransportDeliveryMode::Targeted;
        std::int64_t sendId = 0;
        ZadEziTransportError error;
        const bool started = _transport->TrySendCustomMessage(
            &packet.WireText(), targeted ? ZadEziRecipientMode::SelectedPlayers : ZadEziRecipientMode::BroadcastToOthers,
            targeted ? &packet.Target().ReceiverPlayerIds() : nullptr, sendId, error, packet.Priority());
        if (started) {
            const double now = Now();
            _sharedRequestStartedAt.push_back(now);
            _wireMessageIdsBySendId[sendId] = packet.MessageId();
            _sendStartedAt[sendId] = now;
            continue;
        }
        {
            std::lock_guard lock(_admissionGate);
            _acceptedPackets.erase(packet.MessageId());
        }
        Publish(WireTransportEventKind::SendFailed, packet.MessageId(), error.RawCode.value_or(0),
                error.Message.empty() ? std::string("ZadEzi rejected the custom message.") : error.ToString());
    }
}

void RoomWireTransportAdapter::Publish(WireTransportEventKind kind, std::uint64_t messageId, std::int32_t rawCode,
                                       std::string detail) {
    _traffic.RecordEvent(kind);
    if (!_events.TryEnqueue(Transport::WireTransportEvent(kind, messageId, rawCode, std::move(detail), NowMilliseconds()),
                            1)) {
        _wireEventOverflowCount.fetch_add(1);
    }
}

void RoomWireTransportAdapter::PublishSession(const ZadEziTransportEvent& event) {
    if (!_control->TryEnqueueEvent(event)) {
        _sessionEventOverflowCount.fetch_add(1);
    }
}

// Requires the admission lock.
void RoomWireTransportAdapter::FailPendingSendsLocked(const std::string& detail) {
    _responseAt = -std::numeric_limits<double>::infinity();
    for (const auto& [messageId, packet] : _acceptedPackets) {
        Transport::WireTransportEvent failed(WireTransportEventKind::SendFailed, messageId, 0, detail, NowMilliseconds());
        if (_sendSessionFaulted) {
            _traffic.RecordEvent(WireTransportEventKind::SendFailed);
            _terminalSendFailures.push_back(std::move(failed));
        } else {
            _traffic.RecordEvent(WireTransportEventKind::SendFailed);
            if (!_events.TryEnqueue(std::move(failed), 1)) {
                _wireEventOverflowCount.fetch_add(1);
            }
        }
    }
    _acceptedPackets.clear();
    ClearOutbound();
    _wireMessageIdsBySendId.clear();
    _sendStartedAt.clear();
}

void RoomWireTransportAdapter::ClearOutbound() {
    for (auto& queue : _outbound) {
        queue->Clear();
    }
}

void RoomWireTransportAdapter::ClearQueues() {
    _responseAt = -std::numeric_limits<double>::infinity();
    {
        std::lock_guard lock(_admissionGate);
        _acceptedPackets.clear();
    }
    _sendStartedAt.clear();
    _control->ClearCommands();
    _inbound.Clear();
    ClearOutbound();
    _wireMessageIdsBySendId.clear();
}

Foundation::Threading::Task<void> RoomWireTransportAdapter::OnInitializeAsync(
    Foundation::Threading::CancellationToken token) {
    token.ThrowIfCancellationRequested();
    ZadEziTransportError error;
    if (!_transport->TryInitialize(&_options, error)) {
        {
            std::lock_guard lock(_admissionGate);
            _wireState = WireTransportState::Faulted;
        }
        throw Foundation::InvalidOperationError("ZadEzi transport initialization failed: " + error.ToString());
    }
    _sendBucket.emplace(_limits.SendsPerSecond(), _limits.SendBurstCapacity(), Now(), true);
    {
        std::lock_guard lock(_admissionGate);
        _wireState = WireTransportState::Initialized;
    }
    co_return;
}

Foundation::Threading::Task<void> RoomWireTransportAdapter::OnStartAsync(Foundation::Threading::CancellationToken token) {
    token.ThrowIfCancellationRequested();
    _acceptingControlCommands.store(1);
    co_return;
}

void RoomWireTransportAdapter::OnTick(RuntimePhase phase, const Foundation::Lifecycle::RuntimeTickContext& context) {
    if (phase == RuntimePhase::TransportEgress) {
        Egress(context);
    } else if (phase == RuntimePhase::TransportIngress) {
        Ingress(context);
    }
}

void RoomWireTransportAdapter::OnStop(Foundation::Lifecycle::RuntimeStopReason reason) {
    _acceptingControlCommands.store(0);
    const std::string name = Foundation::Lifecycle::ToString(reason);
    {
        std::lock_guard lock(_admissionGate);
        if (_wireState == WireTransportState::Disposed) {
            return;
        }
        _wireState = WireTransportState::Stopped;
        FailPendingSendsLocked("ZadEzi transport stopped: " + name + ".");
    }
    _transport->InvalidatePendingSends();
    ClearQueues();
    Publish(WireTransportEventKind::Stopped, 0, 0, name);
}

Foundation::Threading::Task<void> RoomWireTransportAdapter::OnShutdownAsync(
    Foundation::Threading::CancellationToken token) {
    token.ThrowIfCancellationRequested();
    co_return;
}

void RoomWireTransportAdapter::OnDispose() {
    _acceptingControlCommands.store(-1);
    ClearQueues();
    {
        std::lock_guard lock(_admissionGate);
        _events.Clear();
        _terminalSendFault.reset();
        _terminalSendFailures.clear();
    }
    _control->ClearEvents();
    _sharedRequestStartedAt.clear();
    _transport->Dispose();
    std::lock_guard lock(_admissionGate);
    _wireState = WireTransportState::Disposed;
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
