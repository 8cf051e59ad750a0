/*
 * Carries an account through sign-in, sign-out and the forced end of a play session when the
 * platform restricts play time. Each flow is a pair of coroutines: an inner one runs the steps and
 * throws on failure, and an outer one catches, logs, tells the player and clears the flow's busy
 * flag. The busy flags feed IsTransitionInProgress, which keeps a new sign-in from starting while
 * another flow runs. Waits on outside work are mostly raced against an engine delay, and a copied
 * alive flag is checked after a wait before the controller is touched again. The controller
 * methods at the end forward to the account object or supply the helpers these flows share.
 */
#include "app/controller/zadezi_application_controller_account.hpp"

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
using AccountTexts = ZadEziApplicationController;

namespace {

// True when `task` completes before `delay` does.
Task<bool> AccountRaceWon(const Task<void>& task, const Task<void>& delay) {
    // Both callbacks hold a copy of the same completion source and use TrySetResult, so the first
    // to fire decides and the later one is ignored. A task that fails or is cancelled still wins
    // the race, so a caller that needs its outcome must await the task itself afterwards. A delay
    // that is cancelled counts as a loss for the task, just like one that ran out.
    TaskCompletionSource<bool> first;
    task.OnCompleted([first]() mutable { first.TrySetResult(true); });
    delay.OnCompleted([first]() mutable { first.TrySetResult(false); });
    return first.GetTask();
}

// A task's completion without its outcome: ordering only.
Task<void> AccountSettled(Task<void> task) {
    // The task is taken by value, so the coroutine keeps its own handle while it waits. Any
    // exception is swallowed, which lets a failed operation count as ended.
    try {
        co_await task;
    } catch (...) {
    }
}

// Lets callers await or query an optional operation without checking it first: an unset hook and a
// hook that returns an invalid task both become a completed task. The hook is called on every use.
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
    // Checks the member, because the parameter has already been moved from. The gift service is
    // not checked and may be null.
    if (!_service) throw Foundation::ArgumentNullError("service");
}

// The controller's platform must already be in place, since it is read here. The prepared account
// receives a plain pointer that does not share ownership of it.
ZadEziControllerAccount::ZadEziControllerAccount(ZadEziApplicationController& controller)
    : _controller(controller),
      _prepared(std::make_unique<Networking::Platform::PreparedApplicationAccount>(controller.Platform().get())) {}

ZadEziControllerAccount::~ZadEziControllerAccount() = default;

// Describes a player who is outside any room: no role, a disconnected router and room for one. The
// session state is reported as Authenticated whether or not an account is present, so a reader
// that needs the identity must look at the Account field.
App::Runtime::ZadEziLobbySnapshot ZadEziControllerAccount::Snapshot(App::Runtime::ZadEziLobbyFlowState flow) const {
    App::Runtime::ZadEziLobbySnapshotFields fields;
    fields.FlowState = flow;
    fields.Role = App::Runtime::ZadEziLobbyRole::None;
    fields.SessionState = Networking::ZadEzi::ZadEziTransportState::Authenticated;
    // Without a prepared account the field stays empty instead of holding blank names.
    if (const auto& account = _prepared->Account()) {
        fields.Account.emplace(account->OpenId(), account->UnionId(), account->DisplayName(), account->AvatarUrl());
    }
    fields.LocalPlayerId = _prepared->PlayerId();
    fields.MaximumPlayers = 1;
    fields.RouterState = Networking::Multiplayer::NetworkSessionState::Disconnected;
    return App::Runtime::ZadEziLobbySnapshot(std::move(fields));
}

// ---- sign-in ----

void ZadEziControllerAccount::Login() {
    // A request made during another flow is dropped, not queued. The task is kept in _startupTask
    // because sign-out checks that it has completed and the restricted ending waits for it.
    if (_controller._disposed || _controller._closing || _controller.IsTransitionInProgress() || _loginBusy) return;
    _controller._startupTask = LoginCoreAsync();
}

