// The window's HUD with every line it can show, drawn in a real window with the game's baked font (run by the
// game.HudScreenshot ctest entry under a virtual display; skipped in the ordinary headless run): the lines this room
// has no source for yet (the store's level, coupons, flyers in hand, the timed effects, the boost's badge named as
// the store names it) from fakes, the tutorial's guidance line as the store's tutorial chooses it on day 1. Every
// shown label is drawn in baked glyphs. The PNG is in artifacts/.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"
#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "features/inventory/ui/hud/held_product_hud_view.hpp"
#include "features/store_day/hud/ui/store_status_hud_view.hpp"
#include "platform/game_arguments.hpp"
#include "hud/game_hud.hpp"
#include "hud/game_hud_for_tests.hpp"
#include "hud/game_hud_sources.hpp"
#include "store/game_lighting.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "session/store_day/wiring/tutorial/tutorial_wiring.hpp"
#include "session/store_room/store_room_for_tests.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using namespace Session::StoreRoom;

class GameHudScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {};

TEST_F(GameHudScreenshot, EveryLineOfTheHudIsDrawnInBakedChineseGlyphs) {
    auto options = WindowOptions();
    options.Fonts.Texts = GameFontTexts();
    OpenWindow(std::move(options), "the game.HudScreenshot test");
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const auto directory = std::filesystem::temp_directory_path() / ("game-hud-" + Crypto::NewRandomHexId128());
    {
        Testing::Room room(directory);
        auto& device = *room.Host;
        // A scene bound, so the store's features present (the tutorial chooses its line).
        device.BindScene(*_engine, _engine->Scenes().ActiveScene());
        auto& root = Ui::UiSceneBuilders::BuildRoot(_engine->CreateObject("UI"));
        root.Initialize(GameHud::Catalogs());
        auto& sun = _engine->CreateObject("Sun").AddComponent<Engine::DirectionalLight>();
        GameHud::Sources sources;
        sources.Client = device.Store()->Client();
        sources.Economy = device.Economy()->Replica();
        sources.Customers = device.Store()->CustomerReplica();
        sources.Products = Testing::Packaged().Products;
        sources.BusinessDaySeconds = 60;
        sources.Inventory = device.Inventory()->Replica();
        sources.LocalPlayerId = StoreRoomHostPlayerId;
        sources.MayManage = [] { return true; };
        GameHud hud(root, std::move(sources));
        GameHud::Slots slots;
        slots.Growth = std::make_shared<FakeStoreProgression>(2, 120, 300);
        slots.Coupons = [] { return std::optional<std::int64_t>(12345); };
        slots.Flyers = [](std::string_view) { return std::optional<std::int32_t>(12); };
        slots.Effects = [](Session::StoreScene::StoreStatusEffectsInput& input) {
            input.RescueMilliseconds = 95'000;
            input.ExperienceMilliseconds = 300'000;
            input.ExperiencePercent = 120;
        };
        slots.EffectNames.insert_or_assign(Session::StoreScene::StoreStatusEffects::ExperienceEffectId,
                                           ExperienceBoostName());
        slots.Lighting = &MakeDayLighting(*_engine, sun);
        // The store's own tutorial, as the window runs it.
        auto* store = device.Store();
        slots.TickFeatures = [store](double seconds) { store->TickPresentation(seconds); };
        slots.Guidance = [store] { return store->Tutorial().Hint(); };
        hud.SetSlots(std::move(slots));
        Engine::Desktop::WidgetTreeDrawer widgets(*_engine, _backend->Ui(), _backend->Renderer());
        const auto frame = [&] {
            hud.Tick(Testing::FrameSeconds);
            _engine->Step(Testing::FrameSeconds);
            return device.Store()->Client()->IsReady() && !hud.Guidance().empty();
        };
        ASSERT_TRUE(room.StepUntil(frame)) << "the tutorial gives day 1 its first guidance";
        for (int step = 0; step < 30; ++step) {
            frame();
        }
        const auto drawn = Frame();
        ASSERT_FALSE(drawn.empty());
        Save(drawn, "game-hud.png");
        auto shown = ExpectLabelsDrawn(widgets, hud.View().Object(), "hud");
        for (Ui::UiView* view :
             std::initializer_list<Ui::UiView*>{[&]() -> Ui::UiView* {
                                                    Features::Store::Client::UI::StoreStatusHudView* effects = nullptr;
                                                    return root.TryGet(effects) ? effects : nullptr;
                                                }(),
                                                [&]() -> Ui::UiView* {
                                                    Features::Inventory::Client::UI::HeldProductHudView* held = nullptr;
                                                    return root.TryGet(held) ? held : nullptr;
                                                }()}) {
            ASSERT_NE(view, nullptr);
            EXPECT_TRUE(view->IsOpen());
            const auto more = ExpectLabelsDrawn(widgets, view->Object(), view->Object().Name());
            shown.insert(shown.end(), more.begin(), more.end());
        }
        for (const auto& line : std::vector<std::string>{"资金 ¥5,000.00", "优惠券 12,345", "第 1 天", "时间 08:00",
                                                         "状态 准备营业", "等级 Lv.2", "120/300", "经验提升", "05:00",
                                                         hud.Guidance()}) {
            EXPECT_NE(std::find(shown.begin(), shown.end(), line), shown.end()) << line;
        }
        auto* guidance = hud.View().Object().FindChild("GuidanceLine")->FindChild("Guidance");
        ExpectRealGlyphs(drawn, *guidance->GetComponent<Engine::TextLabel>());
    }
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
