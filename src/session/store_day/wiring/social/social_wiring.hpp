#pragma once

// The room's social features in the running store: chat (640-642), room
// players (650-653) and the store's appearance (670-672, save section 200).
// One SocialWiring owns the three authorities and replicas and joins the spine
// as the room-player wiring; the chat and appearance wirings are thin parts of
// it, each under its own switch. Every device registers the room-player
// replica (which brings the notice applier for 653) first among the store's
// replicas, so any feature may publish a noticed commit. On the host the
// room-player authority's management check becomes the permission of the
// features the session runs (product prices, opening and closing; every player
// votes for the next day), the discarding of a stocked box and the operation notice of
// StoreDayServices; committed kicks remove the player from the room's session and ask the room's back end to
// remove the member.
//
// Every device follows the players' pose samples for their display names
// (ChatNameCache) and the players seen in the room (at most four), and forgets a
// player the router reports gone. With a UI root in the scene it shows the chat
// panel, the room players launcher and panel (the host's selling and kick
// actions, one at a time) and the room's notices and failures as tips; with a
// StoreAppearanceView it paints the store's name and palette, again after the
// room shell is rebuilt; on the UI root it binds the GM tools' bootstrap (social_wiring_scene.cpp).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/entry/client_entry_records.hpp"
#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "features/construction/world/store_room_shell.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "features/social/chat_ui/chat_panel_view.hpp"
#include "features/social/client/chat_replica.hpp"
#include "features/social/client/room_player_replica.hpp"
#include "features/social/client/store_appearance_replica.hpp"
#include "features/social/gm/ui/gm_panel_bootstrap.hpp"
#include "features/social/room_players/room_player_avatar_source.hpp"
#include "features/social/room_players/room_players_launcher_view.hpp"
#include "features/social/room_players/room_players_panel_view.hpp"
#include "features/social/scene/store_appearance_view.hpp"
#include "features/social/server/chat_authority.hpp"
#include "features/social/server/room_player_authority.hpp"
#include "features/social/server/store_appearance_authority.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_tips.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"
#include "session/store_day/wiring/social/social_chat_names.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client::UI {
class ChatPanelPresenter;
}

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

// What the launcher knows about the room and the store slot; every member optional.
struct SocialWiringOptions {
    // A player's current display name from the room's platform (empty when unknown: the name of the player's pose
    // samples, else the fallback name).
    std::function<std::string(std::string_view playerId)> DisplayName;
    // Whether the room's transport vouches for player ids (a room through the platform): a seller then keeps the
    // right through leaving and coming back and it is saved with the store; none: not verified (local-network
    // rooms, the development localhost).
    std::function<bool()> IdentitiesVerified;
    // The store slot's name and when it was given (Unix ms), seeded after the saved appearance is restored.
    std::optional<std::string> SlotTitle;
    std::int64_t SlotTitledAt = 0;
    // Unix milliseconds; none: the system clock.
    std::function<std::int64_t()> UtcNow;
};

// The application's side of the room player list: the platform room's members, its member removal, profile
// cards and friend list.
struct RoomPlayersBinding {
    // The room's members in the room's order; required.
    std::function<std::vector<Features::RoomPlayers::Shared::RoomPlayerInfo>()> Roster;
    // Host: removes a kicked player from the room's member list (false when the room refused); none: the session's
    // peers are the members.
    std::function<bool(const std::string& playerId)> RemoveMember;
    // Opens another member's profile card; none: the room shows none.
    std::function<void(const std::string& playerId)> OpenProfile;
    // Refreshes the friend list (and forgets an open card) as the panel opens; none: nothing to refresh.
    std::function<void()> RefreshFriends;
    // Where the members' avatar pictures download from (the panel's rows, the day summary's vote row); none:
    // placeholders only.
    std::shared_ptr<const Features::RoomPlayers::Client::UI::RoomPlayerAvatarSource> Avatars;
};

class SocialWiring final : public IStoreDayFeatureWiring {
public:
    using ChatAuthority = Features::Chat::Server::ChatAuthority;
    using RoomPlayerAuthority = Features::RoomPlayers::Server::RoomPlayerAuthority;
    using AppearanceAuthority = Features::StoreManagement::Server::StoreAppearanceAuthority;

    // Creates the social wiring and hands it, after its chat and appearance parts, to `add` (the session's own
    // AddWiring, which owns all three).
    using AddWiring = std::function<void(std::unique_ptr<IStoreDayFeatureWiring>)>;
    static SocialWiring& AddTo(StoreDayContext& session, const AddWiring& add);

    explicit SocialWiring(StoreDayContext& session);
    ~SocialWiring() override;

    // Before the host is configured. InvalidOperationError "Configure the social wiring before its authorities."
    void Configure(SocialWiringOptions options);

