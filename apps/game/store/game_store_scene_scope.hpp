#pragma once

// The store scene's part of its scene scope: the application's scope binds the scene as it loads (still empty),
// and once the store is built into it these binders join that scope as a later group, in this order: the store's
// UI binding (its UI root initialised with the store's views and bound with the application audio, released
// again last) with the management tablet's actions outside the tablet on its root (衣柜 opens the wardrobe, 排行榜
// the leaderboards while the platform offers them, its icon hidden otherwise), the settings panel with its
// launcher on the scene's one UI root (the device settings applied to the local player as it comes, 返回大厅,
// 退出登录 while the application offers it, the analytics identity, the privacy policy), in a room the room
// players panel's room buttons (leave, invite, copy the room code) refreshed as the application's invitation
// state changes, then the counters' cashier mode given the scene's player root, UI root and audio, and the local
// player's interaction runtime bound to the player root. The window's store presentation (GameStoreUi) is built
// on the bound root afterwards and let go before the group is released. Each binder registers the action that undoes it right
// after it is made; the group is released in reverse before the store's device goes (or with the scope, first),
// and a failure half-way undoes exactly what the group bound before it and is raised again. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controller/game_scene_scope.hpp"
#include "app/lobby_view/leaderboard_panel_view.hpp"
#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene.hpp"
#include "features/social/room_players/room_session_presenter.hpp"
#include "settings/game_settings.hpp"
#include "presentation/audio/audio_manager.hpp"
#include "presentation/settings/local_settings_service.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
class StoreRoomDevice;
}

namespace Quorvane::Pellowick::Apps::Game {
// The room players panel's room buttons as the application offers them; each action may be empty.
struct GameRoomSessionSources {
    Features::RoomPlayers::Client::UI::RoomSessionPresenter::Leave Leave;
    std::function<void()> Invite;
    std::function<void()> CopyRoomCode;
    std::function<bool()> CanInvite;
    // The application's device settings saved as the panel leaves; empty: nothing to save.
    std::function<void()> SaveSettings;
    bool LocalMultiplayer = false;
    // Raised when the invitation state changes (the panel then refreshes its buttons); null: never.
    Foundation::Event<>* InvitationStateChanged = nullptr;
};

// The management tablet's actions the scene answers; each may be empty.
struct GameManagementActionSources {
    // "wardrobe": opens the store's wardrobe panel; empty: the action does nothing.
    std::function<void()> OpenWardrobe;
    // Whether the leaderboards are offered; empty: they are.
    std::function<bool()> OffersRankings;
    // "leaderboard": the leaderboard panel loads its pages through this and shows this notice; an empty loader
    // loads nothing.
    App::LobbyView::LeaderboardPanelView::PageLoader LoadLeaderboard;
    App::LobbyView::LeaderboardPanelView::Notice LeaderboardNotice;
};

struct GameStoreSceneSources {
    // The application's audio the settings panel's volumes reach; it outlives the bindings. Null: no volumes.
    Audio::AudioManager* Audio = nullptr;
    GameManagementActionSources ManagementActions;
    // Its `Players` is the scene's one player root, which the counters and the interaction are bound to.
    GameSettings::Targets Settings;
    // The application's device settings; null: a service of the window's own.
    std::shared_ptr<Pellowick::Settings::LocalSettingsService> DeviceSettings;
    // The room buttons; none: a store outside a room (no room session presenter).
    std::optional<GameRoomSessionSources> RoomSession;
    // The store's device, asked each time (its session's counters, the store room's interaction); empty or null:
    // neither is bound.
    std::function<Session::StoreRoom::StoreRoomDevice*()> Device;
};

class GameStoreSceneBindings final {
public:
    static constexpr const char* UiBindingStep = "ui-binding";
    static constexpr const char* WardrobeAction = "wardrobe";
    static constexpr const char* LeaderboardAction = "leaderboard";
    static constexpr const char* SettingsStep = "settings";
    static constexpr const char* RoomSessionStep = "room-session";
    static constexpr const char* InvitationsStep = "invitations";
    static constexpr const char* CheckoutStep = "checkout";
    static constexpr const char* InteractionStep = "interaction";
    static constexpr const char* NoRootMessage = "The store scene has no single UI root.";
    static constexpr const char* CheckoutPlayersMessage = "Checkout requires exactly one scene PlayerFeatureRoot.";
    static constexpr const char* CheckoutUiMessage = "Checkout requires exactly one scene UI binding.";
    static constexpr const char* InteractionPlayersMessage =
        "Interaction requires exactly one scene PlayerFeatureRoot.";

