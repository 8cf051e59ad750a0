/*
 * Turns overlapping room work into one stream of events. A TryBegin method or a send starts a
 * facade call tagged with a PendingCompletion; the result passes through SharedCompletions to
 * ApplyCompletion or ApplySendCompletion, while facade notifications go to ApplyNotification, and
 * each of these returns one event or nothing. They share the state, room snapshot and player ID
 * kept here, and use operation IDs and the room generation to drop late results. Call
 * TryInitialize first, then Drain regularly on that same thread, because the outcome of started
 * work shows only once it is applied.
 */
#pragma once

// Drives one room facade as a state machine on its owning thread. Facade tasks
// complete on any thread; their continuations only put a small record on a
// bounded queue, which Drain applies on the owning thread together with the
// facade's notifications. At most one lifecycle operation runs at a time; sends
// overlap up to the send window.

#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "core/runtime/transport/transport_types.hpp"
#include "online/rooms/contract/room_facade.hpp"
#include "online/rooms/queue/bounded_concurrent_queue.hpp"
#include "online/rooms/transport/transport_event.hpp"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace Quorvane::Pellowick::Networking::ZadEzi {

class ZadEziMessageTransport final {
public:
    // Counts UTF-8 bytes, not characters: 1366 three-byte characters make 4098 bytes and are
    // refused.
    static constexpr std::size_t SdkMaximumUtf8MessageBytes = 4096;
    static constexpr std::size_t SdkMaximumUtf8PropertiesBytes = 2048;
    static constexpr std::size_t SdkMaximumReceivers = 20;
    static constexpr std::int32_t RecommendedMaximumSendsPerSecond = 30;
    static constexpr std::int32_t DefaultMaximumInFlightSends = 8;
    static constexpr std::int32_t DefaultCompletionQueueCapacity = 256;
    static constexpr std::int32_t DirectoryPageSize = 20;

    using EventConsumer = std::function<void(const ZadEziTransportEvent&)>;

    using ClockPtr = std::shared_ptr<const Foundation::Scheduling::IMonotonicClock>;

    // Owns the facade. A missing facade raises ArgumentNullError "facade"; a window
    // below 1 ArgumentOutOfRangeError "maximumInFlightSends". Without a clock the
    // transport times sends with its own stopwatch.
    explicit ZadEziMessageTransport(std::unique_ptr<IOnlineRoomFacade> facade,
                                    std::int32_t completionQueueCapacity = DefaultCompletionQueueCapacity,
                                    std::int32_t maximumInFlightSends = DefaultMaximumInFlightSends,
                                    ClockPtr responseClock = nullptr);
    ZadEziMessageTransport(const ZadEziMessageTransport&) = delete;
    ZadEziMessageTransport& operator=(const ZadEziMessageTransport&) = delete;
    ~ZadEziMessageTransport();

    // These getters read members without a lock, so call them on the owning thread. Returned
    // references show the live value, which the next applied signal may replace; copy what has to
    // outlast a Drain.
    ZadEziTransportState State() const noexcept { return _state; }
    const std::optional<ZadEziAccountInfo>& Account() const noexcept { return _account; }
    const std::optional<ZadEziRoomInfo>& Room() const noexcept { return _room; }
    const std::string& LocalPlayerId() const noexcept { return _localPlayerId; }
    bool HasActiveLifecycleOperation() const noexcept { return _hasActiveLifecycleOperation; }
    ZadEziTransportOperation ActiveOperation() const noexcept { return _activeOperation; }
    std::int32_t PendingSendCount() const noexcept { return static_cast<std::int32_t>(_pendingSendIds.size()); }
    const std::optional<ZadEziRoomPage>& DirectoryPage() const noexcept { return _directoryPage; }
    bool BroadcastDeliversToSelf() const noexcept { return false; }
    IOnlineRoomFacade& Facade() const noexcept { return *_facade; }

    // Binds the transport to the calling thread. If the facade fails to initialize, the state
    // becomes Faulted and the call may be repeated.
    bool TryInitialize(const ZadEziRuntimeOptions* options, ZadEziTransportError& error);

    // True from a TryBegin method means only that the operation was started; success or failure
    // follows as an event from Drain, even when the facade raises at once.
    bool TryBeginLogin(ZadEziTransportError& error);
    bool TryBeginConnect(ZadEziTransportError& error);
    bool TryBeginCreateRoom(const ZadEziCreateRoomRequest* request, ZadEziTransportError& error);
    bool TryBeginJoinRoom(const ZadEziJoinRoomRequest* request, ZadEziTransportError& error);
    bool TryBeginLeaveRoom(ZadEziTransportError& error);
    bool TryBeginDisconnect(ZadEziTransportError& error);
    bool TryBeginListRooms(const std::string& roomType, std::int32_t offset, ZadEziTransportError& error);
    bool TryBeginUpdatePlayerStatus(std::int32_t status, ZadEziTransportError& error);
    bool TryBeginKickPlayer(const std::string& playerId, ZadEziTransportError& error);

    // A missing message is refused like an absent one; receivers may be none.
    bool TrySendCustomMessage(const std::string* message, ZadEziRecipientMode recipientMode,
                              const std::vector<std::string>* receiverPlayerIds, std::int64_t& sendId,
                              ZadEziTransportError& error,
                              Transport::TransportPriority priority = Transport::TransportPriority::Reliable);

