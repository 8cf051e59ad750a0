#pragma once

// The lobby's main menu: landing and log-in, the single and multiplayer buttons, the store page with its cards
// and dialogs, the create page with the public-room warning, the join page with the room directory, paste and
// the local-network layout, the room waiting area and the busy and status lines. The view is passive: its owner
// (the application controller) calls the operations below and subscribes to the request events, one for each
// press; the view never reaches the network, the store library or the platform. Main thread only.
//
// Plugging in: the owner shows the view on its UI root (ZadEziLobbyViewTemplate), gives it a room code format
// and a UTC clock when the defaults do not fit, subscribes to the events and then drives it with ShowLanding,
// SetLoginState, Render and the page operations.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/lobby_view/zadezi_lobby_view_parts.hpp"
#include "app/runtime/zadezi_lobby_snapshot.hpp"
#include "app/slots/store_slot_records.hpp"
#include "core/foundation/event.hpp"
#include "engine/core/tween.hpp"
#include "features/personal/sync/personal_progress_service.hpp"
#include "online/rooms/contract/room_records.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::App::LobbyView {

enum class MenuPage : std::int32_t { Home = 0, Join = 1, Create = 2, Stores = 3, MultiplayerSelection = 4 };

// How the room line writes a room id and how a pasted text is recognised as a room code (set by the owner); an
// empty member uses the room code (`Controller::LobbyRoomCode`).
struct LobbyRoomCodeFormat {
    std::function<std::string(const std::string& roomId)> Encode;
    std::function<bool(const std::string& text)> Accepts;
};

class ZadEziLobbyView final : public Ui::UiView {
public:
    static constexpr const char* SignInVisitedKey = "ZadEzi.SignIn.22974.Opened";
    static constexpr std::int64_t SignInStartUtc = 1'793'923'200'000;  // 2026-11-06 00:00:00 UTC
    static constexpr std::int64_t SignInEndUtc = 1'796'572'740'000;    // 2026-12-06 15:59:00 UTC
    static constexpr std::size_t PageSize = 4;
    static constexpr const char* MissingReferences = "ZadEzi 大厅预制体缺少必要的 UI 引用。";

    // Template: before the view is initialised.
    void SetParts(ZadEziLobbyViewParts parts) { _parts = std::move(parts); }
    const ZadEziLobbyViewParts& Parts() const noexcept { return _parts; }
    // The application's version, shown as "v" + version.
    void SetVersion(std::string version) { _version = std::move(version); }
    void SetRoomCodeFormat(LobbyRoomCodeFormat format);
    // Unix milliseconds, UTC; the engine's clock by default.
    void SetUtcClock(std::function<std::int64_t()> clock) { _utcClock = std::move(clock); }
    // Opens the sign-in campaign page; none configured keeps the press to the dot.
    void SetCampaignOpener(std::function<void()> open) { _openCampaign = std::move(open); }
    // Which error cards offer to set the damaged entry aside: by default a card with an error that cannot be
    // deleted as an incompatible store.
    void SetQuarantineOffered(std::function<bool(const Slots::StoreSlotCard&)> offered) {
        _quarantineOffered = std::move(offered);
    }
    // The card a slot record reads as (the store library's Describe), for the conflict dialog's summaries;
    // without one only the record's title and time are shown.
    void SetRecordDescriber(
        std::function<Slots::StoreSlotCard(const std::optional<Slots::StoreSlotRecord>&, std::int32_t)> describe) {
        _describeRecord = std::move(describe);
    }
    // An extra text appended to a delete confirmation (the controller's gift warning).
    std::function<std::optional<std::string>(const Slots::StoreSlotCard&)> StoreGiftDeleteWarning;

    // Screen.
    void ShowLanding(const std::string& error = {});
    void SetLoginState(bool ready, bool busy);
    void SetBusy(bool busy, const std::string& status = {});
    void Render(const std::optional<Runtime::ZadEziLobbySnapshot>& snapshot);
    void SetTransitionCovered(bool covered);
    void ShowTransientError(const std::string& text) { SetMessage(text); }
    void SetPlatformCapabilities(bool supportsLeaderboards, const std::optional<std::string>& emptyFriendsMessage,
                                 bool supportsInvitations);
    void SetPersonalSaveStatus(const std::optional<std::string>& status);
    void PresentCoupons(const std::string& balance, bool enabled, bool notice);
    void EnableSignInCampaign();
    void SetCameraMotion(bool enabled);

