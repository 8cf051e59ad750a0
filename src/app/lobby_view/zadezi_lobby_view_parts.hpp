#pragma once

// The scene references of the lobby view, filled by its template (or by a test). Groups are whole sub-trees
// switched on and off; a member left null is an optional part the view does without.

#include <vector>

#include "engine/core/math.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/toggle.hpp"

namespace Quorvane::Pellowick::App::LobbyView {

class LobbyBackdrop;

// One row of the room directory.
struct LobbyRoomRowParts {
    Engine::Button* Button = nullptr;
    Engine::TextLabel* Label = nullptr;
    Engine::TextLabel* Count = nullptr;
    Engine::TextLabel* Action = nullptr;
};

// One store card of the store page; `Quarantine` is the action on a damaged card's error.
struct LobbyStoreCardParts {
    Engine::Button* Card = nullptr;
    Engine::Button* More = nullptr;
    Engine::TextLabel* Name = nullptr;
    Engine::TextLabel* Details = nullptr;
    Engine::TextLabel* Sync = nullptr;
    Engine::Button* Quarantine = nullptr;
};

// An element of the join page placed differently online and in local-network mode.
struct LobbyModeLayout {
    Engine::RectTransform* Target = nullptr;
    Engine::Vec2 OnlinePosition{0.0f}, OnlineSize{0.0f}, LocalPosition{0.0f}, LocalSize{0.0f};
};

struct ZadEziLobbyViewParts {
    // Landing and menu.
    Engine::SceneObject* LandingGroup = nullptr;
    Engine::SceneObject* MenuGroup = nullptr;
    Engine::SceneObject* HomeArtwork = nullptr;
    Engine::Button* OpenCreateButton = nullptr;  // single play
    Engine::Button* JoinMenuButton = nullptr;    // multiplayer
    Engine::Button* LoginButton = nullptr;
    Engine::Button* SettingsButton = nullptr;
    Engine::Button* LeaderboardButton = nullptr;
    Engine::Button* SignInButton = nullptr;
    Engine::Image* SignInDot = nullptr;
    Engine::TextLabel* VersionText = nullptr;
    // Coupon counter.
    Engine::SceneObject* CouponHud = nullptr;
    Engine::TextLabel* CouponBalance = nullptr;
    Engine::Button* CouponPlus = nullptr;
    Engine::Image* CouponNotice = nullptr;
    // Status.
    Engine::TextLabel* StatusText = nullptr;
    Engine::TextLabel* AccountText = nullptr;
    Engine::SceneObject* ProgressGroup = nullptr;
    Engine::SceneObject* SessionShade = nullptr;
    // Room waiting area.
    Engine::SceneObject* RoomGroup = nullptr;
    Engine::TextLabel* RoomText = nullptr;
    Engine::TextLabel* PlayersText = nullptr;
    Engine::TextLabel* HintText = nullptr;
    Engine::Button* CopyRoomButton = nullptr;
    Engine::Button* InviteButton = nullptr;
    Engine::Button* StartButton = nullptr;
    Engine::Button* RetryButton = nullptr;
    Engine::Button* ExitButton = nullptr;
    // Join page.
    Engine::SceneObject* JoinGroup = nullptr;
    Engine::Button* JoinBackButton = nullptr;
    Engine::InputField* RoomIdInput = nullptr;
    Engine::Button* JoinButton = nullptr;
    Engine::Button* PasteRoomButton = nullptr;
    Engine::Button* PublicDirectoryButton = nullptr;
    Engine::Button* FriendsDirectoryButton = nullptr;
    Engine::Button* QuickMatchButton = nullptr;
    Engine::Button* RefreshRoomsButton = nullptr;
    Engine::RectTransform* DirectorySpinner = nullptr;
    Engine::SceneObject* DirectoryRefreshIcon = nullptr;
    Engine::Button* NextRoomsButton = nullptr;
    Engine::Button* CancelMatchButton = nullptr;
    Engine::Toggle* OnlyAvailableToggle = nullptr;
    Engine::RectTransform* AvailabilityKnob = nullptr;
    Engine::TextLabel* DirectoryStatus = nullptr;
    std::vector<LobbyRoomRowParts> RoomRows;  // exactly four
    // Create page.
    Engine::SceneObject* CreateGroup = nullptr;
    Engine::Button* CreateButton = nullptr;
    Engine::Button* BrowserCreateButton = nullptr;
    Engine::Button* CreateBackButton = nullptr;
    Engine::InputField* RoomNameInput = nullptr;
    Engine::Toggle* PublicRoomToggle = nullptr;
    Engine::Toggle* FriendsRoomToggle = nullptr;
    Engine::Toggle* PrivateRoomToggle = nullptr;
    Engine::TextLabel* SelectedStoreDetails = nullptr;
    Engine::SceneObject* PublicRoomWarning = nullptr;
    Engine::Button* PublicRoomContinue = nullptr;
    Engine::Button* PublicRoomCancel = nullptr;
    // Store page and its dialog.
    Engine::SceneObject* StoreGroup = nullptr;
    std::vector<LobbyStoreCardParts> StoreCards;  // at least three
    Engine::Button* StoreBackButton = nullptr;
    Engine::Button* StoreRefreshButton = nullptr;
    Engine::Button* StoreContinueButton = nullptr;
    Engine::SceneObject* StoreDialog = nullptr;
    Engine::TextLabel* StoreDialogTitle = nullptr;
    Engine::TextLabel* StoreDialogBody = nullptr;
    Engine::TextLabel* StoreLocalDetails = nullptr;
    Engine::TextLabel* StoreCloudDetails = nullptr;
    Engine::InputField* StoreRenameInput = nullptr;
    Engine::Button* StoreRenameButton = nullptr;
    Engine::Button* StoreDeleteButton = nullptr;
    Engine::Button* StoreDeleteConfirm = nullptr;
    Engine::Button* StoreUseLocal = nullptr;
    Engine::Button* StoreUseCloud = nullptr;
    Engine::Button* StoreDialogCancel = nullptr;
    // Multiplayer selection.
    Engine::SceneObject* MultiplayerSelectionGroup = nullptr;
    Engine::Button* LocalMultiplayerButton = nullptr;
    Engine::Button* OnlineMultiplayerButton = nullptr;
    Engine::Button* MultiplayerBackButton = nullptr;
    Engine::TextLabel* MultiplayerBrowserTitle = nullptr;
    std::vector<LobbyModeLayout> MultiplayerLayouts;
    // The moving stage behind the menu.
    LobbyBackdrop* Backdrop = nullptr;
};

}  // namespace Quorvane::Pellowick::App::LobbyView
