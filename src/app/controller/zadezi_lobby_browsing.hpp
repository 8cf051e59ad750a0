#pragma once

// The browsing side of the controller: the play-mode choice, the public or friends room directory, refresh,
// paging, quick match and its cancellation, joining a listed room or a typed code, going back, and the
// local-network variant (its compatibility text and the periodic directory refresh). The directory itself lives
// in the lobby runtime module; this component only chooses the mode, triggers operations and shows refusals.
// The controller implements `IZadEziBrowsingHost` and binds the lobby view's requests to the operations below.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/controller/zadezi_application_controller.hpp"
#include "app/runtime/zadezi_lobby_snapshot.hpp"
#include "core/foundation/threading/task.hpp"
#include "core/runtime/settings/runtime_launch_options.hpp"
#include "online/rooms/platform/online_platform.hpp"

namespace Quorvane::Pellowick::App::Controller {

// Which lobby runs: its runtime handle and the controller's runtime generation. A friends refresh drops its
// result when the lobby changed while it waited.
struct ZadEziLobbyIdentity {
    const void* Handle = nullptr;
    std::int32_t Generation = 0;
    bool operator==(const ZadEziLobbyIdentity&) const = default;
};

// What the browsing operations read of the controller and ask it to do.
class IZadEziBrowsingHost {
public:
    virtual ~IZadEziBrowsingHost() = default;

    virtual bool IsDisposed() const = 0;
    virtual bool IsClosing() const = 0;
    virtual bool IsTransitionInProgress() const = 0;
    virtual bool IsAccountReady() const = 0;
    virtual bool HasNetwork() const = 0;
    // Not disposed or closing, with a lobby view on a ready UI root.
    virtual bool CanPresent() const = 0;
    virtual bool HasRuntime() const = 0;
    virtual GameSessionMode SessionMode() const = 0;
    virtual void SetSessionMode(GameSessionMode mode) = 0;
    virtual bool IsChoosingStore() const = 0;
    virtual void ClearChoosingStore() = 0;
    virtual void ClearRequestedFriendsRoom() = 0;

    // The lobby module's flow state; none without a module.
    virtual std::optional<Runtime::ZadEziLobbyFlowState> LobbyFlowState() const = 0;
    // The module's directory operations (each false with the module's reason when refused or without a module).
    virtual bool RefreshDirectory(bool nextPage, bool quickMatch, std::string& reason) = 0;
    virtual bool JoinFromDirectory(const std::string& roomId, std::string& reason) = 0;
    virtual void CancelQuickMatch() = 0;
    // Restores the module's cached directory page; true when the cache was fresh.
    virtual bool RestoreDirectoryCache() = 0;
    // The handle's and the module's friends-directory flags.
    virtual void SetFriendsDirectoryFlags(bool friends) = 0;
    virtual bool SupportsFriendsDirectory() const = 0;
    // The online services' text for a platform without friends.
    virtual std::string FriendsUnavailableMessage() const = 0;
    // The platform service's friends directory, or null when it has none.
    virtual Networking::Platform::IOnlineFriendsDirectory* FriendsDirectoryService() const = 0;
    // The signed-in account's open id.
    virtual std::string AccountOpenId() const = 0;
    // The running lobby (a null handle without one).
    virtual ZadEziLobbyIdentity CurrentLobby() const = 0;
    // The handle's directory account, whose friends decide which rooms are visible; none clears it.
    virtual void SetDirectoryAccount(const std::optional<Networking::ZadEzi::ZadEziAccountInfo>& account) = 0;
    // The module may list its directory now.
    virtual void MarkDirectoryReady() = 0;
    virtual void InvalidateFriendsDirectoryCache() = 0;
    virtual void LogWarning(const std::string& line) = 0;

    // The lobby view.
    virtual void RenderLobbySnapshot() = 0;
    // The module's listings and whether more pages exist.
    virtual void RenderDirectory() = 0;
    virtual void SetDirectoryMode(bool friends) = 0;
    // The local flag, the platform's capabilities and the room browser shown.
    virtual void ShowRoomBrowser(bool local) = 0;
    virtual void ShowLanding(const std::string& message) = 0;
    virtual bool IsRoomBrowserVisible() const = 0;
    virtual bool IsEditingHostAddress() const = 0;
    virtual void ShowTransientError(const std::string& message) = 0;
    virtual void NotifyInvite(const std::string& message) = 0;
    // The directory's refreshing indicator, its error line and the account shown with it.
    virtual void SetDirectoryRefreshing(bool refreshing) = 0;
    virtual void SetDirectoryRefreshError(const std::string& message) = 0;
    virtual void ClearViewDirectoryAccount() = 0;

