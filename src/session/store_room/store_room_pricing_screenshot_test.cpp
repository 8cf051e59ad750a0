// The pricing panel over a lane of the store in a real window, opened with the pricing gun: every shown label of the
// panel and the lanes' price labels in front of the camera are drawn on screen with glyphs of the baked font. Skips
// unless PWK_DISPLAY_TESTS is set; the CTest entry session_store_room.PricingScreenshot runs it under xvfb-run with
// Mesa's software renderer and keeps the PNG in <build>/artifacts/.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "engine/render/camera.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/pricing/pricing_panel_view.hpp"
#include "features/pricing/shelf_price_label_view.hpp"
#include "presentation/ui/in_game_ui_scene_binding.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_pricing.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Features::Inventory::Client::ShelfLaneEntity;
using Features::Pricing::Client::PricingPanelView;
using Features::Pricing::Client::ShelfPriceLabelView;

class StoreRoomPricingScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {
protected:
    void SetUp() override {
        auto options = WindowOptions();
        // The texts the panel and the labels show here, as the game bakes its texts.
        options.Fonts.Texts = {"市场价  成本  单件利润  恢复市场价 取消 确认 待定价", "可乐 矿泉水 橙汁",
                               "¥-+0123456789."};
        OpenWindow(std::move(options), "the session_store_room.PricingScreenshot test");
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        scene = BuildStoreRoomScene(_engine->Scenes().ActiveScene(), Testing::Packaged());
        // In the aisle 2 m in front of the ambient shelf (its lanes face the street, -z), looking at it a little
        // upwards: its labels show below the panel.
        auto& camera = _engine->CreateObject("Main Camera");
        camera.GetTransform().SetPosition(Engine::Vec3(3.0f, 1.7f, -4.25f));
        camera.GetTransform().SetEulerAngles(Engine::Vec3(-3.0f, 0.0f, 0.0f));
        camera.AddComponent<Engine::Camera>().SetClearColor(Engine::Vec4(0.85f, 0.87f, 0.9f, 1.0f));
        _engine->CreateObject("Light").AddComponent<Engine::DirectionalLight>();

        room = std::make_unique<Testing::Room>(directory);
        room->Host->BindScene(*_engine, _engine->Scenes().ActiveScene(), MotionOf(*scene));
        scene->UiRoot->Initialize({std::make_shared<Ui::UiViewCatalog>(
            "Tips", std::vector<Ui::UiViewCatalog::Entry>{{Ui::UiSceneBuilders::TipQueueViewTemplate()}})});
        input = std::make_unique<Ui::UiInputService>(scene->UiCanvas);
        widgets = std::make_unique<Engine::Desktop::WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());

        auto& player = _engine->CreateObject("Player");
        auto& socket = player.CreateChild("HoldSocket");
        slot = &player.AddComponent<Features::Interaction::PlayerCarrySlot>();
        slot->BindViewHoldSocket(&socket.GetTransform());
        auto* gun = &_engine->CreateObject("PricingGun").AddComponent<Features::Interaction::CarryableEntity>();
        gun->SetSceneValues("tool.pricing_gun", Features::Interaction::CarryableKind::Tool, "tool.pricing_gun", "定价枪");
        ASSERT_TRUE(slot->TryCarry(gun));
    }

    void TearDown() override {
        widgets.reset();
        input.reset();
        room.reset();
        std::filesystem::remove_all(directory);
    }

    std::vector<std::string> ExpectGlyphs(Engine::SceneObject& object, const std::string& where) {
        return ExpectLabelsDrawn(*widgets, object, where);
    }

    std::filesystem::path directory =
        std::filesystem::temp_directory_path() /
        ("store-room-pricing-shot-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::unique_ptr<StoreScene::StoreScene> scene;
    std::unique_ptr<Testing::Room> room;
    std::unique_ptr<Ui::UiInputService> input;
    std::unique_ptr<Engine::Desktop::WidgetTreeDrawer> widgets;
    Features::Interaction::PlayerCarrySlot* slot = nullptr;
};

TEST_F(StoreRoomPricingScreenshot, ThePanelOverALaneAndTheLabelsShowChineseGlyphs) {
    auto* fixture = scene->FindShelf("shelf.ambient.1");
    ASSERT_NE(fixture, nullptr);
    ShelfLaneEntity* cola = nullptr;
    for (auto* lane : fixture->Object().GetComponentsInChildren<ShelfLaneEntity>(true)) {
        cola = lane->LaneId() == "lane.1" ? lane : cola;
    }
    ASSERT_NE(cola, nullptr);
    ASSERT_TRUE(cola->TryInteract(slot));
    PricingPanelView* panel = nullptr;
    ASSERT_TRUE(scene->UiRoot->TryGet(panel) && panel->IsOpen());
    for (int i = 0; i < 5; ++i) {
        Frame();
    }
    Frame();
    SaveCaptured("store-pricing-panel.png");
    const auto texts = ExpectGlyphs(panel->Object(), "panel");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "市场价  ¥3.50"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "单件利润  ¥2.00"), texts.end());
    // The shelf's labels, in front of the camera: the product and "待定价" before anyone set a price.
    const auto labels = ExpectGlyphs(fixture->Object(), "shelf labels");
    EXPECT_NE(std::find(labels.begin(), labels.end(), "可乐"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), std::string(ShelfPriceLabelView::UnpricedText)), labels.end());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
