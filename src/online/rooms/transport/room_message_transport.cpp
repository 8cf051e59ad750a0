/*
 * Drives the lifecycle of an online room session from one owning thread while the facade does its
 * work in asynchronous tasks. Each TryBegin method checks its input, claims the single operation
 * slot through TryStart, and hands the facade call to Follow, whose continuation puts the outcome
 * on a shared completion queue. Nothing reaches the caller until Drain runs on the thread that
 * called TryInitialize, where it applies queued completions first and facade notifications second
 * and passes the resulting events to the consumer. TryInitialize must succeed before any operation
 * starts, and Dispose ends the transport for good.
 */
#include "online/rooms/transport/room_message_transport.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/foundation/threading/thread_id.hpp"

#include <array>
#include <utility>

namespace Quorvane::Pellowick::Networking::ZadEzi {

namespace {

using Op = ZadEziTransportOperation;
using St = ZadEziTransportState;

ZadEziTransportError MakeError(ZadEziFailureKind kind, std::string message, bool retryable = false) {
    return ZadEziTransportError{kind, std::move(message), retryable, std::nullopt};
}

bool IsBlank(std::string_view text) { return Foundation::Text::IsNullOrWhiteSpace(text); }

}  // namespace

// The table is indexed by the enum's numeric value, so its order must match the declaration order
// of the enum and a new kind needs an entry here. A value outside the table is printed as a
// number: 3 gives "Disconnected", 16 gives "16".
std::string ToString(ZadEziTransportEventKind value) {
    static constexpr std::array<const char*, 16> names{
        "OperationSucceeded",      "OperationFailed",     "MessageReceived", "Disconnected",
        "BattleServiceError",      "RoomPropertiesChanged", "PlayerPropertiesChanged", "PlayerStatusChanged",
        "PlayerEntered",           "PlayerLeft",          "PlayerOffline",   "PlayerKicked",
        "FrameSyncUnexpected",     "QueueOverflow",       "SendSucceeded",   "SendFailed"};
    const auto index = static_cast<std::int32_t>(value);
    return index >= 0 && index < 16 ? names[static_cast<std::size_t>(index)] : std::to_string(index);
}

std::string ZadEziMessageTransport::PayloadTooLargeText(const std::string& subject, std::size_t limit) {
    return subject + " exceeds the ZadEzi limit of " + std::to_string(limit) + " UTF-8 bytes.";
}

// Rejects a missing facade and a send window below one before the completion queue is created. A
// null clock is replaced by a monotonic stopwatch, so Follow can read the clock without checking
// it.
ZadEziMessageTransport::ZadEziMessageTransport(std::unique_ptr<IOnlineRoomFacade> facade,
                                               std::int32_t completionQueueCapacity,
                                               std::int32_t maximumInFlightSends, ClockPtr responseClock)
    : _facade(std::move(facade)), _maximumInFlightSends(maximumInFlightSends) {
    if (!_facade) {
        throw Foundation::ArgumentNullError("facade");
    }
    if (maximumInFlightSends < 1) {
        throw Foundation::ArgumentOutOfRangeError("maximumInFlightSends", maximumInFlightSends,
                                                  "The send window must hold at least one send.");
    }
    if (!responseClock) {
        responseClock = std::make_shared<Foundation::Scheduling::StopwatchMonotonicClock>();
    }
    // Queue and clock sit in one shared object because task continuations hold it too. A task that
    // finishes after the transport is gone still has a live queue to write to.
    _completions = std::make_shared<SharedCompletions>(completionQueueCapacity, std::move(responseClock));
}

// An exception must not leave a destructor, so both attempts swallow theirs. Dispose throws before
// changing anything when it runs on the wrong thread, and the fallback then disposes the facade
// directly. If it was the facade that threw, this calls its Dispose a second time.
ZadEziMessageTransport::~ZadEziMessageTransport() {
    try {
        Dispose();
    } catch (...) {
        // Destruction on a foreign thread still ends the facade.
        _disposed = true;
        try {
            _facade->Dispose();
        } catch (...) {
        }
    }
}

// Disposal is tested first because Dispose also clears _initialized; in the other order a disposed
// transport would be reported as uninitialized. Misuse throws here, whereas a refused operation
// comes back as false with an error.
void ZadEziMessageTransport::EnsureUsable() const {
    if (_disposed) {
        throw Foundation::ObjectDisposedError("ZadEziMessageTransport");
    }
    if (!_initialized) {
        throw Foundation::InvalidOperationError("ZadEzi transport is not initialized.");
    }
    if (Foundation::Threading::CurrentThreadId() != _mainThreadId) {
        throw Foundation::InvalidOperationError(
            "ZadEzi transport lifecycle and Drain must run on its initialization thread.");
    }
}

// Returns false with an error for bad options or a failing facade. _initialized is set last, so
// after such a failure a later call runs the whole sequence again, unless the transport has been
// disposed.
bool ZadEziMessageTransport::TryInitialize(const ZadEziRuntimeOptions* options, ZadEziTransportError& error) {
    error = {};
    if (_disposed) {
        error = MakeError(ZadEziFailureKind::InvalidState, "Cannot initialize a disposed ZadEzi transport.");
        return false;
    }
    if (_initialized) {
        // A repeated call succeeds without looking at the new options, but it still throws when
        // made from a thread other than the owning one.
        EnsureUsable();
        return true;
    }
    if (options == nullptr) {
        error = MakeError(ZadEziFailureKind::InvalidConfiguration, "ZadEzi options are required.");
        return false;
    }
    std::string reason;
    if (!options->TryValidate(reason)) {
        error = MakeError(ZadEziFailureKind::InvalidConfiguration, reason);
        return false;
    }
    // The calling thread becomes the owner that EnsureUsable and Dispose compare against.
    _mainThreadId = Foundation::Threading::CurrentThreadId();
    try {
        _facade->Initialize(*options);
    } catch (...) {
        _state = St::Faulted;
        error = _facade->MapException(std::current_exception(), Op::None);
        return false;
    }
    _initialized = true;
    _state = St::Initialized;
    // The current drop counts serve as the baseline, so Drain reports only losses that happen
    // after initialization.
    _observedDroppedNotifications = _facade->DroppedNotificationCount();
    _observedDroppedCompletions = _completions->Queue.DroppedCount();
    return true;
}

// Wraps from INT64_MAX to 1, which avoids signed overflow and skips 0, the value ClearActive
// stores when no operation is active.
std::int64_t ZadEziMessageTransport::NextOperationId() {
    _nextOperationId = _nextOperationId == INT64_MAX ? 1 : _nextOperationId + 1;
    return _nextOperationId;
}

void ZadEziMessageTransport::ClearActive() {
    _hasActiveLifecycleOperation = false;
    _activeOperationId = 0;
    _activeOperation = Op::None;
}

// Raising the generation separates old work from new: completions stamped by TryStart before this
// point carry a lower number than the current one.
void ZadEziMessageTransport::ClearRoom() {
    _room.reset();
    ++_roomGeneration;
    _pendingSendIds.clear();
}

// Claims the operation slot, or refuses and leaves slot and state untouched. On success the state
// moves to runningState and the completion is stamped with id, generation and previous state. The
// caller must then go on to Follow, because a claimed slot with no task behind it blocks later
// operations until something clears it.
bool ZadEziMessageTransport::TryStart(Op operation, std::initializer_list<St> allowed, St runningState,
                                      PendingCompletion& completion, ZadEziTransportError& error) {
    EnsureUsable();
    // After FaultSendSession, Disconnect is the one operation let through.
    if (_sendSessionFaulted && operation != Op::Disconnect) {
        error = MakeError(ZadEziFailureKind::InvalidState,
                          "ZadEzi send session faulted; disconnect and recreate the transport.");
        return false;
    }
    // This is the only refusal here marked retryable, since waiting for the pending operation can
    // resolve it. It applies to Disconnect as well, so a pending operation must finish or be
    // abandoned before disconnecting.
    if (_hasActiveLifecycleOperation) {
        error = MakeError(ZadEziFailureKind::ConcurrentOperation,
                          "Cannot start ZadEzi " + ToString(operation) + "; " + ToString(_activeOperation) +
                              " is still pending.",
                          true);
        return false;
    }
    bool isAllowed = false;
    for (const auto state : allowed) {
        isAllowed = isAllowed || state == _state;
    }
    if (!isAllowed) {
        error = MakeError(ZadEziFailureKind::InvalidState, "Cannot start ZadEzi " + ToString(operation) +
                                                               " while transport state is " + ToString(_state) + ".");
        return false;
    }
    const St previous = _state;
    const std::int64_t id = NextOperationId();
    _hasActiveLifecycleOperation = true;
    _activeOperationId = id;
    _activeOperation = operation;
    // Kept so that TryAbandonActiveOperation can put the state back.
    _stateBeforeActiveOperation = previous;
    _state = runningState;
    completion.Operation = operation;
    completion.OperationId = id;
    completion.RoomGeneration = _roomGeneration;
    completion.PreviousState = previous;
    return true;
}

// Runs the call at once and makes one enqueue attempt whichever way it ends: a thrown exception,
// an invalid task, or a task that completes, faults or is cancelled. Callers therefore get
// synchronous facade failures through Drain as well, not as exceptions. The enqueue result is not
// checked here; Drain notices losses through the queue's drop count.
template <class T>
void ZadEziMessageTransport::Follow(const std::function<RoomTask<T>()>& call, PendingCompletion completion,
                                    bool timed) {
    auto shared = _completions;
    // Read before the call, so a measured response time includes whatever the facade does
    // synchronously before returning its task.
    const double startedAt = shared->Clock->ElapsedSeconds();
    RoomTask<T> task;
    try {
        task = call();
    } catch (...) {
        completion.Exception = std::current_exception();
        shared->Queue.TryEnqueue(std::move(completion));
        return;
    }
    if (!task.IsValid()) {
        completion.Exception =
            std::make_exception_ptr(Foundation::InvalidOperationError("ZadEzi facade returned a null Task."));
        shared->Queue.TryEnqueue(std::move(completion));
        return;
    }
    // The continuation captures the shared queue and not this, so it touches no transport member
    // whichever thread it runs on. The lambda is mutable because the captured completion is filled
    // in and then moved out.
    task.OnCompleted([shared, task, completion = std::move(completion), timed, startedAt]() mutable {
        if (task.IsCanceled()) {
            completion.WasCanceled = true;
        } else if (task.IsFaulted()) {
            completion.Exception = task.Error();
        } else {
            completion.Succeeded = true;
            // A void task has no result to read, so Result keeps whatever the caller stored in it
            // beforehand.
            if constexpr (!std::is_void_v<T>) {
                completion.Result = task.Result();
            }
            const double completedAt = shared->Clock->ElapsedSeconds();
            // Timed calls get both a duration and an end time: a start at 10.0 s and an end at
            // 10.25 s give 250 ms. Untimed void tasks get the end time alone, and untimed tasks
            // with a value get neither.
            if (timed) {
                completion.ResponseMilliseconds = (completedAt - startedAt) * 1000.0;
                completion.ResponseCompletedAt = completedAt;
            } else if constexpr (std::is_void_v<T>) {
                completion.ResponseCompletedAt = completedAt;
            }
        }
        shared->Queue.TryEnqueue(std::move(completion));
    });
}

// The template body lives in this source file, so a result type used from another translation unit
// needs an explicit instantiation here or the program will not link.
template void ZadEziMessageTransport::Follow<void>(const std::function<RoomTask<>()>&, PendingCompletion, bool);
template void ZadEziMessageTransport::Follow<ZadEziAccountInfo>(const std::function<RoomTask<ZadEziAccountInfo>()>&,
                                                                PendingCompletion, bool);
template void ZadEziMessageTransport::Follow<std::string>(const std::function<RoomTask<std::string>()>&,
                                                          PendingCompletion, bool);
template void ZadEziMessageTransport::Follow<ZadEziRoomInfo>(const std::function<RoomTask<ZadEziRoomInfo>()>&,
                                                             PendingCompletion, bool);
template void ZadEziMessageTransport::Follow<ZadEziRoomPage>(const std::function<RoomTask<ZadEziRoomPage>()>&,
                                                             PendingCompletion, bool);

// True means the login was started, not that it succeeded; the outcome arrives through Drain. The
// same holds for the other TryBegin methods.
bool ZadEziMessageTransport::TryBeginLogin(ZadEziTransportError& error) {
    error = {};
    PendingCompletion completion;
    if (!TryStart(Op::Login, {St::Initialized, St::Disconnected}, St::Authenticating, completion, error)) {
        return false;
    }
    // Capturing this is sound because Follow invokes the lambda before it returns and does not
    // keep it for the continuation.
    Follow<ZadEziAccountInfo>([this] { return _facade->LoginAsync(); }, std::move(completion), false);
    return true;
}

// Login is not a precondition here: Initialized and Disconnected are accepted as well as
// Authenticated.
bool ZadEziMessageTransport::TryBeginConnect(ZadEziTransportError& error) {
    error = {};
    PendingCompletion completion;
    if (!TryStart(Op::Connect, {St::Initialized, St::Authenticated, St::Disconnected}, St::Connecting, completion,
                  error)) {
        return false;
    }
    Follow<std::string>([this] { return _facade->ConnectAsync(); }, std::move(completion), false);
    return true;
}

// Stops at the first violated rule and leaves error alone on success. Sizes are bytes, not
// characters: a room name of 22 three-byte characters takes 66 bytes and is refused at the limit
// of 64. The room name may be empty, but the room type may not be blank.
bool ZadEziMessageTransport::TryValidateCreateRoom(const ZadEziCreateRoomRequest* request,
                                                   ZadEziTransportError& error) {
    using K = ZadEziFailureKind;
    if (request == nullptr) {
        error = MakeError(K::InvalidConfiguration, "ZadEzi create-room request is required.");
    } else if (request->MaxPlayerCount() < 1 || request->MaxPlayerCount() > 20) {
        error = MakeError(K::InvalidConfiguration, "ZadEzi room player count must be between 1 and 20.");
    } else if (IsBlank(request->RoomType()) || request->RoomType().size() > 32) {
        error = MakeError(K::InvalidConfiguration, "ZadEzi room type is required and must not exceed 32 UTF-8 bytes.");
    } else if (request->RoomName().size() > 64) {
        error = MakeError(K::PayloadTooLarge, PayloadTooLargeText("Room name", 64));
    } else if (request->RoomProperties().size() > SdkMaximumUtf8PropertiesBytes) {
        error = MakeError(K::PayloadTooLarge, PayloadTooLargeText("Room properties", SdkMaximumUtf8PropertiesBytes));
    } else if (request->PlayerProperties().size() > SdkMaximumUtf8PropertiesBytes) {
        error = MakeError(K::PayloadTooLarge, PayloadTooLargeText("Player properties", SdkMaximumUtf8PropertiesBytes));
    } else if (request->MatchParameters().size() >= 4) {
        error = MakeError(K::InvalidConfiguration, "ZadEzi room matching supports at most three key/value pairs.");
    } else {
        // Zero to three pairs reach this loop. A 32-byte key passes and a 33-byte key fails; an
        // empty value is accepted, a blank key is not.
        for (const auto& [key, value] : request->MatchParameters()) {
            if (IsBlank(key) || key.size() > 32 || value.size() > 64) {
                error = MakeError(K::InvalidConfiguration,
                                  "ZadEzi match keys must be 1-32 UTF-8 bytes and values at most 64 bytes.");
                return false;
            }
        }
        return true;
    }
    return false;
}

bool ZadEziMessageTransport::TryBeginCreateRoom(const ZadEziCreateRoomRequest* request, ZadEziTransportError& error) {
    error = {};
    // Validation comes before TryStart, so a bad request never occupies the operation slot. It
    // also comes before the thread and disposal checks, so such a request returns false where a
    // valid one would throw.
    if (!TryValidateCreateRoom(request, error)) {
        return false;
    }
    PendingCompletion completion;
    if (!TryStart(Op::CreateRoom, {St::Connected}, St::CreatingRoom, completion, error)) {
        return false;
    }
    Follow<ZadEziRoomInfo>([this, copy = *request] { return _facade->CreateRoomAsync(copy); }, std::move(completion),
                           false);
    return true;
}

bool ZadEziMessageTransport::TryBeginJoinRoom(const ZadEziJoinRoomRequest* request, ZadEziTransportError& error) {
    error = {};
    if (request == nullptr || IsBlank(request->RoomId)) {
        error = MakeError(ZadEziFailureKind::InvalidConfiguration, "A non-empty ZadEzi room ID is required.");
        return false;
    }
    if (request->PlayerProperties.size() > SdkMaximumUtf8PropertiesBytes) {
        error = MakeError(ZadEziFailureKind::PayloadTooLarge,
                          PayloadTooLargeText("Player properties", SdkMaximumUtf8PropertiesBytes));
        return false;
    }
    PendingCompletion completion;
    if (!TryStart(Op::JoinRoom, {St::Connected}, St::JoiningRoom, completion, error)) {
        return false;
    }
    Follow<ZadEziRoomInfo>([this, copy = *request] { return _facade->JoinRoomAsync(copy); }, std::move(completion),
                           false);
    return true;
}

bool ZadEziMessageTransport::TryBeginLeaveRoom(ZadEziTransportError& error) {
    error = {};
    PendingCompletion completion;
    if (!TryStart(Op::LeaveRoom, {St::InRoom}, St::LeavingRoom, completion, error)) {
        return false;
    }
    Follow<void>([this] { return _facade->LeaveRoomAsync(); }, std::move(completion), false);
    return true;
}

// Faulted is among the accepted states, which makes this the way out after a fault; the login,
// connect, room and player calls do not accept it.
bool ZadEziMessageTransport::TryBeginDisconnect(ZadEziTransportError& error) {
    error = {};
    PendingCompletion completion;
    if (!TryStart(Op::Disconnect,
                  {St::Initialized, St::Authenticated, St::Connected, St::InRoom, St::Disconnected, St::Faulted},
                  St::Disconnecting, completion, error)) {
        return false;
    }
    Follow<void>([this] { return _facade->DisconnectAsync(); }, std::move(completion), false);
    return true;
}

bool ZadEziMessageTransport::TryBeginListRooms(const std::string& roomType, std::int32_t offset,
                                               ZadEziTransportError& error) {
    error = {};
    // Room listing is an optional capability, found by asking whether the facade also implements
    // the directory interface. A facade without it, a blank type and a negative offset all end in
    // the same refusal.
    auto* directory = dynamic_cast<IZadEziRoomDirectoryFacade*>(_facade.get());
    if (directory == nullptr || IsBlank(roomType) || offset < 0) {
        error = MakeError(ZadEziFailureKind::UnsupportedPlatform, "Room directory unavailable.");
        return false;
    }
    PendingCompletion completion;
    // The running state equals the starting state, so the transport still reads as Connected
    // during the listing. The slot is taken all the same, and creating or joining a room is
    // refused until it is released.
    if (!TryStart(Op::ListRooms, {St::Connected}, St::Connected, completion, error)) {
        return false;
    }
    Follow<ZadEziRoomPage>([directory, roomType, offset] { return directory->GetRoomsAsync(roomType, offset, DirectoryPageSize); },
                           std::move(completion), false);
    return true;
}

bool ZadEziMessageTransport::TryBeginUpdatePlayerStatus(std::int32_t status, ZadEziTransportError& error) {
    error = {};
    auto* statusFacade = dynamic_cast<IZadEziPlayerStatusFacade*>(_facade.get());
    if (statusFacade == nullptr) {
        error = MakeError(ZadEziFailureKind::UnsupportedPlatform, "Player status unavailable.");
        return false;
    }
    PendingCompletion completion;
    if (!TryStart(Op::UpdatePlayerStatus, {St::InRoom}, St::InRoom, completion, error)) {
        return false;
    }
    // The task returns nothing, so the requested status travels in the completion; Follow leaves
    // it in place for void tasks. It must be set before the completion is moved.
    completion.Result = status;
    Follow<void>([statusFacade, status] { return statusFacade->UpdatePlayerStatusAsync(status); },
                 std::move(completion), false);
    return true;
}

bool ZadEziMessageTransport::TryBeginKickPlayer(const std::string& playerId, ZadEziTransportError& error) {
    error = {};
    auto* moderation = dynamic_cast<IZadEziRoomModerationFacade*>(_facade.get());
    // The test for a room must precede the owner comparison, which dereferences it. The local
    // player has to own the room and cannot name itself as the target.
    if (moderation == nullptr || !_room.has_value() || _room->OwnerPlayerId() != _localPlayerId ||
        playerId == _localPlayerId || IsBlank(playerId)) {
        error = MakeError(ZadEziFailureKind::InvalidState, "Only the room owner can remove another player.");
        return false;
    }
    PendingCompletion completion;
    if (!TryStart(Op::KickPlayer, {St::InRoom}, St::InRoom, completion, error)) {
        return false;
    }
    // As with the player status, the id is stored up front because the void task cannot return it.
    completion.Result = playerId;
    Follow<void>([moderation, playerId] { return moderation->KickPlayerAsync(playerId); }, std::move(completion),
                 false);
    return true;
}

// Gives up waiting without cancelling the facade's task, which may still finish and queue a
// completion carrying the old id. The state returns to what it was before the start: a connect
// begun from Authenticated goes back to Authenticated. The failure event is handed straight to the
// caller and does not pass through Drain. With nothing active it returns false and an empty event.
bool ZadEziMessageTransport::TryAbandonActiveOperation(const std::string& reason, ZadEziTransportEvent& event) {
    EnsureUsable();
    if (!_hasActiveLifecycleOperation) {
        event = {};
        return false;
    }
    // Copied first because ClearActive resets both fields, and the event still needs them.
    const Op operation = _activeOperation;
    const std::int64_t id = _activeOperationId;
    ClearActive();
    _state = _stateBeforeActiveOperation;
    event = {};
    event.Kind = ZadEziTransportEventKind::OperationFailed;
    event.State = _state;
    event.Operation = operation;
    event.OperationId = id;
    event.Error = MakeError(ZadEziFailureKind::Canceled,
                            IsBlank(reason) ? "ZadEzi " + ToString(operation) + " wait was abandoned." : reason);
    return true;
}

// Ends the session from the caller's side: the active operation, the room and the pending sends
// are dropped, and TryStart then refuses everything but Disconnect. The event is returned for the
// caller to deliver.
ZadEziTransportEvent ZadEziMessageTransport::FaultSendSession(const std::string& reason) {
    EnsureUsable();
    ClearActive();
    _sendSessionFaulted = true;
    ClearRoom();
    _state = St::Faulted;
    ZadEziTransportEvent event;
    event.Kind = ZadEziTransportEventKind::BattleServiceError;
    event.State = St::Faulted;
    event.Operation = Op::SendMessage;
    event.Error = MakeError(ZadEziFailureKind::Network, reason);
    return event;
}

// Forgets outstanding sends and starts a new generation as ClearRoom does, but keeps the room, so
// the player stays in it.
void ZadEziMessageTransport::InvalidatePendingSends() {
    EnsureUsable();
    ++_roomGeneration;
    _pendingSendIds.clear();
}

// Handles at most maximumSignals signals and returns how many it took, which can exceed the number
// of events delivered, since a signal may yield no event and the consumer may be empty. Overflow
// notices use up the same budget. Completions go first: with a limit of 5 and 3 queued
// completions, at most 2 notifications follow.
std::int32_t ZadEziMessageTransport::Drain(const EventConsumer& eventConsumer, std::int32_t maximumSignals) {
    EnsureUsable();
    if (maximumSignals < 1) {
        return 0;
    }
    std::int32_t processed = 0;
    auto emit = [&eventConsumer](const std::optional<ZadEziTransportEvent>& event) {
        if (event.has_value() && eventConsumer) {
            eventConsumer(*event);
        }
    };
    auto overflow = [this](std::string text) {
        ZadEziTransportEvent event;
        event.Kind = ZadEziTransportEventKind::QueueOverflow;
        event.State = _state;
        event.Error = MakeError(ZadEziFailureKind::QueueOverflow, std::move(text), true);
        return event;
    };

    const std::int32_t droppedCompletions = _completions->Queue.DroppedCount();
    if (droppedCompletions != _observedDroppedCompletions) {
        // Widened to 64 bits before subtracting so the difference cannot overflow; a count going
        // from 3 to 5 reports 2 lost signals.
        const std::int64_t lost = static_cast<std::int64_t>(droppedCompletions) - _observedDroppedCompletions;
        _observedDroppedCompletions = droppedCompletions;
        // A dropped completion cannot be identified and may have belonged to the active operation,
        // whose slot would then stay taken with nothing left to release it. The slot and the
        // pending sends are therefore cleared and the state becomes Faulted.
        ClearActive();
        _pendingSendIds.clear();
        _state = St::Faulted;
        emit(overflow("ZadEzi completion queue dropped " + std::to_string(lost) + " signal(s)."));
        ++processed;
    }
    if (processed < maximumSignals) {
        const std::int32_t droppedNotifications = _facade->DroppedNotificationCount();
        // Lost notifications leave the state and the active operation as they are; the consumer is
        // told to resynchronize instead.
        if (droppedNotifications != _observedDroppedNotifications) {
            const std::int64_t lost = static_cast<std::int64_t>(droppedNotifications) - _observedDroppedNotifications;
            _observedDroppedNotifications = droppedNotifications;
            emit(overflow("ZadEzi callback queue dropped " + std::to_string(lost) +
                          " notification(s); upper protocol must resynchronize."));
            ++processed;
        }
    }
    PendingCompletion completion;
    while (processed < maximumSignals && _completions->Queue.TryDequeue(completion)) {
        ++processed;
        emit(ApplyCompletion(std::move(completion)));
        // The consumer may call Dispose from inside its callback. Leaving here keeps the loop from
        // applying more completions to a disposed transport.
        if (_disposed) {
            return processed;
        }
    }
    ZadEziSdkNotification notification;
    while (processed < maximumSignals && _facade->TryDequeueNotification(notification)) {
        ++processed;
        emit(ApplyNotification(notification));
        if (_disposed) {
            return processed;
        }
    }
    return processed;
}

// Calling it again does nothing. Before initialization any thread may dispose, since no owner
// exists yet; afterwards only the owning thread may, and others get an exception with nothing
// changed.
void ZadEziMessageTransport::Dispose() {
    if (_disposed) {
        return;
    }
    if (_initialized && Foundation::Threading::CurrentThreadId() != _mainThreadId) {
        throw Foundation::InvalidOperationError(
            "ZadEzi transport lifecycle and Drain must run on its initialization thread.");
    }
    ClearActive();
    _initialized = false;
    // Set before the facade is disposed, so a nested call returns at once and the transport counts
    // as disposed even if the facade throws. Tasks still running keep the shared queue alive and
    // write to it, but Drain refuses to run from here on.
    _disposed = true;
    _pendingSendIds.clear();
    ClearRoom();
    _state = St::Disposed;
    _facade->Dispose();
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
