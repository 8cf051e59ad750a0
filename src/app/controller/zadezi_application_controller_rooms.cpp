/*
 * Starts a lobby runtime and turns its snapshots into overlays, returns to the lobby and the
 * gameplay load. BeginLobbyAsync guards the start and cleans up after BeginLobbyCoreAsync, which
 * builds the module and handle, binds the room composition, installs the runtime and begins the
 * login. Snapshots pass HandleLobbyChanged's identity check before HandleSnapshotSteps acts on
 * them. The starting, departing and gameplay-load flags and the runtime generation decide which
 * steps may run. The constructor fills the controller's function slots, through which its other
 * parts reach the rooms.
 */
#include "app/controller/zadezi_application_controller_rooms.hpp"

#include <chrono>
#include <exception>
#include <typeinfo>
#include <utility>

#include "app/controller/zadezi_application_controller_lobby.hpp"
#include "app/controller/zadezi_lobby_overlay.hpp"
#include "app/controller/zadezi_lobby_performance.hpp"
#include "app/directory/lobby_extension/zadezi_lobby_room_extension_impl.hpp"
#include "core/foundation/errors.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "presentation/ui/type_names.hpp"

namespace Quorvane::Pellowick::App::Controller {

using App::Runtime::ZadEziLobbyFlowState;
using App::Runtime::ZadEziLobbyRole;
using App::Runtime::ZadEziLobbySnapshot;
using App::Runtime::ZadEziRuntimeFactory;
using Foundation::Threading::Task;
using Networking::Multiplayer::NetworkSessionState;

namespace {

// True for an empty text and for one of blanks only: in " \t" no other character is found, while "
// a" finds one at index 1.
bool RoomsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

// The slots filled here capture `this`, so none may be called once this object is gone. The room
// name starts as the configured one and is replaced by the store title when a room is created.
ZadEziControllerRooms::ZadEziControllerRooms(ZadEziApplicationController& controller)
    : _controller(controller), _roomName(controller._options.RoomName) {
    auto& operations = controller._operations;
    operations.CreateRoom = [this] { CreateRoom(); };
    operations.OpenMultiplayerStores = [this] { OpenMultiplayerStores(); };
    operations.BackFromRoomStores = [this] { BackFromRoomStores(); };
    operations.ToggleReady = [this] { ToggleReady(); };
    operations.StartGameplay = [this] { StartGameplay(); };
    operations.RetryLastOperation = [this] { RetryLastOperation(); };
    // The cancel flag only marks the wish: BeginLobbyCoreAsync reads it after its first frame and
    // again after the installation, and stops there.
    operations.LeaveSession = [this] {
        // An exit while the room is being entered is the entry's cancel.
        if (_starting) _entryCancelRequested = true;
        return LeaveSessionInternalAsync(true, "");
    };
    operations.LeaveRestrictedSession = [this](const std::string& notice) {
        return LeaveSessionInternalAsync(true, notice);
    };
    // The snapshot test also guards _module, which is where Snapshot() reads it from.
    operations.IsBrowsingWithoutRoom = [this] {
        const auto* snapshot = Snapshot();
        return snapshot != nullptr && snapshot->FlowState() == ZadEziLobbyFlowState::Browsing &&
               !_module->HasJoinedRoom();
    };
    // A runtime the bridge runs without a room of ours (a development or direct store) counts as well.
    operations.HasRuntimeHandle = [this] {
        return _handle != nullptr || _controller._options.RuntimeBridge->HasRuntime();
    };
    // A standard exception ends here in the log, so that it cannot break off the departure that
    // called this.
    operations.MarkLobbyLeaving = [this] {
        if (!_module) return;
        try {
            _module->MarkLeaving();
        } catch (const std::exception& failure) {
            _controller.Log(std::string("[ZadEziLobby] marking the lobby as leaving failed: ") + failure.what());
        }
    };
    operations.StartGuestLobby = [this](const std::string& roomId) {
        return BeginLobbyAsync(ZadEziLobbyRole::Guest, roomId, false, false);
    };
    operations.StartBrowsingLobby = [this] { return BeginLobbyAsync(ZadEziLobbyRole::Guest, "", true, false); };
    // Without a module this and the join below return false and leave `reason` as the caller
    // passed it.
    operations.RefreshDirectory = [this](bool nextPage, bool quickMatch, std::string& reason) {
        return _module && _module->RefreshDirectory(nextPage, quickMatch, reason);
    };
    operations.JoinFromDirectory = [this](const std::string& roomId, std::string& reason) {
        return _module && _module->JoinFromDirectory(roomId, reason);
    };
    auto& sources = controller.ServiceSources();
    sources.LobbySnapshot = [this] { return Snapshot(); };
    sources.AnalyticsJoinAttemptId = [this] { return _module ? _module->AnalyticsJoinAttemptId() : std::string(); };
    // No facts exist until a handle with a composition does. A composition without a router counts
    // as not ready rather than as no facts.
    sources.RuntimeFacts = [this]() -> std::optional<ZadEziRuntimeFacts> {
        if (!_handle || !_handle->Composition()) return std::nullopt;
        const auto& composition = *_handle->Composition();
        return ZadEziRuntimeFacts{composition.IsHost(), composition.Router() && composition.Router()->SessionState() ==
                                                                                    NetworkSessionState::Ready};
    };
    sources.GameplayPresentationActive = [this] { return _gameplayPresentationActive; };
    sources.GameplayLoadStarted = [this] { return _gameplayLoadStarted; };
    sources.TickSinglePlayerStart = [this] { TickSinglePlayerStart(); };
    operations.CurrentRoomId = [this] {
        const auto* snapshot = Snapshot();
        return snapshot != nullptr ? snapshot->RoomId() : std::string();
    };
}

// Null before the first module and while the module has no snapshot. The pointer is borrowed from
// the module: ask again after a wait instead of keeping it.
const ZadEziLobbySnapshot* ZadEziControllerRooms::Snapshot() const {
    return _module ? _module->Snapshot().get() : nullptr;
}

void ZadEziControllerRooms::Tip(const std::string& text) {
    if (CanPresent()) View().ShowTransientError(text);
}

// Without a presentation this completes at once, so callers must not rely on a frame having
// passed.
Task<void> ZadEziControllerRooms::NextFrameAsync() {
    if (!CanPresent()) co_return;
    co_await _controller._options.RuntimeBridge->GetEngine().Yield();
}

bool ZadEziControllerRooms::IsCurrent(const App::Runtime::ZadEziRuntimeHandle* handle,
                                                      std::int32_t generation) const {
    // The generation already rises at the start of BeginLobbyAsync, before a new handle exists, so
    // steps of an earlier runtime stop while the next one is still being built.
    return !_controller._disposed && !_controller._closing && _controller._runtimeGeneration == generation &&
           _handle.get() == handle;
}

// ---- the lobby start ----

Task<void> ZadEziControllerRooms::BeginLobbyAsync(Role role, std::string roomId, bool browse,
                                                                  bool selectStore) {
    auto& controller = _controller;
    // A start never replaces a running lobby: callers with a session leave it first, or this
    // returns without a word.
    if (!controller.AccountReady() || controller._disposed || controller._closing ||
        controller.IsTransitionInProgress() || _starting || _handle) {
        co_return;
    }
    std::string reason;
    if (!controller.TryValidateSceneConfiguration(reason)) {
        if (CanPresent()) View().ShowLanding(reason);
        co_return;
    }
    // Only a direct join needs a room id. Role Guest with "  " and neither browse nor selectStore
    // is tipped and refused, while a browse with an empty id goes on.
    if (role == ZadEziLobbyRole::Guest && !browse && !selectStore && RoomsBlank(roomId)) {
        Tip(MissingRoomIdMessage);
        co_return;
    }
    const auto alive = controller._alive;
    // All of this is set before the first wait: the starting and transition flags turn a second
    // start away, and an earlier cancel request no longer counts against this entry.
    _directoryHome = false;
    _entryCancelRequested = false;
    _starting = true;
    controller._transition = true;
    controller.BeginAnalyticsAttempt(role, selectStore ? "store_selection" : browse ? "directory" : "direct");
    ++controller._runtimeGeneration;
    if (CanPresent()) {
        ShowTransition(controller.SessionMode == GameSessionMode::SinglePlayer ? ZadEziLobbyOverlay::EnteringText
                                                                                : ZadEziLobbyOverlay::PreparingText,
                       true);
        View().SetBusy(true, "");
    }
    // The core updates this text by reference as it advances, so a failure names the step it
    // reached: one thrown while composing gives "Startup/ComposeRuntime/" and the error's type
    // name.
    std::string stage = "Configuration";
    std::exception_ptr failure;
    try {
        co_await BeginLobbyCoreAsync(role, std::move(roomId), browse, selectStore, stage);
    } catch (const Foundation::OperationCanceledError&) {
        // A cancellation that comes from the controller's own lifetime is a shutdown and is not
        // reported; one from elsewhere counts as a startup failure.
        if (*alive && !controller._lifetime.IsCancellationRequested()) failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;
    // Handled outside the catch blocks because the clean-up has to be awaited, which C++ does not
    // allow inside a handler.
    if (failure) {
        const std::string kind = Ui::ErrorTypeName(failure);
        const std::string code = "Startup/" + stage + "/" + kind;
        controller.TrackStartupFailed(stage, kind);
        controller.Log("[ZadEziLobby] " + code + "\n" + Foundation::ErrorMessage(failure));
        co_await CleanupFailedRuntimeAsync();
        if (!*alive) co_return;
        if (CanPresent()) View().ShowLanding(StartupFailedMessage + code);
    }
    _starting = false;
    // A departure that began meanwhile still needs the transition flag, so it is left set for it.
    if (!_departing) controller._transition = false;
    if (CanPresent()) View().SetBusy(false, "");
    // Snapshots that arrived during the start had most of their steps held back by _starting. The
    // latest is handled again now, or a room that was ready early would get neither its overlay
    // nor its gameplay load until the next change. A cancelled entry only closes the transition.
    if (_module && !_entryCancelRequested && _module->Snapshot()) {
        HandleLobbyChanged(*_module->Snapshot());
    } else {
        CloseTransition(false);
    }
}

// Builds, binds and starts the runtime in a fixed order, with the login last. A throw leaves the
// clean-up to BeginLobbyAsync; a plain early return means a refusal, a cancel, a replaced handle
// or a controller that is gone.
Task<void> ZadEziControllerRooms::BeginLobbyCoreAsync(Role role, std::string roomId, bool browse,
                                                                      bool selectStore, std::string& stage) {
    auto& controller = _controller;
    const auto alive = controller._alive;
    // Lets the transition shown by the caller be drawn before the assembly occupies the main
    // thread.
    co_await NextFrameAsync();
    if (!*alive || _entryCancelRequested) co_return;
    std::optional<Networking::Platform::OnlineRuntimeOptions> checkedOptions;
    std::string reason;
    if (!controller.TryPlatformOptions(checkedOptions, reason)) {
        if (CanPresent()) View().ShowLanding(reason);
        co_return;
    }
    auto* bridge = controller._options.RuntimeBridge;
    if (bridge == nullptr) throw Foundation::InvalidOperationError(NoBridgeMessage);
    // The bridge is checked before anything is built, so a second runtime is refused while there
    // is still nothing of this start to take down.
    if (bridge->HasRuntime()) throw Foundation::InvalidOperationError(RuntimeInstalledMessage);

    stage = "CollectModules";
    const bool lan = controller.IsLan();
    const bool singlePlayer = controller.SessionMode == GameSessionMode::SinglePlayer;
    // Without a room extension of its own the module browses and recovers rooms through the directory's.
    auto extension = controller._options.LobbyRoomExtension;
    if (!extension) extension = &Directory::MakeZadEziLobbyRoomExtension;
    // Each start gets a fresh module, so the flags set below do not carry over from an earlier
    // lobby.
    _module = std::make_shared<Lobby::ZadEziLobbyRuntimeModule>(std::move(extension));
    // A browse in the friends directory waits for the friends record before it lists (the friends refresh the
    // first Browsing snapshot starts marks the directory ready).
    const bool friendsDirectory = browse && controller._lobby->Browsing.FriendsDirectory();
    _module->FriendsDirectory = friendsDirectory;
    _module->PlatformLabel = lan ? LocalNetworkLabel : controller._online->DisplayName();
    _module->UseLocalTransportErrors = lan;
    const auto options =
        controller.Platform()->CreateRuntimeOptions(_requestedFriendsRoom || friendsDirectory, false);
    _module->AllowRoomReconnect = controller.SessionMode == GameSessionMode::Multiplayer &&
                                  controller.Platform()->Platform() == Networking::ZadEzi::OnlinePlatform::ZadEzi;
    _module->DirectoryReady = !friendsDirectory;
    // The lobby module comes first and the composition appends its own for this role. The list
    // must be complete before a handle is created, since the factory takes it there.
    ZadEziRuntimeFactory::ModuleList modules{_module};
    const auto composition = controller._options.RoomComposition;
    if (composition) composition->CollectRuntimeModules(modules, role);

    // Made before the facade, because the local-network compatibility is read from these options;
    // they are moved into the factory afterwards.
    auto launch = CreateLaunchOptions(role);
    stage = "ComposeRuntime";
    // A local-network room runs over its own facade; online rooms over the platform's.
    ZadEziRuntimeFactory::FacadePointer facade;
    // A borrowed view of the facade, taken before its ownership goes to the factory. It stays null
    // for online rooms and for single-player, which needs no facade.
    Networking::Lan::LanRoomFacade* lanFacade = nullptr;
    if (lan && !singlePlayer) {
        const auto& prepared = controller.PreparedAccount();
        auto local = std::make_unique<Networking::Lan::LanRoomFacade>(
            prepared.Account(), prepared.PlayerId(), ZadEziLobbyBrowsing::LanCompatibility(*launch),
            ZadEziLobbyBrowsing::LanRoomPort);
        lanFacade = local.get();
        facade = std::move(local);
    }
    // CreateRoomAsync has checked the title already; this also covers other ways to host, such as
    // RestartLobbyAsync. The throw ends as a startup failure in the ComposeRuntime stage.
    if (role == ZadEziLobbyRole::Host && controller._online->Saves().RequiresSelectedStore() &&
        !(composition && composition->SelectedStoreTitle())) {
        throw Foundation::InvalidOperationError(SelectedStoreRequiredMessage);
    }
    auto started = std::chrono::steady_clock::now();
    // The callbacks below go into the runtime and hold the composition weakly, so they do not keep
    // it alive; once it is gone they configure nothing.
    const std::weak_ptr<IZadEziRoomComposition> weak = composition;
    const ZadEziRuntimeFactory::ConfigureAuthority authority = [weak](Server::Entry::AuthorityServerEntry& server) {
        if (const auto target = weak.lock()) target->ConfigureAuthority(server);
    };
    const ZadEziRuntimeFactory::ConfigureReplica replica = [weak](Client::Replication::ClientReplicaRegistry& registry) {
        if (const auto target = weak.lock()) target->ConfigureReplica(registry);
    };
    const auto profile = SessionProfile();
    auto clock = controller._options.RuntimeClock ? controller._options.RuntimeClock() : nullptr;
    ZadEziRuntimeFactory::HandlePointer handle;
    // Only the two host cases pass the authority callback, a guest configures its replica alone.
    // The launch options, facade and clock are moved from here, so nothing below may use them.
    if (role == ZadEziLobbyRole::Host && singlePlayer) {
        handle = ZadEziRuntimeFactory::CreateLocalSession(&controller.PreparedAccount(), &options, std::move(launch),
                                                          authority, replica, modules, &profile, std::move(clock));
    } else if (role == ZadEziLobbyRole::Host) {
        handle = ZadEziRuntimeFactory::CreateHostLobby(&options, std::move(launch), authority, replica,
                                                       profile.TransportLimits(), modules, std::move(facade),
                                                       controller.Platform().get(), &profile, std::move(clock));
    } else {
        handle = ZadEziRuntimeFactory::CreateGuestLobby(&options, std::move(launch), replica, profile.TransportLimits(),
                                                        modules, std::move(facade), controller.Platform().get(),
                                                        &profile, std::move(clock));
    }
    // Shared ownership lets the installation below and the gameplay load hold the handle across
    // their waits even when the member is cleared.
    _handle = std::shared_ptr<App::Runtime::ZadEziRuntimeHandle>(std::move(handle));
    _lanFacade = lanFacade;
    _handle->IsLocalMultiplayer = lan;
    _handle->BridgeEngine = &bridge->GetEngine();
    const double assembled = LobbyMillisecondsSince(started);
    controller.Log(LobbyPerformanceLine("runtime_assembly", "", assembled));
    // An assembly that used up the frame budget leaves the binding to the next frame, so that the
    // two do not add up to one long stall. The binding below is measured in the same way.
    if (assembled >= LobbyFrameBudgetMilliseconds) {
        co_await NextFrameAsync();
        if (!*alive) co_return;
    }
    // The room's visibility goes into the handle before the module is bound to it and long before
    // the login.
    _handle->SetPublicRoom(_requestedPublicRoom);
    _handle->SetFriendsRoom(_requestedFriendsRoom);
    _handle->SetFriendsDirectory(friendsDirectory);
    _module->Bind(_handle.get());
    _directoryChanged = _module->DirectoryChanged().Subscribe([this] { _controller.PresentDirectory(); });

    stage = "BindContributors";
    started = std::chrono::steady_clock::now();
    if (composition) {
        // The composition gets a handle and a module that are already bound to each other. It must
        // be bound itself before the subscription below, so that no snapshot reaches
        // HandleLobbyChanged with contributors still missing.
        composition->BindRuntime(*_handle, *_module);
        const double bound = LobbyMillisecondsSince(started);
        controller.Log(LobbyPerformanceLine("bind", Ui::ShortTypeName(typeid(*composition)), bound));
        if (bound >= LobbyFrameBudgetMilliseconds) {
            co_await NextFrameAsync();
            if (!*alive) co_return;
        }
    }
    _changed = _module->Changed().Subscribe([this](const Lobby::ZadEziLobbyRuntimeModule::SnapshotPointer& snapshot) {
        if (snapshot) HandleLobbyChanged(*snapshot);
    });

    stage = "InitializeRuntime";
    // The copy keeps this runtime alive through the wait and the event, and shows afterwards
    // whether _handle still is the same one.
    const auto installed = _handle;
    co_await bridge->InstallAndStartAsync(installed->Composition(), controller._lifetime.Token());
    if (!*alive) co_return;
    // Thrown rather than returned: BeginLobbyAsync recognises the cancelled lifetime and ends
    // without a failure message.
    if (controller._lifetime.IsCancellationRequested()) throw Foundation::OperationCanceledError();
    controller.RuntimeInstalled.Raise(installed.get());
    // Handlers of the event may end the controller or cancel the entry, so everything is tested
    // again before the login.
    if (!*alive) co_return;
    if (controller._lifetime.IsCancellationRequested()) throw Foundation::OperationCanceledError();
    if (_entryCancelRequested || _handle != installed) co_return;

    stage = "BeginLogin";
    bool begun = false;
    // The order decides when several arguments apply: the host role comes before both flags, and
    // the store choice before browsing. A direct join is what remains.
    if (role == ZadEziLobbyRole::Host) {
        begun = _module->BeginHost(controller._options.RoomType, _roomName, reason);
    } else if (selectStore) {
        begun = _module->BeginSelectStore(reason);
    } else if (browse) {
        begun = _module->BeginBrowse(controller._options.RoomType, reason);
    } else {
        begun = _module->BeginGuest(roomId, reason);
    }
    // A refused login is no startup failure: nothing is thrown, so the runtime stays installed and
    // BeginLobbyAsync goes on to present the module's snapshot.
    if (!begun) {
        controller.Log("[ZadEziLobby] " + stage + " refused: " + reason);
        Tip(reason);
    }
}

// ---- the snapshots ----

void ZadEziControllerRooms::HandleLobbyChanged(const ZadEziLobbySnapshot& snapshot) {
    auto& controller = _controller;
    // Once a mismatch is found, later snapshots of that session are ignored until the flag is
    // cleared.
    if (controller.IdentityMismatch()) return;
    const auto& prepared = controller.PreparedAccount();
    // The identities are compared only when both are known; an empty player id means the session
    // has not named its player yet. With "A"/"p1" prepared, a snapshot of "A"/"p2" is a mismatch,
    // and so is one without an account, whose open id counts as empty.
    if (prepared.IsReady() && !snapshot.LocalPlayerId().empty()) {
        const std::string preparedOpenId = prepared.Account() ? prepared.Account()->OpenId() : std::string();
        const std::string openId = snapshot.Account() ? snapshot.Account()->OpenId() : std::string();
        if (openId != preparedOpenId || snapshot.LocalPlayerId() != prepared.PlayerId()) {
            // Set first, so that a snapshot raised by the steps below already stops at the top of
            // this method.
            controller.SetIdentityMismatch(true);
            if (_handle) controller.RestrictRunningStore();
            controller._leaveTask = ReturnFromLostSessionAsync();
            controller.InvalidatePreparedAccount();
            return;
        }
    }
    controller.ObserveLobbyAnalytics(&snapshot);
    if (CanPresent() && snapshot.Account() && !snapshot.Account()->OpenId().empty()) {
        View().SetDirectoryAccount(snapshot.Account()->OpenId());
    }
    // Tested again here and below because the analytics, the view and the preparation run code
    // that may dispose the controller.
    if (controller._disposed) return;
    // A room being left gets no preparation, which could bind the personal progress to it once
    // more.
    if (!controller._closing && !_departing) controller.BeginPersonalPreparation(snapshot);
    if (controller._disposed || controller._closing) return;
    controller.RaiseInvitationStateChanged();
    HandleSnapshotSteps(snapshot);
}

// Runs for every accepted snapshot, also for repeated ones, so each step that may happen once has
// its own flag or task check. The order matters: a lost room or an open reopen question returns
// early and keeps the later steps from drawing over it.
void ZadEziControllerRooms::HandleSnapshotSteps(const ZadEziLobbySnapshot& snapshot) {
    auto& controller = _controller;
    const auto flow = snapshot.FlowState();
    const auto router = snapshot.RouterState();
    const auto states = " session=" + std::to_string(static_cast<int>(snapshot.SessionState())) +
                        " router=" + std::to_string(static_cast<int>(router));
    if (snapshot.Error()) controller.Log("[ZadEziLobby] " + snapshot.Error()->DiagnosticCode() + states);
    // Both flags are armed again as soon as the flow leaves their state, so a second failure after
    // a new attempt is shown, while repeated Failed snapshots of the same one are not.
    if (flow != ZadEziLobbyFlowState::Failed) _entryFailureShown = false;
    if (flow != ZadEziLobbyFlowState::AwaitingRoomReopen) _reopenAsked = false;

    // A room lost after it was joined or shown goes back to the lobby, told why (and maybe offered to go on). A
    // join the room's host refused as incompatible before any store was shown is an entry failure (below).
    const bool refusedEntry = _module && _module->HasCompatibilityFailure() && !_gameplayLoadStarted &&
                              !_gameplayPresentationActive;
    // The completed leave task keeps a second return from starting while one runs. During a start
    // the failure waits for BeginLobbyAsync, which handles the last snapshot again.
    if (!_starting && controller._leaveTask.IsCompleted() && flow == ZadEziLobbyFlowState::Failed && !refusedEntry &&
        (_gameplayLoadStarted || _gameplayPresentationActive || (_module && _module->HasJoinedRoom()))) {
        controller._leaveTask = ReturnFromLostSessionAsync();
        return;
    }

    if (CanPresent() && _gameplayPresentationActive && !_starting && !_departing) {
        const bool resynchronizing =
            router == NetworkSessionState::Handshaking || router == NetworkSessionState::Synchronizing;
        if (flow == ZadEziLobbyFlowState::AwaitingRoomReopen) {
            // Asked once for each stay in this state; further snapshots return below without
            // touching the open question.
            if (!_reopenAsked) {
                _reopenAsked = true;
                ShowTransition(ReopenQuestion, false);
                // The player may answer much later. The generation and the module's address tie
                // the answer to the room that asked, so one given after that room was replaced
                // does nothing. `module` is only compared, never dereferenced.
                const auto alive = controller._alive;
                const auto generation = controller._runtimeGeneration;
                const auto* module = _module.get();
                View().ShowTransitionChoice(ReopenQuestion, ReopenText, ReturnText,
                                            [this, alive, generation, module](bool reopen) {
                                                auto& owner = _controller;
                                                if (!*alive || owner._closing || owner._disposed ||
                                                    owner.PlayAccessEnding() || owner.LoggingOut() ||
                                                    !owner.AccountReady() || owner._runtimeGeneration != generation ||
                                                    _module.get() != module || !_module) {
                                                    return;
                                                }
                                                _module->ChooseRoomReopen(reopen);
                                            });
            }
            return;
        }
        if (flow == ZadEziLobbyFlowState::RecoveringRoom || flow == ZadEziLobbyFlowState::ReopeningRoom ||
            resynchronizing) {
            _recoveryOverlayActive = true;
            ShowTransition(ZadEziLobbyOverlay::RecoveryText(snapshot), false);
        } else if (_recoveryOverlayActive && router == NetworkSessionState::Ready && snapshot.ClientGameplayStarted()) {
            _recoveryOverlayActive = false;
            CloseTransition(false);
        }
    }

    // The entry overlay follows the snapshots only until the gameplay load begins; from then on a
    // lobby snapshot must not close or replace the transition.
    if (CanPresent() && !_starting && !_departing && !_gameplayLoadStarted) {
        const auto overlay =
            ZadEziLobbyOverlay::ForEntry(snapshot, controller.SessionMode == GameSessionMode::SinglePlayer);
        if (overlay.What == ZadEziLobbyOverlay::Kind::Shown) {
            ShowTransition(overlay.Text, overlay.Cancellable);
        } else if (overlay.What == ZadEziLobbyOverlay::Kind::EntryFailure) {
            if (!_entryFailureShown) ShowEntryFailure(snapshot);
        } else {
            CloseTransition(false);
        }
    }
    if (CanPresent() && !_gameplayLoadStarted && !_directoryHome) View().RenderLobby(snapshot);

    // The friends directory lists once the friends record is read: the refresh marks it ready.
    auto& browsing = controller._lobby->Browsing;
    // The preparing check keeps the next Browsing snapshots from starting a second refresh while
    // one runs, and DirectoryReady ends the matter once the refresh has marked it.
    if (!_departing && !browsing.IsPreparingFriends() && _module && !_module->DirectoryReady &&
        flow == ZadEziLobbyFlowState::Browsing) {
        controller.TrackLobbyOperation(browsing.RefreshFriendsDirectoryAsync(true, true));
    }

    // The store choice of a lobby started for it: its library is loaded once.
    if (flow == ZadEziLobbyFlowState::SelectingStore && !controller._stores->StoresLoaded()) {
        controller._stores->LoadForStoreChoice(snapshot);
    }

    // Gameplay: the router is ready and the room's gameplay has started; never while the room is being left.
    if (!_starting && !_departing && flow != ZadEziLobbyFlowState::Leaving && !_gameplayLoadStarted &&
        router == NetworkSessionState::Ready && snapshot.ClientGameplayStarted() && _handle) {
        // Set before the call, so that a snapshot arriving during the load cannot start another.
        // The handle and generation passed along are this runtime's, which lets the load tell
        // whether it is still current.
        _gameplayLoadStarted = true;
        _sceneTransitionTask = LoadGameplaySceneAsync(snapshot.GameplaySceneId(), _handle, controller._runtimeGeneration);
    }
}

// ---- the controller's entry points ----

App::Runtime::ZadEziRuntimeHandle* ZadEziApplicationController::RuntimeHandle() const { return _rooms->Handle(); }

// Null while no lobby module exists, so callers test it before use.
Lobby::ZadEziLobbyRuntimeModule* ZadEziApplicationController::LobbyModule() const { return _rooms->Module(); }

bool ZadEziApplicationController::GameplayLoadStarted() const { return _rooms->GameplayLoadStarted(); }

// ---- what the invitations and the room browser read of the rooms ----

const ZadEziLobbySnapshot* ZadEziControllerLobby::LobbySnapshot() const {
    return _controller._rooms->Snapshot();
}

// No value means there is no snapshot at all, which callers can tell apart from every flow state.
std::optional<ZadEziLobbyFlowState> ZadEziControllerLobby::LobbyFlowState() const {
    const auto* snapshot = _controller._rooms->Snapshot();
    if (snapshot == nullptr) return std::nullopt;
    return snapshot->FlowState();
}

// Callers compare two of these to see whether the lobby was replaced while they waited. The handle
// alone would not do: it is null both before and after a lobby, and a new one may reuse an old
// address.
ZadEziLobbyIdentity ZadEziControllerLobby::CurrentLobby() const {
    return {_controller._rooms->Handle(), _controller.RuntimeGeneration()};
}

void ZadEziControllerLobby::CancelQuickMatch() {
    if (auto* module = _controller._rooms->Module()) module->CancelQuickMatch();
}

// False also when no module exists, which a caller cannot tell from a cache that could not be
// restored.
bool ZadEziControllerLobby::RestoreDirectoryCache() {
    auto* module = _controller._rooms->Module();
    return module != nullptr && module->RestoreDirectoryCache();
}

// Ends the friends refresh condition in HandleSnapshotSteps. When the module went away during the
// refresh there is nothing to mark.
void ZadEziControllerLobby::MarkDirectoryReady() {
    if (auto* module = _controller._rooms->Module()) module->DirectoryReady = true;
}

void ZadEziControllerLobby::InvalidateFriendsDirectoryCache() {
    if (auto* module = _controller._rooms->Module()) module->InvalidateFriendsDirectoryCache();
}

bool ZadEziControllerLobby::IsChoosingStore() const { return _controller._rooms->ChoosingStore(); }

void ZadEziControllerLobby::ClearChoosingStore() { _controller._rooms->ClearChoosingStore(); }

// Draws the list the module already holds and requests no new one.
void ZadEziControllerLobby::RenderDirectory() {
    const auto* module = _controller._rooms->Module();
    if (module != nullptr && _controller.CanPresent()) {
        _controller._lobbyView->RenderDirectory(module->Directory(), module->DirectoryHasMore());
    }
}

// Draws without the _gameplayLoadStarted and _directoryHome tests that HandleSnapshotSteps makes,
// so the caller decides whether the lobby may be shown now.
void ZadEziControllerLobby::RenderLobbySnapshot() {
    const auto* snapshot = _controller._rooms->Snapshot();
    if (snapshot != nullptr && _controller.CanPresent()) _controller._lobbyView->RenderLobby(*snapshot);
}

}  // namespace Quorvane::Pellowick::App::Controller
