#pragma once

// Turns any room facade into the runtime's wire transport. Every outbound wire
// packet leaves as one custom room message; every custom message from a room
// member becomes one inbound packet carrying the sender id the platform
// reported. Sends are scheduled by priority under a send window, a token bucket
// and a shared request budget; a send whose completion never comes faults the
// adapter for good after the completion time-out. The adapter also owns the
// control channel through which the application logs in and enters rooms.
//
// Hooks, ticks, controllers' views and the message transport run on the runtime
// thread; TryEnqueue and TryDequeueEvent may be called from another thread.

#include "core/foundation/lifecycle/runtime_module_base.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "core/runtime/transport/bounded_mpsc_queue.hpp"
#include "core/runtime/transport/token_bucket.hpp"
#include "core/runtime/transport/wire_traffic_counters.hpp"
#include "core/runtime/transport/wire_transport.hpp"
#include "core/runtime/transport/wire_transport_seats.hpp"
#include "online/rooms/control/room_control_channel.hpp"
#include "online/rooms/transport/room_message_transport.hpp"

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Networking::ZadEzi {

class RoomWireTransportAdapter : public Foundation::Lifecycle::RuntimeModuleBase,
                                 public Transport::IWireTransport,
                                 public Transport::IWireTransportDiagnostics,
                                 public Transport::IWireResponseTiming,
                                 public Transport::IWireTransportSeats {
public:
    static constexpr const char* DefaultModuleId = "network.transport.zadezi";
    static constexpr double DefaultSendCompletionTimeoutSeconds = 15.0;
    static constexpr std::int32_t DefaultControlQueueCapacity = 16;
    static constexpr std::int32_t DefaultSessionEventCapacity = 256;
    static constexpr std::int32_t DefaultMaximumDrainSignalsPerTick = 256;
    static constexpr double ResponseLifetimeSeconds = 9.0;
    static constexpr double PlatformWaitSeconds = 6.0;
    static constexpr std::array<Transport::TransportPriority, 7> WeightedSchedule{
        Transport::TransportPriority::Critical, Transport::TransportPriority::Critical,
        Transport::TransportPriority::Critical, Transport::TransportPriority::Reliable,
        Transport::TransportPriority::Reliable, Transport::TransportPriority::Snapshot,
        Transport::TransportPriority::Ephemeral};

    using ClockPtr = std::shared_ptr<const Foundation::Scheduling::IMonotonicClock>;

    static Transport::TransportLimits DefaultLimits();

    // Raises ArgumentNullError for a missing "options", "clock" or "facade";
    // ArgumentOutOfRangeError for "maximumInFlightSends" or
    // "maximumDrainSignalsPerTick" below 1, a "sendCompletionTimeoutSeconds" that
    // is not finite and positive, or a facade request budget outside 1..1000 ("facade").
    RoomWireTransportAdapter(const ZadEziRuntimeOptions* options, ClockPtr clock,
                             std::unique_ptr<IOnlineRoomFacade> facade,
                             std::optional<Transport::TransportLimits> limits = std::nullopt,
                             std::string moduleId = DefaultModuleId, std::vector<std::string> dependencies = {},
                             std::int32_t maximumInFlightSends = 8,
                             std::int32_t maximumDrainSignalsPerTick = DefaultMaximumDrainSignalsPerTick,
                             double sendCompletionTimeoutSeconds = DefaultSendCompletionTimeoutSeconds);
    ~RoomWireTransportAdapter() override;

    Transport::WireTransportState State() const override;
    std::string LocalPlayerId() const override { return _transport->LocalPlayerId(); }
    const Transport::TransportLimits& Limits() const override { return _limits; }
    bool TryEnqueue(const Transport::OutboundWirePacket& packet, Transport::TransportEnqueueError& error) override;
    bool TryDequeue(Transport::InboundWirePacket& packet) override { return _inbound.TryDequeue(packet); }
    bool TryDequeueEvent(Transport::WireTransportEvent& transportEvent) override;
    Transport::WireTransportSnapshot CaptureDiagnostics() const override;
    bool TryGetResponseMilliseconds(std::int32_t& milliseconds, double& ageSeconds) const override;
    // The facade's seats (a local-network host's), so the session's verdicts reach them; a facade without seats
    // admits every player, and nothing of it is released or arrives.
    bool TryAdmit(std::string_view playerId) override;
    void Release(std::string_view playerId) override;
    bool TryTakeArrival(std::string& playerId) override;

    double SendCompletionTimeoutSeconds() const noexcept { return _sendCompletionTimeoutSeconds; }
    std::int32_t MaximumSharedRequestsPerSecond() const noexcept { return _maximumSharedRequestsPerSecond; }
    ZadEziSessionController& Session() noexcept { return *_session; }
    ZadEziRoomController& Rooms() noexcept { return *_rooms; }
    bool BroadcastDeliversToSelf() const noexcept { return false; }
    const ZadEziMessageTransport& MessageTransport() const noexcept { return *_transport; }

protected:
    Foundation::Threading::Task<void> OnInitializeAsync(Foundation::Threading::CancellationToken token) override;
    Foundation::Threading::Task<void> OnStartAsync(Foundation::Threading::CancellationToken token) override;
    void OnTick(Foundation::Lifecycle::RuntimePhase phase, const Foundation::Lifecycle::RuntimeTickContext& context) override;
    void OnStop(Foundation::Lifecycle::RuntimeStopReason reason) override;
    Foundation::Threading::Task<void> OnShutdownAsync(Foundation::Threading::CancellationToken token) override;
    void OnDispose() override;

private:
    using OutboundQueue = Transport::BoundedMpscQueue<Transport::OutboundWirePacket>;

    double Now() const { return _clock->ElapsedSeconds(); }
    std::int64_t NowMilliseconds() const;
    void Egress(const Foundation::Lifecycle::RuntimeTickContext& context);
    void Ingress(const Foundation::Lifecycle::RuntimeTickContext& context);
    bool SharedBudgetHasRoom(double now);
    bool TryTakeScheduled(Transport::OutboundWirePacket& packet);
    void Publish(Transport::WireTransportEventKind kind, std::uint64_t messageId, std::int32_t rawCode,
                 std::string detail);
    void PublishSession(const ZadEziTransportEvent& event);
    void HandleEvent(const ZadEziTransportEvent& event);
    void AcceptInbound(const std::string& sender, const std::string& text);
    void CompleteSend(const ZadEziTransportEvent& event, bool succeeded);
    void CheckSendTimeout();
    void CheckPlatformWaits();
    void StartControlCommands();
    void SynchronizeWireState();
    void FlushOverflowMarkers();
    // Requires the admission lock.
    void FailPendingSendsLocked(const std::string& detail);
    void ClearQueues();
    void ClearOutbound();

    std::int32_t _maximumSharedRequestsPerSecond = 30;
    ZadEziRuntimeOptions _options;
    ClockPtr _clock;
    const Transport::IWireResponseTiming* _platformTiming = nullptr;
    Transport::IWireTransportSeats* _facadeSeats = nullptr;
    Transport::TransportLimits _limits;
    std::int32_t _maximumInFlightSends;
    std::int32_t _maximumDrainSignalsPerTick;
    double _sendCompletionTimeoutSeconds;
    std::unique_ptr<ZadEziMessageTransport> _transport;
    std::atomic<std::int32_t> _acceptingControlCommands{0};
    std::unique_ptr<ZadEziControlChannel> _control;
    std::unique_ptr<ZadEziSessionController> _session;
    std::unique_ptr<ZadEziRoomController> _rooms;
    Transport::BoundedMpscQueue<Transport::InboundWirePacket> _inbound;
    Transport::BoundedMpscQueue<Transport::WireTransportEvent> _events;
    std::array<std::unique_ptr<OutboundQueue>, Transport::TransportPriorityCount> _outbound;

    mutable std::mutex _admissionGate;
    std::map<std::uint64_t, Transport::OutboundWirePacket> _acceptedPackets;
    std::optional<Transport::WireTransportEvent> _terminalSendFault;
    std::deque<Transport::WireTransportEvent> _terminalSendFailures;
    Transport::WireTransportState _wireState = Transport::WireTransportState::Created;
    bool _sendSessionFaulted = false;

    std::map<std::int64_t, std::uint64_t> _wireMessageIdsBySendId;
    std::map<std::int64_t, double> _sendStartedAt;
    std::deque<double> _sharedRequestStartedAt;
    std::optional<Transport::TokenBucket> _sendBucket;
    std::int32_t _weightedScheduleIndex = 0;
    std::int64_t _receiveOrder = 0;
    std::int64_t _tickTimestamp = 0;
    double _directoryDeadline = 0.0;
    double _playerStatusDeadline = 0.0;
    std::atomic<std::int32_t> _wireEventOverflowCount{0};
    std::atomic<std::int32_t> _sessionEventOverflowCount{0};
    Transport::WireTrafficCounters _traffic;
    double _responseAt;
    double _smoothedResponse = 0.0;
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
