#pragma once

// The bindings of a store scene's presentation to the application, made in one place and undone in the reverse
// order: the management tablet's actions outside the tablet (衣柜 opens the wardrobe, 排行榜 the leaderboards while
// the platform offers them, its icon hidden otherwise), then the settings panel with its launcher (the device settings applied to the local player as it comes, 返回大厅,
// the analytics identity, the privacy policy), then, in a room, the room players panel's room buttons (leave,
// invite, copy the room code) refreshed as the application's invitation state changes. Each binding registers the
// action that undoes it right after it is made, so a failure half-way undoes exactly what was bound before it and
// is raised again. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/lobby_view/leaderboard_panel_view.hpp"
#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "features/social/room_players/room_session_presenter.hpp"
#include "game_settings.hpp"
#include "presentation/audio/audio_manager.hpp"
#include "presentation/settings/local_settings_service.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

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
    // The store scene's UI root (initialised with the settings catalog); the engine, root and audio outlive the
    // scope. `Audio` may be null (no volumes then).
    Ui::InGameUiRoot* Root = nullptr;
    Audio::AudioManager* Audio = nullptr;
    GameManagementActionSources ManagementActions;
    GameSettings::Targets Settings;
    // The application's device settings; null: a service of the window's own.
    std::shared_ptr<Pellowick::Settings::LocalSettingsService> DeviceSettings;
    // The room buttons; none: a store outside a room (no room session presenter).
    std::optional<GameRoomSessionSources> RoomSession;
};

class GameStoreSceneScope final {
public:
    static constexpr const char* CleanupFailedMessage = "Scene bindings cleanup failed.";
    static constexpr const char* ManagementActionsStep = "management-actions";
    static constexpr const char* WardrobeAction = "wardrobe";
    static constexpr const char* LeaderboardAction = "leaderboard";
    static constexpr const char* SettingsStep = "settings";
    static constexpr const char* RoomSessionStep = "room-session";
    static constexpr const char* InvitationsStep = "invitations";

    GameStoreSceneScope(Engine::EngineInstance& engine, GameStoreSceneSources sources);
    GameStoreSceneScope(const GameStoreSceneScope&) = delete;
    GameStoreSceneScope& operator=(const GameStoreSceneScope&) = delete;
    // Disposes (a cleanup failure was the disposer's to report: it is dropped here).
    ~GameStoreSceneScope();

    // Binds once, in the order of the steps above. InvalidOperationError without a UI root; ObjectDisposedError
    // "GameStoreSceneScope" after disposal. A failure disposes what was bound and is raised again.
    void Bind();
    // Runs the release actions from the last bound to the first, once; a failing one does not stop the others,
    // and AggregateError CleanupFailedMessage carries them afterwards.
    void Dispose();

    // While bound, else null.
    GameSettings* Settings() const noexcept { return _settings.get(); }
    Features::RoomPlayers::Client::UI::RoomSessionPresenter* RoomSession() const noexcept { return _room.get(); }
    // The steps bound so far, in their order (emptied as they are released).
    const std::vector<std::string>& BoundSteps() const noexcept { return _steps; }
    bool IsDisposed() const noexcept { return _disposed; }

private:
    // Runs `bind` and registers the release it answers under `name`.
    void Step(const char* name, const std::function<std::function<void()>()>& bind);
    // A management panel the root made (or holds): its 排行榜 icon shown as offered, its actions answered.
    void OnManagementView(Ui::UiView& view);
    void OnManagementAction(std::string_view action, bool rankings);

    Engine::EngineInstance& _engine;
    GameStoreSceneSources _sources;
    std::unique_ptr<GameSettings> _settings;
    std::unique_ptr<Features::RoomPlayers::Client::UI::RoomSessionPresenter> _room;
    Foundation::Subscription _invitations;
    Foundation::Subscription _viewCreated;
    std::vector<Foundation::Subscription> _panelActions;
    bool _leaderboardCatalog = false;  // the leaderboard panel's template joined the root's catalogs
    std::vector<std::string> _steps;
    std::vector<std::function<void()>> _release;
    bool _bound = false;
    bool _disposed = false;
};

}  // namespace Quorvane::Pellowick::Apps::Game
