// The store scene's bindings: the store's UI binding (its root initialised with its views and the application
// audio, released last) with the management tablet's outside actions on it (the wardrobe, the leaderboards only
// while offered), the settings panel (退出登录 only while the application offers it), then in a room the room
// buttons and their refresh on the application's invitation changes; disposal undoes them from the last to the
// first and leaves nothing behind (the launcher, the room buttons' panel, the invitation handler, the bound root);
// a scene without a single UI root binds nothing; the binders join the scene's scope as a later group, which the
// scope takes with it when the scene goes first.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/social/room_players/room_players_panel_view.hpp"
#include "features/social/room_players/room_players_templates.hpp"
#include "features/store_day/hud/ui/store_hud_templates.hpp"
#include "store/game_store_scene_scope.hpp"
#include "presentation/tablet/management_panel_view.hpp"
#include "presentation/tablet/management_tablet_template.hpp"
#include "presentation/settings/settings_view_templates.hpp"
#include "presentation/ui/in_game_ui_scene_binding.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Features::RoomPlayers::Client::UI::RoomPlayersPanelView;

class GameStoreSceneScopeTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MakeRoot("UI");
    }

    // A store scene's canvas: its UI root and the UI binding holding the store HUD's, settings and room players
    // views (bound by the group); the canvas made before goes first.
    void MakeRoot(const std::string& name) {
        if (_canvas != nullptr) _canvas->DestroyImmediate();
        _canvas = &_engine.CreateObject(name);
        _root = &Ui::UiSceneBuilders::BuildRoot(*_canvas);
        auto& binding = _canvas->AddComponent<Ui::InGameUiSceneBinding>();
        binding.SetRoot(_root);
        binding.SetCatalogs({std::make_shared<Ui::UiViewCatalog>(
                                 "Store", std::vector<Ui::UiViewCatalog::Entry>{
                                              {Features::Store::Client::UI::StoreHudViewTemplate(true)},
                                              {Ui::UiSceneBuilders::TipQueueViewTemplate()}}),
                             Settings::SettingsViewTemplates::Catalog(),
                             Features::RoomPlayers::Client::UI::RoomPlayersCatalog(nullptr)});
    }

    // The settings panel open from its launcher, and whether it offers 退出登录.
    bool OffersLogout(GameSettings& settings) {
        settings.Presenter().Open();
        auto* panel = settings.Presenter().Panel();
        if (panel == nullptr || !panel->IsOpen()) return false;
        for (auto* button : panel->Object().GetComponentsInChildren<Engine::Button>(true)) {
            if (button->Object().Name() == "Logout") return button->Object().ActiveInHierarchy();
        }
        return false;
    }

    GameStoreSceneSources Sources(bool room) {
        GameStoreSceneSources sources;
        if (room) {
            GameRoomSessionSources buttons;
            buttons.CanInvite = [this] {
                ++_inviteQueries;
                return true;
            };
            buttons.InvitationStateChanged = &_invitations;
            sources.RoomSession = std::move(buttons);
        }
        return sources;
    }

    Engine::Scene Scene() { return _engine.Scenes().ActiveScene(); }

    Engine::SceneObject* _canvas = nullptr;
    Ui::InGameUiRoot* _root = nullptr;
    Ui::Testing::RecordingAudio _audio;
    Foundation::Event<> _invitations;
    int _inviteQueries = 0;
};

TEST_F(GameStoreSceneScopeTest, BindsTheUiBindingTheSettingsThenTheRoomButtonsAndUndoesThemInReverse) {
    GameStoreSceneBindings scope(_engine, Sources(true));
    scope.Bind(Scene());
    ASSERT_TRUE(_root->IsInitialized()) << "the store's UI binding is the group's";
    EXPECT_EQ(scope.Root(), _root);
    _root->Show<RoomPlayersPanelView>();
    EXPECT_EQ(scope.BoundSteps(), (std::vector<std::string>{GameStoreSceneBindings::UiBindingStep,
                                                            GameStoreSceneBindings::SettingsStep,
                                                            GameStoreSceneBindings::RoomSessionStep,
                                                            GameStoreSceneBindings::InvitationsStep}));
    ASSERT_NE(scope.Settings(), nullptr);
    ASSERT_NE(scope.Settings()->Presenter().Launcher(), nullptr) << "the settings launcher is on the HUD";
    ASSERT_NE(scope.RoomSession(), nullptr);
    EXPECT_EQ(scope.RoomSession()->Panel(), _root->Find(typeid(RoomPlayersPanelView)));
    const int before = _inviteQueries;
    _invitations.Raise();
    EXPECT_GT(_inviteQueries, before) << "an invitation change refreshes the room buttons";
    scope.Bind(Scene());
    EXPECT_EQ(scope.BoundSteps().size(), 4u) << "bound once";

    scope.Release();
    EXPECT_TRUE(scope.BoundSteps().empty());
    EXPECT_EQ(scope.Settings(), nullptr);
    EXPECT_EQ(scope.RoomSession(), nullptr);
    EXPECT_FALSE(_invitations.HasSubscribers()) << "the invitation handler is gone";
    EXPECT_FALSE(_root->IsInitialized()) << "the store's UI root is released last";
    EXPECT_THROW(scope.Bind(Scene()), Foundation::ObjectDisposedError);
    EXPECT_NO_THROW(scope.Release()) << "released once";
}

TEST_F(GameStoreSceneScopeTest, AStoreOutsideARoomBindsTheSettingsOnlyAndNoRootBindsNothing) {
    {
        GameStoreSceneBindings scope(_engine, Sources(false));
        scope.Bind(Scene());
        EXPECT_EQ(scope.BoundSteps(), (std::vector<std::string>{GameStoreSceneBindings::UiBindingStep,
                                                                GameStoreSceneBindings::SettingsStep}));
        EXPECT_NE(scope.Settings(), nullptr);
        EXPECT_EQ(scope.RoomSession(), nullptr);
    }
    // A second UI binding leaves the scene no single root for the settings.
    Ui::UiSceneBuilders::BuildRoot(_engine.CreateObject("Other UI")).Object().AddComponent<Ui::InGameUiSceneBinding>();
    GameStoreSceneBindings scope(_engine, Sources(true));
    EXPECT_THROW(scope.Bind(Scene()), Foundation::InvalidOperationError);
    EXPECT_TRUE(scope.IsReleased()) << "a failed binding releases what it bound";
    EXPECT_TRUE(scope.BoundSteps().empty());
    EXPECT_FALSE(_invitations.HasSubscribers());
    EXPECT_FALSE(_root->IsInitialized()) << "the root the failed group bound is released again";
}

TEST_F(GameStoreSceneScopeTest, TheSettingsOfferSigningOutOnlyWhileTheApplicationDoes) {
    int logouts = 0;
    bool offered = true;
    auto sources = Sources(false);
    sources.Settings.Logout = [&logouts]() -> Foundation::Threading::Task<void> {
        ++logouts;
        co_return;
    };
    sources.Settings.CanLogout = [&offered] { return offered; };
    GameStoreSceneBindings scope(_engine, std::move(sources));
    scope.Bind(Scene());
    auto& settings = *scope.Settings();
    EXPECT_TRUE(OffersLogout(settings));
    settings.Presenter().Logout();
    EXPECT_EQ(logouts, 1) << "退出登录 runs the application's sign-out";
    settings.Presenter().Close();
    offered = false;
    EXPECT_FALSE(OffersLogout(settings)) << "hidden while the application offers no sign-out";
    settings.Presenter().Logout();
    EXPECT_EQ(logouts, 1);
    scope.Release();

    // Without the application's sign-out (a store of its own) the button is never shown.
    MakeRoot("UI without sign-out");
    GameStoreSceneBindings own(_engine, Sources(false));
    own.Bind(Scene());
    EXPECT_FALSE(OffersLogout(*own.Settings()));
}

