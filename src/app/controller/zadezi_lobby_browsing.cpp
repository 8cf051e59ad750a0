/*
 * Turns the lobby view's requests into calls on the host, which owns the runtime, the view and the
 * directory itself. Synchronous requests check the host's state, then ask for a refresh, a join or
 * a mode change; longer work runs as coroutines handed to the host as its start-up task. The
 * public and friends directories share one mode flag, which must match the mode set on the host
 * and the view. Each coroutine takes a weak reference to a liveness token first and tests it after
 * waiting, because the component or its lobby may be gone by then.
 */
#include "app/controller/zadezi_lobby_browsing.hpp"

#include <cstdint>
#include <exception>
#include <utility>

#include "app/controller/lobby_room_code.hpp"
#include "core/foundation/errors.hpp"
#include "core/runtime/online/online_game_room_properties.hpp"
#include "online/lan/lan_room_facade.hpp"
#include "presentation/ui/type_names.hpp"

namespace Quorvane::Pellowick::App::Controller {

using Foundation::Threading::Task;
using Runtime::ZadEziLobbyFlowState;

ZadEziLobbyBrowsing::ZadEziLobbyBrowsing(IZadEziBrowsingHost& host, std::function<double()> realTime)
    : _host(host), _realTime(std::move(realTime)) {
    // Rejects an empty clock at construction; otherwise calling it later would throw
    // std::bad_function_call. The check reads the member because the parameter has already been
    // moved from.
    if (!_realTime) throw Foundation::ArgumentNullError("realTime");
}

std::string ZadEziLobbyBrowsing::LanCompatibility(const ::Quorvane::Pellowick::Runtime::RuntimeLaunchOptions& options) {
    return ::Quorvane::Pellowick::Runtime::Online::LocalNetworkCompatibility(options);
}

bool ZadEziLobbyBrowsing::TryResolveJoinText(const std::string& text, bool localNetwork, std::string& roomId) {
    roomId.clear();
    if (!localNetwork) return LobbyRoomCode::TryDecode(text, roomId);
    std::string address;
    std::int32_t port = 0;
    std::string listedRoom;
    if (!Networking::Lan::LanRoomFacade::TryParseAddress(text, address, port, listedRoom)) return false;
    // The whole typed text becomes the room id. The parsed address, port and room only prove that
    // it is well formed, and after a failed parse roomId stays empty.
    roomId = text;
    return true;
}

bool ZadEziLobbyBrowsing::Idle() const {
    return !_host.IsDisposed() && !_host.IsClosing() && !_host.IsTransitionInProgress();
}

// The flow state is optional: without a lobby module the comparison is false, so this also means
// that a module exists.
bool ZadEziLobbyBrowsing::Browsing() const { return _host.LobbyFlowState() == ZadEziLobbyFlowState::Browsing; }

// The reason is taken by reference, so a caller can pass the same string that the operation in the
// first argument fills.
void ZadEziLobbyBrowsing::ShowRefusal(bool ok, const std::string& reason) {
    if (!ok && _host.CanPresent()) _host.ShowTransientError(reason);
}

void ZadEziLobbyBrowsing::StartFriendsRefresh(bool forceRooms) {
    _authorisationRestarted = false;  // the player asked: a missing authorisation restarts the directory again
    _host.TrackStartup(RefreshFriendsDirectoryAsync(true, forceRooms));
}

// Handle and generation must both match, so a later lobby that reuses the same handle address
// under a new generation does not count as the current one.
bool ZadEziLobbyBrowsing::IsCurrent(const ZadEziLobbyIdentity& lobby) const {
    return !_host.IsDisposed() && !_host.IsClosing() && _host.CurrentLobby() == lobby;
}

Task<void> ZadEziLobbyBrowsing::RefreshFriendsDirectoryAsync(bool friends, bool forceRooms) {
    std::weak_ptr<int> alive = _alive;
    auto* directory = _host.FriendsDirectoryService();
    if (directory == nullptr) {
        co_await RestartDirectoryAsync(friends);
        co_return;
    }
    // Remembered before the wait so that the fetched record can be matched to the lobby that asked
    // for it. Returning here on a null handle happens before the preparing flag and the refreshing
    // indicator are switched on.
    const ZadEziLobbyIdentity lobby = _host.CurrentLobby();
    if (lobby.Handle == nullptr) co_return;
    _friendsPreparing = true;
    _host.SetDirectoryRefreshing(true);
    bool authorisationRequired = false;
    try {
        const std::string openId = _host.AccountOpenId();
        const auto cached = directory->ReadFriendsCache(openId);
        _friendsDirectory = friends;
        _host.SetFriendsDirectoryFlags(friends);
        _host.SetDirectoryMode(friends);
        if (cached) _host.SetDirectoryAccount(cached);
        // Runs after the mode and any cached account are set, since that account's friends decide
        // which rooms are visible. The result is kept to decide later whether rooms must be
        // requested.
        const bool fresh = _host.RestoreDirectoryCache();
        auto fetched = co_await directory->GetFriendsAsync(openId);
        if (alive.expired()) co_return;
        if (IsCurrent(lobby)) {
            _authorisationRestarted = false;
            _host.SetDirectoryAccount(fetched);
            _host.MarkDirectoryReady();
            _friendsDirectory = friends;
            _host.SetFriendsDirectoryFlags(friends);
            _host.SetDirectoryMode(friends);
            // With a fresh cache and no force, the cached page stays and only the friends record
            // is renewed. A forced refresh requests rooms even then.
            if (forceRooms || !fresh) {
                std::string reason;
                ShowRefusal(_host.RefreshDirectory(false, false, reason), reason);
            }
        }
    } catch (const Networking::Platform::FriendsAuthorizationRequiredException&) {
        // One restart lets the player authorise; refused again, the refresh fails instead of restarting the
        // browsing lobby over and over (the next request of the player may restart it again).
        authorisationRequired = !std::exchange(_authorisationRestarted, true);
        // On the first refusal the exchange returns false, so a restart is due; on a second one
        // without a friends record or player request between, it returns true and the error is
        // shown.
        if (!authorisationRequired) {
            if (alive.expired()) co_return;
            _host.LogWarning("[LobbyDirectory] Friends refresh failed: " +
                             Ui::FullErrorTypeName(std::current_exception()));
            if (IsCurrent(lobby)) _host.SetDirectoryRefreshError(RefreshFailedMessage);
        }
    } catch (...) {
        if (alive.expired()) co_return;
        _host.LogWarning("[LobbyDirectory] Friends refresh failed: " + Ui::FullErrorTypeName(std::current_exception()));
        if (IsCurrent(lobby)) _host.SetDirectoryRefreshError(RefreshFailedMessage);
    }
    if (alive.expired()) co_return;
    _friendsPreparing = false;
    // Compares only the handle, so a different lobby's refreshing indicator is left alone.
    if (_host.CanPresent() && _host.CurrentLobby().Handle == lobby.Handle) _host.SetDirectoryRefreshing(false);
    // The restart happens here because C++ does not allow co_await inside a catch handler; the
    // flag carries the decision out.
    if (authorisationRequired && IsCurrent(lobby)) {
        // Drop the account so that the player can authorise, and browse again.
        _host.SetDirectoryAccount(std::nullopt);
        _host.InvalidateFriendsDirectoryCache();
        _host.ClearViewDirectoryAccount();
        co_await RestartDirectoryAsync(friends);
    }
}

Task<void> ZadEziLobbyBrowsing::RestartDirectoryAsync(bool friends) {
    std::weak_ptr<int> alive = _alive;
    co_await _host.LeaveSessionInternalAsync(false);
    // Leaving may outlast the component or the application, so no new lobby starts until this is
    // checked.
    if (alive.expired() || _host.IsDisposed() || _host.IsClosing()) co_return;
    _friendsDirectory = friends;
    _host.SetDirectoryMode(friends);
    co_await _host.StartBrowsingLobbyAsync();
}

void ZadEziLobbyBrowsing::BrowseRooms() {
    if (!_host.IsAccountReady()) return;
    // Local-network play is exempt from the connection check.
    if (_host.SessionMode() != GameSessionMode::LocalMultiplayer && !_host.HasNetwork()) {
        _host.NotifyInvite(NeedsNetworkMessage);
        return;
    }
    if (!Idle()) return;
    _directoryHome = false;
    if (Browsing()) {
        // The browsing runtime is still alive: show it again.
        _host.RenderLobbySnapshot();
        if (_friendsDirectory) {
            StartFriendsRefresh(false);
        } else if (!_host.RestoreDirectoryCache()) {
            std::string ignored;
            _host.RefreshDirectory(false, false, ignored);
        }
        return;
    }
    _friendsDirectory = false;
    _host.SetDirectoryMode(false);
    _host.ClearChoosingStore();
    _host.TrackStartup(_host.StartBrowsingLobbyAsync());
}

void ZadEziLobbyBrowsing::ChangeDirectory(bool friends) {
    if (_host.SessionMode() == GameSessionMode::LocalMultiplayer || !Idle() || !Browsing()) return;
    if (friends) {
        if (!_host.SupportsFriendsDirectory()) {
            if (_host.CanPresent()) _host.ShowTransientError(_host.FriendsUnavailableMessage());
            return;
        }
        // A friends directory already shown or being prepared is not fetched a second time.
        if (!_friendsDirectory && !_friendsPreparing) StartFriendsRefresh(false);
        return;
    }
    if (!_friendsDirectory) return;
    _friendsDirectory = false;
    _host.SetFriendsDirectoryFlags(false);
    _host.SetDirectoryMode(false);
    // A fresh cached public page spares a new request.
    if (_host.RestoreDirectoryCache()) return;
    std::string reason;
    ShowRefusal(_host.RefreshDirectory(false, false, reason), reason);
}

void ZadEziLobbyBrowsing::RefreshRooms(bool nextPage) {
    // A next page goes straight to the module even in friends mode; only a full friends refresh
    // reads the friends record again.
    if (!_friendsDirectory || nextPage) {
        if (!_host.LobbyFlowState()) return;
        std::string reason;
        ShowRefusal(_host.RefreshDirectory(nextPage, false, reason), reason);
        return;
    }
    if (Idle() && Browsing()) StartFriendsRefresh(true);
}

void ZadEziLobbyBrowsing::QuickMatch() {
    if (_friendsDirectory || !_host.LobbyFlowState()) return;
    std::string reason;
    ShowRefusal(_host.RefreshDirectory(false, true, reason), reason);
}

void ZadEziLobbyBrowsing::CancelMatch() {
    // Only a running room scan is cancelled in place. Any other state, including no module at all,
    // becomes a leave request.
    if (_host.LobbyFlowState() == ZadEziLobbyFlowState::LoadingRooms) {
        _host.CancelQuickMatch();
        return;
    }
    _host.LeaveSession();
}

void ZadEziLobbyBrowsing::PresentDirectory() {
    if (_host.CanPresent() && _host.LobbyFlowState()) _host.RenderDirectory();
}

void ZadEziLobbyBrowsing::JoinListedRoom(const std::string& roomId) {
    if (!_host.LobbyFlowState()) return;
    std::string reason;
    ShowRefusal(_host.JoinFromDirectory(roomId, reason), reason);
}

void ZadEziLobbyBrowsing::SelectMultiplayerMode(bool local) {
    // The local-network mode is built but not offered from the mode choice.
    if (local || !_host.IsAccountReady() || !Idle()) return;
    _host.TrackStartup(SelectMultiplayerModeAsync(false));
}

Task<void> ZadEziLobbyBrowsing::SelectMultiplayerModeAsync(bool local) {
    std::weak_ptr<int> alive = _alive;
    if (_host.HasRuntime()) co_await _host.LeaveSessionInternalAsync(false);
    // If a runtime still exists after the departure, the switch stops here and the mode stays
    // unchanged.
    if (alive.expired() || _host.IsDisposed() || _host.IsClosing() || _host.HasRuntime()) co_return;
    _host.ClearRequestedFriendsRoom();
    _friendsDirectory = false;
    _host.SetSessionMode(local ? GameSessionMode::LocalMultiplayer : GameSessionMode::Multiplayer);
    _host.ShowRoomBrowser(local);
    // The browser is already shown at this point, so an offline player sees it with the notice,
    // but no lobby starts.
    if (!local && !_host.HasNetwork()) {
        _host.NotifyInvite(NeedsNetworkMessage);
        co_return;
    }
    _host.ClearChoosingStore();
    _directoryHome = false;
    _host.SetDirectoryMode(false);
    // The first periodic refresh waits a full interval: chosen at 12.0 s, it is due at 17.0 s.
    _nextLanRefresh = _realTime() + LanRefreshSeconds;
    co_await _host.StartBrowsingLobbyAsync();
}

void ZadEziLobbyBrowsing::BackFromMultiplayerBrowser() {
    if (!Idle()) return;
    _host.TrackStartup(BackCoreAsync());
}

Task<void> ZadEziLobbyBrowsing::BackCoreAsync() {
    std::weak_ptr<int> alive = _alive;
    if (_host.HasRuntime()) co_await _host.LeaveSessionInternalAsync(false);
    // The landing page appears only once no runtime is left.
    if (alive.expired() || _host.IsDisposed() || _host.IsClosing() || _host.HasRuntime()) co_return;
    _host.ClearChoosingStore();
    _host.ShowLanding({});
}

void ZadEziLobbyBrowsing::TickLanDirectory() {
    if (_host.SessionMode() != GameSessionMode::LocalMultiplayer || _directoryHome || _host.IsChoosingStore()) return;
    if (!_host.CanPresent() || _host.IsTransitionInProgress()) return;
    if (!_host.IsRoomBrowserVisible() || _host.IsEditingHostAddress() || !Browsing()) return;
    const double now = _realTime();
    if (now < _nextLanRefresh) return;
    // Counted from now, not from the missed deadline, so a long gap causes one refresh and no
    // burst: due at 17.0 s but ticked at 30.0 s, the next is due at 35.0 s. Set before the call,
    // so a refused refresh waits as well.
    _nextLanRefresh = now + LanRefreshSeconds;
    std::string ignored;  // the periodic refresh ignores refusals
    _host.RefreshDirectory(false, false, ignored);
}

}  // namespace Quorvane::Pellowick::App::Controller
