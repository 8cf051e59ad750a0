/*
 * Ties a store scene's UI to callbacks handed in by the application, and unties it again. Bind
 * runs each binding through Step, which pairs a name in _steps with a release action in _release;
 * Dispose pops both lists together from the back. Tablet panels arrive through OnManagementView,
 * whose subscriptions feed OnManagementAction. The scope goes one way: once disposed it cannot be
 * bound again.
 */
#include "game_store_scene_scope.hpp"

#include <exception>
#include <utility>

#include "app/lobby_view/lobby_view_templates.hpp"
#include "core/foundation/errors.hpp"
#include "presentation/tablet/management_panel_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Apps::Game {

GameStoreSceneScope::GameStoreSceneScope(Engine::EngineInstance& engine, GameStoreSceneSources sources)
    : _engine(engine), _sources(std::move(sources)) {}

GameStoreSceneScope::~GameStoreSceneScope() {
    try {
        Dispose();
    } catch (const std::exception&) {
        // A destructor only cleans up; the failures were Dispose's to raise.
    }
}

void GameStoreSceneScope::Step(const char* name, const std::function<std::function<void()>()>& bind) {
    // Runs before either list is touched: a bind that throws leaves no name and no release, so
    // Dispose undoes only the steps completed before it.
    auto release = bind();
    _steps.emplace_back(name);
    _release.push_back(std::move(release));
}

void GameStoreSceneScope::Bind() {
    if (_disposed) throw Foundation::ObjectDisposedError("GameStoreSceneScope");
    if (_bound) return;
    // Set before the first step, so a second call returns early; after a failed one, the disposal
    // below makes a retry throw ObjectDisposedError.
    _bound = true;
    try {
        if (_sources.Root == nullptr) throw Foundation::InvalidOperationError("The store scene has no UI root.");
        Step(ManagementActionsStep, [this] {
            // Called for views of every type; OnManagementView drops those that are not tablet
            // panels. The next line covers a panel that already exists.
            _viewCreated = _sources.Root->ViewCreated().Subscribe([this](Ui::UiView& view) { OnManagementView(view); });
            if (Tablet::ManagementPanelView* panel = nullptr; _sources.Root->TryGet(panel)) OnManagementView(*panel);
            return [this] {
                _viewCreated = {};
                _panelActions.clear();
            };
        });
        Step(SettingsStep, [this] {
            _settings = std::make_unique<GameSettings>(_engine, *_sources.Root, _sources.Audio, _sources.Settings,
                                                       _sources.DeviceSettings);
            return [this] { _settings.reset(); };
        });
        if (_sources.RoomSession) {
            auto& room = *_sources.RoomSession;
            Step(RoomSessionStep, [this, &room] {
                _room = std::make_unique<Features::RoomPlayers::Client::UI::RoomSessionPresenter>(
                    _sources.Root, room.Leave, room.Invite, room.CopyRoomCode, room.CanInvite, room.SaveSettings,
                    room.LocalMultiplayer);
                return [this] {
                    // Moved out first, so RoomSession() already answers null while the presenter
                    // disposes, and it is destroyed even if that throws.
                    auto presenter = std::move(_room);
                    if (presenter) presenter->Dispose();
                };
            });
            if (room.InvitationStateChanged != nullptr) {
                Step(InvitationsStep, [this, &room] {
                    _invitations = room.InvitationStateChanged->Subscribe([this] {
                        if (_room) _room->Refresh();
                    });
                    return [this] { _invitations = {}; };
                });
            }
        }
    } catch (...) {
        // Kept before the cleanup, whose own errors are swallowed, so the caller gets the original
        // cause. With a null root no step exists yet, and Dispose merely marks the scope disposed.
        const auto failure = std::current_exception();
        try {
            Dispose();
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }
}

void GameStoreSceneScope::OnManagementView(Ui::UiView& view) {
    auto* panel = dynamic_cast<Tablet::ManagementPanelView*>(&view);
    if (panel == nullptr) return;
    const auto& actions = _sources.ManagementActions;
    // Asked once per panel and captured below, so the icon and the action agree even if the offer
    // changes later.
    const bool rankings = !actions.OffersRankings || actions.OffersRankings();
    if (auto* target = panel->ActionGuidanceTarget(LeaderboardAction)) target->Object().SetActive(rankings);
    _panelActions.push_back(panel->ActionRequested().Subscribe(
        [this, rankings](std::string_view action) { OnManagementAction(action, rankings); }));
}

void GameStoreSceneScope::OnManagementAction(std::string_view action, bool rankings) {
    if (_disposed || _sources.Root == nullptr) return;
    const auto& actions = _sources.ManagementActions;
    if (action == WardrobeAction) {
        if (actions.OpenWardrobe) actions.OpenWardrobe();
    } else if (action == LeaderboardAction && rankings) {
        if (!_leaderboardCatalog) {
            _sources.Root->AddCatalog(std::make_shared<Ui::UiViewCatalog>(
                "StoreLeaderboards",
                std::vector<Ui::UiViewCatalog::Entry>{{App::LobbyView::LeaderboardPanelTemplate()}}));
            _leaderboardCatalog = true;
        }
        auto& board = _sources.Root->Show<App::LobbyView::LeaderboardPanelView>();
        board.Bind(actions.LoadLeaderboard, true, actions.LeaderboardNotice);
    }
}

void GameStoreSceneScope::Dispose() {
    if (_disposed) return;
    // Set first: a release action that calls back into Dispose returns at once, and tablet actions
    // arriving meanwhile are ignored.
    _disposed = true;
    std::vector<std::exception_ptr> failures;
    while (!_release.empty()) {
        // Taken off the list before it runs, so a throwing release is not run twice. If settings
        // fails among four steps, management-actions still follows and the AggregateError carries
        // one failure.
        auto release = std::move(_release.back());
        _release.pop_back();
        _steps.pop_back();
        try {
            if (release) release();
        } catch (...) {
            failures.push_back(std::current_exception());
        }
    }
    if (!failures.empty()) throw Foundation::AggregateError(CleanupFailedMessage, std::move(failures));
}

}  // namespace Quorvane::Pellowick::Apps::Game
