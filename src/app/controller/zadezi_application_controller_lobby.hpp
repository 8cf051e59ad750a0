/*
 * Answers the invitation and browsing components' questions about the session and carries out
 * their requests, using one object for both interfaces. A method that both interfaces declare is
 * overridden once, so the two components cannot receive different answers. The inline overrides
 * read the controller at the time of the call and cache nothing. Calls in the other direction
 * start in the controller, which uses the two public component members directly.
 */
#pragma once

// The controller's side of the invitation and browsing components: one object implements both host ports over
// the controller and owns the two components. The lobby module's side (its snapshot, flow state, directory and
// runtime handle, the store choice) comes from the controller's rooms (defined in
// zadezi_application_controller_rooms.cpp); the friends-directory flags and the directory account are kept on
// the room's handle and lobby module. Internal to the controller.

#include <optional>
#include <string>

#include "app/controller/zadezi_application_controller.hpp"
#include "app/controller/zadezi_lobby_browsing.hpp"
#include "app/controller/zadezi_lobby_invitations.hpp"

namespace Quorvane::Pellowick::App::Controller {

// The components are constructed with a reference to this object, so it must stay at one address
// for as long as they use it.
class ZadEziControllerLobby final : public IZadEziInvitationHost, public IZadEziBrowsingHost {
public:
    explicit ZadEziControllerLobby(ZadEziApplicationController& controller);

    // Both ports.
    bool IsDisposed() const override { return _controller.IsDisposed(); }
    bool IsClosing() const override { return _controller.IsClosing(); }
    bool IsAccountReady() const override { return _controller.AccountReady(); }
    bool IsTransitionInProgress() const override { return _controller.IsTransitionInProgress(); }
    bool HasRuntime() const override;
    bool HasNetwork() const override { return _controller.NetworkAvailable(); }
    GameSessionMode SessionMode() const override { return _controller.SessionMode; }
    void NotifyInvite(const std::string& message) override;
    // Warnings go to the controller's ordinary log with no prefix added, so the caller supplies
    // any tag.
    void LogWarning(const std::string& line) override { _controller.Log(line); }

    // The invitation port.
    bool IsLoggingOut() const override { return _controller.LoggingOut(); }
    bool IsEndingPlaySession() const override { return _controller.PlayAccessEnding(); }
    bool IsLobbyWorkRunning() const override;
    const Runtime::ZadEziLobbySnapshot* LobbySnapshot() const override;
    bool SupportsInvitations() const override { return _controller.SupportsInvitations(); }
    // Borrowed from the controller's smart pointer; callers must not delete it.
    Networking::Platform::IOnlinePlatformService* Platform() const override { return _controller.Platform().get(); }
    void PumpPlatformIngress() override;
    void CheckPlayAccess() override { _controller.CapturePlayAccessRestriction(); }
    // Returns false if no dialog could be presented, and the answer may then never be called.
    bool PresentConfirmation(bool host, std::function<void(bool)> answer) override;
    void CloseConfirmation() override;
    // Ends on the landing page, unlike LeaveSessionInternalAsync called with false.
    Foundation::Threading::Task<void> LeaveSessionAsync() override;
    void EnterOnlineMode() override;
    Foundation::Threading::Task<void> StartGuestLobbyAsync(const std::string& roomId) override;

    // The browsing port.
    bool CanPresent() const override { return _controller.CanPresent(); }
    // Changes only the mode. EnterOnlineMode also sends the platform's capabilities to the view.
    void SetSessionMode(GameSessionMode mode) override { _controller.SessionMode = mode; }
    bool IsChoosingStore() const override;
    void ClearChoosingStore() override;
    void ClearRequestedFriendsRoom() override;
    std::optional<Runtime::ZadEziLobbyFlowState> LobbyFlowState() const override;
    bool RefreshDirectory(bool nextPage, bool quickMatch, std::string& reason) override;
    bool JoinFromDirectory(const std::string& roomId, std::string& reason) override;
    void CancelQuickMatch() override;
    bool RestoreDirectoryCache() override;
    void SetFriendsDirectoryFlags(bool friends) override;
    bool SupportsFriendsDirectory() const override;
    std::string FriendsUnavailableMessage() const override { return _controller.Online().EmptyFriendsMessage(); }
    // Null when the platform does not implement a friends directory.
    Networking::Platform::IOnlineFriendsDirectory* FriendsDirectoryService() const override;
    std::string AccountOpenId() const override;
    ZadEziLobbyIdentity CurrentLobby() const override;
    void SetDirectoryAccount(const std::optional<Networking::ZadEzi::ZadEziAccountInfo>& account) override;
    void MarkDirectoryReady() override;
    void InvalidateFriendsDirectoryCache() override;
    void RenderLobbySnapshot() override;
    void RenderDirectory() override;
    void SetDirectoryMode(bool friends) override;
    void ShowRoomBrowser(bool local) override;
    void ShowLanding(const std::string& message) override;
    bool IsRoomBrowserVisible() const override;
    bool IsEditingHostAddress() const override;
    void ShowTransientError(const std::string& message) override;
    void SetDirectoryRefreshing(bool refreshing) override;
    void SetDirectoryRefreshError(const std::string& message) override;
    void ClearViewDirectoryAccount() override;
    Foundation::Threading::Task<void> StartBrowsingLobbyAsync() override;
    Foundation::Threading::Task<void> LeaveSessionInternalAsync(bool showLanding) override;
    // Goes through the controller's exit handling and returns no task, so a caller that must wait
    // for the departure needs one of the asynchronous forms.
    void LeaveSession() override { _controller.HandleExitRequested(); }
    // Hands the task to the same tracking that StartGuestLobbyAsync already uses, so a task from
    // that method does not need to be passed in again.
    void TrackStartup(Foundation::Threading::Task<void> task) override {
        _controller.TrackLobbyOperation(std::move(task));
    }

    // Both components are public because the controller's entry points call them directly. They
    // are built in this order and destroyed in reverse, so Browsing goes first.
    ZadEziLobbyInvitations Invitations;
    ZadEziLobbyBrowsing Browsing;

private:
    // Not owned, and bound only after both components have been built; the controller must outlive
    // this object.
    ZadEziApplicationController& _controller;
};

}  // namespace Quorvane::Pellowick::App::Controller