    GameStoreSceneBindings(Engine::EngineInstance& engine, GameStoreSceneSources sources);
    GameStoreSceneBindings(const GameStoreSceneBindings&) = delete;
    GameStoreSceneBindings& operator=(const GameStoreSceneBindings&) = delete;
    // Releases (a cleanup failure was Release's to report: it is dropped here).
    ~GameStoreSceneBindings();

    // The binders in their order; each registers its undoing with the scope it runs in. They use this object,
    // which must outlive their group.
    std::vector<App::Controller::GameSceneBinder> Binders();
    // Binds the binders, once, as a later group of the scope the application bound `scene` with (a scope of its
    // own, bound at once, when the application has none). InvalidOperationError NoRootMessage unless the scene
    // has exactly one UI binding with a root;
    // the binders' failures after their group was undone; ObjectDisposedError "GameStoreSceneBindings" once
    // released.
    void Bind(Engine::Scene scene);
    // Releases the group (its bindings from the last to the first) and the scope of its own, once; AggregateError
    // GameSceneScope::CleanupFailedMessage carries any failure (the others still ran).
    void Release();

    // While bound, else null.
    GameSettings* Settings() const noexcept { return _settings.get(); }
    // The scene's one UI root, bound by the group (its UI binding's), else null.
    Ui::InGameUiRoot* Root() const noexcept { return _root; }
    Features::RoomPlayers::Client::UI::RoomSessionPresenter* RoomSession() const noexcept { return _room.get(); }
    // The steps bound so far, in their order (emptied as they are released).
    const std::vector<std::string>& BoundSteps() const noexcept { return _steps; }
    bool IsReleased() const noexcept { return _released; }
    // Whether the group is in the application's scope rather than one of its own.
    bool InApplicationScope() const noexcept { return _bound && _ownScope == nullptr; }

private:
    // A binder that runs `bind` and, when it answers a release, registers it under `name`.
    using StepBind = std::function<std::function<void()>(App::Controller::GameSceneScope&)>;
    App::Controller::GameSceneBinder Step(const char* name, StepBind bind);
    // The scene's one player root for `message`'s binding; InvalidOperationError `message` otherwise.
    Features::Player::Client::PlayerFeatureRoot& OnePlayerRoot(Engine::Scene scene, const char* message) const;
    // The management actions on a UI root the group bound: every management panel it makes (or holds).
    void BindManagementActions(App::Controller::GameSceneScope& scope, Ui::InGameUiRoot& root);
    // A management panel the root made (or holds): its 排行榜 icon shown as offered, its actions answered.
    void OnManagementView(Ui::InGameUiRoot& root, Ui::UiView& view);
    void OnManagementAction(Ui::InGameUiRoot& root, std::string_view action, bool rankings);

    Engine::EngineInstance& _engine;
    GameStoreSceneSources _sources;
    std::unique_ptr<App::Controller::GameSceneScope> _ownScope;
    App::Controller::GameSceneGroup _group;
    std::unique_ptr<GameSettings> _settings;
    std::unique_ptr<Features::RoomPlayers::Client::UI::RoomSessionPresenter> _room;
    Foundation::Subscription _invitations;
    std::vector<Foundation::Subscription> _viewCreated;
    std::vector<Foundation::Subscription> _panelActions;
    Ui::InGameUiRoot* _root = nullptr;  // the scene's one UI root while bound
    // The roots whose catalogs the leaderboard panel's template joined (a root keeps an added catalog).
    std::vector<const Ui::InGameUiRoot*> _leaderboardCatalogs;
    std::vector<std::string> _steps;
    bool _bound = false;
    bool _released = false;
};

}  // namespace Quorvane::Pellowick::Apps::Game