// The stage string lives in this coroutine's frame and is passed by reference to LoginStepsAsync,
// which updates it before each phase. After a failure it names the phase that was running, which
// selects both the log line and the text for the player.
Task<void> ZadEziControllerAccount::LoginCoreAsync() {
    std::string stage = "network";
    _loginBusy = true;
    if (_controller.CanPresent()) {
        _controller._lobbyView->SetSignInState(false, true);
        _controller._lobbyView->ShowTransition(AccountTexts::PreparingAccountText, false);
    }
    // A copy of the shared flag outlives the controller. After a wait, this object may already be
    // destroyed, so the local flag must be read before any member.
    const auto alive = _controller._alive;
    std::exception_ptr failure;
    try {
        co_await LoginStepsAsync(stage);
    } catch (...) {
        // The exception is held until the alive check has passed, because reporting it uses the
        // controller.
        failure = std::current_exception();
    }
    if (!*alive) co_return;  // the controller is gone
    if (failure) {
        _controller.Log("[AccountPreparation] stage=" + stage + " failed=" + Ui::FullErrorTypeName(failure) + "\n" +
                        Foundation::ErrorMessage(failure));
        if (_controller.CanPresent()) {
            // A missing network takes priority over the stage. With the network up, a failure in
            // "personal-progress" gets its own text, while one in "account-folder" shows the
            // general unfinished text and leaves the exact reason to the log.
            _controller._lobbyView->ShowTransientError(
                !_controller.NetworkAvailable() ? AccountTexts::LoginNeedsNetworkText
                : stage == "personal-progress"  ? AccountTexts::PersonalPreparationFailedText
                                                : AccountTexts::LoginUnfinishedText);
        }
    }
    _loginBusy = false;
    if (_controller.CanPresent()) {
        _controller._lobbyView->CloseTransition(true);
        // The result is taken from _ready, not from the lack of an exception, because the steps
        // can also return early without finishing the sign-in.
        _controller._lobbyView->SetSignInState(_ready, false);
    }
}

// Runs the phases in a fixed order: network, update check, authentication, folder lock, personal
// progress. A thrown error is reported by LoginCoreAsync, while a plain return ends the sign-in
// quietly after shutdown, a restriction or a dismissed question.
Task<void> ZadEziControllerAccount::LoginStepsAsync(std::string& stage) {
    const auto alive = _controller._alive;
    // Reads members through this, so it may be called only after the alive flag has been checked.
    const auto stopped = [this] { return _controller._disposed || _controller._closing || _playAccessEnding; };
    if (!_controller.NetworkAvailable())
        throw Foundation::InvalidOperationError("Network is required for startup authentication.");
    // Both waits are on the platform, which may never answer.
    co_await _controller.WithinAccountBound(_controller._startupUpdateCheck,
                                            _controller._options.AccountPreparationTimeoutSeconds,
                                            "The start-up update check did not finish.");
    if (!*alive) co_return;
    if (_controller._disposed || _controller._closing) co_return;
    stage = "authentication";
    co_await _controller.WithinAccountBound(_prepared->PrepareAsync(),
                                            _controller._options.AccountPreparationTimeoutSeconds,
                                            "The account preparation did not finish.");
    if (!*alive) co_return;
    if (stopped()) co_return;
    // Nothing of the account is read or written before its folder is this process's own.
    stage = "account-folder";
    TakeFolder();
    stage = "personal-progress";
    _controller.BeginPersonalPreparation(Snapshot(App::Runtime::ZadEziLobbyFlowState::Idle));
    // A store with personal progress opens only with the account's: without it the sign-in is not finished.
    if (!_controller._personal->Account() && _controller._options.RoomComposition &&
        _controller._options.RoomComposition->TakesPersonalProgress()) {
        throw Foundation::InvalidOperationError(AccountTexts::PersonalAccountRequiredText);
    }
    co_await _controller._personal->Preparation();
    if (!*alive) co_return;
    // Repeats until the personal account is ready and free of conflict, so a failed retry or a new
    // conflict leads to another question. The account is read again on each pass because it can be
    // replaced or removed during a wait.
    while (_controller._personal->Account() &&
           (!_controller._personal->Account()->Ready() || _controller._personal->Account()->Conflict())) {
        if (stopped()) co_return;
        // This handle keeps the account that the question is about, so the answer can be matched
        // against the current one afterwards.
        auto account = _controller._personal->Account();
        const auto conflict = account->Conflict();
        // The question is opened before the dialog appears, so an answer given straight away has a
        // pending question to complete.
        const auto answered = _controller._personal->Ask();
        if (_controller._lobbyView) {
            _controller._lobbyView->CloseTransition(true);
            _controller._lobbyView->ShowPersonalSaveDialog(conflict, account->Message());
        }
        const std::optional<bool> answer = co_await answered;
        if (!*alive) co_return;
        _controller._personal->EndQuestion();
        // Dismissed or withdrawn: the sign-in stays unfinished.
        if (!answer || stopped() || _controller._personal->Account() != account) co_return;
        if (_controller.CanPresent()) _controller._lobbyView->ShowTransition(AccountTexts::CheckingPersonalText, false);
        // An answer of false is still an answer: in a conflict it is passed on as the player's
        // choice, and without one both true and false lead to another preparation attempt. The two
        // hashes come from the conflict captured before the dialog was shown, which ties the
        // choice to the saves the player saw.
        if (conflict) {
            co_await account->ResolveCloudAsync(*answer, conflict->Local.Hash(), conflict->Other.Hash());
        } else {
            co_await account->PrepareAsync();
        }
        if (!*alive) co_return;
    }
    // The prepared account may have been invalidated during the waits above, so its readiness is
    // checked again before the sign-in is declared finished.
    if (stopped() || !_prepared->IsReady()) co_return;
    _identityMismatch = false;
    _ready = true;
    if (_controller._lobbyView) {
        _controller._lobbyView->SetDirectoryAccount(_prepared->Account()->OpenId());
        _controller._lobbyView->SetSignInState(true, false);
        _controller._lobbyView->ShowLanding("");
    }
}