    // Store page, dialogs and create page.
    void ShowStores(const std::vector<Slots::StoreSlotCard>& cards, bool busy);
    void RefreshStoreCards(const std::vector<Slots::StoreSlotCard>& cards, bool busy);
    void ShowStoreSettings(const Slots::StoreSlotCard& card, const std::string& defaultName);
    void ShowStoreConflict(const Slots::StoreSlotCard& card);
    void ShowPersonalSaveDialog(const std::optional<Features::Personal::Sync::PersonalSaveConflict>& conflict,
                                const std::string& message);
    void CloseStoreDialog();
    void BackToStores();
    bool RequestedPublicRoom() const;
    bool RequestedFriendsRoom() const;
    std::string RequestedRoomName() const;

    // Join page.
    void ShowRoomBrowser();
    void SetDirectoryMode(bool friends);
    void RenderDirectory(const std::optional<std::vector<Networking::ZadEzi::ZadEziRoomListing>>& rooms, bool hasMore);
    void SetDirectoryRefreshing(bool value);
    void SetDirectoryRefreshError(const std::optional<std::string>& error);
    void SetDirectoryAccount(const std::optional<std::string>& account);
    void SetLocalMultiplayer(bool local);
    void SetLocalRoomAddress(const std::optional<std::string>& address);
    bool IsEditingRoomAddress() const;
    bool IsRoomBrowserVisible() const noexcept { return _page == MenuPage::Join; }

    // State, for the owner and tests.
    MenuPage Page() const noexcept { return _page; }
    bool IsBusy() const noexcept { return _busy; }
    const std::optional<Runtime::ZadEziLobbySnapshot>& Snapshot() const noexcept { return _snapshot; }
    std::int32_t HighlightedSlot() const noexcept { return _highlightedSlot; }
    std::int32_t ListPage() const noexcept { return _listPage; }
    bool FriendsDirectory() const noexcept { return _friendsDirectory; }
    bool PublicRoomWarningShown() const;
    bool StoreDialogShown() const;
    // The rooms that pass the only-available filter, in order.
    std::vector<Networking::ZadEzi::ZadEziRoomListing> VisibleRooms() const;
    // Moves through the directory pages (the next-page button).
    void NextDirectoryPage();

    // Events: one for each press (see the table of the owner's wiring).
    Foundation::Event<> LoginRequested, SinglePlayerRequested, SettingsRequested, LeaderboardRequested,
        CouponsRequested, CopyRoomRequested, InviteRequested, StartRequested, ReadyRequested, RetryRequested,
        ExitRequested, BrowseRequested, QuickMatchRequested, CancelMatchRequested, BrowserBackRequested,
        CreateRequested, StoresRequested, StoresBackRequested, StoreRefreshRequested;
    Foundation::Event<bool> MultiplayerModeRequested, DirectoryModeRequested, RefreshRequested;
    Foundation::Event<const std::string&> JoinListedRequested, JoinRequested;
    Foundation::Event<std::int32_t> StoreChosen, StoreDeleteRequested;
    // Setting a damaged store list entry aside (confirmed in the store dialog).
    Foundation::Event<std::int32_t> StoreQuarantineRequested;
    Foundation::Event<std::int32_t, const std::string&> StoreRenameRequested;
    Foundation::Event<std::int32_t, bool, const std::optional<Slots::StoreSlotRecord>&,
                      const std::optional<Slots::StoreSlotRecord>&>
        StoreConflictRequested;
    Foundation::Event<std::optional<bool>> PersonalSaveChoiceRequested;

protected:
    void OnInitialized() override;
    void OnOpened() override;
    void OnClosing() override;
    void OnDestroyed() override;

private:
    enum class DialogAction { None, Delete, Quarantine };

