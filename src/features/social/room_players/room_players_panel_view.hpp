#pragma once

// The room's player list: one row per player (avatar, name, host badge, response time with signal bars; for the
// host the selling-right toggle and the kick button of every other player), the count, a confirmation box for
// kicks, and the invite-friends and copy-room-code buttons. The store-day session presents the room's records each
// frame and turns the panel's requests into room management commands; the panel changes nothing itself: a
// toggle shows a new selling right only once the permission replica says so. Main thread only.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/social/client/room_player_replica.hpp"
#include "features/social/room_players/room_player_avatar_image.hpp"
#include "features/social/room_players/room_player_icon.hpp"
#include "features/social/shared/room_player_rules.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI {

struct RoomPlayerRowParts {
    Engine::SceneObject* Root = nullptr;
    Engine::TextLabel* Name = nullptr;
    Engine::TextLabel* Network = nullptr;
    Engine::SceneObject* HostBadge = nullptr;
    Engine::SceneObject* HostBadgeBackground = nullptr;
    Engine::Image* Background = nullptr;
    RoomPlayerIcon* Signal = nullptr;
    Engine::Button* Selling = nullptr;
    Engine::Image* SellingTrack = nullptr;
    Engine::RectTransform* SellingKnob = nullptr;
    Engine::TextLabel* SellingLabel = nullptr;
    Engine::Button* Kick = nullptr;
    Engine::Button* Avatar = nullptr;
    Engine::RawImage* Portrait = nullptr;
    RoomPlayerIcon* Placeholder = nullptr;
    Engine::SceneObject* ProfileBorder = nullptr;
    Engine::SceneObject* ProfileFace = nullptr;
    Engine::Graphic* ProfileArrow = nullptr;
};

struct RoomPlayersPanelParts {
    std::vector<RoomPlayerRowParts> Rows;  // every part of a row is required
    Engine::TextLabel* Count = nullptr;
    Engine::SceneObject* Confirmation = nullptr;
    Engine::TextLabel* ConfirmationText = nullptr;
    Engine::Button* Confirm = nullptr;
    Engine::TextLabel* ConfirmLabel = nullptr;
    Engine::Button* Cancel = nullptr;
    // The room buttons: all three or none.
    Engine::Button* InviteFriends = nullptr;
    Engine::Button* CopyRoomCode = nullptr;
    Engine::TextLabel* CopyRoomCodeLabel = nullptr;
    Engine::Button* ReturnHome = nullptr;
};

class RoomPlayersPanelView final : public Ui::UiView {
public:
    static constexpr std::string_view DefaultName = "玩家";
    static constexpr std::string_view OfflineText = "已离线";
    static constexpr std::string_view KickConfirmLabel = "移出房间";
    static constexpr std::string_view LeaveText = "返回大厅？";
    static constexpr std::string_view LeaveConfirmLabel = "返回大厅";
    static constexpr std::string_view CopyRoomCodeText = "复制房间码";
    static constexpr std::string_view CopyAddressText = "复制 IP";

    // Colours (red, green, blue 0..1, alpha 1).
    static Engine::Vec4 LocalRowColor() { return {0.83f, 0.89f, 0.81f, 1.0f}; }
    static Engine::Vec4 OtherRowColor() { return {0.925f, 0.935f, 0.895f, 1.0f}; }
    static Engine::Vec4 FastColor() { return {0.25f, 0.49f, 0.36f, 1.0f}; }     // below 120 ms
    static Engine::Vec4 MediumColor() { return {0.72f, 0.52f, 0.2f, 1.0f}; }    // below 250 ms
    static Engine::Vec4 SlowColor() { return {0.75f, 0.32f, 0.24f, 1.0f}; }     // 250 ms and more
    static Engine::Vec4 UnknownColor() { return {0.53f, 0.57f, 0.53f, 1.0f}; }  // offline or no time
    static Engine::Vec4 TrackOn() { return {0.35f, 0.56f, 0.41f, 1.0f}; }
    static Engine::Vec4 TrackOff() { return {0.68f, 0.73f, 0.66f, 1.0f}; }
    static Engine::Vec4 DisabledTrackOn() { return {0.58f, 0.69f, 0.56f, 1.0f}; }
    static Engine::Vec4 DisabledTrackOff() { return {0.76f, 0.79f, 0.73f, 1.0f}; }
    static Engine::Vec4 ToggleLabel() { return {0.125f, 0.247f, 0.207f, 1.0f}; }
    static Engine::Vec4 DisabledToggleLabel() { return {0.43f, 0.49f, 0.42f, 1.0f}; }
    static Engine::Vec4 ArrowColor() { return {0.28f, 0.46f, 0.34f, 1.0f}; }
    static Engine::Vec4 DisabledArrowColor() { return {0.65f, 0.70f, 0.63f, 1.0f}; }
    static constexpr Engine::Vec2 KnobOn{34.0f, -4.0f};
    static constexpr Engine::Vec2 KnobOff{4.0f, -4.0f};