// Takes the lock on the signed-in account's folder and keeps it in _folder. Calling it again for
// the same account changes nothing, and for a different account the old lock is released before
// the new one is requested, so a failure leaves no folder held.
void ZadEziControllerAccount::TakeFolder() {
    const auto& root = _controller._options.Stores.PersistentDataDirectory;
    const auto& account = _prepared->Account();
    if (root.empty() || !account) return;  // no persistent folder: nothing of the account is kept
    const auto folder = _controller._online->Saves().AccountDirectory(root, account->OpenId());
    if (_folder && _folder->Folder() == folder) return;
    _folder.reset();  // another account's
    std::string error;
    auto lock = Profile::PersistentFolderLock::Acquire(folder, error);
    // The cause is recognised by comparing the error with the exact in-use message for this
    // folder. That case gets the player-facing text with the path added, and any other error is
    // passed on unchanged.
    if (!lock) {
        throw Foundation::InvalidOperationError(error == Profile::FolderInUseMessage(folder)
                                                    ? AccountTexts::AccountFolderInUseMessage + folder.string()
                                                    : error);
    }
    _folder.emplace(std::move(*lock));
}

// Withdraws the sign-in without releasing the folder lock, which LogoutStepsAsync does separately.
// Answering with nullopt wakes a sign-in that waits on the save dialog, and it then returns
// unfinished.
void ZadEziControllerAccount::InvalidatePreparedAccount() {
    _ready = false;
    _prepared->Invalidate();
    _controller._personal->Answer(std::nullopt);
    if (_controller.CanPresent()) _controller._lobbyView->SetSignInState(false, false);
}

// ---- sign-out ----

bool ZadEziControllerAccount::CanLogout() const {
    return _controller.Platform()->Capabilities().SupportsAccountLogout && _controller._online->Account() != nullptr;
}

// A second call during a running sign-out returns the same task, so both callers wait for one
// operation. If a transition, sign-in, room departure or invitation join is still going on, the
// player gets a tip and the returned task is already complete, so completion alone does not mean
// the account was signed out.
Task<void> ZadEziControllerAccount::LogoutAsync() {
    if (!CanLogout()) {
        _controller.ShowTip(AccountTexts::LogoutUnsupportedText);
        return CompletedTask();
    }
    if (_controller._disposed || _controller._closing) return CompletedTask();
    if (_loggingOut) return _logoutTask;
    const auto invitation = AccountWorkOrCompleted(_controller._operations.InviteJoin);
    if (!_controller._transition && _controller._startupTask.IsCompleted() && _controller._leaveTask.IsCompleted() &&
        invitation.IsCompleted()) {
        // Set before the call because LogoutCoreAsync clears the flag at its end. If it finished
        // without suspending, setting the flag afterwards would leave it on.
        _loggingOut = true;
        _logoutTask = LogoutCoreAsync();
        return _logoutTask;
    }
    _controller.ShowTip(AccountTexts::SessionSwitchingText);
    return CompletedTask();
}

