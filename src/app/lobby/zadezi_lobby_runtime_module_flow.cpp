// The flow requests: beginning a flow, queueing platform operations, ready, start, retry and restart.

#include <typeinfo>

#include "app/lobby/zadezi_lobby_messages.hpp"
#include "app/lobby/zadezi_lobby_runtime_module.hpp"
#include "core/crypto/random.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::App::Lobby {

using Networking::Multiplayer::NetworkSessionState;
using Networking::ZadEzi::ZadEziControlEnqueueError;
using Networking::ZadEzi::ZadEziFailureKind;
using Networking::ZadEzi::ZadEziTransportOperation;
using Networking::ZadEzi::ZadEziTransportState;
using Runtime::ZadEziLobbyFlowState;
using Runtime::ZadEziLobbyRole;

namespace {

constexpr const char* BusyMessage = "已有大厅操作正在进行。";
constexpr const char* RoomTypeRequiredMessage = "必须指定房间类型。";
constexpr const char* RoomIdRequiredMessage = "请输入房间号后再加入。";
constexpr const char* NotRetryableOperationMessage = "失败的大厅操作无法重试。";
constexpr const char* DirectoryUnavailableMessage = "房间列表不可用。";
constexpr const char* DirectoryWaitMessage = "请稍候。";
constexpr const char* DirectoryNotLoadedMessage = "请等待房间列表加载完成。";
constexpr const char* ReadyNotSentMessage = "准备请求未发送，请稍后重试。";
constexpr const char* ReadyUnavailableMessage = "当前无法修改准备状态，请等待同步完成。";
constexpr const char* AlreadyStartingMessage = "已经请求开始游戏。";
constexpr const char* HostOnlyMessage = "只有房主可以开始游戏。";
constexpr const char* WaitForHostSyncMessage = "请等待房主完成游戏状态同步。";
constexpr const char* CannotStartYetMessage = "当前房间尚不能开始游戏。";
constexpr const char* WaitForGuestsMessage = "请等待除房主外的所有玩家准备。";
constexpr const char* SessionActivatedMessage = "游戏会话已激活，请离开房间后重新加入。";
constexpr const char* RestartNeededMessage = "联机连接需要重建，请通过大厅重试。";
constexpr const char* NothingToRetryMessage = "当前没有可重试的大厅操作。";

// A lost platform session cannot carry a repeated operation, so SessionRestartApplies uses this to
// choose a rebuild over a retry.
bool IsLost(ZadEziTransportState state) {
    return state == ZadEziTransportState::Disconnected || state == ZadEziTransportState::Faulted;
}

}  // namespace

// Hands the current public settings to the extension on each access, so a change made by the
// controller takes effect with the next call without a setter. The module keeps ownership of the
// returned pointer, which is null when there is no extension.
IZadEziLobbyRoomExtension* ZadEziLobbyRuntimeModule::Extension() const {
    if (_extension) {
        _extension->Apply({FriendsDirectory, DirectoryReady, DirectoryCacheSeconds, AllowRoomReconnect,
                           IsPresentingRewardedAd});
    }
    return _extension.get();
}

// The role stays set once a flow has begun, so this refuses a second flow even after the first has
// reached Stopped.
bool ZadEziLobbyRuntimeModule::CheckNewFlow(std::string& reason) const {
    if (_role != ZadEziLobbyRole::None ||
        (_flowState != ZadEziLobbyFlowState::Idle && _flowState != ZadEziLobbyFlowState::Stopped)) {
        reason = BusyMessage;
        return false;
    }
    return true;
}

// Input and availability are checked before any field changes, so such a refusal leaves the module
// ready for another request. A refused Login is different: the role is already set by then, so a
// further Begin call reports busy and Retry is the way on, if the failure allows it.
bool ZadEziLobbyRuntimeModule::BeginHost(const std::string& roomType, const std::string& roomName,
                                         std::string& reason) {
    EnsureRunningOnOwner();
    if (Foundation::Text::IsNullOrWhiteSpace(roomType)) {
        reason = RoomTypeRequiredMessage;
        return false;
    }
    if (!CheckNewFlow(reason)) {
        return false;
    }
    _role = ZadEziLobbyRole::Host;
    _roomType = std::string(Foundation::Text::Trim(roomType));
    _roomName = Foundation::Text::IsNullOrWhiteSpace(roomName) ? DefaultRoomName : std::string(Foundation::Text::Trim(roomName));
    // A new room has no id yet; EnterJoinedRoom takes it from the platform's room data.
    _roomId.clear();
    _gameSessionActivated = false;
    return QueueOperation(ZadEziTransportOperation::Login, reason);
}