    // Lobby work.
    // Starts the lobby as a browsing guest; the task of that start.
    virtual Foundation::Threading::Task<void> StartBrowsingLobbyAsync() = 0;
    // The staged departure; `showLanding` shows the landing page afterwards.
    virtual Foundation::Threading::Task<void> LeaveSessionInternalAsync(bool showLanding) = 0;
    // The player's leave request (cancel outside a quick-match scan).
    virtual void LeaveSession() = 0;
    // Keeps `task` as the controller's start-up task.
    virtual void TrackStartup(Foundation::Threading::Task<void> task) = 0;

protected:
    IZadEziBrowsingHost() = default;
    IZadEziBrowsingHost(const IZadEziBrowsingHost&) = default;
    IZadEziBrowsingHost& operator=(const IZadEziBrowsingHost&) = default;
};

class ZadEziLobbyBrowsing final {
public:
    static constexpr const char* NeedsNetworkMessage = "多人游戏需要联网。";
    static constexpr const char* BadHostAddressMessage = "请输入有效的房主 IP 地址。";
    static constexpr const char* BadRoomCodeMessage = "房间码格式不正确。";
    static constexpr const char* RefreshFailedMessage = "刷新失败，请重试。";
    static constexpr double LanRefreshSeconds = 5.0;
    static constexpr std::int32_t LanRoomPort = 47741;

    // `realTime`: real seconds since start-up. The host outlives the component.
    ZadEziLobbyBrowsing(IZadEziBrowsingHost& host, std::function<double()> realTime);
    ZadEziLobbyBrowsing(const ZadEziLobbyBrowsing&) = delete;
    ZadEziLobbyBrowsing& operator=(const ZadEziLobbyBrowsing&) = delete;

    // The local-network room's compatibility text: ["64", build version, catalog version, catalog hash].
    static std::string LanCompatibility(const ::Quorvane::Pellowick::Runtime::RuntimeLaunchOptions& options);
    // The room id a typed text names: a host address in local-network mode, else a room code or bare numeric id.
    static bool TryResolveJoinText(const std::string& text, bool localNetwork, std::string& roomId);

    // The lobby view's requests.
    void BrowseRooms();
    // Only the online mode can be chosen: a request for the local network is ignored.
    void SelectMultiplayerMode(bool local);
    void ChangeDirectory(bool friends);
    void RefreshRooms(bool nextPage);
    void QuickMatch();
    void CancelMatch();
    void JoinListedRoom(const std::string& roomId);
    void BackFromMultiplayerBrowser();
    // On the module's DirectoryChanged.
    void PresentDirectory();
    // Enters a play mode: leaves a running runtime, shows the browser and starts a browsing lobby.
    Foundation::Threading::Task<void> SelectMultiplayerModeAsync(bool local);
    // Every frame (from the leaderboard tick): the local-network directory's refresh every 5 s.
    void TickLanDirectory();
    // Reads the friends record (cached, then fetched) for the directory in the requested mode; a platform without
    // a friends directory, or one that needs the player's authorisation, restarts the browsing lobby instead
    // (for the authorisation once, until a friends record comes or the player asks again).
    Foundation::Threading::Task<void> RefreshFriendsDirectoryAsync(bool friends, bool forceRooms);
    // Leaves the session without the landing page and starts browsing again in the requested mode.
    Foundation::Threading::Task<void> RestartDirectoryAsync(bool friends);
    bool IsPreparingFriends() const noexcept { return _friendsPreparing; }

    bool FriendsDirectory() const noexcept { return _friendsDirectory; }
    // Set by the friends refresh and the directory restart.
    void SetFriendsDirectory(bool friends) noexcept { _friendsDirectory = friends; }
    // The landing page is shown while the browsing runtime stays.
    bool DirectoryHome() const noexcept { return _directoryHome; }
    void SetDirectoryHome(bool home) noexcept { _directoryHome = home; }
    double NextLanRefresh() const noexcept { return _nextLanRefresh; }

private:
    bool Idle() const;
    bool Browsing() const;
    bool IsCurrent(const ZadEziLobbyIdentity& lobby) const;
    void ShowRefusal(bool ok, const std::string& reason);
    void StartFriendsRefresh(bool forceRooms);
    Foundation::Threading::Task<void> BackCoreAsync();

    IZadEziBrowsingHost& _host;
    std::function<double()> _realTime;
    bool _friendsDirectory = false;
    bool _directoryHome = false;
    bool _friendsPreparing = false;
    // The directory was restarted for a missing friends authorisation and no friends record came since.
    bool _authorisationRestarted = false;
    double _nextLanRefresh = 0.0;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace Quorvane::Pellowick::App::Controller
