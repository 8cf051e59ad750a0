// Construction, binding, the module's steps and the publication of snapshots.

#include "app/lobby/zadezi_lobby_runtime_module.hpp"

#include "app/runtime/zadezi_player_properties.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/threading/thread_id.hpp"

namespace Quorvane::Pellowick::App::Lobby {

using Foundation::Threading::CancellationToken;
using Foundation::Threading::Task;
using Networking::Multiplayer::NetworkSessionState;
using Networking::ZadEzi::ZadEziAccountInfo;
using Networking::ZadEzi::ZadEziRoomInfo;
using Networking::ZadEzi::ZadEziTransportState;
using Runtime::ZadEziLobbyFlowState;
using Runtime::ZadEziLobbyRole;

namespace {

// Two absent accounts are equal, and one absent account differs from a present one. After the
// first check `!a` also means that b is absent, so both can be dereferenced behind it.
bool SameAccount(const std::optional<ZadEziAccountInfo>& a, const std::optional<ZadEziAccountInfo>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || (a->OpenId() == b->OpenId() && a->UnionId() == b->UnionId() &&
                  a->DisplayName() == b->DisplayName() && a->AvatarUrl() == b->AvatarUrl());
}

// Uses the same presence rule as SameAccount. The player list is part of the comparison, so a
// change to one player is enough for a new snapshot even if the room itself stays the same.
bool SameRoom(const std::optional<ZadEziRoomInfo>& a, const std::optional<ZadEziRoomInfo>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || (a->RoomId() == b->RoomId() && a->OwnerPlayerId() == b->OwnerPlayerId() &&
                  a->RoomType() == b->RoomType() && a->RoomName() == b->RoomName() && a->Status() == b->Status() &&
                  a->CustomProperties() == b->CustomProperties() && a->MaxPlayerCount() == b->MaxPlayerCount() &&
                  a->Players() == b->Players() && a->CreateTime() == b->CreateTime());
}

}  // namespace

// The projection inputs seen at the last publication. The platform's records are values here, so the account and
// the room compare by content (equal content shows the same); the error compares by identity through its
// generation.
struct ZadEziLobbyRuntimeModule::Observed {
    ZadEziLobbyFlowState FlowState = ZadEziLobbyFlowState::Idle;
    ZadEziLobbyRole Role = ZadEziLobbyRole::None;
    ZadEziTransportState SessionState = ZadEziTransportState::Created;
    std::optional<ZadEziAccountInfo> Account;
    std::string LocalPlayerId;
    std::optional<ZadEziRoomInfo> Room;
    std::uint64_t ErrorGeneration = 0;
    NetworkSessionState RouterState = NetworkSessionState::Lobby;
    bool ClientGameplayStarted = false;
    std::string GameplaySceneId;
    bool ReadyChangePending = false;
    std::int32_t SnapshotReceivedBytes = 0;
    std::int32_t SnapshotTotalBytes = 0;
    bool CatchingUp = false;

