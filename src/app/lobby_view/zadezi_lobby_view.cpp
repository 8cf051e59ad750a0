/*
 * Drives the lobby screen: it turns button presses into events for the application and turns
 * snapshots, login state and busy state into what is shown. Input goes out through the events, and
 * the answer comes back through Render, SetBusy or SetLoginState. These store their values first
 * and then let RefreshGroups derive visibility and RefreshInteractable derive which controls
 * respond. While a transition covers the screen, Render and SetBusy store state without drawing
 * it, and SetTransitionCovered catches up afterwards. The parts have to be set before
 * OnInitialized runs.
 */
#include "app/lobby_view/zadezi_lobby_view.hpp"

#include "app/controller/lobby_room_code.hpp"
#include "app/lobby_view/lobby_backdrop.hpp"
#include "app/lobby_view/lobby_texts.hpp"
#include "app/lobby_view/lobby_view_helpers.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "presentation/ui/widgets/ui_layout_fitters.hpp"

namespace Quorvane::Pellowick::App::LobbyView {
namespace {

using Runtime::ZadEziLobbyFlowState;
using Runtime::ZadEziLobbyRole;
using namespace Parts;

}  // namespace

// Replaces the way room ids are turned into codes. If its Encode is empty, Render uses
// LobbyRoomCode instead.
void ZadEziLobbyView::SetRoomCodeFormat(LobbyRoomCodeFormat format) { _roomCodes = std::move(format); }

// Milliseconds in UTC. A clock set on the view takes precedence over the engine's time, and the
// sign-in period is judged by it.
std::int64_t ZadEziLobbyView::UtcNow() const {
    return _utcClock ? _utcClock() : GetEngine().Time().UtcNowMilliseconds();
}

std::int32_t ZadEziLobbyView::UtcOffsetMinutes() const { return GetEngine().Device().UtcOffsetMinutes(); }

// Covers the parts the view cannot work without. Others, such as the invite, coupon and sign-in
// parts, may be null and are tested or skipped where they are used. A wrong number of room rows
// counts as missing too.
void ZadEziLobbyView::CheckReferences() const {
    const auto& p = _parts;
    const bool present =
        p.LandingGroup && p.RoomGroup && p.StatusText && p.AccountText && p.RoomText && p.PlayersText && p.HintText &&
        p.RoomIdInput && p.CreateButton && p.JoinButton && p.CopyRoomButton && p.StartButton && p.RetryButton &&
        p.ExitButton && p.Backdrop && p.MenuGroup && p.JoinGroup && p.SessionShade && p.JoinMenuButton &&
        p.SettingsButton && p.JoinBackButton && p.VersionText && p.HomeArtwork && p.CreateGroup && p.OpenCreateButton &&
        p.BrowserCreateButton && p.CreateBackButton && p.RoomNameInput && p.PublicRoomToggle && p.FriendsRoomToggle &&
        p.PrivateRoomToggle && p.PublicDirectoryButton && p.FriendsDirectoryButton && p.QuickMatchButton &&
        p.RefreshRoomsButton && p.NextRoomsButton && p.CancelMatchButton && p.OnlyAvailableToggle &&
        p.DirectoryStatus && p.RoomRows.size() == PageSize;
    // Starts from the first result, so one flag carries both checks and a single exception covers
    // either failure.
    bool rows = present;
    for (const auto& row : p.RoomRows) rows = rows && row.Button && row.Label && row.Count && row.Action;
    if (!rows) throw Foundation::InvalidOperationError(MissingReferences);
}

// The check comes first because the wiring below dereferences parts directly. ShowLanding comes
// last, once all handlers are bound, and puts the view in its starting state.
void ZadEziLobbyView::OnInitialized() {
    CheckReferences();
    WireLobbyButtons();
    WireDirectoryButtons();
    // The join button depends on whether the code field is blank, so it is evaluated again on each
    // edit. The subscription is kept in _listeners because the handler uses this view and has to
    // end with it.
    _listeners.push_back(_parts.RoomIdInput->OnValueChanged().Subscribe([this](const std::string&) {
        RefreshInteractable();
    }));
    WireMultiplayerCallbacks();
    UpdateVisibilityHint();
    WireStoreCallbacks();
    _parts.VersionText->SetText("v" + _version);
    ShowLanding({});
}

// The handlers test the login flags at the moment of the press, so a later SetLoginState takes
// effect without binding again.
void ZadEziLobbyView::WireLobbyButtons() {
    BindButton(_parts.LoginButton, [this] {
        if (!_loginBusy) LoginRequested.Raise();
    });
    BindButton(_parts.OpenCreateButton, [this] {
        if (!_loginRequired) SinglePlayerRequested.Raise();
    });
    BindButton(_parts.JoinMenuButton, [this] {
        if (!_loginRequired) MultiplayerModeRequested.Raise(false);
    });
    BindButton(_parts.SettingsButton, [this] { SettingsRequested.Raise(); });
    BindButton(_parts.LeaderboardButton, [this] { LeaderboardRequested.Raise(); });
    BindButton(_parts.CouponPlus, [this] { CouponsRequested.Raise(); });
    BindButton(_parts.CopyRoomButton, [this] { CopyRoomRequested.Raise(); });
    BindButton(_parts.InviteButton, [this] { InviteRequested.Raise(); });
    BindButton(_parts.StartButton, [this] { PressStart(); });
    BindButton(_parts.RetryButton, [this] { RetryRequested.Raise(); });
    BindButton(_parts.ExitButton, [this] { ExitRequested.Raise(); });
}

void ZadEziLobbyView::WireMultiplayerCallbacks() {
    // These parts are checked here because CheckReferences does not include them.
    if (!_parts.MultiplayerSelectionGroup || !_parts.LocalMultiplayerButton || !_parts.OnlineMultiplayerButton ||
        !_parts.MultiplayerBackButton) {
        throw Foundation::InvalidOperationError("ZadEzi lobby view is missing its multiplayer selection bindings.");
    }
    // The local entry is hidden and gets no handler here; the online entry raises the same event
    // and value as the multiplayer button in the menu.
    Show(_parts.LocalMultiplayerButton, false);
    BindButton(_parts.OnlineMultiplayerButton, [this] { MultiplayerModeRequested.Raise(false); });
    BindButton(_parts.MultiplayerBackButton, [this] { ShowLanding({}); });
}

// One button serves both roles: a guest changes readiness, and any other case, including no
// snapshot, asks to start. RefreshInteractable picks caption and usability by the same role test,
// so keep the two in line.
void ZadEziLobbyView::PressStart() {
    if (_snapshot && _snapshot->Role() == ZadEziLobbyRole::Guest) {
        ReadyRequested.Raise();
    } else {
        StartRequested.Raise();
    }
}

void ZadEziLobbyView::SetMessage(const std::string& text) {
    // Blank text is dropped, so ShowLanding({}) returns to the menu without a tip.
    if (!Blank(text)) ShowTip(text, Ui::UiTipKind::Normal);
}

bool ZadEziLobbyView::DirectoryState() const {
    return _snapshot && (_snapshot->FlowState() == ZadEziLobbyFlowState::Browsing ||
                         _snapshot->FlowState() == ZadEziLobbyFlowState::LoadingRooms);
}
bool ZadEziLobbyView::StoreSelection() const {
    return _snapshot && _snapshot->FlowState() == ZadEziLobbyFlowState::SelectingStore;
}
bool ZadEziLobbyView::InRoom() const { return _snapshot && !Blank(_snapshot->RoomId()); }
// Without a snapshot the forms are open, as on the landing page. With one, they are open while
// browsing with no refresh running, or while a store is selected; LoadingRooms, for example, keeps
// them closed.
bool ZadEziLobbyView::FormsEnabled() const {
    if (_busy) return false;
    if (!_snapshot) return true;
    return (_snapshot->FlowState() == ZadEziLobbyFlowState::Browsing && !_directoryRefreshing) || StoreSelection();
}
// Stricter than FormsEnabled: it needs a snapshot in the Browsing state, so neither the landing
// page nor store selection counts.
bool ZadEziLobbyView::BrowsingReady() const {
    return !_busy && !_directoryRefreshing && _snapshot && _snapshot->FlowState() == ZadEziLobbyFlowState::Browsing;
}

// Drops the session state and returns to the home page. The state is cleared before the refresh
// calls because they read it. Forgetting the last error lets the same message appear again in the
// next session.
void ZadEziLobbyView::ShowLanding(const std::string& error) {
    _snapshot.reset();
    _lastSnapshotError.reset();
    _busy = false;
    Show(_parts.LandingGroup, true);
    Show(_parts.RoomGroup, false);
    Show(_parts.ProgressGroup, false);
    for (auto* label : {_parts.StatusText, _parts.AccountText, _parts.RoomText, _parts.PlayersText, _parts.HintText}) {
        Write(label, "");
    }
    _page = MenuPage::Home;
    SetMessage(error);
    Show(_parts.RetryButton, false);
    Show(_parts.ExitButton, false);
    RefreshGroups();
    RefreshInteractable();
}

// Sets the flags first because RefreshGroups reads them. For example, ready false with busy true
// leaves the login button visible but disabled and hides the single-player and multiplayer
// entries.
void ZadEziLobbyView::SetLoginState(bool ready, bool busy) {
    _loginBusy = busy;
    _loginRequired = !ready;
    Caption(_parts.OpenCreateButton, "单人游戏");
    Show(_parts.OpenCreateButton, ready);
    Usable(_parts.OpenCreateButton, !busy);
    Show(_parts.LoginButton, !ready);
    Usable(_parts.LoginButton, !busy);
    Caption(_parts.JoinMenuButton, "多人游戏");
    Show(_parts.JoinMenuButton, ready);
    Show(_parts.SettingsButton, ready);
    Show(_parts.LeaderboardButton, ready && _leaderboardsSupported);
    RefreshGroups();
}

void ZadEziLobbyView::SetBusy(bool busy, const std::string& status) {
    _busy = busy;
    // Under the cover only the flag is kept; the status text is dropped, and the groups are
    // refreshed when the cover is lifted.
    if (_transitionCovered) return;
    if (!Blank(status)) Write(_parts.StatusText, status);
    RefreshGroups();
    RefreshInteractable();
}

// Derives the visible groups from page, busy flag and snapshot, so call it after changing any of
// them. With no snapshot and busy set, the landing page gives way to shade and progress; with a
// Browsing snapshot on the Join page and not busy, the join panel shows without either.
void ZadEziLobbyView::RefreshGroups() {
    const bool none = !_snapshot;
    if (_busy || _page != MenuPage::Create) CloseWarning();
    Show(_parts.StoreGroup, !_busy && _page == MenuPage::Stores && (none || StoreSelection()));
    // The dialog is not a child of the store page and would stay open when the page changes. A
    // personal dialog is exempt and survives this.
    if ((_busy || (_page != MenuPage::Create && _page != MenuPage::Stores)) && !_personalDialog) {
        Show(_parts.StoreDialog, false);
    }
    Show(_parts.LandingGroup, !_busy && none);
    Show(_parts.HomeArtwork, _page == MenuPage::Home && !_busy && none);
    Show(_parts.CreateGroup, !_busy && _page == MenuPage::Create && (none || DirectoryState() || StoreSelection()));
    Show(_parts.SessionShade, _busy || (_snapshot && !DirectoryState() && !StoreSelection()));
    Show(_parts.MenuGroup, _page == MenuPage::Home);
    Show(_parts.SettingsButton, _page == MenuPage::Home && !_loginRequired && !_busy && none);
    // Has to follow the settings button, since the sign-in rule reads whether that button is
    // active.
    RefreshSignInButton();
    Show(_parts.MultiplayerSelectionGroup, _page == MenuPage::MultiplayerSelection && !_busy && none);
    Show(_parts.JoinGroup, !_busy && _page == MenuPage::Join && (none || DirectoryState()));
    Show(_parts.RoomGroup, InRoom());
    Show(_parts.ProgressGroup,
         !InRoom() && ((_snapshot && !DirectoryState() && !StoreSelection()) || (none && _busy)));
    if (_parts.CouponHud != nullptr) {
        // Evaluated last because it asks whether the menu is active in the hierarchy, which
        // depends on both the landing and the menu group set above.
        Show(_parts.CouponHud, !_loginRequired && _parts.MenuGroup->ActiveInHierarchy());
    }
}

void ZadEziLobbyView::RefreshInteractable() {
    const bool forms = FormsEnabled();
    const auto& p = _parts;
    Usable(p.CreateButton, forms && !_storesBusy && !Blank(p.RoomNameInput->Text()));
    for (auto* toggle : {p.PublicRoomToggle, p.FriendsRoomToggle, p.PrivateRoomToggle}) Usable(toggle, forms && !_storesBusy);
    Usable(p.RoomNameInput, forms && !_storesBusy && !p.RoomNameInput->ReadOnly());
    Usable(p.RoomIdInput, forms);
    Usable(p.JoinButton, forms && !Blank(p.RoomIdInput->Text()));
    Usable(p.SignInButton, forms);
    Usable(p.LeaderboardButton, forms);
    Usable(p.CopyRoomButton, !_busy && InRoom());
    if (p.InviteButton != nullptr) {
        Usable(p.InviteButton, _supportsInvitations && !_busy && _snapshot && _snapshot->CanInviteFriends());
        // InRoom is tested first, so the snapshot is not read when there is none. With 4 players
        // and a maximum of 4 the caption changes to the full-room text.
        const bool full = InRoom() && static_cast<std::int32_t>(_snapshot->Players().size()) >= _snapshot->MaximumPlayers();
        Caption(p.InviteButton, full ? "房间已满" : "邀请好友");
    }
    Show(p.StartButton, InRoom());
    const bool guest = _snapshot && _snapshot->Role() == ZadEziLobbyRole::Guest;
    Usable(p.StartButton, !_busy && _snapshot && (guest ? _snapshot->CanChangeReady() : _snapshot->CanStartGameplay()));
    if (guest) {
        // A pending change takes precedence over the current readiness, so the caption shows the
        // update until the answer has arrived.
        Caption(p.StartButton, _snapshot->ReadyChangePending() ? "正在更新…"
                               : _snapshot->LocalPlayerReady()  ? "取消准备"
                                                                : "准备");
    } else {
        Caption(p.StartButton, "开始游戏");
    }
    Usable(p.RetryButton, !_busy && _snapshot && _snapshot->Error() && _snapshot->Error()->IsRetryable());
    Usable(p.ExitButton, !_busy && _snapshot.has_value());
    RefreshDirectoryInteractable();
}

void ZadEziLobbyView::Render(const std::optional<Runtime::ZadEziLobbySnapshot>& snapshot) {
    // An empty snapshot is ignored and the last one stays; ShowLanding is the way to clear it.
    if (!snapshot) return;
    _snapshot = snapshot;
    const auto& error = _snapshot->Error();
    if (_transitionCovered) {
        // Records the error without a tip. When the cover is lifted, Render finds the same message
        // already noted, so an error that arrived under the cover does not pop up late.
        _lastSnapshotError = error ? std::optional<std::string>(error->DisplayMessage()) : std::nullopt;
        return;
    }
    RefreshGroups();
    Write(_parts.StatusText, DescribeFlow(*_snapshot));
    PresentPersonalSaveStatus();
    const auto& account = _snapshot->Account();
    Write(_parts.AccountText, account ? "已登录：" + PlayerName(account->DisplayName()) : "");
    // Three cases: no room leaves the line empty, a local game shows the host's address, and an
    // online room shows its encoded id.
    if (!InRoom()) {
        Write(_parts.RoomText, "");
    } else if (_localMultiplayer) {
        Write(_parts.RoomText, "房主 IP  " + _localRoomAddress.value_or(""));
    } else {
        const auto code = _roomCodes.Encode ? _roomCodes.Encode(_snapshot->RoomId())
                                             : Controller::LobbyRoomCode::Encode(_snapshot->RoomId());
        Write(_parts.RoomText, "房间码  " + code);
    }
    Write(_parts.PlayersText, BuildPlayerList(*_snapshot));
    Write(_parts.HintText, DescribeHint(*_snapshot));
    const auto message = error ? std::optional<std::string>(error->DisplayMessage()) : std::nullopt;
    // A tip appears when the message differs from the previous one. The same error in two
    // snapshots in a row gives one tip; a snapshot without an error resets this, so a later repeat
    // shows again.
    if (message != _lastSnapshotError && message) SetMessage(*message);
    _lastSnapshotError = message;
    Show(_parts.RetryButton, error && error->IsRetryable());
    Show(_parts.ExitButton, _snapshot->FlowState() != ZadEziLobbyFlowState::Stopped && !DirectoryState());
    // Directory and store selection have their own pages, so the session texts written above are
    // cleared again. Exit is hidden here because the rule above leaves it visible during store
    // selection.
    if (DirectoryState() || StoreSelection()) {
        Write(_parts.StatusText, "");
        Write(_parts.AccountText, "");
        Write(_parts.HintText, "");
        Show(_parts.ExitButton, false);
        RefreshDirectoryRows();
    }
    RefreshInteractable();
}

// Lifting the cover draws the stored state once. A repeated call with the same value does nothing.
void ZadEziLobbyView::SetTransitionCovered(bool covered) {
    if (covered == _transitionCovered) return;
    _transitionCovered = covered;
    if (covered) return;
    if (_snapshot) {
        Render(_snapshot);
    } else {
        RefreshGroups();
        RefreshInteractable();
    }
}

void ZadEziLobbyView::SetPlatformCapabilities(bool supportsLeaderboards,
                                              const std::optional<std::string>& emptyFriendsMessage,
                                              bool supportsInvitations) {
    _leaderboardsSupported = supportsLeaderboards;
    _supportsInvitations = supportsInvitations;
    Show(_parts.LeaderboardButton, supportsLeaderboards);
    Show(_parts.InviteButton, supportsInvitations);
    // No value keeps the message already set, so a platform can leave the default in place.
    if (emptyFriendsMessage) _emptyFriendsMessage = *emptyFriendsMessage;
}

void ZadEziLobbyView::SetPersonalSaveStatus(const std::optional<std::string>& status) {
    _personalSaveStatus = status.value_or("");
    PresentPersonalSaveStatus();
}

// Replaces the flow text in three calm states and leaves others, such as loading, with their own
// status. Render calls it after writing the flow text, or the status would be overwritten.
void ZadEziLobbyView::PresentPersonalSaveStatus() {
    if (_transitionCovered || _busy || _personalSaveStatus.empty() || !_snapshot) return;
    const auto flow = _snapshot->FlowState();
    if (flow == ZadEziLobbyFlowState::InRoom || flow == ZadEziLobbyFlowState::Browsing ||
        flow == ZadEziLobbyFlowState::SelectingStore) {
        Write(_parts.StatusText, _personalSaveStatus);
    }
}

void ZadEziLobbyView::PresentCoupons(const std::string& balance, bool enabled, bool notice) {
    if (_parts.CouponHud == nullptr) return;
    Show(_parts.CouponHud, !_loginRequired && _parts.MenuGroup->ActiveInHierarchy());
    Write(_parts.CouponBalance, balance);
    Usable(_parts.CouponPlus, enabled);
    Show(_parts.CouponNotice, notice);
}

void ZadEziLobbyView::EnableSignInCampaign() {
    // Runs once: a second call would bind the button again and start another timer.
    if (_parts.SignInButton == nullptr || _signInEnabled) return;
    _signInEnabled = true;
    BindButton(_parts.SignInButton, [this] { PressSignIn(); });
    RefreshSignInButton();
    ArmSignInTimer();
}

// The rule runs again every second for as long as the view exists.
void ZadEziLobbyView::ArmSignInTimer() {
    // Each call fires once and arms the next. Storing the new handle over the old one means that
    // OnDestroyed stops the call that is still pending.
    _signInTimer = GetEngine()
                       .Tweens()
                       .DelayedCall(1.0,
                                    [this] {
                                        RefreshSignInButton();
                                        ArmSignInTimer();
                                    },
                                    true)
                       .SetLink(*this);
}

void ZadEziLobbyView::RefreshSignInButton() {
    if (_parts.SignInButton == nullptr) return;
    const auto now = UtcNow();
    // The settings button stands in for the home page with login done and nothing busy. The period
    // includes its start and excludes its end, so the button is gone at exactly SignInEndUtc.
    const bool shown = _signInEnabled && _parts.SettingsButton->Object().ActiveSelf() && now >= SignInStartUtc &&
                       now < SignInEndUtc;
    Show(_parts.SignInButton, shown);
    Show(_parts.SignInDot, shown && !GetEngine().KeyValues().HasKey(SignInVisitedKey));
}

void ZadEziLobbyView::PressSignIn() {
    // The timer runs once a second, so the button can still be visible just after the period ends;
    // the clock is therefore read again on the press.
    const auto now = UtcNow();
    if (now >= SignInStartUtc && now < SignInEndUtc) {
        auto& values = GetEngine().KeyValues();
        // The visit is saved before the campaign opens, so the red dot goes away and stays away
        // while the key exists, whatever the callback does.
        values.SetInt(SignInVisitedKey, 1);
        values.Save();
        RefreshSignInButton();
        if (_openCampaign) _openCampaign();
        return;
    }
    RefreshSignInButton();
}

void ZadEziLobbyView::SetCameraMotion(bool enabled) {
    if (_parts.Backdrop != nullptr) _parts.Backdrop->SetCameraMotion(enabled);
}

// The safe area fitter belongs to the parent, outside this view, so the symmetric mode set here is
// taken back in OnClosing.
void ZadEziLobbyView::OnOpened() {
    if (auto* parent = Object().Parent()) {
        if (auto* fitter = parent->GetComponent<Ui::UiSafeAreaFitter>()) fitter->SetSymmetric(true);
    }
    if (_parts.Backdrop != nullptr) _parts.Backdrop->Open(true);
}

void ZadEziLobbyView::OnClosing() {
    if (auto* parent = Object().Parent()) {
        if (auto* fitter = parent->GetComponent<Ui::UiSafeAreaFitter>()) fitter->SetSymmetric(false);
    }
    CloseStoreDialog();
    UpdateSpinner(false);
    if (_parts.Backdrop != nullptr) _parts.Backdrop->Close();
}

void ZadEziLobbyView::OnDestroyed() {
    // The handlers and timers refer to this view, so they are ended here. The backdrop is closed
    // here as well as in OnClosing, which covers a view destroyed without being closed first.
    _listeners.clear();
    _signInTimer.Kill();
    _directorySpin.Kill();
    if (_parts.Backdrop != nullptr) _parts.Backdrop->Close();
}

}  // namespace Quorvane::Pellowick::App::LobbyView