// Only the trimmed id is stored here. The join itself is queued by HandleSuccess after Login and
// Connect have both succeeded.
bool ZadEziLobbyRuntimeModule::BeginGuest(const std::string& roomId, std::string& reason) {
    EnsureRunningOnOwner();
    if (Foundation::Text::IsNullOrWhiteSpace(roomId)) {
        reason = RoomIdRequiredMessage;
        return false;
    }
    if (!CheckNewFlow(reason)) {
        return false;
    }
    _role = ZadEziLobbyRole::Guest;
    _roomId = std::string(Foundation::Text::Trim(roomId));
    _roomType.clear();
    _roomName.clear();
    _gameSessionActivated = false;
    return QueueOperation(ZadEziTransportOperation::Login, reason);
}

bool ZadEziLobbyRuntimeModule::BeginSelectStore(std::string& reason) {
    EnsureRunningOnOwner();
    if (!CheckNewFlow(reason)) {
        return false;
    }
    // A role other than None marks the module as taken for CheckNewFlow. No room is joined,
    // because _selectStore makes HandleSuccess stop in SelectingStore after Connect.
    _role = ZadEziLobbyRole::Guest;
    _selectStore = true;
    return QueueOperation(ZadEziTransportOperation::Login, reason);
}

// The extension calls this through the flow host interface. It checks neither the thread nor
// whether a flow is already running and stores the room type untrimmed, so the caller must have
// done that work.
bool ZadEziLobbyRuntimeModule::BeginBrowseFlow(const std::string& roomType, std::string& reason) {
    _role = ZadEziLobbyRole::Guest;
    _roomType = roomType;
    _roomName.clear();
    _roomId.clear();
    _gameSessionActivated = false;
    return QueueOperation(ZadEziTransportOperation::Login, reason);
}

bool ZadEziLobbyRuntimeModule::BeginBrowse(const std::string& roomType, std::string& reason) {
    EnsureRunningOnOwner();
    // With an extension, the checks and the start are left to it. Without one, a flow already
    // running is still reported as busy before the directory is reported as unavailable.
    if (auto* extension = Extension()) {
        return extension->BeginBrowse(roomType, reason);
    }
    if (!CheckNewFlow(reason)) {
        return false;
    }
    reason = DirectoryUnavailableMessage;
    return false;
}

bool ZadEziLobbyRuntimeModule::RefreshDirectory(bool nextPage, bool quickMatch, std::string& reason) {
    EnsureRunningOnOwner();
    if (auto* extension = Extension()) {
        return extension->RefreshDirectory(nextPage, quickMatch, reason);
    }
    reason = DirectoryWaitMessage;
    return false;
}

bool ZadEziLobbyRuntimeModule::JoinFromDirectory(const std::string& roomId, std::string& reason) {
    EnsureRunningOnOwner();
    if (auto* extension = Extension()) {
        return extension->JoinFromDirectory(roomId, reason);
    }
    reason = DirectoryNotLoadedMessage;
    return false;
}

void ZadEziLobbyRuntimeModule::CancelQuickMatch() {
    EnsureRunningOnOwner();
    if (auto* extension = Extension()) {
        extension->CancelQuickMatch();
    }
}

bool ZadEziLobbyRuntimeModule::RestoreDirectoryCache() {
    EnsureRunningOnOwner();
    auto* extension = Extension();
    return extension != nullptr && extension->RestoreDirectoryCache();
}

void ZadEziLobbyRuntimeModule::InvalidateFriendsDirectoryCache() {
    // Neither the thread nor the module state is checked: the cache belongs to the account, not to the flow.
    if (auto* extension = Extension()) {
        extension->InvalidateFriendsDirectoryCache();
    }
}

