// The controller's account: sign-in (the platform account, then the personal progress), sign-out and the
// platform's play-time restriction, which freezes the running store and leaves it.

#include <exception>
#include <memory>
#include <utility>

#include "app/controller/zadezi_application_controller.hpp"
#include "app/controller/zadezi_application_controller_home_coupons.hpp"
#include "app/controller/zadezi_application_controller_lobby.hpp"
#include "app/controller/zadezi_application_controller_personal.hpp"
#include "core/foundation/errors.hpp"
#include "core/runtime/compositions/runtime_composition.hpp"
#include "engine/core/engine_instance.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "presentation/ui/type_names.hpp"

namespace Quorvane::Pellowick::App::Controller {

using Foundation::Threading::CancellationTokenSource;
using Foundation::Threading::CompletedTask;
using Foundation::Threading::Task;
using Foundation::Threading::TaskCompletionSource;

namespace {

// True when `task` completes before `delay` does.
Task<bool> AccountRaceWon(const Task<void>& task, const Task<void>& delay) {
    TaskCompletionSource<bool> first;
    task.OnCompleted([first]() mutable { first.TrySetResult(true); });
    delay.OnCompleted([first]() mutable { first.TrySetResult(false); });
    return first.GetTask();
}

// A task's completion without its outcome: ordering only.
Task<void> AccountSettled(Task<void> task) {
    try {
        co_await task;
    } catch (...) {
    }
}

Task<void> AccountWorkOrCompleted(const std::function<Task<void>()>& work) {
    if (!work) return CompletedTask();
    auto task = work();
    return task.IsValid() ? task : CompletedTask();
}

}  // namespace

ZadEziPersonalProgressAccount::ZadEziPersonalProgressAccount(
    std::shared_ptr<Features::Personal::Sync::PersonalProgressService> service,
    std::shared_ptr<Features::Personal::Sync::AccountGiftService> gifts)
    : _service(std::move(service)), _gifts(std::move(gifts)) {
    if (!_service) throw Foundation::ArgumentNullError("service");
}

bool ZadEziApplicationController::NetworkAvailable() const { return !_options.HasNetwork || _options.HasNetwork(); }

bool ZadEziApplicationController::RuntimeHandleExists() const {
    if (_operations.HasRuntimeHandle) return _operations.HasRuntimeHandle();
    return _options.RuntimeBridge->HasRuntime();
}

void ZadEziApplicationController::ShowTip(const std::string& text) {
    if (CanPresent()) _lobbyView->ShowTransientError(text);
}

Task<void> ZadEziApplicationController::WithinAccountBound(Task<void> task, double seconds, std::string message) {
    if (!task.IsCompleted()) {
        // Shutdown ends the wait at once.
        auto stop = CancellationTokenSource::CreateLinked({_lifetime.Token()});
        const auto delay = _options.RuntimeBridge->GetEngine().DelayAsync(seconds, stop.Token());
        if (!co_await AccountRaceWon(task, delay)) {
            // The abandoned work keeps running; its later failure is observed here and dropped.
            task.OnCompleted([task] { (void)task.Error(); });
            throw Foundation::TimeoutError(std::move(message));
        }
        stop.Cancel();
    }
    co_await task;
}

App::Runtime::ZadEziLobbySnapshot ZadEziApplicationController::AccountSnapshot(
    App::Runtime::ZadEziLobbyFlowState flow) const {
    App::Runtime::ZadEziLobbySnapshotFields fields;
    fields.FlowState = flow;
    fields.Role = App::Runtime::ZadEziLobbyRole::None;
    fields.SessionState = Networking::ZadEzi::ZadEziTransportState::Authenticated;
    if (const auto& account = _preparedAccount->Account()) {
        fields.Account.emplace(account->OpenId(), account->UnionId(), account->DisplayName(), account->AvatarUrl());
    }
    fields.LocalPlayerId = _preparedAccount->PlayerId();
    fields.MaximumPlayers = 1;
    fields.RouterState = Networking::Multiplayer::NetworkSessionState::Disconnected;
    return App::Runtime::ZadEziLobbySnapshot(std::move(fields));
}

// ---- sign-in ----

void ZadEziApplicationController::Login() {
    if (_disposed || _closing || IsTransitionInProgress() || _loginBusy) return;
    _startupTask = LoginCoreAsync();
}

Task<void> ZadEziApplicationController::LoginCoreAsync() {
    std::string stage = "network";
    _loginBusy = true;
    if (CanPresent()) {
        _lobbyView->SetSignInState(false, true);
        _lobbyView->ShowTransition(PreparingAccountText, false);
    }
    const auto alive = _alive;
    std::exception_ptr failure;
    try {
        co_await LoginStepsAsync(stage);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;  // the controller is gone
    if (failure) {
        Log("[AccountPreparation] stage=" + stage + " failed=" + Ui::FullErrorTypeName(failure) + "\n" +
            Foundation::ErrorMessage(failure));
        if (CanPresent()) {
            _lobbyView->ShowTransientError(!NetworkAvailable()           ? LoginNeedsNetworkText
                                           : stage == "personal-progress" ? PersonalPreparationFailedText
                                                                          : LoginUnfinishedText);
        }
    }
    _loginBusy = false;
    if (CanPresent()) {
        _lobbyView->CloseTransition(true);
        _lobbyView->SetSignInState(_accountReady, false);
    }
}

Task<void> ZadEziApplicationController::LoginStepsAsync(std::string& stage) {
    const auto alive = _alive;
    const auto stopped = [this] { return _disposed || _closing || _playAccessEnding; };
    if (!NetworkAvailable()) throw Foundation::InvalidOperationError("Network is required for startup authentication.");
    // Both waits are on the platform, which may never answer.
    co_await WithinAccountBound(_startupUpdateCheck, _options.AccountPreparationTimeoutSeconds,
                                "The start-up update check did not finish.");
    if (!*alive) co_return;
    if (_disposed || _closing) co_return;
    stage = "authentication";
    co_await WithinAccountBound(_preparedAccount->PrepareAsync(), _options.AccountPreparationTimeoutSeconds,
                                "The account preparation did not finish.");
    if (!*alive) co_return;
    if (stopped()) co_return;
    // Nothing of the account is read or written before its folder is this process's own.
    stage = "account-folder";
    TakeAccountFolder();
    stage = "personal-progress";
    BeginPersonalPreparation(AccountSnapshot(App::Runtime::ZadEziLobbyFlowState::Idle));
    // A store with personal progress opens only with the account's: without it the sign-in is not finished.
    if (!_personal->Account() && _options.RoomComposition && _options.RoomComposition->TakesPersonalProgress()) {
        throw Foundation::InvalidOperationError(PersonalAccountRequiredText);
    }
    co_await _personal->Preparation();
    if (!*alive) co_return;
    while (_personal->Account() && (!_personal->Account()->Ready() || _personal->Account()->Conflict())) {
        if (stopped()) co_return;
        auto account = _personal->Account();
        const auto conflict = account->Conflict();
        const auto answered = _personal->Ask();
        if (_lobbyView) {
            _lobbyView->CloseTransition(true);
            _lobbyView->ShowPersonalSaveDialog(conflict, account->Message());
        }
        const std::optional<bool> answer = co_await answered;
        if (!*alive) co_return;
        _personal->EndQuestion();
        // Dismissed or withdrawn: the sign-in stays unfinished.
        if (!answer || stopped() || _personal->Account() != account) co_return;
        if (CanPresent()) _lobbyView->ShowTransition(CheckingPersonalText, false);
        if (conflict) {
            co_await account->ResolveCloudAsync(*answer, conflict->Local.Hash(), conflict->Other.Hash());
        } else {
            co_await account->PrepareAsync();
        }
        if (!*alive) co_return;
    }
    if (stopped() || !_preparedAccount->IsReady()) co_return;
    _identityMismatch = false;
    _accountReady = true;
    if (_lobbyView) {
        _lobbyView->SetDirectoryAccount(_preparedAccount->Account()->OpenId());
        _lobbyView->SetSignInState(true, false);
        _lobbyView->ShowLanding("");
    }
}

void ZadEziApplicationController::TakeAccountFolder() {
    const auto& root = _options.Stores.PersistentDataDirectory;
    const auto& account = _preparedAccount->Account();
    if (root.empty() || !account) return;  // no persistent folder: nothing of the account is kept
    const auto folder = _online->Saves().AccountDirectory(root, account->OpenId());
    if (_accountFolder && _accountFolder->Folder() == folder) return;
    _accountFolder.reset();  // another account's
    std::string error;
    auto lock = Profile::PersistentFolderLock::Acquire(folder, error);
    if (!lock) {
        throw Foundation::InvalidOperationError(error == Profile::FolderInUseMessage(folder)
                                                    ? AccountFolderInUseMessage + folder.string()
                                                    : error);
    }
    _accountFolder.emplace(std::move(*lock));
}

void ZadEziApplicationController::InvalidatePreparedAccount() {
    _accountReady = false;
    _preparedAccount->Invalidate();
    _personal->Answer(std::nullopt);
    if (CanPresent()) _lobbyView->SetSignInState(false, false);
}

// ---- sign-out ----

bool ZadEziApplicationController::CanLogout() const {
    return Platform()->Capabilities().SupportsAccountLogout && _online->Account() != nullptr;
}

Task<void> ZadEziApplicationController::LogoutAsync() {
    if (!CanLogout()) {
        ShowTip(LogoutUnsupportedText);
        return CompletedTask();
    }
    if (_disposed || _closing) return CompletedTask();
    if (_loggingOut) return _logoutTask;
    const auto invitation = AccountWorkOrCompleted(_operations.InviteJoin);
    if (!_transition && _startupTask.IsCompleted() && _leaveTask.IsCompleted() && invitation.IsCompleted()) {
        _loggingOut = true;
        _logoutTask = LogoutCoreAsync();
        return _logoutTask;
    }
    ShowTip(SessionSwitchingText);
    return CompletedTask();
}

Task<void> ZadEziApplicationController::LogoutCoreAsync() {
    const auto alive = _alive;
    std::exception_ptr failure;
    try {
        co_await LogoutStepsAsync();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;  // the controller is gone
    if (failure) {
        Log("[ZadEziAccount] Logout failed: " + Ui::FullErrorTypeName(failure));
        ShowTip(LogoutUnfinishedText);
    }
    _loggingOut = false;
    if (CanPresent()) _lobbyView->SetBusy(false, "");
}

Task<void> ZadEziApplicationController::LogoutStepsAsync() {
    const auto alive = _alive;
    const auto account = _online->Account();
    if (!account) throw Foundation::InvalidOperationError("Account logout is unavailable.");
    std::string ignoredInvitation;
    if (_operations.DropInvitationIntent) _operations.DropInvitationIntent();
    Platform()->TryTakeInvitation(ignoredInvitation);
    if (_operations.CloseLeaderboards) _operations.CloseLeaderboards();
    co_await AccountWorkOrCompleted(_operations.LeaveSession);
    if (!*alive) co_return;
    if (_disposed || _closing) co_return;
    // A room that could not be left stops the sign-out before any account state is touched.
    if (RuntimeHandleExists() || _options.RuntimeBridge->HasRuntime()) {
        throw Foundation::InvalidOperationError("Room teardown is incomplete.");
    }
    if (CanPresent()) _lobbyView->SetBusy(true, LoggingOutText);
    co_await WithinAccountBound(AccountWorkOrCompleted(_operations.DepartureCloudWork), LogoutWorkSeconds,
                                "Departure cloud work is still running.");
    if (!*alive) co_return;
    co_await WithinAccountBound(AccountWorkOrCompleted(_operations.StoreWork), LogoutWorkSeconds,
                                "Account store operation is still running.");
    if (!*alive) co_return;
    {
        auto drain = std::make_shared<CancellationTokenSource>();
        CancellationTokenSource stopTimer;
        auto timer = _options.RuntimeBridge->GetEngine().DelayAsync(LogoutWorkSeconds, stopTimer.Token());
        timer.OnCompleted([drain, timer] {
            if (timer.IsCompletedSuccessfully()) drain->Cancel();
        });
        _personal->Answer(std::nullopt);
        if (_operations.DrainPersonalCloud) {
            co_await _operations.DrainPersonalCloud(drain->Token());
        } else {
            co_await WithinAccountBound(_personal->Preparation(), LogoutWorkSeconds,
                                        "Personal cloud work is still running.");
        }
        if (!*alive) co_return;
        stopTimer.Cancel();
    }
    auto linked = CancellationTokenSource::CreateLinked({_lifetime.Token()});
    InvalidatePreparedAccount();
    _accountFolder.reset();  // signed out: another process may sign in to it
    auto logout = account->LogoutAsync(linked.Token());
    if (!logout.IsValid()) logout = CompletedTask();
    if (!logout.IsCompleted()) {
        auto stop = CancellationTokenSource::CreateLinked({_lifetime.Token()});
        const auto delay = _options.RuntimeBridge->GetEngine().DelayAsync(LogoutSeconds, stop.Token());
        const bool answered = co_await AccountRaceWon(logout, delay);
        if (!*alive) co_return;
        if (!answered) {
            linked.Cancel();
            logout.OnCompleted([logout] { (void)logout.Error(); });
            throw Foundation::TimeoutError("Account logout timed out.");
        }
        stop.Cancel();
    }
    co_await logout;
    if (!*alive) co_return;
    Analytics()->Track("account_logout", {});
    Analytics()->SetUser("");
    if (_disposed || _closing) co_return;
    DisposePersonalAccount();
    InvalidatePreparedAccount();
    if (_operations.ForgetAccountState) _operations.ForgetAccountState();
    Platform()->TryTakeInvitation(ignoredInvitation);
    if (auto* friends = dynamic_cast<Networking::Platform::IOnlineFriendsDirectory*>(Platform().get())) {
        friends->InvalidateFriends();
    }
    if (_lobbyView) _lobbyView->SetDirectoryAccount(std::nullopt);
    ShowTip(LoggedOutText);
}

// ---- play-time restriction ----

void ZadEziApplicationController::TransportIngress() {
    // The pumps and the restriction capture run inside (LobbyPorts::PumpPlatformIngress, CheckPlayAccess).
    if (!_disposed) _lobby->Invitations.CaptureIngress();
}

void ZadEziApplicationController::RestrictRunningStore() {
    auto* composition = _options.RuntimeBridge->Composition();
    if (composition == nullptr) return;
    // Each alone: a kernel that cannot be restricted still leaves the client refusing intents.
    const auto guarded = [this](const std::function<void()>& restrict) {
        try {
            restrict();
        } catch (const std::exception& failure) {
            Log(std::string("[PlayAccess] Freezing the store failed: ") + failure.what());
        }
    };
    if (const auto& kernel = composition->Kernel()) guarded([&kernel] { kernel->RestrictGameplay(); });
    if (const auto& client = composition->Client()) guarded([&client] { client->RestrictPlay(); });
}

void ZadEziApplicationController::ShowLobbyViewAgain() {
    if (!_options.ShowLobbyView) return;
    auto view = _options.ShowLobbyView();
    if (!view || view == _lobbyView) return;
    UnwireView();
    _personalChoice.Reset();
    _lobbyView = std::move(view);
    WireView();
    _personalChoice = _lobbyView->Events().PersonalSaveChoiceRequested.Subscribe([this](std::optional<bool> keep) {
        if (_operations.HandlePersonalChoice) _operations.HandlePersonalChoice(keep);
    });
}

void ZadEziApplicationController::CapturePlayAccessRestriction() {
    const auto& access = _online->PlayAccess();
    std::int32_t code = 0;
    // Taken first: one that arrives while disposed, closing or already ending a restricted session is dropped.
    if (!access || !access->TryTakeRestriction(code)) return;
    if (_disposed || _closing || _playAccessEnding) return;
    _playAccessEnding = true;
    InvalidatePreparedAccount();
    if (RuntimeHandleExists()) {
        ++_runtimeGeneration;
        RestrictRunningStore();
    } else {
        if (_operations.AnswerDepartureQuestion) _operations.AnswerDepartureQuestion(false);
        ++_runtimeGeneration;
    }
    if (_operations.MarkLobbyLeaving) _operations.MarkLobbyLeaving();
    const std::string message = access->GetRestrictionMessage(code);
    if (CanPresent()) {
        ShowLobbyViewAgain();
        _lobbyView->ShowLanding(message);
        _lobbyView->SetBusy(true, SavingAndLeavingText);
    }
    _playAccessTask = EndRestrictedSessionAsync(message);
}

Task<void> ZadEziApplicationController::EndRestrictedSessionAsync(std::string message) {
    const auto alive = _alive;
    std::exception_ptr failure;
    try {
        co_await EndRestrictedStepsAsync(message);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;  // the controller is gone
    if (failure) {
        Log("[PlayAccess] Teardown failed: " + Ui::FullErrorTypeName(failure));
        if (CanPresent()) _lobbyView->ShowLanding(message + RestrictedLeaveUnfinishedSuffix);
    }
    _playAccessEnding = false;
    if (CanPresent()) _lobbyView->SetBusy(RuntimeHandleExists(), "");
}

Task<void> ZadEziApplicationController::EndRestrictedStepsAsync(const std::string& message) {
    const auto alive = _alive;
    auto& engine = _options.RuntimeBridge->GetEngine();
    co_await engine.Yield();
    if (!*alive) co_return;
    // One bound for the whole end: the room operations still running, then the departure; shutdown ends it.
    auto stop = CancellationTokenSource::CreateLinked({_lifetime.Token()});
    const auto deadline = engine.DelayAsync(_options.RestrictedSessionTimeoutSeconds, stop.Token());
    const auto within = [&deadline](const Task<void>& task) { return AccountRaceWon(task, deadline); };
    // Only their completion counts here: their own failures are reported by them.
    for (auto running : {_startupTask, _leaveTask, AccountWorkOrCompleted(_operations.InviteJoin)}) {
        const bool ended = co_await within(AccountSettled(running));
        if (!*alive) co_return;
        if (!ended) throw Foundation::TimeoutError("A room operation did not end.");
    }
    if (_disposed || _closing) co_return;
    if (RuntimeHandleExists()) {
        if (!_operations.LeaveRestrictedSession) {
            throw Foundation::InvalidOperationError("The room cannot be left without its departure.");
        }
        auto leave = _operations.LeaveRestrictedSession(message);
        if (!leave.IsValid()) leave = CompletedTask();
        const bool left = co_await within(leave);
        if (!*alive) co_return;
        if (!left) {
            leave.OnCompleted([leave] { (void)leave.Error(); });
            throw Foundation::TimeoutError("The restricted session's departure did not end.");
        }
        co_await leave;
        if (!*alive) co_return;
    } else if (CanPresent()) {
        _lobbyView->ShowLanding(message);
    }
    stop.Cancel();
}

}  // namespace Quorvane::Pellowick::App::Controller