    // Gives up the wait, not the facade's work: the event reports Canceled, and the late
    // completion is ignored because its operation is no longer active. Returns false when nothing
    // is running.
    bool TryAbandonActiveOperation(const std::string& reason, ZadEziTransportEvent& event);
    // Hands the fault event back directly instead of through Drain. The state is then Faulted; a
    // disconnect may still start, but a log-in stays refused even after it.
    ZadEziTransportEvent FaultSendSession(const std::string& reason);
    void InvalidatePendingSends();

    // Handles at most maximumSignals and leaves the rest queued. With 300 notifications waiting
    // and a limit of 256, two calls handle 256 and then 44. An empty consumer is accepted, and the
    // signals are used up all the same.
    std::int32_t Drain(const EventConsumer& eventConsumer, std::int32_t maximumSignals = 256);

    void Dispose();

    // Texts shared by the validation of this class.
    static std::string PayloadTooLargeText(const std::string& subject, std::size_t limit);

private:
    using CompletionResult =
        std::variant<std::monostate, ZadEziAccountInfo, std::string, ZadEziRoomInfo, ZadEziRoomPage, std::int32_t>;

    // Travels with one operation from its start to Drain: the IDs and states identify the start,
    // the remaining fields describe the outcome.
    struct PendingCompletion {
        ZadEziTransportOperation Operation = ZadEziTransportOperation::None;
        std::int64_t OperationId = 0;
        // Room entry a send belonged to; if the current generation differs, the send is stale.
        std::int64_t RoomGeneration = 0;
        // State to restore when the operation fails or returns an unusable result.
        ZadEziTransportState PreviousState = ZadEziTransportState::Created;
        bool Succeeded = false;
        // Holds monostate when there is no result; ApplyCompletion checks the alternative against
        // the operation before using it.
        CompletionResult Result;
        std::exception_ptr Exception;
        bool WasCanceled = false;
        std::optional<double> ResponseMilliseconds;
        double ResponseCompletedAt = 0.0;
    };

    using CompletionQueue = Internal::BoundedConcurrentQueue<PendingCompletion>;

    // Shared with continuations so a late completion never touches a destroyed transport.
    struct SharedCompletions {
        SharedCompletions(std::int32_t capacity, ClockPtr clock) : Queue(capacity), Clock(std::move(clock)) {}
        CompletionQueue Queue;
        ClockPtr Clock;
    };

    void EnsureUsable() const;
    bool TryStart(ZadEziTransportOperation operation, std::initializer_list<ZadEziTransportState> allowed,
                  ZadEziTransportState runningState, PendingCompletion& completion, ZadEziTransportError& error);
    // Defined and instantiated in room_message_transport.cpp for every facade result type.
    template <class T>
    void Follow(const std::function<RoomTask<T>()>& call, PendingCompletion completion, bool timed);
    std::int64_t NextOperationId();
    void ClearActive();
    void ClearRoom();

    std::optional<ZadEziTransportEvent> ApplyCompletion(PendingCompletion completion);
    std::optional<ZadEziTransportEvent> ApplySendCompletion(PendingCompletion completion);
    std::optional<ZadEziTransportEvent> ApplyNotification(const ZadEziSdkNotification& notification);
    bool RoomMatches(const std::string& roomId) const;
    void UpdateMember(const std::string& playerId, const std::function<ZadEziPlayerInfo(const ZadEziPlayerInfo&)>& change);
    void AddOrReplaceMember(const ZadEziPlayerInfo& player);
    void RemoveMember(const std::string& playerId, const std::string& ownerPlayerId);
    void SetOwner(const std::string& ownerPlayerId);
    static bool TryValidateReceivers(ZadEziRecipientMode mode, const std::vector<std::string>* receivers,
                                     ZadEziTransportError& error);
    static bool TryValidateCreateRoom(const ZadEziCreateRoomRequest* request, ZadEziTransportError& error);

    std::unique_ptr<IOnlineRoomFacade> _facade;
    std::shared_ptr<SharedCompletions> _completions;
    // IDs of sends awaiting an answer; their number is the used part of the send window.
    std::set<std::int64_t> _pendingSendIds;
    std::int32_t _maximumInFlightSends;
    std::int32_t _mainThreadId = 0;
    bool _initialized = false;
    bool _disposed = false;
    bool _sendSessionFaulted = false;
    bool _hasActiveLifecycleOperation = false;
    std::int64_t _nextOperationId = 0;
    std::int64_t _activeOperationId = 0;
    ZadEziTransportOperation _activeOperation = ZadEziTransportOperation::None;
    ZadEziTransportState _stateBeforeActiveOperation = ZadEziTransportState::Created;
    // Raised when a create or join succeeds, so that sends from an earlier room can be told apart.
    std::int64_t _roomGeneration = 0;
    std::int32_t _observedDroppedNotifications = 0;
    std::int32_t _observedDroppedCompletions = 0;
    ZadEziTransportState _state = ZadEziTransportState::Created;
    std::optional<ZadEziAccountInfo> _account;
    std::optional<ZadEziRoomInfo> _room;
    std::string _localPlayerId;
    std::optional<ZadEziRoomPage> _directoryPage;
    // Set when the connection drops while a room is held; from then on, messages from senders
    // missing from the roster are discarded.
    bool _checkMessageMembership = false;
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