void ZadEziLobbyRuntimeModule::ChooseRoomReopen(bool reopen) {
    EnsureRunningOnOwner();
    if (auto* extension = Extension()) {
        extension->ChooseRoomReopen(reopen);
    }
}

// Reads `_extension` directly, so a plain query does not hand over the settings as Extension()
// would.
bool ZadEziLobbyRuntimeModule::DeclinedRoomReopen() const { return _extension && _extension->DeclinedRoomReopen(); }

// In these three states HandleEvent and RefreshFromRuntime pass their work to the extension. A new
// recovery state must be added here, or the ordinary handling would act on it.
bool ZadEziLobbyRuntimeModule::RestoringRoom() const noexcept {
    return _flowState == ZadEziLobbyFlowState::RecoveringRoom ||
           _flowState == ZadEziLobbyFlowState::AwaitingRoomReopen ||
           _flowState == ZadEziLobbyFlowState::ReopeningRoom;
}

bool ZadEziLobbyRuntimeModule::IsQuickMatching() const { return _extension && _extension->IsQuickMatching(); }

const std::vector<Networking::ZadEzi::ZadEziRoomListing>& ZadEziLobbyRuntimeModule::Directory() const {
    // A static empty list keeps the returned reference valid when there is no extension.
    static const std::vector<Networking::ZadEzi::ZadEziRoomListing> none;
    return _extension ? _extension->Directory() : none;
}

bool ZadEziLobbyRuntimeModule::DirectoryHasMore() const { return _extension && _extension->DirectoryHasMore(); }

// The generation moves only when an error was really removed, so clearing nothing does not look
// like a change to the publication.
void ZadEziLobbyRuntimeModule::ClearError() {
    if (_error) {
        _error.reset();
        ++_errorGeneration;
    }
}

void ZadEziLobbyRuntimeModule::SetError(std::optional<Runtime::ZadEziLobbyErrorSnapshot> error) {
    // Replacing nothing with nothing is no change. Setting an error always counts as a new one,
    // even with the same content, so a repeated failure is noticed again.
    if (!error && !_error) {
        return;
    }
    _error = std::move(error);
    ++_errorGeneration;
}

// Moves the flow into the waiting state of the operation and hands it to the binding; the result
// comes later as an event. Both a queued operation and one refused by the binding are published
// from here, so callers need not do so.
bool ZadEziLobbyRuntimeModule::QueueOperation(ZadEziTransportOperation operation, std::string& reason) {
    ClearError();
    _lastFailedOperation = ZadEziTransportOperation::None;
    auto error = ZadEziControlEnqueueError::None;
    bool queued = false;
    switch (operation) {
        case ZadEziTransportOperation::Login:
            _flowState = ZadEziLobbyFlowState::LoggingIn;
            queued = _binding->TryLogin(error);
            break;
        case ZadEziTransportOperation::Connect:
            _flowState = ZadEziLobbyFlowState::Connecting;
            queued = _binding->TryConnect(error);
            break;
        case ZadEziTransportOperation::CreateRoom:
            // Each attempt gets its own id, including one queued again by Retry, so two tries at
            // the same room can be told apart.
            _analyticsJoinAttemptId = Crypto::NewGuidHex();
            _flowState = ZadEziLobbyFlowState::EnteringRoom;
            queued = _binding->TryCreateGameRoom(_roomType, _roomName, error);
            break;
        case ZadEziTransportOperation::JoinRoom:
            _analyticsJoinAttemptId = Crypto::NewGuidHex();
            _flowState = ZadEziLobbyFlowState::EnteringRoom;
            queued = _binding->TryJoinGameRoom(_roomId, error);
            break;
        case ZadEziTransportOperation::ListRooms: {
            auto* directory = dynamic_cast<Runtime::IZadEziLobbyDirectoryBinding*>(_binding.get());
            // Listing rooms through a binding without a directory is a programming error, so it
            // throws instead of giving the player a reason. It does so before the flow enters
            // LoadingRooms.
            if (directory == nullptr) {
                throw std::bad_cast();
            }
            _flowState = ZadEziLobbyFlowState::LoadingRooms;
            // The extension keeps the position for paging; without one the list starts at 0.
            queued = directory->TryList(_roomType, _extension ? _extension->Offset() : 0, error);
            break;
        }
        default:
            reason = NotRetryableOperationMessage;
            return false;
    }
    if (queued) {
        reason.clear();
        Publish();
        return true;
    }
    // A full queue can drain, so only that refusal is marked as retryable. If TryLogin meets a
    // full queue, the failure is a QueueOverflow for Login that Retry may queue again; other
    // refusals become InvalidState and cannot be retried.
    const bool full = error == ZadEziControlEnqueueError::QueueFull;
    reason = RefusedRequestMessage(operation, PlatformLabel);
    RecordFailure(operation, full ? ZadEziFailureKind::QueueOverflow : ZadEziFailureKind::InvalidState, reason, full,
                  std::nullopt);
    Publish();
    return false;
}

