// The wardrobe panel's widgets and requests, headless.

#include "features/personal/ui/wardrobe_panel_view.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/personal/ui/wardrobe_panel_test_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Personal::Client {
namespace {

// Runs the real panel on a test engine. The engine is a member and the view a plain pointer to a
// component in its scene, so the view must not be used after the engine is gone.
class WardrobePanelViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        _engine.Scenes().Register("Main", [](Engine::Scene) {});
        _engine.Start("Main");
        auto& canvas = _engine.CreateObject("UI");
        Engine::UiBuild::Canvas(canvas);
        _view = &BuildWardrobePanel(canvas, Testing::PanelCatalog());
        // The state goes in while the panel is still closed, so it is only stored; Open then picks
        // the selection from it and paints once.
        _view->Present(Testing::PanelState());
        _view->Open();
    }

    // The path is relative to the panel and must lead to an object with a text label, as neither
    // lookup is checked.
    Engine::TextLabel& Label(const char* path) {
        return *_view->Object().FindChild(path)->GetComponent<Engine::TextLabel>();
    }

    Engine::EngineInstance _engine{Engine::Testing::TestOptions()};
    WardrobePanelView* _view = nullptr;
};

TEST_F(WardrobePanelViewTest, OpensOnTheWornOutfitAndShowsTheSelection) {
    EXPECT_EQ(_view->Selected(), "player-beggar");
    EXPECT_EQ(Label("Title").Text(), "乞丐装");
    EXPECT_EQ(Label("Collection").Text(), "已收集 2/4");
    EXPECT_EQ(Label("Detail/Action/Label").Text(), "已穿戴");
    _view->SelectItem("outfit-chef");
    EXPECT_EQ(Label("Detail/Career/Progress").Text(), "经验  50 / 200");
    EXPECT_EQ(Label("Detail/AbilityTitle").Text(), "当前能力");
    EXPECT_EQ(Label("Cards/outfit-secret/Title").Text(), "???");
    // Visible cards in display order: common, fine, rare, then the concealed one.
    const auto& order = _view->Shown().Order;
    // The order holds catalog indices: 3 is the concealed outfit, in last place, and 1 is the chef
    // outfit, in second.
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order.back(), 3u);
    EXPECT_EQ(order[1], 1u);

    auto* preview = _view->Object().FindChild("Detail/Preview")->GetComponent<WardrobePreview>();
    ASSERT_TRUE(preview->HasStage());
    EXPECT_EQ(preview->Model()->Name(), "outfit-chef");
    _view->SelectItem("outfit-secret");  // concealed: an empty preview
    // The catalog gives the secret outfit a model too, so an empty stage shows that concealment
    // holds it back.
    EXPECT_FALSE(preview->HasStage());
    EXPECT_EQ(Label("Title").Text(), "隐藏职业");
    // Choosing the chef again builds a new stage, so the check after Close has something to see
    // released.
    _view->SelectItem("outfit-chef");
    _view->Close();
    EXPECT_FALSE(preview->HasStage());
}

TEST_F(WardrobePanelViewTest, RequestsOnlyForOwnedOutfitsAndOneAtATime) {
    std::vector<std::string> equips;
    std::vector<std::string> trains;
    // Both subscriptions are made before the next selection, whose refresh then finds listeners
    // and can enable the buttons.
    const auto a = _view->EquipRequested().Subscribe([&](const std::string& id) { equips.push_back(id); });
    const auto b = _view->TrainRequested().Subscribe([&](const std::string& id) { trains.push_back(id); });
    // An unowned outfit can still be selected; only the request is refused.
    _view->SelectItem("outfit-clown");
    _view->Submit();  // not owned
    EXPECT_TRUE(equips.empty());
    _view->SelectItem("outfit-chef");
    _view->Submit();
    _view->Submit();                     // submitted: ignored until the next Present
    _view->SelectItem("player-beggar");  // ignored while busy
    EXPECT_EQ(equips, (std::vector<std::string>{"outfit-chef"}));
    EXPECT_EQ(Label("Detail/Action/Label").Text(), "处理中…");
    EXPECT_EQ(_view->Selected(), "outfit-chef");

    // A new state ends the equip request and keeps the chef selected, so training is open again.
    _view->Present(Testing::PanelState());
    _view->SubmitTraining();
    EXPECT_EQ(trains, (std::vector<std::string>{"outfit-chef"}));
    auto pending = Testing::PanelState();
    // Present clears the submitted mark left by the training request, so from here the pending
    // flag alone blocks both buttons.
    pending.Pending = true;
    _view->Present(pending);
    _view->SubmitTraining();
    _view->Submit();
    EXPECT_EQ(trains.size(), 1u);
    EXPECT_EQ(equips.size(), 1u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Client
