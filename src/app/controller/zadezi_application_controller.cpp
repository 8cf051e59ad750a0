/*
 * Builds the application controller's parts, connects the lobby view's requests to them and takes
 * everything down again. The constructor creates the parts and fills a table of operations; Start
 * shows the view, subscribes its events, checks the configuration and only then starts the
 * platform. ShutdownAsync closes the controller to new work and waits for running tasks, while
 * Dispose tears the parts down at once and still has to run after a shutdown. Both set the closing
 * flag, cancel the lifetime token and raise the runtime generation, so that late work can tell it
 * is stale.
 */
#include "app/controller/zadezi_application_controller.hpp"

#include "app/controller/zadezi_application_controller_lobby.hpp"
#include "app/controller/zadezi_application_controller_rooms.hpp"
#include "app/controller/zadezi_application_controller_home_coupons.hpp"
#include "app/controller/zadezi_application_controller_account.hpp"
#include "app/controller/zadezi_application_controller_analytics.hpp"
#include "app/controller/zadezi_application_controller_gifts.hpp"
#include "app/controller/zadezi_application_controller_leaderboards.hpp"
#include "app/controller/zadezi_application_controller_personal.hpp"

#include <chrono>
#include <cstdio>
#include <exception>
#include <typeinfo>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/runtime/build_modes/build_flags.hpp"

namespace Quorvane::Pellowick::App::Controller {

using Foundation::Threading::CompletedTask;
using Foundation::Threading::Task;

namespace {

// True for an empty text too, because the search then finds nothing. Only space, tab, CR and LF
// count as blank: " \t" is blank, " a" is not, and a full-width space counts as text.
bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Rethrows the error to reach its dynamic type, since an exception_ptr cannot be inspected
// directly. The name is the implementation's own spelling (GCC gives "St13runtime_error" for
// std::runtime_error), so it suits diagnosis, not comparison. The error's message is left out.
std::string ErrorTypeName(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& failure) {
        return typeid(failure).name();
    } catch (...) {
        return "unknown";
    }
}

}  // namespace

// The parts receive a reference to a controller that is still being built, so the order below
// matters: the options and online services are checked and set before the first part is made. A
// throw from here means the destructor, and with it Dispose, does not run.
ZadEziApplicationController::ZadEziApplicationController(ZadEziApplicationControllerOptions options)
    : _options(std::move(options)) {
    if (_options.RuntimeBridge == nullptr) throw Foundation::ArgumentNullError("runtime");
    _online = _options.Online;
    // Ready-made services win; CreateOnline runs only when none were given.
    if (!_online && _options.CreateOnline) {
        _online = std::make_shared<Services::GameOnlineServices>(_options.CreateOnline());
    }
    if (!_online) throw Foundation::ArgumentNullError("online");
    _account = std::make_unique<ZadEziControllerAccount>(*this);
    _personal = std::make_unique<ZadEziControllerPersonal>(*this);
    if (!_options.RealTime) {
        // The start time is stored in the function itself, so every copy of it measures from the
        // same moment: 2.5 seconds after construction it answers 2.5. A steady clock keeps the
        // value from jumping when the system time is changed.
        _options.RealTime = [start = std::chrono::steady_clock::now()] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
    }
    _lobby = std::make_unique<ZadEziControllerLobby>(*this);
    _operations.Login = [this] { Login(); };
    _operations.HandlePersonalChoice = [this](std::optional<bool> answer) { HandlePersonalChoice(answer); };
    // The operations below keep references to these two members of the lobby part, so _lobby must
    // not be replaced while the operations can still be called.
    auto& invitations = _lobby->Invitations;
    auto& browsing = _lobby->Browsing;
    _operations.InviteFriends = [&invitations] { invitations.InviteFriends(); };
    _operations.InviteJoin = [&invitations] { return invitations.JoinTask(); };
    _operations.DropInvitationIntent = [&invitations] { invitations.CloseConfirmation(); };
    _operations.BrowseRooms = [&browsing] { browsing.BrowseRooms(); };
    _operations.SelectMultiplayerMode = [&browsing](bool local) { browsing.SelectMultiplayerMode(local); };
    _operations.ChangeDirectory = [&browsing](bool friends) { browsing.ChangeDirectory(friends); };
    _operations.RefreshRooms = [&browsing](bool nextPage) { browsing.RefreshRooms(nextPage); };
    _operations.QuickMatch = [&browsing] { browsing.QuickMatch(); };
    _operations.CancelMatch = [&browsing] { browsing.CancelMatch(); };
    _operations.JoinListedRoom = [&browsing](const std::string& roomId) { browsing.JoinListedRoom(roomId); };
    _operations.BackFromMultiplayerBrowser = [&browsing] { browsing.BackFromMultiplayerBrowser(); };
    _operations.JoinRoom = [this](const std::string& text) { JoinRoom(text); };
    _operations.CopyCurrentRoomId = [this] { CopyCurrentRoomId(); };
    _homeCoupons = std::make_unique<ZadEziHomeCoupons>(*this);
    _operations.OpenLobbyCoupons = [this] { _homeCoupons->OpenLobbyCoupons(); };
    InitializeServices();
    ServiceSources().TickLobbyCoupons = [this] { _homeCoupons->TickLobbyCoupons(); };
    // _rooms is still null when this is stored; the function reads it only when called, so it must
    // not run before the constructor has made the rooms.
    _operations.DepartureCloudWork = [this] { return _rooms->DepartureCloudTask(); };
    // Last: the rooms fill the room side of the operations and of the service sources.
    _rooms = std::make_unique<ZadEziControllerRooms>(*this);
    _stores = std::make_unique<ZadEziControllerStores>(*this);
}