// Keeps the operation for Retry, the error for the screen, and puts the flow into Failed, where
// events and refreshes no longer change it. It does not publish, so a caller outside the tick must
// do that, as QueueOperation does.
void ZadEziLobbyRuntimeModule::RecordFailure(ZadEziTransportOperation operation, ZadEziFailureKind kind,
                                             const std::string& message, bool retryable,
                                             std::optional<std::int32_t> rawCode) {
    _lastFailedOperation = operation;
    SetError(Runtime::ZadEziLobbyErrorSnapshot(kind, message, retryable, rawCode, operation));
    _flowState = ZadEziLobbyFlowState::Failed;
}

// The record names the event's own operation if it has one, but the wording follows the fallback
// operation. A Disconnected event with operation None and a Network error, handled with the
// fallback Connect, is therefore recorded and worded as a failed Connect. A null `event` is
// allowed and gives the fallback in full.
void ZadEziLobbyRuntimeModule::RecordFailureFromEvent(const Networking::ZadEzi::ZadEziTransportEvent* event,
                                                      ZadEziTransportOperation fallbackOperation,
                                                      const std::string& fallbackMessage) {
    const auto operation =
        event != nullptr && event->Operation != ZadEziTransportOperation::None ? event->Operation : fallbackOperation;
    if (event != nullptr && event->Error) {
        const auto& error = *event->Error;
        // An Unknown kind says nothing useful to the player, so the caller's more specific words
        // are used instead.
        const auto message = error.Kind == ZadEziFailureKind::Unknown
                                 ? fallbackMessage
                                 : FriendlyMessage(error.Kind, fallbackOperation, PlatformLabel);
        RecordFailure(operation, error.Kind, message, error.IsRetryable, error.RawCode);
        return;
    }
    // Without error details the failure counts as retryable here, unlike in HandleFailure, where a
    // failed operation without details does not.
    RecordFailure(operation, ZadEziFailureKind::Unknown, fallbackMessage, true, std::nullopt);
}

bool ZadEziLobbyRuntimeModule::TryToggleReady(std::string& reason) {
    EnsureRunningOnOwner();
    // Built afresh rather than taken from the last publication, so the decision rests on the
    // current room and not on what the screen last showed.
    const auto snapshot = BuildSnapshot();
    auto* ready = dynamic_cast<Runtime::IZadEziLobbyReadyBinding*>(_binding.get());
    if (!snapshot->CanChangeReady() || ready == nullptr) {
        reason = ReadyUnavailableMessage;
        return false;
    }
    auto error = ZadEziControlEnqueueError::None;
    // If the room shows the player as ready, false is sent, and the other way round. A refused
    // request changes no state and leaves any shown error in place.
    if (!ready->TrySetReady(!snapshot->LocalPlayerReady(), error)) {
        reason = ReadyNotSentMessage;
        return false;
    }
    // Stays set until the UpdatePlayerStatus result arrives; both its success and its failure
    // clear it.
    _readyChangePending = true;
    ClearError();
    Publish();
    reason.clear();
    return true;
}