    // The response time's text, colour and bar count for a player (offline, or online with or without a time;
    // a negative time counts as none).
    struct NetworkView {
        std::string Text;
        Engine::Vec4 Color;
        std::int32_t Bars = 0;
    };
    static NetworkView Network(const Shared::RoomPlayerInfo& player);

    RoomPlayersPanelView() = default;

    // Template. The panel does nothing without parts; InvalidOperationError "Room players panel parts are
    // missing." at initialisation when a required part is missing.
    void SetParts(RoomPlayersPanelParts parts) { _parts = std::move(parts); }
    const RoomPlayersPanelParts& Parts() const noexcept { return _parts; }
    // Where the avatar pictures come from; none shows the placeholders.
    void SetAvatarSource(std::shared_ptr<const RoomPlayerAvatarSource> source) { _source = std::move(source); }

    bool AllowDuringFullScreen() const override { return true; }

    // Fills the rows from the room's players (at most as many as there are rows; the session passes the host
    // first): `permissions` answers who may sell (none: nobody but the host); the host's controls are usable
    // only on the host's device while `ready` and not `pending`.
    // The count reads the players against `capacity`, the seats of the room (0: as many as there are rows).
    void SetCapacity(std::size_t capacity) noexcept { _capacity = capacity; }
    void Present(const std::vector<Shared::RoomPlayerInfo>& players, std::string_view localId,
                 std::string_view hostId, const RoomPlayerReplica* permissions, bool ready, bool pending);
    // The room buttons: invite when available and not a local-network room, copy when available (its label
    // names the address in a local-network room); neither usable while busy. Leaving never starts here.
    void SetRoomActions(bool available, bool canInvite, bool busy, bool localMultiplayer);
    // Hides the confirmation and forgets the kick target and the leaving flag.
    void CancelKick();
    // Whether the confirmation was showing; then CancelKick.
    bool CancelConfirmation();

    bool IsConfirmationShowing() const;
    const std::optional<std::string>& KickTarget() const noexcept { return _kickTarget; }
    bool IsConfirmingLeave() const noexcept { return _leaving; }
    std::size_t RowCount() const noexcept { return _rows.size(); }
    // The row's player, none for an empty row; its avatar loader, if it has one.
    const std::optional<std::string>& RowPlayer(std::size_t row) const { return _rows.at(row).PlayerId; }
    const RoomPlayerAvatarImage* RowAvatar(std::size_t row) const { return _rows.at(row).Avatar.get(); }

    Foundation::Event<>& Opened() noexcept { return _opened; }
    Foundation::Event<>& InviteFriendsRequested() noexcept { return _inviteFriends; }
    Foundation::Event<>& CopyRoomCodeRequested() noexcept { return _copyRoomCode; }
    Foundation::Event<>& ReturnHomeRequested() noexcept { return _returnHome; }
    // (player id, the selling right asked for)
    Foundation::Event<const std::string&, bool>& PermissionRequested() noexcept { return _permission; }
    Foundation::Event<const std::string&>& KickRequested() noexcept { return _kick; }
    Foundation::Event<const std::string&>& ProfileRequested() noexcept { return _profile; }

protected:
    void OnInitialized() override;
    void OnOpened() override;
    void OnClosing() override;
    void OnDestroyed() override;

private:
    struct Row {
        RoomPlayerRowParts Parts;
        std::optional<std::string> PlayerId;
        bool CanSell = false;
        std::unique_ptr<RoomPlayerAvatarImage> Avatar;
    };

    bool HasRoomButtons() const;
    void ShowToggle(Row& row, bool on, bool interactable);
    void ShowAvatar(Row& row, const Shared::RoomPlayerInfo& player);
    void ClearPortrait(Row& row);
    void ReleaseAvatars();
    void ShowConfirmation(std::string_view text, std::string_view confirmLabel);
    void OnConfirm();

    RoomPlayersPanelParts _parts;
    std::vector<Row> _rows;
    std::size_t _capacity = 0;
    std::shared_ptr<const RoomPlayerAvatarSource> _source;
    std::optional<std::string> _kickTarget;
    bool _leaving = false;

    Foundation::Event<> _opened;
    Foundation::Event<> _inviteFriends;
    Foundation::Event<> _copyRoomCode;
    Foundation::Event<> _returnHome;
    Foundation::Event<const std::string&, bool> _permission;
    Foundation::Event<const std::string&> _kick;
    Foundation::Event<const std::string&> _profile;
};

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI
