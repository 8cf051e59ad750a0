/*
 * Binds a built store scene to its settings, room buttons, tablet actions, checkout counters and
 * player interaction, and undoes it all in reverse. Bind finds or makes a scene scope and hands it
 * the list from Binders, whose steps run in order and share the root found by the first one. A
 * step that binds something leaves a release with the scope and its name in the step list. Tablet
 * presses then arrive through subscriptions on the UI root until those are cleared. Release, also
 * reached from the destructor and from a failed Bind, ends the object's use for good.
 */
#include "store/game_store_scene_scope.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "app/controller/game_application_controller.hpp"
#include "app/lobby_view/lobby_view_templates.hpp"
#include "core/foundation/errors.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "presentation/tablet/management_panel_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"
#include "session/store_day/store_day_checkout_stations.hpp"
#include "session/store_room/store_room_device.hpp"
#include "session/store_room/store_room_interaction.hpp"

namespace Quorvane::Pellowick::Apps::Game {

using App::Controller::GameSceneBinder;
using App::Controller::GameSceneScope;
using Features::Player::Client::PlayerFeatureRoot;

namespace {

// The counters of the device's running store, or null.
Session::StoreDay::StoreDayCheckoutStations* CheckoutOf(Session::StoreRoom::StoreRoomDevice* device) {
    auto* session = device != nullptr ? device->Store() : nullptr;
    return session != nullptr ? &session->CheckoutStations() : nullptr;
}

}  // namespace

// Nothing is bound here. The engine is kept by reference, so it has to outlive this object.
GameStoreSceneBindings::GameStoreSceneBindings(Engine::EngineInstance& engine, GameStoreSceneSources sources)
    : _engine(engine), _sources(std::move(sources)) {}

GameStoreSceneBindings::~GameStoreSceneBindings() {
    try {
        Release();
    } catch (const std::exception&) {
        // A destructor only cleans up; the failures were Release's to raise.
    }
}

// An empty release from the step means it bound nothing, so its name is not listed. The release
// pops the last name, which is the right one only because a group is released in reverse, and it
// pops before the undoing runs, so the list shrinks even when that throws.
GameSceneBinder GameStoreSceneBindings::Step(const char* name, StepBind bind) {
    return [this, name, bind = std::move(bind)](GameSceneScope& scope) {
        auto release = bind(scope);
        if (!release) return;
        _steps.emplace_back(name);
        scope.AddRelease([this, release = std::move(release)] {
            if (!_steps.empty()) _steps.pop_back();
            release();
        });
    };
}

// Compares identity as well as count: a scene with one player root still throws if that root is
// not the one Players returns. An unset Players counts as no root.
PlayerFeatureRoot& GameStoreSceneBindings::OnePlayerRoot(Engine::Scene scene, const char* message) const {
    auto* root = _sources.Settings.Players ? _sources.Settings.Players() : nullptr;
    const auto found = scene.FindComponents<PlayerFeatureRoot>();
    if (root == nullptr || found.size() != 1 || found.front() != root) {
        throw Foundation::InvalidOperationError(message);
    }
    return *root;
}

// The sources settle the list's length at this call: two binders for a store with neither room nor
// device, six with a room, its invitation event and a device. Whether the device has a running
// store is asked only as the steps run.
std::vector<GameSceneBinder> GameStoreSceneBindings::Binders() {
    std::vector<GameSceneBinder> binders;
    // The store's UI binding, made after the scope bound the empty scene: its root released again last (the
    // scope registers that first), bound with the application audio, then the tablet's actions on it.
    binders.push_back(Step(UiBindingStep, [this](GameSceneScope& scope) -> std::function<void()> {
        const auto bound =
            scope.BindUiBindings([this, &scope](Ui::InGameUiRoot& root) { BindManagementActions(scope, root); });
        // A null root is let through here; the settings step after it raises the failure, and this
        // step is then undone with the group.
        _root = scope.SingleUiRoot();
        // A scope bound after the store was built (one of this group's own) bound the binding itself.
        if (_root != nullptr && std::ranges::find(bound, _root) == bound.end()) BindManagementActions(scope, *_root);
        return [this] { _root = nullptr; };
    }));
    // The settings panel (and the room buttons after it) on the scene's one UI root.
    binders.push_back(Step(SettingsStep, [this](GameSceneScope&) -> std::function<void()> {
        if (_root == nullptr || !_root->IsInitialized()) throw Foundation::InvalidOperationError(NoRootMessage);
        _settings = std::make_unique<GameSettings>(_engine, *_root, _sources.Audio, _sources.Settings,
                                                   _sources.DeviceSettings);
        return [this] { _settings.reset(); };
    }));
    if (_sources.RoomSession) {
        binders.push_back(Step(RoomSessionStep, [this](GameSceneScope&) -> std::function<void()> {
            const auto& room = *_sources.RoomSession;
            _room = std::make_unique<Features::RoomPlayers::Client::UI::RoomSessionPresenter>(
                _root, room.Leave, room.Invite, room.CopyRoomCode, room.CanInvite, room.SaveSettings,
                room.LocalMultiplayer);
            return [this] {
                // Moved out first, so RoomSession() already answers null while the presenter is
                // being disposed.
                auto presenter = std::move(_room);
                if (presenter) presenter->Dispose();
            };
        }));
        if (_sources.RoomSession->InvitationStateChanged != nullptr) {
            // Comes after the room step so that the reverse release drops this subscription before
            // the presenter it refreshes.
            binders.push_back(Step(InvitationsStep, [this](GameSceneScope&) -> std::function<void()> {
                _invitations = _sources.RoomSession->InvitationStateChanged->Subscribe([this] {
                    if (_room) _room->Refresh();
                });
                return [this] { _invitations = {}; };
            }));
        }
    }
    if (_sources.Device) {
        // The counters' cashier mode: the scene's one player root and UI root (its audio with it), for every
        // counter now and every one built later; given back as none when the store goes.
        binders.push_back(Step(CheckoutStep, [this](GameSceneScope& scope) -> std::function<void()> {
            auto* counters = CheckoutOf(_sources.Device());
            // Tested before the player and UI roots are looked for, so a store without a running
            // session needs neither.
            if (counters == nullptr) return {};
            auto& players = OnePlayerRoot(scope.BoundScene(), CheckoutPlayersMessage);
            auto* root = scope.SingleUiRoot();
            if (root == nullptr) throw Foundation::InvalidOperationError(CheckoutUiMessage);
            counters->BindHud(&players, root);
            return [this] {
                // The counters are looked up again instead of captured, since the session may have
                // ended by now and a kept pointer would dangle.
                if (auto* left = CheckoutOf(_sources.Device())) left->BindHud(nullptr, nullptr);
            };
        }));
        // The local player's interaction runtime on the player root (as soon as the player stands in the store).
        binders.push_back(Step(InteractionStep, [this](GameSceneScope& scope) -> std::function<void()> {
            auto* device = _sources.Device();
            auto* interaction = device != nullptr ? device->Interaction() : nullptr;
            if (interaction == nullptr) return {};
            (void)OnePlayerRoot(scope.BoundScene(), InteractionPlayersMessage);
            // Takes no player root, so the check above is there only for the exception it raises.
            interaction->BindRuntime();
            return [this] {
                auto* left = _sources.Device();
                if (auto* bound = left != nullptr ? left->Interaction() : nullptr) bound->UnbindRuntime();
            };
        }));
    }
    return binders;
}

void GameStoreSceneBindings::Bind(Engine::Scene scene) {
    // Tested before the bound flag: a Bind that failed has released the object, so another call
    // throws instead of returning as if the scene were bound.
    if (_released) throw Foundation::ObjectDisposedError("GameStoreSceneBindings");
    if (_bound) return;
    _bound = true;
    try {
        auto* bridge = Runtime::GameRuntimeBehaviour::Instance(_engine);
        GameSceneScope* scope = App::Controller::GameApplicationController::SceneScopeOf(bridge, scene);
        if (scope == nullptr || scope->IsDisposed() || !scope->IsBound()) {
            // A store outside the application's scenes (a bench, a test) binds through a scope of its own.
            _ownScope = std::make_unique<GameSceneScope>(_engine, scene,
                                                         bridge != nullptr ? bridge->AudioPlayback() : nullptr,
                                                         std::vector<GameSceneBinder>{});
            // Bound with no binders of its own, so the store's binders can join it as a later
            // group just as they join the application's scope.
            _ownScope->Bind();
            scope = _ownScope.get();
        }
        _group = scope->BindLater(Binders());
        std::printf("pellowick-game: the store's bindings joined %s scene scope\n",
                    _ownScope ? "a" : "the application's");
        std::fflush(stdout);
    } catch (...) {
        // Held before the cleanup runs, so the caller gets the binding's own failure and not one
        // raised while undoing it.
        const auto failure = std::current_exception();
        try {
            Release();
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }
}

void GameStoreSceneBindings::BindManagementActions(GameSceneScope& scope, Ui::InGameUiRoot& root) {
    auto* bound = &root;
    _viewCreated.push_back(
        root.ViewCreated().Subscribe([this, bound](Ui::UiView& view) { OnManagementView(*bound, view); }));
    // Registered before the panel already there is hooked up, so a throw from that is still
    // undone. It clears the subscriptions of all roots at once; when several roots were bound, the
    // later releases find both lists empty.
    scope.AddRelease([this] {
        _viewCreated.clear();
        _panelActions.clear();
    });
    // The subscription covers only panels made from now on; this covers one the root already
    // holds.
    if (Tablet::ManagementPanelView* panel = nullptr; root.TryGet(panel)) OnManagementView(root, *panel);
}

void GameStoreSceneBindings::OnManagementView(Ui::InGameUiRoot& root, Ui::UiView& view) {
    auto* panel = dynamic_cast<Tablet::ManagementPanelView*>(&view);
    if (panel == nullptr) return;
    const auto& actions = _sources.ManagementActions;
    // Asked once for each panel and passed on to its action handler, so the icon and the press
    // agree even if the offer changes while the panel lives.
    const bool rankings = !actions.OffersRankings || actions.OffersRankings();
    if (auto* target = panel->ActionGuidanceTarget(LeaderboardAction)) target->Object().SetActive(rankings);
    auto* bound = &root;
    _panelActions.push_back(panel->ActionRequested().Subscribe(
        [this, bound, rankings](std::string_view action) { OnManagementAction(*bound, action, rankings); }));
}

void GameStoreSceneBindings::OnManagementAction(Ui::InGameUiRoot& root, std::string_view action, bool rankings) {
    if (_released) return;
    const auto& actions = _sources.ManagementActions;
    if (action == WardrobeAction) {
        if (actions.OpenWardrobe) actions.OpenWardrobe();
    } else if (action == LeaderboardAction && rankings) {
        // The first press on a root adds the catalog and remembers the root; a second press finds
        // it there and goes straight to showing the board.
        if (std::ranges::find(_leaderboardCatalogs, &root) == _leaderboardCatalogs.end()) {
            root.AddCatalog(std::make_shared<Ui::UiViewCatalog>(
                "StoreLeaderboards",
                std::vector<Ui::UiViewCatalog::Entry>{{App::LobbyView::LeaderboardPanelTemplate()}}));
            _leaderboardCatalogs.push_back(&root);
        }
        auto& board = root.Show<App::LobbyView::LeaderboardPanelView>();
        board.Bind(actions.LoadLeaderboard, true, actions.LeaderboardNotice);
    }
}

void GameStoreSceneBindings::Release() {
    if (_released) return;
    // Set before any undoing, so a tablet action raised meanwhile is ignored, and a second call
    // returns quietly even if this one throws.
    _released = true;
    std::vector<std::exception_ptr> failures;
    try {
        _group.Release();
    } catch (...) {
        failures.push_back(std::current_exception());
    }
    // Disposed after the group and in a try of its own, so a failing group does not keep the scope
    // alive. If both throw, the aggregate carries two failures, the group's first.
    if (auto own = std::move(_ownScope)) {
        try {
            own->Dispose();
        } catch (...) {
            failures.push_back(std::current_exception());
        }
    }
    if (!failures.empty()) {
        throw Foundation::AggregateError(GameSceneScope::CleanupFailedMessage, std::move(failures));
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