// The checks go from the most definite refusal to the least, so the reason given is the first one
// that applies: a guest hears that only the host may start, not that others are not ready.
bool ZadEziLobbyRuntimeModule::TryStartGameplay(const std::string& sceneId, std::string& reason) {
    EnsureRunningOnOwner();
    // The binding is asked as well because the flow state is updated only in the tick and can lag
    // behind the client.
    if (_flowState == ZadEziLobbyFlowState::StartingGameplay || _flowState == ZadEziLobbyFlowState::Gameplay ||
        _binding->ClientGameplayStarted()) {
        reason = AlreadyStartingMessage;
        return false;
    }
    if (_role != ZadEziLobbyRole::Host) {
        reason = HostOnlyMessage;
        return false;
    }
    if (_binding->RouterState() != NetworkSessionState::Ready) {
        reason = WaitForHostSyncMessage;
        return false;
    }
    const auto snapshot = BuildSnapshot();
    if (snapshot->CanStartGameplay()) {
        std::string routerReason;
        // A refusal by the router passes on its reason and leaves the flow where it was, so the
        // host can try again.
        if (!_binding->TryStartGameplay(sceneId, routerReason)) {
            reason = routerReason;
            return false;
        }
        ClearError();
        // Blocks a second start until RefreshFromRuntime sees that gameplay has begun.
        _flowState = ZadEziLobbyFlowState::StartingGameplay;
        Publish();
        reason.clear();
        return true;
    }
    // If all guests are ready, something else in the snapshot prevents the start, so the general
    // message is used.
    reason = snapshot->AllGuestsReady() ? CannotStartYetMessage : WaitForGuestsMessage;
    return false;
}

// Decides between repeating an operation and building the runtime again. Only a retryable failure
// before session activation qualifies. Retry refuses whenever this is true, and
// TryGetSessionRestart reports the same answer, so the two ways on do not overlap.
bool ZadEziLobbyRuntimeModule::SessionRestartApplies() const {
    if (_flowState != ZadEziLobbyFlowState::Failed || !_error || !_error->IsRetryable() || _gameSessionActivated ||
        _role == ZadEziLobbyRole::None) {
        return false;
    }
    switch (_error->Kind()) {
        case ZadEziFailureKind::Authentication:
        case ZadEziFailureKind::Sdk:
            return true;
        case ZadEziFailureKind::Network:
            // A Network failure of JoinRoom needs a restart at once. The same failure of Login
            // only needs one if the session is lost as well, which the last line tests.
            if (_lastFailedOperation != ZadEziTransportOperation::Login) {
                return true;
            }
            break;
        default:
            break;
    }
    return IsLost(_binding->SessionState());
}

bool ZadEziLobbyRuntimeModule::TryGetSessionRestart(ZadEziLobbyRole& role, std::string& roomId) const {
    // Both outputs are written even when the answer is false, so only the return value says
    // whether a restart applies.
    role = _role;
    roomId = _roomId;
    // The binding must be tested first, since SessionRestartApplies reads the session state
    // through it and this may be called before binding.
    return _binding && SessionRestartApplies();
}

bool ZadEziLobbyRuntimeModule::Retry(std::string& reason) {
    EnsureRunningOnOwner();
    if (_flowState != ZadEziLobbyFlowState::Failed || !_error || !_error->IsRetryable()) {
        reason = NothingToRetryMessage;
        return false;
    }
    // Once the session is activated, repeating a platform step cannot restore it, so the player is
    // told to leave and join again.
    if (_gameSessionActivated) {
        reason = SessionActivatedMessage;
        return false;
    }
    if (SessionRestartApplies()) {
        reason = RestartNeededMessage;
        return false;
    }
    // Role, room type, name and id are still in place, so a repeated Connect goes on to create or
    // join the same room as before.
    return QueueOperation(_lastFailedOperation, reason);
}

// Accepted from any state. It queues no platform operation; it makes HandleEvent and
// RefreshFromRuntime ignore what follows, so the disconnect that comes with leaving is not shown
// as a failure.
void ZadEziLobbyRuntimeModule::MarkLeaving() {
    EnsureRunningOnOwner();
    _flowState = ZadEziLobbyFlowState::Leaving;
    Publish();
}

}  // namespace Quorvane::Pellowick::App::Lobby
