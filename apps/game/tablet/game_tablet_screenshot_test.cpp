// The window's management tablet on a host device, drawn page by page in a real window with the game's baked font
// (run by the game.TabletScreenshot ctest entry under a virtual display; skipped in the ordinary headless run):
// every shown label of the tablet, rich ones as drawn, is in baked glyphs, not fallback boxes. The store scene and its
// construction are composed as the window composes them, so the expansion page is the one the window presents. One
// PNG per page in artifacts/.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"
#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "features/construction/ui/store_expansion_page_view.hpp"
#include "platform/game_arguments.hpp"
#include "construction/game_construction.hpp"
#include "hud/game_hud.hpp"
#include "tablet/game_tablet.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using namespace Session::StoreRoom;

class GameTabletScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {};

TEST_F(GameTabletScreenshot, EveryPageOfTheTabletIsDrawnInBakedChineseGlyphs) {
    auto options = WindowOptions();
    options.Fonts.Texts = GameFontTexts();
    const auto screens = GameConstruction::FontTexts();
    options.Fonts.Texts.insert(options.Fonts.Texts.end(), screens.begin(), screens.end());
    OpenWindow(std::move(options), "the game.TabletScreenshot test");
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const auto directory = std::filesystem::temp_directory_path() / ("game-tablet-" + Crypto::NewRandomHexId128());
    {
        Testing::Room room(directory);
        auto& device = *room.Host;
        // As the window: the store scene over the device's construction replica, its UI root the tablet's.
        auto active = _engine->Scenes().ActiveScene();
        auto scene = BuildStoreRoomScene(active, Testing::Packaged(), device.Construction().Replica());
        auto& root = *scene->UiRoot;
        root.Initialize(GameHud::Catalogs());
        GameHud hud(root, GameHud::Sources{device.Store()->Client(),
                                           device.Economy()->Replica(),
                                           device.Store()->CustomerReplica(),
                                           Testing::Packaged().Products,
                                           60,
                                           device.Inventory()->Replica(),
                                           StoreRoomHostPlayerId,
                                           [] { return true; },
                                           {}});
        device.BindScene(*_engine, active, MotionOf(*scene));
        GameConstruction construction(*_engine, *scene, device, nullptr);
        GameTablet tablet(*_engine, root, GameTablet::Sources{&device, [] { return true; }});
        Engine::Desktop::WidgetTreeDrawer widgets(*_engine, _backend->Ui(), _backend->Renderer());
        const auto frame = [&] {
            hud.Tick(Testing::FrameSeconds);
            _engine->Step(Testing::FrameSeconds);
            return device.Store()->Client()->IsReady();
        };
        ASSERT_TRUE(room.StepUntil(frame));
        ASSERT_TRUE(tablet.Open());
        auto& panel = *tablet.Panel();
        const std::vector<std::string> names{"orders", "inventory", "store",     "edit-store", "loans",       "construction",
                                             "staff",  "licences",  "growth",    "expansion",  "wardrobe", "leaderboard",
                                             "preview"};
        ASSERT_EQ(panel.AppCount(), static_cast<std::int32_t>(names.size()));
        for (std::int32_t app = -1; app < panel.AppCount(); ++app) {
            const auto name = app < 0 ? std::string("desktop") : names[static_cast<std::size_t>(app)];
            if (name == "construction" || name == "wardrobe" || name == "leaderboard") {
                continue;  // an action, not a page
            }
            SCOPED_TRACE(name);
            if (app < 0) {
                panel.ShowDesktop();
            } else {
                panel.ShowPage(app);
            }
            for (int step = 0; step < 40; ++step) {
                frame();  // the panel's opening and the store page's half-second redraw
            }
            const auto drawn = Frame();
            ASSERT_FALSE(drawn.empty());
            Save(drawn, "game-tablet-" + name + ".png");
            int chinese = 0;
            const auto shown = ExpectBakedGlyphs(panel.Object(), chinese);
            // Rich labels as drawn: an inline sprite the window cannot draw would show as a box.
            for (auto* label : panel.Object().GetComponentsInChildren<Engine::RichTextLabel>(false)) {
                const auto visible = label->VisibleText();
                EXPECT_TRUE(_backend->Ui().MissingGlyphs(visible).empty()) << label->Object().Name() << ": " << visible;
            }
            EXPECT_GE(chinese, 8) << "the page's own Chinese texts are drawn";
            if (name == "expansion") {
                // The window's construction presents the page: the first expansion's card with its price and level.
                auto* page = construction.ExpansionPage();
                ASSERT_NE(page, nullptr);
                EXPECT_TRUE(page->Object().ActiveInHierarchy());
                EXPECT_NE(page->Model(), nullptr) << "bound to the store's expansion rules";
                int pageChinese = 0;
                EXPECT_GE(ExpectBakedGlyphs(page->Object(), pageChinese).size(), 12U)
                    << "the expansions' cards and the selected one's details are drawn";
            }
            if (app >= 0) {
                auto& title = *panel.Object().FindChild("Tablet/App Header/Title")->GetComponent<Engine::TextLabel>();
                EXPECT_TRUE(shown.contains(title.Text()));
                ExpectRealGlyphs(drawn, title);
            }
        }
        tablet.Close();
    }
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