    // Decides whether a new snapshot is published. A value added to the snapshot also has to be
    // added to this struct, to Observe and to this comparison; otherwise a change in that value
    // alone would not reach the subscribers.
    bool Same(const Observed& other) const {
        return FlowState == other.FlowState && ReadyChangePending == other.ReadyChangePending &&
               SnapshotReceivedBytes == other.SnapshotReceivedBytes &&
               SnapshotTotalBytes == other.SnapshotTotalBytes && CatchingUp == other.CatchingUp &&
               Role == other.Role && SessionState == other.SessionState && SameAccount(Account, other.Account) &&
               LocalPlayerId == other.LocalPlayerId && SameRoom(Room, other.Room) &&
               ErrorGeneration == other.ErrorGeneration && RouterState == other.RouterState &&
               ClientGameplayStarted == other.ClientGameplayStarted && GameplaySceneId == other.GameplaySceneId;
    }
};

ZadEziLobbyRuntimeModule::ZadEziLobbyRuntimeModule(ZadEziLobbyRoomExtensionFactory extension)
    : RuntimeModuleBase(DefaultModuleId, Foundation::Lifecycle::RuntimePhaseMask::Diagnostics,
                        {"network.transport.zadezi", "runtime.multiplayer-router"}),
      _changed(std::make_unique<Foundation::Event<const SnapshotPointer&>>()),
      _directoryChanged(std::make_unique<Foundation::Event<>>()),
      _roomModerationFailed(std::make_unique<Foundation::Event<const std::string&>>()) {
    // An empty std::function would throw when called. The factory receives the module while it is
    // still unbound, so it may keep the host reference but must not use anything that needs the
    // binding.
    if (extension) {
        _extension = extension(*this);
    }
    if (_extension) {
        // Passes the extension's event on through the module's own. The lambda looks up
        // `_directoryChanged` at the time of the raise, so it follows the replacement made in
        // OnDispose.
        _extensionDirectoryChanged = _extension->DirectoryChanged().Subscribe([this] { _directoryChanged->Raise(); });
    }
}

// Defaulted here, where Observed is a complete type, as a std::unique_ptr needs to destroy it.
ZadEziLobbyRuntimeModule::~ZadEziLobbyRuntimeModule() = default;

// Wraps the handle and leaves the state and double-binding checks to the other overload, so both
// ways of binding keep the same rules.
void ZadEziLobbyRuntimeModule::Bind(Runtime::ZadEziRuntimeHandle* handle) {
    if (handle == nullptr) {
        throw Foundation::ArgumentNullError("handle");
    }
    Bind(std::make_shared<Runtime::ZadEziHandleLobbyRuntimeBinding>(handle));
}

void ZadEziLobbyRuntimeModule::Bind(std::shared_ptr<Runtime::IZadEziLobbyRuntimeBinding> binding) {
    if (!binding) {
        throw Foundation::ArgumentNullError("binding");
    }
    // Binding is possible only in Created, and only once. The later steps can therefore rely on
    // one binding that does not change beneath them. A refused call leaves the present binding
    // untouched.
    if (State() != Foundation::Lifecycle::RuntimeModuleState::Created) {
        throw Foundation::InvalidOperationError(BindBeforeInstallMessage);
    }
    if (_binding) {
        throw Foundation::InvalidOperationError(AlreadyBoundMessage);
    }
    _binding = std::move(binding);
}

Task<void> ZadEziLobbyRuntimeModule::OnInitializeAsync(CancellationToken token) {
    if (token.IsCancellationRequested()) {
        return Task<void>::FromCanceled();
    }
    if (!_binding) {
        return Task<void>::FromException(Foundation::InvalidOperationError(NotBoundMessage));
    }
    // The thread that initializes the module becomes its owner; ticks and guarded requests from
    // another thread throw.
    _owningThreadId = Foundation::Threading::CurrentThreadId();
    _snapshot = BuildSnapshot();
    // The first snapshot and its inputs are stored without raising the event, so a snapshot exists
    // before the module starts and the first Publish has something to compare with.
    _observed = std::make_unique<Observed>(Observe());
    return Foundation::Threading::CompletedTask();
}

Task<void> ZadEziLobbyRuntimeModule::OnStartAsync(CancellationToken token) {
    if (token.IsCancellationRequested()) {
        return Task<void>::FromCanceled();
    }
    // Raises the event only if something changed since initialization.
    Publish();
    return Foundation::Threading::CompletedTask();
}

void ZadEziLobbyRuntimeModule::OnTick(Foundation::Lifecycle::RuntimePhase,
                                      const Foundation::Lifecycle::RuntimeTickContext& context) {
    EnsureOwnerThread();
    _elapsedSeconds = context.ElapsedSeconds();
    Networking::ZadEzi::ZadEziTransportEvent event;
    // The limit is tested before an event is dequeued, so reaching it loses nothing. With a limit
    // of 2 and three queued events, two are handled now and the third stays in the queue for the
    // next tick.
    for (std::int32_t handled = 0; handled < MaximumEventsPerTick && _binding->TryDequeueEvent(event); ++handled) {
        HandleEvent(event);
    }
    // Runs after the events, and a single Publish closes the tick, so several changes in one tick
    // normally reach subscribers as one snapshot.
    RefreshFromRuntime();
    Publish();
}

void ZadEziLobbyRuntimeModule::OnStop(Foundation::Lifecycle::RuntimeStopReason) {
    _flowState = ZadEziLobbyFlowState::Stopped;
    // Tells subscribers about the final state. Without a binding Publish returns at once, so
    // stopping an unbound module is harmless.
    Publish();
}

void ZadEziLobbyRuntimeModule::OnDispose() {
    // Putting a new event in place drops the subscribers while the pointer stays non-null for
    // later use.
    _changed = std::make_unique<Foundation::Event<const SnapshotPointer&>>();
    _directoryChanged = std::make_unique<Foundation::Event<>>();
    if (_extension) {
        _extension->DropSubscribers();
    }
    _extensionDirectoryChanged.Reset();
}

void ZadEziLobbyRuntimeModule::EnsureOwnerThread() const {
    if (Foundation::Threading::CurrentThreadId() != _owningThreadId) {
        throw Foundation::InvalidOperationError(WrongThreadMessage);
    }
}

void ZadEziLobbyRuntimeModule::EnsureRunningOnOwner() const {
    // Checked before the thread, because no owner thread is recorded until initialization; the
    // caller then gets the message that fits.
    if (State() != Foundation::Lifecycle::RuntimeModuleState::Running) {
        throw Foundation::InvalidOperationError(NotRunningMessage);
    }
    EnsureOwnerThread();
}

// Collects the inputs by value, so later changes in the binding cannot alter what was recorded.
// Without synchronization support the byte counts stay 0 and CatchingUp stays false.
ZadEziLobbyRuntimeModule::Observed ZadEziLobbyRuntimeModule::Observe() const {
    Observed now;
    now.FlowState = _flowState;
    now.Role = _role;
    now.SessionState = _binding->SessionState();
    now.Account = _binding->Account();
    now.LocalPlayerId = _binding->LocalPlayerId();
    now.Room = _binding->CurrentRoom();
    now.ErrorGeneration = _errorGeneration;
    now.RouterState = _binding->RouterState();
    now.ClientGameplayStarted = _binding->ClientGameplayStarted();
    now.GameplaySceneId = _binding->GameplaySceneId();
    now.ReadyChangePending = _readyChangePending;
    if (const auto* synchronization = Synchronization()) {
        now.SnapshotReceivedBytes = synchronization->SnapshotReceivedBytes();
        now.SnapshotTotalBytes = synchronization->SnapshotTotalBytes();
        now.CatchingUp = synchronization->IsCatchingUp();
    }
    return now;
}

// Compares the current inputs with the last published ones and stops if they are equal, so calling
// it often costs no extra notifications. Otherwise it stores the new snapshot and inputs before
// raising the event. That order matters: a handler that publishes again finds the new inputs
// recorded, and the nested call returns unless something changed once more.
void ZadEziLobbyRuntimeModule::Publish() {
    if (!_binding) {
        return;
    }
    auto now = Observe();
    if (_snapshot && _observed && now.Same(*_observed)) {
        return;
    }
    _snapshot = BuildSnapshot();
    // Only ever set here, not cleared: if the player count goes from 2 back to 1, the flag still
    // tells that somebody else was in the room.
    if (now.Room && now.Room->Players().size() > 1) {
        _roomHadGuest = true;
    }
    _observed = std::make_unique<Observed>(std::move(now));
    // The handlers get their own reference: one of them may publish again.
    const SnapshotPointer published = _snapshot;
    _changed->Raise(published);
}

bool ZadEziLobbyRuntimeModule::IsLocalPlayer(const std::string& playerId) const {
    const auto local = _binding->LocalPlayerId();
    // The empty check keeps a player record with an empty id from counting as local while the
    // local id is still unknown.
    return !local.empty() && playerId == local;
}

// Copies the module's and the binding's state into an immutable snapshot, so holders of an older
// one are not affected by later changes. With no room, the room fields keep their defaults and the
// player list stays empty.
ZadEziLobbyRuntimeModule::SnapshotPointer ZadEziLobbyRuntimeModule::BuildSnapshot() const {
    Runtime::ZadEziLobbySnapshotFields fields;
    fields.FlowState = _flowState;
    fields.Role = _role;
    fields.SessionState = _binding->SessionState();
    const auto& account = _binding->Account();
    if (account) {
        fields.Account.emplace(account->OpenId(), account->UnionId(), account->DisplayName(), account->AvatarUrl());
    }
    fields.LocalPlayerId = _binding->LocalPlayerId();
    if (const auto& room = _binding->CurrentRoom()) {
        fields.RoomId = room->RoomId();
        fields.RoomName = room->RoomName();
        fields.OwnerPlayerId = room->OwnerPlayerId();
        fields.MaximumPlayers = room->MaxPlayerCount();
        for (const auto& player : room->Players()) {
            const bool local = IsLocalPlayer(player.PlayerId);
            std::string name;
            std::string avatar;
            std::string openId;
            // The local player's name, avatar and open id come from the signed-in account, and
            // stay empty without one. Other players have no account here, so theirs are read from
            // the properties they carry in the room.
            if (local) {
                if (account) {
                    name = account->DisplayName();
                    avatar = account->AvatarUrl();
                    openId = account->OpenId();
                }
            } else {
                name = Runtime::ZadEziPlayerProperties::ReadDisplayName(player.CustomProperties);
                avatar = Runtime::ZadEziPlayerProperties::ReadAvatarUrl(player.CustomProperties);
                openId = Runtime::ZadEziPlayerProperties::ReadSocialOpenId(player.CustomProperties);
            }
            // Ownership and locality are separate flags: with owner "host" and local id "guest",
            // the guest's entry is local but not owner, and the host's entry the reverse.
            fields.Players.emplace_back(player.PlayerId, std::move(name), player.IsOnline,
                                        player.PlayerId == room->OwnerPlayerId(), local,
                                        player.CustomStatus == Runtime::ReadyPlayerStatus, std::move(openId),
                                        std::move(avatar));
        }
    }
    fields.Error = _error;
    fields.RouterState = _binding->RouterState();
    fields.ClientGameplayStarted = _binding->ClientGameplayStarted();
    fields.GameplaySceneId = _binding->GameplaySceneId();
    fields.ReadyChangePending = _readyChangePending;
    if (const auto* synchronization = Synchronization()) {
        fields.SnapshotReceivedBytes = synchronization->SnapshotReceivedBytes();
        fields.SnapshotTotalBytes = synchronization->SnapshotTotalBytes();
        fields.IsCatchingUp = synchronization->IsCatchingUp();
    }
    return std::make_shared<const Runtime::ZadEziLobbySnapshot>(std::move(fields));
}

Runtime::IZadEziLobbySynchronizationBinding* ZadEziLobbyRuntimeModule::Synchronization() const {
    // Synchronization is an optional interface of the binding, so the cast gives null if it is not
    // implemented or nothing is bound; callers have to test for that. The binding keeps ownership.
    return dynamic_cast<Runtime::IZadEziLobbySynchronizationBinding*>(_binding.get());
}

// Gives the room as of the last publication, which can lag behind the binding, or null if there
// was none. The pointer leads into `_observed` and must not be kept across a Publish, which may
// replace that object.
const ZadEziRoomInfo* ZadEziLobbyRuntimeModule::ObservedRoom() const {
    return _observed && _observed->Room ? &*_observed->Room : nullptr;
}

}  // namespace Quorvane::Pellowick::App::Lobby