    // The room players (the chat and appearance parts have their own wirings).
    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::RoomPlayers; }
    void ConfigureAuthority() override;
    // The sellers saved with the store (save section 201), restored before the room's session starts.
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override;
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    void Bind(const Runtime::RuntimeComposition& composition) override;
    void BindScene(StoreDaySceneContext& scene) override;
    void UnbindScene() override;
    void TickPresentation(double unscaledDeltaSeconds) override;
    void Dispose() override;

    static constexpr std::size_t MaximumObservedPlayers = 4;
    static constexpr std::size_t MaximumRoomPlayers = 5;
    static constexpr std::string_view SyncingText = "正在同步，请稍后再试";
    static constexpr std::string_view HostOnlyText = "只有房主可以管理玩家";
    static constexpr std::string_view NotSentText = "操作未发送，请重试";
    static constexpr std::string_view RemovalFailedText = "移出连接失败，请重建房间";
    static constexpr std::string_view NoProfileText = "该玩家的 ZadEzi 名片暂不可用。";
    static constexpr std::string_view BannedButListedText = "已禁止该玩家进入，房间列表清理失败";
    static constexpr std::string_view OfflineStatusText = "已离线";

    // A player's display name: the room platform's, else the one its pose samples carry (on the host the latest
    // canonical sample is read first); empty when neither is known.
    std::string ChatDisplayName(std::string_view playerId);
    const ChatNameCache& ChatNames() const noexcept { return _chatNames; }
    // Players seen in pose samples (at most four), forgotten when the router reports them gone.
    const std::set<std::string, std::less<>>& ObservedPlayers() const noexcept { return _observedPlayers; }
    // The room's players, at most five, the host first: the bound roster's members, else the host, this device's
    // player, the host's peers and the players seen in pose samples; kicked players left out. Offline (and without
    // a response time) while the room's session is disconnected or faulted, and a peer whose lease expired.
    std::vector<Features::RoomPlayers::Shared::RoomPlayerInfo> CaptureRoomPlayers();

    // The panel's actions: the host's selling right and kick of another player (refused with a warning while one
    // is pending or the client is not ready, or on a guest, without sending anything), and another player's
    // profile card (the bound opener for a member the roster gives a profile, else a warning tip). Opening the
    // panel refreshes the bound friend list first.
    bool ChangeSalePermission(std::string_view playerId, bool allowed);
    bool KickRoomPlayer(std::string_view playerId);
    void OpenRoomPlayerProfile(std::string_view playerId);
    void OpenRoomPlayers();
    // A failure text shown as an error tip on the next frame.
    void ReportRoomPlayerError(std::string message) { _roomActionFailure = std::move(message); }
    bool RoomActionPending() const noexcept { return _roomActionPending; }
    Features::RoomPlayers::Client::UI::RoomPlayersPanelView* RoomPanel() const noexcept { return _roomPanel.Get(); }
    Features::Chat::Client::UI::ChatPanelView* ChatPanel() const noexcept { return _chatPanel.Get(); }
    Features::StoreManagement::Client::StoreAppearanceView* AppearanceView() const noexcept {
        return _appearanceView.Get();
    }

    // The host's management right: the host and the sellers the room-player authority knows (false before it is
    // configured and on a guest).
    bool CanManage(std::string_view playerId) const;
    std::function<bool(std::string_view)> ManagementCheck() const;

    const std::shared_ptr<Features::Chat::Client::ChatReplica>& Chat() const noexcept { return _chat; }
    // The GM tools of this device's scene: bound once its UI root is initialised (inert in a release build);
    // null without a scene, a UI root or a client.
    Features::Social::Gm::UI::GmPanelBootstrap* GmPanel() const noexcept { return _gm.get(); }
    // Host, at any time: asks the room's back end to remove a kicked player from the room's members (false when it
    // refused the ask). None: a room without a back end (local network), whose members are the session's peers.
    void SetRemoveFromRoom(std::function<bool(const std::string& playerId)> remove) {
        _removeFromRoom = std::move(remove);
    }
    // The application's roster, member removal, profile cards and friend refresh for this room (its member
    // removal replaces SetRemoveFromRoom's). ArgumentNullError "roster" without a roster.
    void BindRoomPlayers(RoomPlayersBinding binding);
    // Forgets the bound roster and callbacks (the room's runtime is released).
    void ReleaseRoomPlayers();
    // The bound avatar source (none: placeholders only).
    using AvatarSourcePtr = std::shared_ptr<const Features::RoomPlayers::Client::UI::RoomPlayerAvatarSource>;
    const AvatarSourcePtr& AvatarSource() const noexcept { return _roomBinding.Avatars; }
    const std::shared_ptr<Features::RoomPlayers::Client::RoomPlayerReplica>& Players() const noexcept {
        return _players;
    }
    const std::shared_ptr<Features::StoreManagement::Client::StoreAppearanceReplica>& Appearance() const noexcept {
        return _appearance;
    }
    // Host authorities (null on a guest and before configuration).
    ChatAuthority* ChatHost() const noexcept { return _chatAuthority.get(); }
    RoomPlayerAuthority* PlayersHost() const noexcept { return _playersAuthority.get(); }
    AppearanceAuthority* AppearanceHost() const noexcept { return _appearanceAuthority.get(); }