    void CheckReferences() const;
    void WireLobbyButtons();
    void WireDirectoryButtons();
    void WireMultiplayerCallbacks();
    void WireStoreCallbacks();
    void SetMessage(const std::string& text);
    void RefreshGroups();
    void RefreshInteractable();
    void RefreshDirectoryInteractable();
    void PresentPersonalSaveStatus();
    void RefreshSignInButton();
    void ArmSignInTimer();
    void PressSignIn();
    void PressStart();
    std::int64_t UtcNow() const;
    std::int32_t UtcOffsetMinutes() const;

    bool FormsEnabled() const;
    bool BrowsingReady() const;
    bool InRoom() const;
    bool DirectoryState() const;
    bool StoreSelection() const;

    // Store side.
    void DrawStoreCards();
    void PressCard(std::int32_t slot);
    void ShowStoreMenu(std::int32_t slot);
    void ShowDeleteConfirmation();
    void ShowQuarantineConfirmation(std::int32_t slot);
    void ResetStoreDialog(const std::string& title);
    void ChooseDialog(bool local);
    void CancelSaveDialog();
    void ConfirmDialogAction();
    void UpdateVisibilityHint();
    void SelectVisibility(Engine::Toggle* chosen);
    void RequestCreateRoom();
    void ContinuePublicWarning();
    void CloseWarning();
    std::string ConflictSummary(const std::string& heading, const std::optional<Slots::StoreSlotRecord>& record,
                                std::int32_t slot) const;
    std::string Summary(const Slots::StoreSlotCard& card) const;

    // Directory side.
    void RefreshDirectoryRows();
    void JoinDirectorySlot(std::size_t row);
    void OnAvailabilityChanged(bool on);
    void PasteRoomCode();
    void PressJoinBack();
    void UpdateSpinner(bool spinning);
    std::size_t DirectoryIndex() const noexcept { return _friendsDirectory ? 1 : 0; }

    ZadEziLobbyViewParts _parts;
    std::string _version = "0.1.0";
    LobbyRoomCodeFormat _roomCodes;
    std::function<std::int64_t()> _utcClock;
    std::function<void()> _openCampaign;
    std::function<bool(const Slots::StoreSlotCard&)> _quarantineOffered;
    std::function<Slots::StoreSlotCard(const std::optional<Slots::StoreSlotRecord>&, std::int32_t)> _describeRecord;

    MenuPage _page = MenuPage::Home;
    bool _busy = false;
    bool _loginRequired = false;
    bool _loginBusy = false;
    bool _leaderboardsSupported = true;
    bool _supportsInvitations = true;
    bool _transitionCovered = false;
    std::optional<Runtime::ZadEziLobbySnapshot> _snapshot;
    std::optional<std::string> _lastSnapshotError;
    std::string _emptyFriendsMessage = "暂无可加入的好友房间\n双方需授权好友信息，且房主已选择「好友」";
    std::string _personalSaveStatus;
    bool _signInEnabled = false;
    Engine::Tween _signInTimer;

    std::vector<Slots::StoreSlotCard> _storeCards;
    bool _storesBusy = false;
    std::int32_t _highlightedSlot = -1;
    std::int32_t _dialogSlot = 0;
    std::optional<Slots::StoreSlotCard> _dialogCard;
    bool _personalDialog = false;
    DialogAction _dialogAction = DialogAction::None;

    bool _friendsDirectory = false;
    bool _directoryRefreshing = false;
    std::optional<std::string> _directoryRefreshError;
    std::optional<std::vector<Networking::ZadEzi::ZadEziRoomListing>> _cachedRooms[2];
    std::int32_t _cachedPage[2] = {0, 0};
    bool _cachedMore[2] = {false, false};
    std::optional<std::string> _directoryAccount;
    std::vector<Networking::ZadEzi::ZadEziRoomListing> _rooms;
    bool _hasMore = false;
    std::int32_t _listPage = 0;
    Engine::Tween _directorySpin;
    bool _localMultiplayer = false;
    std::optional<std::string> _localRoomAddress;

    std::vector<Foundation::Subscription> _listeners;
};

}  // namespace Quorvane::Pellowick::App::LobbyView
