#pragma once

// The controller's account: sign-in (the platform account within a bound, the account folder's lock, then the
// personal progress, asking the player when the copies disagree), sign-out (the room left, the cloud work waited
// for within bounds, the platform account logged out and every account-bound state forgotten) and the platform's
// play-time restriction (the running store frozen at once, then the session ended with the restriction's message).
// The controller owns it and its public account operations delegate here. Internal to the controller. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "app/profile/player_profile.hpp"
#include "app/runtime/zadezi_lobby_snapshot.hpp"
#include "core/foundation/threading/task.hpp"
#include "online/rooms/platform/prepared_account.hpp"

namespace Quorvane::Pellowick::App::Controller {

class ZadEziApplicationController;

class ZadEziControllerAccount final {
public:
    explicit ZadEziControllerAccount(ZadEziApplicationController& controller);
    ZadEziControllerAccount(const ZadEziControllerAccount&) = delete;
    ZadEziControllerAccount& operator=(const ZadEziControllerAccount&) = delete;
    ~ZadEziControllerAccount();

    // Sign-in as the controller's lobby operation: nothing while disposed or closing, during a transition or
    // while a sign-in runs; a failure logs its stage and shows one of three tips, leaving the player signed out.
    void Login();
    // Sign-out; the running sign-out's task to a second call, a tip and a completed task when it cannot run now.
    Foundation::Threading::Task<void> LogoutAsync();
    // The platform allows account log-out and the online services have an account service.
    bool CanLogout() const;
    // A signed-in player without a room: the prepared account, role None, session Authenticated.
    App::Runtime::ZadEziLobbySnapshot Snapshot(App::Runtime::ZadEziLobbyFlowState flow) const;
    // Takes a play-time restriction (dropped while disposed, closing or already ending one), freezes the running
    // store and ends the session with the restriction's message on the landing page.
    void CapturePlayAccessRestriction();
    // Freezes the running store: the kernel skips ClientIntent and Presentation, the client drops its intents.
    void RestrictRunningStore();
    // Forgets the prepared account; a running preparation becomes stale, a waiting personal choice gets none.
    void InvalidatePreparedAccount();
    // The signed-in account's folder held by this process alone, from the sign-in until the sign-out or
    // disposal; InvalidOperationError AccountFolderInUseMessage when another holds it.
    void TakeFolder();
    // Lets go of the account's folder (sign-out, disposal).
    void ReleaseFolder() { _folder.reset(); }
    void SetIdentityMismatch(bool mismatch) noexcept { _identityMismatch = mismatch; }

    const Networking::Platform::PreparedApplicationAccount& Prepared() const noexcept { return *_prepared; }
    bool Ready() const noexcept { return _ready; }
    bool LoginBusy() const noexcept { return _loginBusy; }
    bool LoggingOut() const noexcept { return _loggingOut; }
    bool PlayAccessEnding() const noexcept { return _playAccessEnding; }
    bool IdentityMismatch() const noexcept { return _identityMismatch; }
    // The running or last sign-out and end of a restricted session (completed tasks before the first).
    const Foundation::Threading::Task<void>& LogoutTask() const noexcept { return _logoutTask; }
    const Foundation::Threading::Task<void>& PlayAccessTask() const noexcept { return _playAccessTask; }

private:
    Foundation::Threading::Task<void> LoginCoreAsync();
    // `stage` names the step running ("network", "authentication", "account-folder", "personal-progress").
    Foundation::Threading::Task<void> LoginStepsAsync(std::string& stage);
    Foundation::Threading::Task<void> LogoutCoreAsync();
    Foundation::Threading::Task<void> LogoutStepsAsync();
    Foundation::Threading::Task<void> EndRestrictedSessionAsync(std::string message);
    Foundation::Threading::Task<void> EndRestrictedStepsAsync(const std::string& message);

    ZadEziApplicationController& _controller;
    // The platform account prepared for sign-in (over the online services' platform service).
    std::unique_ptr<Networking::Platform::PreparedApplicationAccount> _prepared;
    Foundation::Threading::Task<void> _logoutTask = Foundation::Threading::CompletedTask();
    Foundation::Threading::Task<void> _playAccessTask = Foundation::Threading::CompletedTask();
    // Signed in: the platform account prepared and the personal progress ready.
    bool _ready = false;
    bool _loginBusy = false;
    bool _loggingOut = false;
    bool _playAccessEnding = false;
    // An identity mismatch found by the lobby flow; a successful sign-in clears it.
    bool _identityMismatch = false;
    // The lock on the signed-in account's folder.
    std::optional<Profile::PersistentFolderLock> _folder;
};

}  // namespace Quorvane::Pellowick::App::Controller