private:
    class ChatPart;
    class AppearancePart;
    using Notification = Pellowick::Client::Entry::ClientCommandResultNotification;

    // Room players, every device (social_wiring_room.cpp).
    void ObserveRoomPlayer(const Networking::Protocol::EphemeralMessage& state);
    void ForgetRoomPlayer(const std::string& playerId);
    bool SendRoomAction(const Features::RoomPlayers::Shared::RoomPlayerRequest& request);
    void RoomActionCompleted(const Notification& result);
    void PresentRoomPlayers();
    bool ClientReady() const;
    void Tip(std::string_view message, Ui::UiTipKind kind) const;
    // Scene parts (social_wiring_scene.cpp).
    bool EnsureCatalogs();
    void TickRoomPlayers();
    void TickGmPanel(double unscaledDeltaSeconds);
    void UnbindRoomPlayers();
    void BindChat(StoreDaySceneContext& scene);
    void TickChat(double unscaledDeltaSeconds);
    void ChatKeys(Features::Chat::Client::UI::ChatPanelView& panel);
    void UnbindChat();
    void BindAppearance(StoreDaySceneContext& scene);
    void TickAppearance();
    void UnbindAppearance();

    void ConfigureChat();
    void ConfigureAppearance();
    void ValidateAppearance(const StoreCheckpointState& checkpoint) const;
    void RestoreAppearance(const StoreCheckpointState& checkpoint);
    void SeedTitle();
    void CarryOutKicks();
    std::string HostPlayerId() const;

    StoreDayContext& _session;
    SocialWiringOptions _options;
    std::shared_ptr<Features::Chat::Client::ChatReplica> _chat;
    std::shared_ptr<Features::RoomPlayers::Client::RoomPlayerReplica> _players;
    std::shared_ptr<Features::StoreManagement::Client::StoreAppearanceReplica> _appearance;
    // Kept until the wiring is destroyed: the server's handlers and the save registry refer to them.
    std::unique_ptr<ChatAuthority> _chatAuthority;
    std::unique_ptr<RoomPlayerAuthority> _playersAuthority;
    std::unique_ptr<AppearanceAuthority> _appearanceAuthority;
    Foundation::Subscription _tick;

    ChatNameCache _chatNames;
    std::set<std::string, std::less<>> _observedPlayers;
    Foundation::Subscription _poseReceived;
    Foundation::Subscription _playerRemoved;
    Foundation::Subscription _results;

    // The scene's UI root and what this wiring shows on it.
    Engine::ObjectRef<Ui::InGameUiRoot> _uiRoot;
    Engine::ObjectRef<Ui::InGameUiRoot> _catalogRoot;  // the root the views' catalogs were added to
    Engine::ObjectRef<Features::RoomPlayers::Client::UI::RoomPlayersLauncherView> _roomLauncher;
    Engine::ObjectRef<Features::RoomPlayers::Client::UI::RoomPlayersPanelView> _roomPanel;
    std::vector<Foundation::Subscription> _roomViewEvents;
    bool _roomActionPending = false;
    std::string _roomActionFailure;

    Pellowick::Client::Entry::ClientEntry* _clientEntry = nullptr;
    std::function<bool(const std::string& playerId)> _removeFromRoom;
    RoomPlayersBinding _roomBinding;  // the application's roster and callbacks (empty: none bound)
    Foundation::Threading::Dispatcher* _dispatcher = nullptr;  // the scene's engine's
    std::unique_ptr<Features::Social::Gm::UI::GmPanelBootstrap> _gm;
    double _gmSeconds = 0.0;
    bool _chatBound = false;
    Engine::ObjectRef<Features::Chat::Client::UI::ChatPanelView> _chatPanel;
    // The scene's player, whose keys the chat takes while it is typed in.
    Engine::ObjectRef<Features::Player::Client::PlayerFeatureRoot> _chatPlayer;
    std::unique_ptr<Features::Chat::Client::UI::ChatPanelPresenter> _chatPresenter;
    double _chatSeconds = 0.0;

    Engine::ObjectRef<Features::StoreManagement::Client::StoreAppearanceView> _appearanceView;
    Engine::ObjectRef<Construction::World::StoreRoomShell> _appearanceShell;
    Engine::ObjectRef<Engine::SceneObject> _appearanceGeneratedRoot;
    std::optional<std::uint32_t> _appearanceVersion;  // none: paint on the next frame
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
