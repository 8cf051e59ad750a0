// The store scene's bindings: the management tablet's outside actions (the wardrobe, the leaderboards only while
// offered), the settings panel, then in a room the room buttons and their refresh on the
// application's invitation changes; disposal undoes them from the last to the first and leaves nothing behind
// (the launcher, the room buttons' panel and the invitation handler); a scope without a UI root binds nothing; the
// binders join the scene's scope as a later group, which the scope takes with it when the scene goes first.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/social/room_players/room_players_panel_view.hpp"
#include "features/social/room_players/room_players_templates.hpp"
#include "features/store_day/hud/ui/store_hud_templates.hpp"
#include "game_store_scene_scope.hpp"
#include "presentation/tablet/management_panel_view.hpp"
#include "presentation/tablet/management_tablet_template.hpp"
#include "presentation/settings/settings_view_templates.hpp"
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

    // A store HUD's UI root on a canvas of its own, with the settings and room players catalogs.
    void MakeRoot(const std::string& name) {
        auto& canvas = _engine.CreateObject(name);
        _root = &Ui::UiSceneBuilders::BuildRoot(canvas);
        _root->Initialize({std::make_shared<Ui::UiViewCatalog>(
                               "Store", std::vector<Ui::UiViewCatalog::Entry>{
                                            {Features::Store::Client::UI::StoreHudViewTemplate(true)},
                                            {Ui::UiSceneBuilders::TipQueueViewTemplate()}}),
                           Settings::SettingsViewTemplates::Catalog(),
                           Features::RoomPlayers::Client::UI::RoomPlayersCatalog(nullptr)});
        _root->Show<Features::Store::Client::UI::StoreHudView>();
    }

    GameStoreSceneSources Sources(bool room) {
        GameStoreSceneSources sources;
        sources.Root = _root;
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

    Ui::InGameUiRoot* _root = nullptr;
    Foundation::Event<> _invitations;
    int _inviteQueries = 0;
};

TEST_F(GameStoreSceneScopeTest, BindsTheSettingsThenTheRoomButtonsAndUndoesThemInReverse) {
    _root->Show<RoomPlayersPanelView>();
    GameStoreSceneBindings scope(_engine, Sources(true));
    scope.Bind(Scene());
    EXPECT_EQ(scope.BoundSteps(), (std::vector<std::string>{GameStoreSceneBindings::ManagementActionsStep,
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
    EXPECT_THROW(scope.Bind(Scene()), Foundation::ObjectDisposedError);
    EXPECT_NO_THROW(scope.Release()) << "released once";
}

TEST_F(GameStoreSceneScopeTest, AStoreOutsideARoomBindsTheSettingsOnlyAndNoRootBindsNothing) {
    {
        GameStoreSceneBindings scope(_engine, Sources(false));
        scope.Bind(Scene());
        EXPECT_EQ(scope.BoundSteps(), (std::vector<std::string>{GameStoreSceneBindings::ManagementActionsStep,
                                                                GameStoreSceneBindings::SettingsStep}));
        EXPECT_NE(scope.Settings(), nullptr);
        EXPECT_EQ(scope.RoomSession(), nullptr);
    }
    auto sources = Sources(true);
    sources.Root = nullptr;
    GameStoreSceneBindings scope(_engine, std::move(sources));
    EXPECT_THROW(scope.Bind(Scene()), Foundation::InvalidOperationError);
    EXPECT_TRUE(scope.IsReleased()) << "a failed binding releases what it bound";
    EXPECT_TRUE(scope.BoundSteps().empty());
    EXPECT_FALSE(_invitations.HasSubscribers());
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
    App::Controller::GameSceneScope scope(_engine, Scene(), nullptr, {});
    scope.Bind();
    auto sources = Sources(true);
    sources.Device = [] { return nullptr; };
    GameStoreSceneBindings store(_engine, std::move(sources));
    auto group = scope.BindLater(store.Binders());
    EXPECT_EQ(store.BoundSteps(), (std::vector<std::string>{GameStoreSceneBindings::ManagementActionsStep,
                                                            GameStoreSceneBindings::SettingsStep,
                                                            GameStoreSceneBindings::RoomSessionStep,
                                                            GameStoreSceneBindings::InvitationsStep}));
    ASSERT_NE(store.Settings(), nullptr);
    // The scene is unloaded before the store let go: the scope takes the store's bindings with it.
    scope.Dispose();
    EXPECT_FALSE(group.IsBound());
    EXPECT_TRUE(store.BoundSteps().empty());
    EXPECT_EQ(store.Settings(), nullptr);
    EXPECT_EQ(store.RoomSession(), nullptr);
    EXPECT_FALSE(_invitations.HasSubscribers());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