Task<void> ZadEziControllerAccount::LogoutCoreAsync() {
    const auto alive = _controller._alive;
    std::exception_ptr failure;
    try {
        co_await LogoutStepsAsync();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;  // the controller is gone
    if (failure) {
        _controller.Log("[ZadEziAccount] Logout failed: " + Ui::FullErrorTypeName(failure));
        _controller.ShowTip(AccountTexts::LogoutUnfinishedText);
    }
    _loggingOut = false;
    if (_controller.CanPresent()) _controller._lobbyView->SetBusy(false, "");
}

// The order matters: invitations are dropped, the room is left, and outstanding cloud and store
// work ends while the account is still usable. Only then are the prepared account and folder given
// up and the platform asked to sign out.
Task<void> ZadEziControllerAccount::LogoutStepsAsync() {
    const auto alive = _controller._alive;
    const auto account = _controller._online->Account();
    if (!account) throw Foundation::InvalidOperationError("Account logout is unavailable.");
    std::string ignoredInvitation;
    if (_controller._operations.DropInvitationIntent) _controller._operations.DropInvitationIntent();
    // The invitation is taken just to discard it. The same call is repeated after the sign-out,
    // because another one can arrive during the waits.
    _controller.Platform()->TryTakeInvitation(ignoredInvitation);
    if (_controller._operations.CloseLeaderboards) _controller._operations.CloseLeaderboards();
    co_await AccountWorkOrCompleted(_controller._operations.LeaveSession);
    if (!*alive) co_return;
    if (_controller._disposed || _controller._closing) co_return;
    // A room that could not be left stops the sign-out before any account state is touched.
    if (_controller.RuntimeHandleExists() || _controller._options.RuntimeBridge->HasRuntime()) {
        throw Foundation::InvalidOperationError("Room teardown is incomplete.");
    }
    if (_controller.CanPresent()) _controller._lobbyView->SetBusy(true, AccountTexts::LoggingOutText);
    co_await _controller.WithinAccountBound(AccountWorkOrCompleted(_controller._operations.DepartureCloudWork),
                                            AccountTexts::LogoutWorkSeconds, "Departure cloud work is still running.");
    if (!*alive) co_return;
    co_await _controller.WithinAccountBound(AccountWorkOrCompleted(_controller._operations.StoreWork),
                                            AccountTexts::LogoutWorkSeconds,
                                            "Account store operation is still running.");
    if (!*alive) co_return;
    {
        // The source is shared because the timer callback may run after this block has ended. If
        // the time runs out, the timer completes successfully and cancels the drain; if the drain
        // finishes first, stopTimer cancels the timer, which then does not count as successful and
        // leaves the drain source alone.
        auto drain = std::make_shared<CancellationTokenSource>();
        CancellationTokenSource stopTimer;
        auto timer = _controller._options.RuntimeBridge->GetEngine().DelayAsync(AccountTexts::LogoutWorkSeconds,
                                                                                stopTimer.Token());
        timer.OnCompleted([drain, timer] {
            if (timer.IsCompletedSuccessfully()) drain->Cancel();
        });
        // Withdraws an open save question first, so the drain does not depend on the player
        // answering it.
        _controller._personal->Answer(std::nullopt);
        if (_controller._operations.DrainPersonalCloud) {
            co_await _controller._operations.DrainPersonalCloud(drain->Token());
        } else {
            co_await _controller.WithinAccountBound(_controller._personal->Preparation(),
                                                    AccountTexts::LogoutWorkSeconds,
                                                    "Personal cloud work is still running.");
        }
        if (!*alive) co_return;
        stopTimer.Cancel();
    }
    // Shutdown cancels this source through the controller's lifetime, and the timeout below
    // cancels it directly, so the platform call sees one token for both.
    auto linked = CancellationTokenSource::CreateLinked({_controller._lifetime.Token()});
    // Done before the platform call, so a sign-out that fails or times out still leaves the
    // account marked as not ready.
    InvalidatePreparedAccount();
    _folder.reset();  // signed out: another process may sign in to it
    auto logout = account->LogoutAsync(linked.Token());
    if (!logout.IsValid()) logout = CompletedTask();
    if (!logout.IsCompleted()) {
        auto stop = CancellationTokenSource::CreateLinked({_controller._lifetime.Token()});
        const auto delay =
            _controller._options.RuntimeBridge->GetEngine().DelayAsync(AccountTexts::LogoutSeconds, stop.Token());
        const bool answered = co_await AccountRaceWon(logout, delay);
        if (!*alive) co_return;
        if (!answered) {
            linked.Cancel();
            // The abandoned call may still fail later. Reading its error then marks it as
            // observed.
            logout.OnCompleted([logout] { (void)logout.Error(); });
            throw Foundation::TimeoutError("Account logout timed out.");
        }
        stop.Cancel();
    }
    // The race tells only which side ended first. Awaiting the task again brings out a failure of
    // the sign-out itself, so the steps below run after a successful one.
    co_await logout;
    if (!*alive) co_return;
    // The event is tracked before the user is cleared, so the order of these two calls must stay.
    _controller.Analytics()->Track("account_logout", {});
    _controller.Analytics()->SetUser("");
    if (_controller._disposed || _controller._closing) co_return;
    _controller.DisposePersonalAccount();
    InvalidatePreparedAccount();
    if (_controller._operations.ForgetAccountState) _controller._operations.ForgetAccountState();
    _controller.Platform()->TryTakeInvitation(ignoredInvitation);
    // Not every platform offers a friends directory, so one without this interface skips the step.
    if (auto* friends = dynamic_cast<Networking::Platform::IOnlineFriendsDirectory*>(_controller.Platform().get())) {
        friends->InvalidateFriends();
    }
    if (_controller._lobbyView) _controller._lobbyView->SetDirectoryAccount(std::nullopt);
    _controller.ShowTip(AccountTexts::LoggedOutText);
}

// ---- play-time restriction ----

void ZadEziControllerAccount::RestrictRunningStore() {
    auto* composition = _controller._options.RuntimeBridge->Composition();
    if (composition == nullptr) return;
    // Each alone: a kernel that cannot be restricted still leaves the client refusing intents.
    const auto guarded = [this](const std::function<void()>& restrict) {
        try {
            restrict();
        } catch (const std::exception& failure) {
            _controller.Log(std::string("[PlayAccess] Freezing the store failed: ") + failure.what());
        }
    };
    if (const auto& kernel = composition->Kernel()) guarded([&kernel] { kernel->RestrictGameplay(); });
    if (const auto& client = composition->Client()) guarded([&client] { client->RestrictPlay(); });
}

// Starts the forced end of a session. It invalidates the account, stops play in a running store,
// switches to the landing view and leaves the slow work to EndRestrictedSessionAsync.
void ZadEziControllerAccount::CapturePlayAccessRestriction() {
    const auto& access = _controller._online->PlayAccess();
    std::int32_t code = 0;
    // Taken first: one that arrives while disposed, closing or already ending a restricted session is dropped.
    if (!access || !access->TryTakeRestriction(code)) return;
    if (_controller._disposed || _controller._closing || _playAccessEnding) return;
    // Set before the account is invalidated, so a sign-in woken by that call finds the flag on and
    // stops. It also makes further restrictions be dropped until this ending is over.
    _playAccessEnding = true;
    InvalidatePreparedAccount();
    // With a room open, the store is frozen at once and the departure follows later. Without one,
    // a pending departure question is answered with false. The generation is raised in both cases.
    if (_controller.RuntimeHandleExists()) {
        ++_controller._runtimeGeneration;
        RestrictRunningStore();
    } else {
        if (_controller._operations.AnswerDepartureQuestion) _controller._operations.AnswerDepartureQuestion(false);
        ++_controller._runtimeGeneration;
    }
    if (_controller._operations.MarkLobbyLeaving) _controller._operations.MarkLobbyLeaving();
    const std::string message = access->GetRestrictionMessage(code);
    if (_controller.CanPresent()) {
        _controller.ShowLobbyViewAgain();
        _controller._lobbyView->ShowLanding(message);
        _controller._lobbyView->SetBusy(true, AccountTexts::SavingAndLeavingText);
    }
    _playAccessTask = EndRestrictedSessionAsync(message);
}

// The message is taken by value, so it stays valid for the inner coroutine, which holds it by
// reference across its waits.
Task<void> ZadEziControllerAccount::EndRestrictedSessionAsync(std::string message) {
    const auto alive = _controller._alive;
    std::exception_ptr failure;
    try {
        co_await EndRestrictedStepsAsync(message);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;  // the controller is gone
    if (failure) {
        _controller.Log("[PlayAccess] Teardown failed: " + Ui::FullErrorTypeName(failure));
        if (_controller.CanPresent())
            _controller._lobbyView->ShowLanding(message + AccountTexts::RestrictedLeaveUnfinishedSuffix);
    }
    _playAccessEnding = false;
    // The view stays busy if a runtime still exists, as it can after a departure that timed out.
    // Otherwise it is released.
    if (_controller.CanPresent()) _controller._lobbyView->SetBusy(_controller.RuntimeHandleExists(), "");
}

Task<void> ZadEziControllerAccount::EndRestrictedStepsAsync(const std::string& message) {
    const auto alive = _controller._alive;
    auto& engine = _controller._options.RuntimeBridge->GetEngine();
    // Hands control back before the teardown, so CapturePlayAccessRestriction can finish its own
    // work first.
    co_await engine.Yield();
    if (!*alive) co_return;
    // One bound for the whole end: the room operations still running, then the departure; shutdown ends it.
    auto stop = CancellationTokenSource::CreateLinked({_controller._lifetime.Token()});
    // A single delay covers every wait below. With a bound of 20 seconds, for example, a sign-in
    // that takes 15 to end leaves 5 for everything after it.
    const auto deadline = engine.DelayAsync(_controller._options.RestrictedSessionTimeoutSeconds, stop.Token());
    const auto within = [&deadline](const Task<void>& task) { return AccountRaceWon(task, deadline); };
    // Only their completion counts here: their own failures are reported by them.
    for (auto running : {_controller._startupTask, _controller._leaveTask,
                         AccountWorkOrCompleted(_controller._operations.InviteJoin)}) {
        // AccountSettled turns a failure into a plain completion, so an operation that failed
        // counts as ended and does not stop the departure.
        const bool ended = co_await within(AccountSettled(running));
        if (!*alive) co_return;
        if (!ended) throw Foundation::TimeoutError("A room operation did not end.");
    }
    if (_controller._disposed || _controller._closing) co_return;
    // Checked after the waits, because the operations that just ended may have opened or closed a
    // room.
    if (_controller.RuntimeHandleExists()) {
        if (!_controller._operations.LeaveRestrictedSession) {
            throw Foundation::InvalidOperationError("The room cannot be left without its departure.");
        }
        auto leave = _controller._operations.LeaveRestrictedSession(message);
        if (!leave.IsValid()) leave = CompletedTask();
        const bool left = co_await within(leave);
        if (!*alive) co_return;
        if (!left) {
            leave.OnCompleted([leave] { (void)leave.Error(); });
            throw Foundation::TimeoutError("The restricted session's departure did not end.");
        }
        // Winning the race does not mean the departure succeeded, so it is awaited again to pass
        // its failure to EndRestrictedSessionAsync.
        co_await leave;
        if (!*alive) co_return;
    } else if (_controller.CanPresent()) {
        _controller._lobbyView->ShowLanding(message);
    }
    stop.Cancel();
}

// ---- the controller's account operations ----

void ZadEziApplicationController::Login() { _account->Login(); }
Task<void> ZadEziApplicationController::LogoutAsync() { return _account->LogoutAsync(); }
bool ZadEziApplicationController::CanLogout() const { return _account->CanLogout(); }

App::Runtime::ZadEziLobbySnapshot ZadEziApplicationController::AccountSnapshot(
    App::Runtime::ZadEziLobbyFlowState flow) const {
    return _account->Snapshot(flow);
}

void ZadEziApplicationController::CapturePlayAccessRestriction() { _account->CapturePlayAccessRestriction(); }
void ZadEziApplicationController::RestrictRunningStore() { _account->RestrictRunningStore(); }
void ZadEziApplicationController::InvalidatePreparedAccount() { _account->InvalidatePreparedAccount(); }
void ZadEziApplicationController::TakeAccountFolder() { _account->TakeFolder(); }
void ZadEziApplicationController::SetIdentityMismatch(bool mismatch) noexcept {
    _account->SetIdentityMismatch(mismatch);
}

const Networking::Platform::PreparedApplicationAccount& ZadEziApplicationController::PreparedAccount() const noexcept {
    return _account->Prepared();
}

bool ZadEziApplicationController::AccountReady() const noexcept { return _account->Ready(); }
bool ZadEziApplicationController::LoginBusy() const noexcept { return _account->LoginBusy(); }
bool ZadEziApplicationController::LoggingOut() const noexcept { return _account->LoggingOut(); }
bool ZadEziApplicationController::PlayAccessEnding() const noexcept { return _account->PlayAccessEnding(); }
bool ZadEziApplicationController::IdentityMismatch() const noexcept { return _account->IdentityMismatch(); }
const Task<void>& ZadEziApplicationController::LogoutTask() const noexcept { return _account->LogoutTask(); }
const Task<void>& ZadEziApplicationController::PlayAccessTask() const noexcept { return _account->PlayAccessTask(); }

// True while a room transition or any of the three account flows runs. Login refuses to start
// while this holds.
bool ZadEziApplicationController::IsTransitionInProgress() const noexcept {
    return _transition || _account->LoginBusy() || _account->LoggingOut() || _account->PlayAccessEnding();
}

// Without a network hook the network counts as available.
bool ZadEziApplicationController::NetworkAvailable() const { return !_options.HasNetwork || _options.HasNetwork(); }

// The operations hook, when set, decides alone. The bridge is asked only without it.
bool ZadEziApplicationController::RuntimeHandleExists() const {
    if (_operations.HasRuntimeHandle) return _operations.HasRuntimeHandle();
    return _options.RuntimeBridge->HasRuntime();
}

void ZadEziApplicationController::ShowTip(const std::string& text) {
    if (CanPresent()) _lobbyView->ShowTransientError(text);
}

// Waits for the task for at most the given seconds and passes on its outcome. With a bound of 10,
// a task that fails after 3 wins the race and its own error is thrown at that point, not a
// timeout. The arguments are taken by value because the coroutine uses them after it has
// suspended.
Task<void> ZadEziApplicationController::WithinAccountBound(Task<void> task, double seconds, std::string message) {
    if (!task.IsCompleted()) {
        // Shutdown ends the wait at once.
        auto stop = CancellationTokenSource::CreateLinked({_lifetime.Token()});
        const auto delay = _options.RuntimeBridge->GetEngine().DelayAsync(seconds, stop.Token());
        // The delay also ends when the lifetime token is cancelled, so shutdown leaves through
        // this same branch and throws the timeout error.
        if (!co_await AccountRaceWon(task, delay)) {
            // The abandoned work keeps running; its later failure is observed here and dropped.
            task.OnCompleted([task] { (void)task.Error(); });
            throw Foundation::TimeoutError(std::move(message));
        }
        stop.Cancel();
    }
    // Reached at once for a task that had already completed, without creating a delay.
    co_await task;
}

void ZadEziApplicationController::TransportIngress() {
    // The pumps and the restriction capture run inside (ZadEziControllerLobby::PumpPlatformIngress, CheckPlayAccess).
    if (!_disposed) _lobby->Invitations.CaptureIngress();
}

void ZadEziApplicationController::ShowLobbyViewAgain() {
    if (!_options.ShowLobbyView) return;
    auto view = _options.ShowLobbyView();
    // No view, or the one already in use, keeps the present wiring, so handlers are not subscribed
    // twice.
    if (!view || view == _lobbyView) return;
    // The old view is unwired while _lobbyView still refers to it. The personal-save subscription
    // is held apart from WireView, so it is dropped here and made again on the new view.
    UnwireView();
    _personalChoice.Reset();
    _lobbyView = std::move(view);
    WireView();
    _personalChoice = _lobbyView->Events().PersonalSaveChoiceRequested.Subscribe([this](std::optional<bool> keep) {
        if (_operations.HandlePersonalChoice) _operations.HandlePersonalChoice(keep);
    });
}

}  // namespace Quorvane::Pellowick::App::Controller