TEST_F(GameStoreSceneScopeTest, TheTabletsWardrobeAndLeaderboardActionsAreAnsweredWhileOffered) {
    struct Case {
        bool Offered;
        bool BoardShown;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.Offered);
        MakeRoot(c.Offered ? "UI offered" : "UI withheld");
        _root->AddCatalog(std::make_shared<Ui::UiViewCatalog>(
            "Tablet", std::vector<Ui::UiViewCatalog::Entry>{{Tablet::ManagementTabletTemplate(
                          {{"衣柜", {}, GameStoreSceneBindings::WardrobeAction, false},
                           {"排行榜", {}, GameStoreSceneBindings::LeaderboardAction, false}})}}));
        int wardrobes = 0;
        int loads = 0;
        auto sources = Sources(false);
        sources.ManagementActions.OpenWardrobe = [&wardrobes] { ++wardrobes; };
        sources.ManagementActions.OffersRankings = [offered = c.Offered] { return offered; };
        sources.ManagementActions.LoadLeaderboard =
            [&loads](bool, bool, std::optional<std::string>, std::optional<std::string>,
                     Foundation::Threading::CancellationToken)
            -> Foundation::Threading::Task<std::optional<App::LobbyView::LeaderboardPage>> {
            ++loads;
            co_return std::nullopt;
        };
        GameStoreSceneBindings scope(_engine, std::move(sources));
        scope.Bind(Scene());
        // A tablet made after the binding is answered as one already there would be.
        auto& tablet = _root->Show<Tablet::ManagementPanelView>();
        auto* boardIcon = tablet.ActionGuidanceTarget(GameStoreSceneBindings::LeaderboardAction);
        ASSERT_NE(boardIcon, nullptr);
        EXPECT_EQ(boardIcon->Object().ActiveSelf(), c.Offered) << "the leaderboards' icon shows only when offered";
        tablet.ShowPage(0);
        EXPECT_EQ(wardrobes, 1) << "衣柜 opens the wardrobe";
        tablet.ShowPage(1);
        App::LobbyView::LeaderboardPanelView* board = nullptr;
        EXPECT_EQ(_root->TryGet(board) && board->IsOpen(), c.BoardShown);
        EXPECT_EQ(loads > 0, c.BoardShown) << "the open board loads its first page";
        scope.Release();
        tablet.ShowPage(0);
        EXPECT_EQ(wardrobes, 1) << "nothing is answered once the scope is disposed";
    }
}

TEST_F(GameStoreSceneScopeTest, TheBindersJoinTheScenesScopeAsALaterGroupAndGoFirstWhenTheScopeGoes) {
    // The application's scope bound the scene while it was empty; the store joins it once built. A store without
    // a running session has no counters or interaction to bind: those steps bind nothing.
    _canvas->DestroyImmediate();
    _canvas = nullptr;
    App::Controller::GameSceneScope scope(_engine, Scene(), &_audio, {});
    scope.Bind();
    MakeRoot("UI");  // the store's, built into the bound scene
    auto sources = Sources(true);
    sources.Device = [] { return nullptr; };
    GameStoreSceneBindings store(_engine, std::move(sources));
    auto group = scope.BindLater(store.Binders());
    EXPECT_EQ(store.BoundSteps(), (std::vector<std::string>{GameStoreSceneBindings::UiBindingStep,
                                                            GameStoreSceneBindings::SettingsStep,
                                                            GameStoreSceneBindings::RoomSessionStep,
                                                            GameStoreSceneBindings::InvitationsStep}));
    ASSERT_NE(store.Settings(), nullptr);
    EXPECT_EQ(_root->AudioPlayback(), &_audio) << "the store's UI root is bound with the application audio";
    // The scene is unloaded before the store let go: the scope takes the store's bindings with it.
    scope.Dispose();
    EXPECT_FALSE(_root->IsInitialized());
    EXPECT_FALSE(group.IsBound());
    EXPECT_TRUE(store.BoundSteps().empty());
    EXPECT_EQ(store.Settings(), nullptr);
    EXPECT_EQ(store.RoomSession(), nullptr);
    EXPECT_FALSE(_invitations.HasSubscribers());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