// The flag goes down before the clean-up, so a shutdown coroutine resumed during or after it ends
// without touching the controller. Errors are logged because an exception leaving a destructor
// would end the process.
ZadEziApplicationController::~ZadEziApplicationController() {
    *_alive = false;
    try {
        Dispose();
    } catch (const std::exception& failure) {
        Log(std::string("[ZadEziLobby] cleanup failed: ") + failure.what());
    }
}

void ZadEziApplicationController::Log(const std::string& message) const {
    const std::string line = message + " (" + _options.Context + ")";
    if (_options.LogError) {
        _options.LogError(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

// Runs one clean-up step and keeps its exception from the caller, so that a resource that fails to
// close does not stop the steps after it.
void ZadEziApplicationController::DisposeResource(const std::function<void()>& dispose) const {
    try {
        dispose();
    } catch (const std::exception& failure) {
        Log(std::string("[ZadEziLobby] a resource failed to close: ") + failure.what());
    } catch (...) {
        Log("[ZadEziLobby] a resource failed to close");
    }
}

void ZadEziApplicationController::InitializeServices() {
    _analytics = std::make_unique<ZadEziControllerAnalytics>(*this);
    _leaderboards = std::make_unique<ZadEziControllerLeaderboards>(*this);
    _gifts = std::make_unique<ZadEziControllerGifts>(*this);
    _operations.ShowLeaderboards = [this] { ShowLeaderboards(); };
    _operations.CloseLeaderboards = [this] { CloseLeaderboards(); };
    // Extends the hook instead of replacing it: the function stored so far is moved into the
    // capture before the assignment, then runs first. Calling InitializeServices again would add
    // another layer around it.
    _operations.ForgetAccountState = [this, forget = std::move(_operations.ForgetAccountState)] {
        if (forget) forget();
        UnbindAccountGiftView();
        ResetLeaderboardSubmission();
    };
}

void ZadEziApplicationController::DisposeServices() {
    UnbindAccountGiftView();
    _analytics->Dispose();
    DisposeResource([this] { CloseLeaderboards(); });
    DisposeResource([this] { _leaderboards->DisposeSubmission(); });
}

void ZadEziApplicationController::ServiceTip(const std::string& text) {
    if (_options.NotifyTip) {
        _options.NotifyTip(text);
    } else {
        ShowTip(text);
    }
}

// The UI root is asked anew on each call because it can go away while the controller lives. A
// missing UiRootReady hook counts as not ready.
bool ZadEziApplicationController::CanPresent() const {
    return !_disposed && !_closing && _lobbyView != nullptr && _options.UiRootReady && _options.UiRootReady();
}

bool ZadEziApplicationController::SupportsInvitations() const {
    return !IsLan() && Platform()->Capabilities().SupportsInvitations;
}

bool ZadEziApplicationController::SupportsLeaderboards() const {
    return Platform()->Capabilities().SupportsLeaderboards && static_cast<bool>(_online->CreateLeaderboards());
}

// A missing UI root, a bad configuration or a failed platform start is logged or shown, not
// thrown, so a normal return does not mean the platform runs. "app_started" is tracked once a view
// exists, even when a later step fails.
void ZadEziApplicationController::Start() {
    if (_disposed || _closing) throw Foundation::ObjectDisposedError("ZadEziApplicationController");
    if (!_options.UiRootReady || !_options.UiRootReady() || !_options.ShowLobbyView) {
        Log(MissingUiRootMessage);
        return;
    }
    _lobbyView = _options.ShowLobbyView();
    if (!_lobbyView) {
        Log(MissingUiRootMessage);
        return;
    }
    Analytics()->Track("app_started", {});
    WireView();
    // Held apart from _viewSubscriptions, so UnwireView leaves it in place; shutdown and disposal
    // reset it themselves.
    _personalChoice = _lobbyView->Events().PersonalSaveChoiceRequested.Subscribe([this](std::optional<bool> keep) {
        if (_operations.HandlePersonalChoice) _operations.HandlePersonalChoice(keep);
    });
    std::string reason;
    // Checked before the platform starts. On failure the view stays wired, but is set busy and
    // shows the reason.
    if (!TryValidateSceneConfiguration(reason)) {
        if (CanPresent()) _lobbyView->ShowLanding(reason);
        if (CanPresent()) _lobbyView->SetBusy(true, ConfigurationStatus);
        return;
    }
    if (CanPresent()) _lobbyView->ShowLanding("");
    try {
        Platform()->Start();
    } catch (...) {
        // Only the error's type name is appended to the player's text and the log line; its
        // message appears in neither.
        const std::string text = _online->DisplayName() + PlatformStartFailedSuffix + ErrorTypeName(std::current_exception());
        Log("[ZadEziLobby] " + text);
        if (CanPresent()) _lobbyView->ShowLanding(text);
        if (CanPresent()) _lobbyView->SetBusy(true, "");
        return;
    }
    if (const auto& check = _online->CheckStartupUpdate()) {
        // Started here without waiting, so Start returns at once. The lifetime token lets shutdown
        // or disposal cancel it.
        _startupUpdateCheck = check(_lifetime.Token());
    }
    _lobbyView->SetPlatformCapabilities(SupportsLeaderboards(), _online->EmptyFriendsMessage(), SupportsInvitations());
    _lobbyView->SetSignInState(false, false);
    if (!Pellowick::Runtime::BuildModes::OnlinePlatformSelection::IsSteam) _lobbyView->EnableSignInCampaign();
}

// Any exception while making the options is reported as a missing configuration, and the error
// itself is dropped.
bool ZadEziApplicationController::TryPlatformOptions(
    std::optional<Networking::Platform::OnlineRuntimeOptions>& options, std::string& reason) const {
    try {
        options.emplace(Platform()->CreateRuntimeOptions(false, false));
        reason.clear();
        return true;
    } catch (...) {
        // Needed because CreateRuntimeOptions can throw before emplace touches the optional, which
        // would leave a value from an earlier call in it.
        options.reset();
        reason = _online->DisplayName() + PlatformOptionsMissingSuffix;
        return false;
    }
}

// Reports one problem at a time, in the order platform options, runtime settings, room type, scene
// id. With the first two in order and a RoomType of " ", the answer is false with
// BlankRoomTypeMessage and the scene id is not looked at. The options made here serve only as a
// test and are discarded.
bool ZadEziApplicationController::TryValidateSceneConfiguration(std::string& reason) const {
    std::optional<Networking::Platform::OnlineRuntimeOptions> options;
    if (!TryPlatformOptions(options, reason)) return false;
    if (_options.RuntimeSettings == nullptr) {
        reason = MissingRuntimeSettingsMessage;
    } else if (IsBlank(_options.RoomType)) {
        reason = BlankRoomTypeMessage;
    } else if (IsBlank(_options.GameplaySceneId)) {
        reason = BlankSceneIdMessage;
    } else {
        reason.clear();
        return true;
    }
    return false;
}

// Expects an unwired view: a second call without UnwireView in between would subscribe again and
// run each request twice.
void ZadEziApplicationController::WireView() {
    if (!_lobbyView) return;
    auto& events = _lobbyView->Events();
    // Captures which member of the operations to run, not its present value, so a hook filled or
    // replaced after wiring takes effect and an empty one is skipped. The call goes through a
    // reference to the stored function, so an operation must not replace its own hook while it
    // runs.
    const auto plain = [this](Foundation::Event<>& event, std::function<void()> ZadEziLobbyOperations::*operation) {
        _viewSubscriptions.push_back(event.Subscribe([this, operation] {
            if (const auto& run = _operations.*operation) run();
        }));
    };
    const auto flag = [this](Foundation::Event<bool>& event,
                             std::function<void(bool)> ZadEziLobbyOperations::*operation) {
        _viewSubscriptions.push_back(event.Subscribe([this, operation](bool value) {
            if (const auto& run = _operations.*operation) run(value);
        }));
    };
    const auto text = [this](Foundation::Event<std::string>& event,
                             std::function<void(const std::string&)> ZadEziLobbyOperations::*operation) {
        _viewSubscriptions.push_back(event.Subscribe([this, operation](std::string value) {
            if (const auto& run = _operations.*operation) run(value);
        }));
    };
    plain(events.SinglePlayerRequested, &ZadEziLobbyOperations::OpenSinglePlayer);
    plain(events.LoginRequested, &ZadEziLobbyOperations::Login);
    plain(events.CouponsRequested, &ZadEziLobbyOperations::OpenLobbyCoupons);
    plain(events.BrowseRequested, &ZadEziLobbyOperations::BrowseRooms);
    flag(events.MultiplayerModeRequested, &ZadEziLobbyOperations::SelectMultiplayerMode);
    flag(events.DirectoryModeRequested, &ZadEziLobbyOperations::ChangeDirectory);
    flag(events.RefreshRequested, &ZadEziLobbyOperations::RefreshRooms);
    plain(events.QuickMatchRequested, &ZadEziLobbyOperations::QuickMatch);
    plain(events.CancelMatchRequested, &ZadEziLobbyOperations::CancelMatch);
    text(events.JoinListedRequested, &ZadEziLobbyOperations::JoinListedRoom);
    plain(events.BrowserBackRequested, &ZadEziLobbyOperations::BackFromMultiplayerBrowser);
    plain(events.LeaderboardRequested, &ZadEziLobbyOperations::ShowLeaderboards);
    plain(events.CreateRequested, &ZadEziLobbyOperations::CreateRoom);
    plain(events.StoresRequested, &ZadEziLobbyOperations::OpenMultiplayerStores);
    // Settings and exit go to the controller's own handlers, which test the current state before
    // acting, instead of to a replaceable operation.
    _viewSubscriptions.push_back(events.SettingsRequested.Subscribe([this] { HandleSettingsRequested(); }));
    text(events.JoinRequested, &ZadEziLobbyOperations::JoinRoom);
    plain(events.CopyRoomRequested, &ZadEziLobbyOperations::CopyCurrentRoomId);
    plain(events.InviteRequested, &ZadEziLobbyOperations::InviteFriends);
    plain(events.StartRequested, &ZadEziLobbyOperations::StartGameplay);
    plain(events.ReadyRequested, &ZadEziLobbyOperations::ToggleReady);
    plain(events.RetryRequested, &ZadEziLobbyOperations::RetryLastOperation);
    _viewSubscriptions.push_back(events.ExitRequested.Subscribe([this] { HandleExitRequested(); }));
    _stores->WireStoreView();
}

void ZadEziApplicationController::UnwireView() {
    _viewSubscriptions.clear();
    if (_stores) _stores->UnwireStoreView();
}

// A request during a transition is dropped, not queued; the player has to ask again.
void ZadEziApplicationController::HandleSettingsRequested() {
    if (CanPresent() && !IsTransitionInProgress()) SettingsRequested.Raise();
}

void ZadEziApplicationController::HandleExitRequested() {
    const bool browsing = _operations.IsBrowsingWithoutRoom && _operations.IsBrowsingWithoutRoom();
    if (browsing || !_operations.LeaveSession) {
        if (CanPresent()) _lobbyView->ShowLanding("");
        return;
    }
    // Kept so that shutdown can wait for a departure the player has already started.
    _leaveTask = _operations.LeaveSession();
}

// Without a view the value is lost, not remembered, so it has to be given again after Start has
// shown one.
void ZadEziApplicationController::SetLobbyCameraMotion(bool enabled) {
    if (_lobbyView) _lobbyView->SetLobbyCameraMotion(enabled);
}

// Holds a single task: a later operation takes the place of the earlier one, and shutdown waits
// for the one held when it begins.
void ZadEziApplicationController::TrackLobbyOperation(Task<void> operation) { _startupTask = std::move(operation); }

Task<void> ZadEziApplicationController::ShutdownAsync() {
    // Tested before _disposed, so a caller who asks again after disposal still gets the first
    // shutdown's task and its outcome.
    if (_shutdownTask) return *_shutdownTask;
    if (_disposed) return CompletedTask();
    // Closing comes first, so CanPresent is already false when cancelled work resumes. Raising the
    // generation, say from 3 to 4, makes steps begun under 3 fail PersonalContextCurrent.
    _closing = true;
    ++_runtimeGeneration;
    _lifetime.Cancel();
    _personalChoice.Reset();
    UnwireView();
    _shutdownTask = ShutdownCoreAsync();
    return *_shutdownTask;
}

Task<void> ZadEziApplicationController::ShutdownCoreAsync() {
    // The engine may quit while this runs (the window closed again) and destroy the controller with it: after
    // every wait the shutdown ends at once when the controller is gone, touching nothing of it.
    const auto alive = _alive;
    // Errors are collected so that each later stage still runs; they are raised together at the
    // end.
    std::vector<std::exception_ptr> failures;
    try {
        co_await _startupTask;
    } catch (const Foundation::OperationCanceledError&) {
    } catch (...) {
        failures.push_back(std::current_exception());
    }
    if (!*alive) co_return;
    try {
        co_await _leaveTask;
    } catch (...) {
        failures.push_back(std::current_exception());
    }
    if (!*alive) co_return;
    _leaveTask = CompletedTask();
    // A room still running is left in stages, without the landing page.
    if (!_disposed && _rooms->Handle() != nullptr) {
        try {
            co_await _rooms->LeaveSessionInternalAsync(false, "");
        } catch (...) {
            failures.push_back(std::current_exception());
        }
        if (!*alive) co_return;
    }
    try {
        co_await _lobby->Invitations.JoinTask();
    } catch (...) {
    }
    if (!*alive) co_return;
    // The account's own operations end by themselves once closing (their failures are logged there).
    for (const auto running : {&ZadEziControllerAccount::LogoutTask, &ZadEziControllerAccount::PlayAccessTask}) {
        try {
            co_await ((*_account).*running)();
        } catch (...) {
        }
        if (!*alive) co_return;
    }
    // Comes after the waits, because the operations awaited above may still use the personal
    // progress. Dispose calls it again later, so it must tolerate having nothing left to dispose.
    DisposeResource([this] { DisposePersonalAccount(); });
    // If both the start-up task and the leave failed, the error carries two entries, in that
    // order; failures of the invitation join and the account tasks are not among them.
    if (!failures.empty()) throw Foundation::AggregateError(ShutdownFailedMessage, std::move(failures));
}

void ZadEziApplicationController::Dispose() {
    if (_disposed) return;
    // The play time and "app_stopped" are sent before _disposed is set and before the analytics
    // service is disposed, while events can still be recorded.
    DisposeResource([this] { FlushAnalyticsPlaytime("shutdown"); });
    DisposeResource([this] {
        if (Analytics()) {
            Analytics()->Track("app_stopped", {});
            Analytics()->Dispose();
        }
    });
    ++_runtimeGeneration;
    // Set before the parts are released, so that anything they call back finds the controller
    // closed and a nested Dispose returns at once.
    _disposed = true;
    _closing = true;
    _lifetime.Cancel();
    _personalChoice.Reset();
    UnwireView();
    // The invitations reach the room through the rooms part, so they are disposed before it.
    DisposeResource([this] { _lobby->Invitations.Dispose(); });
    DisposeResource([this] { _rooms->Dispose(); });
    DisposeResource([this] { DisposeServices(); });
    DisposeResource([this] { DisposePersonalAccount(); });
    // The platform goes after the rooms, services and personal progress, whose clean-up may still
    // call it.
    DisposeResource([this] { Platform()->Dispose(); });
    // The account's folder is given up only after the personal progress kept in it is disposed;
    // earlier, another process could take the folder while it is still in use.
    _account->ReleaseFolder();
    _lobbyView.reset();
    _options.UiRootReady = nullptr;
}

}  // namespace Quorvane::Pellowick::App::Controller
