/*
 * Runs the room operations and the log-in against the kit, and keeps its own list of the kit tasks
 * it started. Public calls first check disposal, initialisation and thread, then pass their kit
 * task through TrackNative, so a call whose caller has already timed out still counts as pending
 * until the kit finishes it. That list and the flag for a possible connection decide whether a new
 * connect may start and whether isolation has to disconnect. What cannot be cleaned up here is
 * marked on the shared context, and the next facade's connect disconnects first. Initialize must
 * come first, and connecting, creating and joining also need the compliance service's consent.
 */
#include "online/zadezi/online_battle_facade.hpp"

#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/threading/thread_id.hpp"
#include "online/zadezi/callback_bridge.hpp"
#include "online/zadezi/deadline.hpp"
#include "online/zadezi/failure_classification.hpp"
#include "online/zadezi/zadezi_errors.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

using namespace Foundation::Threading;

namespace {

constexpr const char* FacadeName = "ZadEziOnlineBattleFacade";

// Counts UTF-16 code units in UTF-8 text without decoding it: continuation bytes are skipped, a
// lead byte of 0xF0 or above counts two (a surrogate pair), and other bytes count one. Three
// 3-byte characters are 9 bytes but 3 units; one 4-byte character is 2 units.
std::size_t Utf16Units(const std::string& text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// Completes when the task does, whether it succeeded or failed. Isolation waits on these wrappers,
// so one failed kit call cannot break its wait for the others.
template <class T>
Task<void> Settle(Task<T> task) {
    try {
        co_await task;
    } catch (...) {
    }
}

Kit::KitPlayerConfig PlayerConfig(std::int32_t status, const std::string& properties) {
    return Kit::KitPlayerConfig{status, properties};
}

// Bounds only what the caller awaits. The kit task inside runs on after the time-out and stays
// tracked until it really ends. The name goes into the message, as in "ZadEzi CreateRoom timed
// out."
template <class T>
Task<T> RoomOperation(Task<T> task, const char* name) {
    return Internal::WithDeadline(std::move(task), ZadEziOnlineBattleFacade::RoomOperationSeconds,
                                  std::string("ZadEzi ") + name + " timed out.");
}

// A kit answer without a room becomes a default ZadEziRoomInfo, whose room id is empty, and not an
// error. Callers have to check the id.
Task<ZadEziRoomInfo> MapRoomTask(Task<std::optional<Kit::KitRoom>> room) {
    auto mapped = ZadEziSdkMapper::ToRoom(co_await std::move(room));
    co_return mapped ? std::move(*mapped) : ZadEziRoomInfo();
}

}  // namespace

ZadEziOnlineBattleFacade::ZadEziOnlineBattleFacade(std::shared_ptr<ZadEziKitContext> context,
                                                   std::shared_ptr<ZadEziComplianceService> compliance)
    : _context(std::move(context)), _compliance(std::move(compliance)) {
    // The members are tested, not the parameters, which have been moved from by now.
    if (!_context) throw Foundation::ArgumentNullError("context");
    if (!_compliance) throw Foundation::ArgumentNullError("compliance");
}

ZadEziOnlineBattleFacade::~ZadEziOnlineBattleFacade() { Dispose(); }

void ZadEziOnlineBattleFacade::ThrowIfDisposed() const {
    if (_disposed) throw Foundation::ObjectDisposedError(FacadeName);
}

// The thread id is recorded by Initialize, so this check means something only once _initialized is
// set; both callers test that first.
void ZadEziOnlineBattleFacade::EnsureMainThread() const {
    if (CurrentThreadId() != _mainThreadId) {
        throw Foundation::InvalidOperationError(
            "ZadEzi SDK lifecycle methods must be invoked from the initialization thread.");
    }
}

// Disposal is tested first because Dispose also clears _initialized: in the other order a disposed
// facade would report that it is not initialised.
void ZadEziOnlineBattleFacade::EnsureReadyOnMainThread() const {
    ThrowIfDisposed();
    if (!_initialized) throw Foundation::InvalidOperationError("ZadEzi facade is not initialized.");
    EnsureMainThread();
}

void ZadEziOnlineBattleFacade::Prune() {
    std::erase_if(_nativeOperations, [](const Tracked& tracked) { return tracked.Done(); });
}

// Asks each entry instead of testing for an empty list, since finished entries stay in it until
// the next Prune.
bool ZadEziOnlineBattleFacade::AnyPending() const {
    for (const auto& tracked : _nativeOperations) {
        if (!tracked.Done()) return true;
    }
    return false;
}

// Records a kit task and hands the same task back, so it can wrap a call in place. It must get the
// kit's own task and not one already wrapped in a deadline, or a timed-out call would count as
// finished. Pruning here keeps the list from growing over a long session.
template <class T>
Task<T> ZadEziOnlineBattleFacade::TrackNative(Task<T> task) {
    Prune();
    _nativeOperations.push_back(Tracked{[task] { return task.IsCompleted(); }, Settle(task)});
    return task;
}

std::int32_t ZadEziOnlineBattleFacade::DroppedNotificationCount() const {
    return _context->CallbackBridge().DroppedNotificationCount();
}

void ZadEziOnlineBattleFacade::Initialize(const ZadEziRuntimeOptions& options) {
    ThrowIfDisposed();
    std::string reason;
    // Options are validated even on a repeated call, before the early return, but a repeated call
    // does not apply them: the first call's settings stay.
    if (!options.TryValidate(reason)) throw Foundation::ArgumentError(reason, "options");
    if (_initialized) {
        EnsureMainThread();
        return;
    }
    _requireFriends = options.RequireFriends;
    _loadFriendList = options.LoadFriendList;
    _mainThreadId = CurrentThreadId();
    _context->CallbackBridge().AcquireConsumer();
    // Set only after AcquireConsumer has returned. If it throws because another facade holds the
    // slot, ReleaseConsumer then has nothing to give back and the holder keeps its place.
    _ownsConsumer = true;
    try {
        _context->InitializeSdk(options);
        _context->CallbackBridge().EnsureRegistered(*_context->Kit().Battle);
        _initialized = true;
    } catch (...) {
        // A failed start gives the slot back, so this facade or another can try again.
        ReleaseConsumer();
        throw;
    }
}

// Reached from a failed Initialize and from Dispose. The flag is cleared before the release, so
// the slot is given back once per acquisition.
void ZadEziOnlineBattleFacade::ReleaseConsumer() noexcept {
    if (!_ownsConsumer) return;
    _ownsConsumer = false;
    _context->CallbackBridge().ReleaseConsumer();
}

// Goes through four waits in turn: kit initialisation, session account, compliance verdict, and
// the friend list if wanted. After each one EnsureReadyOnMainThread runs again, because the
// facade's state may have changed while it was suspended.
RoomTask<ZadEziAccountInfo> ZadEziOnlineBattleFacade::LoginAsync() {
    EnsureReadyOnMainThread();
    // The slot is filled while a log-in awaits the kit's start-up, and Dispose uses it to end that
    // wait. A second log-in would need the same slot, so it is refused.
    if (_initializationWaiter) throw Foundation::InvalidOperationError("SDK initialization is already being awaited.");
    // Every wait below goes through _loginWaits: disposal destroys this coroutine where it waits. The waits are
    // named: the frame may be destroyed at these suspensions, and GCC mishandles temporaries there.
    auto initialization = ZadEziInitializationWaiter::AwaitInSlot(*_context->Kit().Startup, _initializationWaiter,
                                                                  ZadEziKitContext::InitializationSeconds);
    auto initialized = _loginWaits.Wait(initialization);
    co_await initialized;
    // Initialisation hands its failure over as a value, so it has to be rethrown here or the
    // log-in would carry on without a working kit.
    if (auto failure = initialization.Result()) std::rethrow_exception(failure);
    EnsureReadyOnMainThread();

    // The session runs on after a disposal: its checks read the shared flag before touching the facade.
    auto ensure = _context->LoginSession().EnsureAsync(
        _requireFriends,
        [this, disposed = _disposedFlag] {
            if (disposed->load()) throw Foundation::ObjectDisposedError(FacadeName);
            EnsureReadyOnMainThread();
        },
        {}, true);
    auto ensured = _loginWaits.Wait(ensure);
    co_await ensured;
    const Kit::KitAccount account = ensure.Result();
    {
        // Stored before the verdict and the friends check, so that a failure mapped after either
        // of them can still reject this account in the session.
        std::lock_guard lock(_loginMutex);
        _loginAccount = account;
    }
    EnsureReadyOnMainThread();
    // The lifetime token lets Dispose cancel the verdict wait.
    auto verdict = _compliance->EnsureAsync(account.OpenId, _lifetime.Token());
    auto verdictWait = _loginWaits.Wait(verdict);
    co_await verdictWait;
    // The value is dropped; the call is there to rethrow a failure of the verdict task.
    verdict.Result();
    EnsureReadyOnMainThread();
    // A missing token or a missing scope list counts as the scope not being granted. The check
    // comes after the verdict, so compliance has already run for an account that is refused here.
    if (_requireFriends) {
        const auto& token = account.AccessToken;
        if (!token || !token->Scopes || !token->Scopes->contains("user_friends")) {
            throw ZadEziFriendsUnavailableException();
        }
    }
    auto mapped = *ZadEziSdkMapper::ToAccount(account);
    if (!_loadFriendList) co_return mapped;
    auto loader = _context->FriendLoader();
    if (!loader) throw ZadEziFriendsUnavailableException();
    // The stop test is a named value, not a temporary inside the co_await: GCC destroys such temporaries twice.
    std::function<bool()> stop = [disposed = _disposedFlag] { return disposed->load(); };
    auto loading = loader(stop);
    auto loaded = _loginWaits.Wait(loading);
    co_await loaded;
    auto friends = loading.Result();
    EnsureReadyOnMainThread();
    co_return ZadEziAccountInfo(mapped.OpenId(), mapped.UnionId(), mapped.DisplayName(), friends, mapped.AvatarUrl());
}

// Refuses to start while any tracked operation is still running, then connects within
// ConnectSeconds. On a time-out it tries to disconnect for a few seconds more and reports the
// original time-out.
RoomTask<std::string> ZadEziOnlineBattleFacade::ConnectAsync() {
    EnsureReadyOnMainThread();
    _compliance->RequireAllowed();
    if (AnyPending()) throw Kit::KitError(15, "A previous battle operation is still pending.");
    auto& battle = *_context->Kit().Battle;
    // Taking the mark also clears it, so it has to be set again below if the clean-up does not
    // finish.
    if (_context->TakeRoomNotIsolated()) {
        // The facade before this one was released while its connection may have been open.
        co_await Internal::FinishesWithin(TrackNative(battle.DisconnectAsync()), DisconnectAfterTimeoutSeconds);
        EnsureReadyOnMainThread();
        // The wait's own answer is not used: the tracked list tells whether the disconnect is
        // still running. Marking again makes the next attempt start with a disconnect too.
        if (AnyPending()) {
            _context->MarkRoomNotIsolated();
            throw Kit::KitError(15, "A previous battle operation is still pending.");
        }
    }
    // Set before the kit is called, because a connect that times out may still open a connection
    // later.
    _nativeConnectionMayExist = true;
    auto connect = TrackNative(battle.ConnectAsync());
    _nativeConnect = connect;
    std::exception_ptr timeout;
    // co_await is not allowed inside a catch handler, so the time-out is kept and the disconnect
    // happens after the block. Other errors go straight to the caller.
    try {
        auto playerId = co_await Internal::WithDeadline(connect, ConnectSeconds, "ZadEzi connection timed out.");
        EnsureReadyOnMainThread();
        co_return playerId;
    } catch (const Foundation::TimeoutError&) {
        timeout = std::current_exception();
    }
    EnsureReadyOnMainThread();
    co_await Internal::FinishesWithin(DisconnectTrackedAsync(), DisconnectAfterTimeoutSeconds);
    std::rethrow_exception(timeout);
}

// The connection flag is recomputed only when the disconnect succeeds. A failure or time-out
// throws past that line and leaves the flag as it was.
Task<void> ZadEziOnlineBattleFacade::DisconnectTrackedAsync() {
    co_await RoomOperation(TrackNative(_context->Kit().Battle->DisconnectAsync()), "Disconnect");
    RecomputeConnection();
}

// Valid only after a disconnect, since it treats a finished connect as gone. What remains is a
// connect still running, which may yet open a connection: with a hung connect the flag stays true,
// and once that has ended the next call makes it false.
void ZadEziOnlineBattleFacade::RecomputeConnection() {
    _nativeConnectionMayExist = _nativeConnect.has_value() && !_nativeConnect->IsCompleted();
}

RoomTask<ZadEziRoomPage> ZadEziOnlineBattleFacade::GetRoomsAsync(const std::string& roomType, std::int32_t offset,
                                                                 std::int32_t limit) {
    EnsureReadyOnMainThread();
    auto page = co_await TrackNative(_context->Kit().Battle->GetRoomListAsync(roomType, offset, limit));
    co_return MapDirectoryPage(page, limit);
}

// Rejects a page that breaks the request as a whole, but merely leaves out single rooms that are
// absent or too large. The result can therefore hold fewer rooms than the kit sent, while
// NextOffset and HasMore are passed on unchanged; page on with those and not with the number of
// rooms.
ZadEziRoomPage ZadEziOnlineBattleFacade::MapDirectoryPage(const std::optional<Kit::KitRoomListPage>& page,
                                                          std::int32_t limit) {
    const auto invalid = [] { return Foundation::InvalidOperationError("Invalid room directory response."); };
    if (!page) throw invalid();
    ZadEziRoomPage result;
    result.NextOffset = page->NextOffset;
    result.HasMore = page->HasMore;
    // A page without a room list is valid and empty: with limit 0 and NextOffset 7 it gives no
    // rooms and keeps the 7. A negative limit is still refused.
    if (!page->Rooms) {
        if (limit < 0) throw invalid();
        return result;
    }
    // The sign is tested before the cast, which would turn -1 into a huge size and let any count
    // through. The count is the raw one, before filtering.
    if (limit < 0 || page->Rooms->size() > static_cast<std::size_t>(limit)) throw invalid();
    for (const auto& room : *page->Rooms) {
        if (!room) continue;
        const auto properties = room->CustomProperties.value_or("");
        // Properties are measured in bytes, ids and names in UTF-16 units. The limits are
        // inclusive: a 64-unit name is kept and a 65-unit one is dropped.
        if (properties.size() > MaxListedPropertiesBytes) continue;
        if (room->RoomId && Utf16Units(*room->RoomId) > MaxListedIdUnits) continue;
        if (room->Name && Utf16Units(*room->Name) > MaxListedNameUnits) continue;
        ZadEziRoomListing listing;
        listing.Id = room->RoomId.value_or("");
        listing.Name = room->Name.value_or("");
        listing.Properties = properties;
        listing.Players = room->PlayerCount;
        listing.Capacity = room->MaxPlayerCount;
        result.Rooms.push_back(std::move(listing));
    }
    return result;
}

// An ordinary function and not a coroutine, so a failed guard must be turned into a failed task by
// hand; callers then meet errors in one place. The guards come before the request is read.
RoomTask<ZadEziRoomInfo> ZadEziOnlineBattleFacade::CreateRoomAsync(const ZadEziCreateRoomRequest& request) {
    try {
        EnsureReadyOnMainThread();
        _compliance->RequireAllowed();
    } catch (...) {
        return RoomTask<ZadEziRoomInfo>::FromError(std::current_exception());
    }
    Kit::KitRoomConfig room;
    room.MaxPlayerCount = request.MaxPlayerCount();
    room.RoomType = request.RoomType();
    room.RoomName = request.RoomName();
    room.CustomProperties = request.RoomProperties();
    // With no match parameters the optional stays unset, so the kit sees an absent map and not an
    // empty one.
    if (!request.MatchParameters().empty()) {
        room.MatchParameters.emplace(request.MatchParameters().begin(), request.MatchParameters().end());
    }
    auto player = PlayerConfig(request.PlayerStatus(), request.PlayerProperties());
    return MapRoomTask(RoomOperation(TrackNative(_context->Kit().Battle->CreateRoomAsync(room, player)), "CreateRoom"));
}

RoomTask<ZadEziRoomInfo> ZadEziOnlineBattleFacade::JoinRoomAsync(const ZadEziJoinRoomRequest& request) {
    try {
        EnsureReadyOnMainThread();
        _compliance->RequireAllowed();
    } catch (...) {
        return RoomTask<ZadEziRoomInfo>::FromError(std::current_exception());
    }
    auto player = PlayerConfig(request.PlayerStatus, request.PlayerProperties);
    return MapRoomTask(
        RoomOperation(TrackNative(_context->Kit().Battle->JoinRoomAsync(request.RoomId, player)), "JoinRoom"));
}

// Not gated by compliance, unlike joining: a player who has been refused play can still leave.
RoomTask<> ZadEziOnlineBattleFacade::LeaveRoomAsync() {
    EnsureReadyOnMainThread();
    co_await RoomOperation(TrackNative(_context->Kit().Battle->LeaveRoomAsync()), "LeaveRoom");
}

RoomTask<> ZadEziOnlineBattleFacade::DisconnectAsync() {
    EnsureReadyOnMainThread();
    co_await DisconnectTrackedAsync();
}

RoomTask<> ZadEziOnlineBattleFacade::SendCustomMessageAsync(const std::string& message,
                                                            ZadEziRecipientMode recipientMode,
                                                            const std::vector<std::string>& receiverPlayerIds) {
    EnsureReadyOnMainThread();
    std::optional<std::vector<std::string>> receivers;
    // Receivers go to the kit only for SelectedPlayers, where even an empty list is sent as a
    // list. In other modes the argument is ignored.
    if (recipientMode == ZadEziRecipientMode::SelectedPlayers) receivers = receiverPlayerIds;
    co_await TrackNative(
        _context->Kit().Battle->SendCustomMessageAsync(message, static_cast<std::int32_t>(recipientMode), receivers));
}

RoomTask<> ZadEziOnlineBattleFacade::UpdatePlayerStatusAsync(std::int32_t status) {
    EnsureReadyOnMainThread();
    co_await TrackNative(_context->Kit().Battle->UpdatePlayerStatusAsync(status));
}

RoomTask<> ZadEziOnlineBattleFacade::KickPlayerAsync(const std::string& playerId) {
    EnsureReadyOnMainThread();
    co_await TrackNative(_context->Kit().Battle->KickPlayerAsync(playerId));
}

bool ZadEziOnlineBattleFacade::TryDequeueNotification(ZadEziSdkNotification& notification) {
    if (!_context->CallbackBridge().TryDequeue(notification)) return false;
    // The connection flag follows the moment of dequeuing, not of arrival. Until the owner reads
    // the Disconnected notification, isolation still assumes a connection.
    if (notification.Kind == ZadEziSdkNotificationKind::Disconnected) RecomputeConnection();
    return true;
}

// The callback lets the classifier reject the logged-in account, so mapping an error can change
// what the next log-in does. The account is copied under the lock and the session called after its
// release, so _loginMutex is never held while inside the session.
ZadEziTransportError ZadEziOnlineBattleFacade::MapException(std::exception_ptr error,
                                                            ZadEziTransportOperation operation) const {
    return ClassifyFailure(std::move(error), operation, [this] {
        std::optional<Kit::KitAccount> account;
        {
            std::lock_guard lock(_loginMutex);
            account = _loginAccount;
        }
        _context->LoginSession().Reject(account);
    });
}

ZadEziTransportError ZadEziOnlineBattleFacade::MapSdkError(std::int32_t rawCode, const std::string& rawMessage,
                                                           ZadEziTransportOperation operation) const {
    return ClassifyKitCode(rawCode, rawMessage, operation, [this] {
        std::optional<Kit::KitAccount> account;
        {
            std::lock_guard lock(_loginMutex);
            account = _loginAccount;
        }
        _context->LoginSession().Reject(account);
    });
}

Task<> ZadEziOnlineBattleFacade::IsolateRoomAsync() {
    if (_disposed) {
        // Nothing can be awaited or disconnected any more: leave it to the next facade.
        if (AnyPending() || _nativeConnectionMayExist) _context->MarkRoomNotIsolated();
        co_return;
    }
    // Every wait below goes through _isolationWaits: disposal destroys this coroutine where it waits.
    const double deadline = Internal::RequireDispatcher().Now() + IsolationSeconds;
    // Loops because new operations may be tracked while this one waits. The deadline is fixed
    // once, so later rounds get only the time left, and with none left finished stays false.
    while (AnyPending()) {
        std::vector<Task<void>> settled;
        for (const auto& tracked : _nativeOperations) settled.push_back(tracked.Settled);
        const double remaining = deadline - Internal::RequireDispatcher().Now();
        bool finished = false;
        if (remaining > 0) {
            auto bounded = Internal::FinishesWithin(WhenAll(std::move(settled)), remaining);
            // Named: the frame may be destroyed at this suspension, and GCC mishandles temporaries there.
            auto wait = _isolationWaits.Wait(bounded);
            co_await wait;
            finished = bounded.Result();
        }
        Prune();
        if (!finished) {
            // Still running after the bound: leave it to the next facade to disconnect first.
            _context->MarkRoomNotIsolated();
            co_return;
        }
    }
    // This disconnect has its own bound of RoomOperationSeconds on top of the wait above, so
    // isolation can take up to 20 + 20 = 40 seconds.
    if (_initialized && _nativeConnectionMayExist) {
        auto disconnect = RoomOperation(TrackNative(_context->Kit().Battle->DisconnectAsync()), "Disconnect");
        auto wait = _isolationWaits.Wait(disconnect);
        co_await wait;
        // The error is read as a value so that the context can be marked before it is rethrown.
        if (auto failure = disconnect.Error()) {
            _context->MarkRoomNotIsolated();
            std::rethrow_exception(failure);
        }
        RecomputeConnection();
    }
}

// Safe to repeat: the first call does the work. Both flags are set before anything is cancelled or
// closed, so code that runs as a result already sees a disposed facade. The atomic one is shared
// with callbacks that can outlive this object.
void ZadEziOnlineBattleFacade::Dispose() {
    if (_disposed) return;
    _disposed = true;
    _disposedFlag->store(true);
    // Whatever cancelling throws is dropped, so that the rest of the clean-up still runs.
    try {
        _lifetime.Cancel();
    } catch (...) {
    }
    // The slot is emptied before the waiter is disposed, so it no longer points at a waiter that
    // is ending.
    if (auto waiter = std::exchange(_initializationWaiter, nullptr)) waiter->Dispose();
    // An isolation still waiting ends here; what it waited on may still run or be connected.
    if (_isolationWaits.Close()) _context->MarkRoomNotIsolated();
    _initialized = false;
    ReleaseConsumer();
    // Last: a log-in still waiting ends here, and its callers' frames with it (one may hold this facade).
    (void)_loginWaits.Close();
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
