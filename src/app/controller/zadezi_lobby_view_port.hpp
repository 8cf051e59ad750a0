#pragma once

// What the application controller asks of the lobby view. The view never calls the controller: the controller
// calls the operations below and subscribes to the view's request events, one event for every press. The lobby
// view (app/lobby_view) implements this; a stand-in for tests is a few lines.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/runtime/zadezi_lobby_snapshot.hpp"
#include "online/rooms/contract/room_records.hpp"
#include "core/foundation/event.hpp"
#include "features/personal/sync/personal_progress_service.hpp"

namespace Quorvane::Pellowick::App::Controller {

// One event per press on the lobby view; the controller wires each to one of its operations.
struct ZadEziLobbyViewEvents {
    Foundation::Event<> SinglePlayerRequested;
    Foundation::Event<> LoginRequested;
    Foundation::Event<> CouponsRequested;
    Foundation::Event<> BrowseRequested;
    Foundation::Event<bool> MultiplayerModeRequested;
    Foundation::Event<bool> DirectoryModeRequested;
    Foundation::Event<bool> RefreshRequested;
    Foundation::Event<> QuickMatchRequested;
    Foundation::Event<> CancelMatchRequested;
    Foundation::Event<std::string> JoinListedRequested;  // the listed room's id
    Foundation::Event<> BrowserBackRequested;
    Foundation::Event<> LeaderboardRequested;
    Foundation::Event<> CreateRequested;
    Foundation::Event<> StoresRequested;  // the room browser's 创建房间: the store page for a room
    Foundation::Event<> SettingsRequested;
    Foundation::Event<std::string> JoinRequested;  // the typed room code
    Foundation::Event<> CopyRoomRequested;
    Foundation::Event<> InviteRequested;
    Foundation::Event<> StartRequested;
    Foundation::Event<> ReadyRequested;
    Foundation::Event<> RetryRequested;
    Foundation::Event<> ExitRequested;
    // The answer to the personal save question: keep the cloud copy, keep the local one, or none (cancelled).
    Foundation::Event<std::optional<bool>> PersonalSaveChoiceRequested;
};

class IZadEziLobbyView {
public:
    virtual ~IZadEziLobbyView() = default;

    // The landing page; `error` is shown on it unless empty.
    virtual void ShowLanding(const std::string& error) = 0;
    // Busy: presses are refused and `status` (possibly empty) is shown.
    virtual void SetBusy(bool busy, const std::string& status) = 0;
    // What the platform offers: rankings, the empty friends directory's text, invitations.
    virtual void SetPlatformCapabilities(bool supportsLeaderboards, const std::string& emptyFriendsMessage,
                                         bool supportsInvitations) = 0;
    // The sign-in button's state.
    virtual void SetSignInState(bool ready, bool busy) = 0;
    // Offers the sign-in campaign (not on the desktop store).
    virtual void EnableSignInCampaign() = 0;
    // The lobby backdrop's camera motion (the device setting).
    virtual void SetLobbyCameraMotion(bool enabled) = 0;
    // The signed-in account's open id for the room directory, or none once signed out.
    virtual void SetDirectoryAccount(const std::optional<std::string>& /*openId*/) {}
    // A short tip for the player (a failure or a notice); it fades by itself.
    virtual void ShowTransientError(const std::string& /*text*/) {}
    // The advert coupon counter: the balance text ("—" without a profile), whether earning is offered and
    // whether a milestone reward waits to be claimed.
    virtual void PresentCoupons(const std::string& /*balance*/, bool /*earning*/, bool /*milestone*/) {}
    // The personal save question: the two copies that disagree (none: the progress could not be read) and the
    // personal progress's own message; the answer arrives as PersonalSaveChoiceRequested.
    virtual void ShowPersonalSaveDialog(
        const std::optional<Features::Personal::Sync::PersonalSaveConflict>& /*conflict*/,
        const std::string& /*message*/) {}
    // The personal save status line (the personal progress's message and any clean-up still waiting).
    virtual void SetPersonalSaveStatus(const std::string& /*status*/) {}
    // The transition overlay over the lobby with its text; `cancellable` offers the cancel button.
    virtual void ShowTransition(const std::string& /*text*/, bool /*cancellable*/) {}
    // Closes the transition overlay, at once or fading.
    virtual void CloseTransition(bool /*immediately*/) {}
    // The room browser: shown for the local network or online, its directory mode (friends or public), the
    // refreshing indicator and the directory's error line (empty clears it).
    virtual void ShowRoomBrowser(bool /*local*/) {}
    virtual void SetDirectoryMode(bool /*friends*/) {}
    virtual void SetDirectoryRefreshing(bool /*refreshing*/) {}
    virtual void SetDirectoryRefreshError(const std::string& /*message*/) {}
    virtual bool IsRoomBrowserVisible() const { return false; }
    // The room directory's current listings and whether more pages exist.
    virtual void RenderDirectory(const std::vector<Networking::ZadEzi::ZadEziRoomListing>& /*rooms*/,
                                 bool /*hasMore*/) {}
    // Whether the player is typing the host's address (the local-network refresh waits meanwhile).
    virtual bool IsEditingHostAddress() const { return false; }
    // The overlay's question with its two answers ("" for no second button); `answer` runs once with the choice.
    virtual void ShowTransitionChoice(const std::string& /*text*/, const std::string& /*accept*/,
                                      const std::string& /*decline*/, std::function<void(bool)> /*answer*/) {}
    // The room as the lobby snapshot shows it (players, ready marks, the start and ready buttons).
    virtual void RenderLobby(const App::Runtime::ZadEziLobbySnapshot& /*snapshot*/) {}
    // The create page's visibility choice for the room being created.
    virtual bool PublicRoomRequested() const { return false; }
    virtual bool FriendsRoomRequested() const { return false; }
    // The view's request events; they live as long as the view.
    virtual ZadEziLobbyViewEvents& Events() = 0;

protected:
    IZadEziLobbyView() = default;
    IZadEziLobbyView(const IZadEziLobbyView&) = default;
    IZadEziLobbyView& operator=(const IZadEziLobbyView&) = default;
};

}  // namespace Quorvane::Pellowick::App::Controller
