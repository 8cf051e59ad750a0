// The store a room's guest sees in a real window (run by the game.HudScreenshot ctest entry under a virtual display;
// skipped in the ordinary headless run): the lobby's room composition loads the gameplay scene, the HUD is drawn in
// baked glyphs over the store, the tablet opens once the host gives the management right, and the settings panel
// opens from the room's launcher; a new store's ringing phone is on the HUD in baked glyphs and a tip's style tags are
// drawn as styles, not text. PNGs in artifacts/.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"
#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "engine/ui/rich_text_layout.hpp"
#include "engine/ui/selectable.hpp"
#include "features/progression/guidance/ui/boss_phone_views.hpp"
#include "platform/game_arguments.hpp"
#include "room/game_room_composition_for_tests.hpp"
#include "store/game_store_ui.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"
#include "session/store_day/wiring/boss_phone/boss_phone_wiring.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// Adds nothing to the base fixture, but gives these tests their own suite name. The window, the
// frame capture and the label checks used below are inherited.
class GameRoomStoreScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {};

// Walks one guest through load, HUD, tablet, settings and unload in a single composition, because
// each picture depends on the state the step before it left.
TEST_F(GameRoomStoreScreenshot, TheRoomsGuestSeesTheHudOverTheStoreAndOpensTheTabletWithTheRight) {
    auto options = WindowOptions();
    // Set before the options are moved into OpenWindow, which takes the texts along with the other
    // window options.
    options.Fonts.Texts = GameFontTexts();
    OpenWindow(std::move(options), "the game.HudScreenshot test");
    // A skip or fatal failure inside OpenWindow returns only from that call, so the test has to
    // look for it and leave before touching the engine.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    // The scene callback is empty, so this test puts nothing into the scene itself. The id must be
    // registered before the composition is asked to load it.
    _engine->Scenes().Register(GameRoomComposition::GameplaySceneId, [](Engine::Scene) {});
    // The random suffix gives each run its own save folder, so runs side by side, or leftovers of
    // an aborted one, don't mix.
    const auto directory = std::filesystem::temp_directory_path() / ("game-room-store-" + Crypto::NewRandomHexId128());
    {
        Session::StoreRoom::Testing::Room room(directory);
        RoomTesting::RoomGuest guest;
        // Whatever fails in here, the runtimes stop before the devices go and the save folder is removed.
        [&] {
            ASSERT_NO_FATAL_FAILURE(RoomTesting::ComposeRoomGuest(*_engine, room, guest));
            auto& composition = *guest.Composition;
            // Each poll steps the engine one frame before asking done(), so the engine advances
            // together with the room's own stepping. The result tells whether done() held within
            // the limit, which is why callers that need the condition wrap it in an assertion.
            const auto frameUntil = [&](const std::function<bool()>& done, double seconds = 20.0) {
                return room.StepUntil(
                    [&] {
                        _engine->Step(Session::StoreRoom::Testing::FrameSeconds);
                        return done();
                    },
                    seconds);
            };
            // The load makes progress only while frames run, hence the wait. Completion also
            // covers failure, so success is asserted separately before Ui() is read.
            auto load = composition.LoadGameplaySceneAsync(GameRoomComposition::GameplaySceneId, *guest.Handle);
            ASSERT_TRUE(frameUntil([&] { return load.IsCompleted(); }));
            ASSERT_TRUE(load.IsCompletedSuccessfully());
            auto* ui = composition.Ui();
            ASSERT_NE(ui, nullptr);
            room.GrantSelling();
            // Looks the target up afresh on every poll, since it can be null and the button
            // becomes interactable only some frames after the right is granted.
            const auto offered = [ui] {
                auto* target = ui->Hud().View().ManagementGuidanceTarget();
                auto* button = target != nullptr ? target->Object().GetComponent<Engine::Button>() : nullptr;
                return button != nullptr && button->IsInteractable();
            };
            ASSERT_TRUE(frameUntil([&] { return composition.Players()->LocalCamera() != nullptr && offered(); }));
            // The predicate never holds, so this simply runs frames for the whole 0.5 second limit
            // and lets the view settle. The false result is expected and ignored.
            frameUntil([] { return false; }, 0.5);
            Engine::Desktop::WidgetTreeDrawer widgets(*_engine, _backend->Ui(), _backend->Renderer());
            const auto drawn = Frame();
            ASSERT_FALSE(drawn.empty());
            Save(drawn, "game-room-store.png");
            // Returns the label texts it checked, so the next line can look for the first day's
            // label among them.
            const auto shown = ExpectLabelsDrawn(widgets, ui->Hud().View().Object(), "hud");
            EXPECT_NE(std::find(shown.begin(), shown.end(), "第 1 天"), shown.end());
            ASSERT_TRUE(ui->Tablet().Open());
            frameUntil([] { return false; }, 0.5);
            Frame();
            SaveCaptured("game-room-store-tablet.png");
            // The settings panel from the room's launcher, over the store in its day light.
            ui->Tablet().Close();
            auto* settings = composition.SettingsPanel();
            ASSERT_NE(settings, nullptr);
            settings->Presenter().Open();
            // Presenter and panel are checked separately: opening through the presenter has to
            // show as open on the composition's panel too.
            ASSERT_TRUE(settings->PanelOpen());
            frameUntil([] { return false; }, 0.5);
            Frame();
            SaveCaptured("game-room-settings.png");
            ExpectLabelsDrawn(widgets, settings->Presenter().Panel()->Object(), "settings");
            auto unload = composition.UnloadGameplaySceneAsync();
            ASSERT_TRUE(frameUntil([&] { return unload.IsCompleted(); }));
            // Unloading drops the store UI, so the ui pointer taken above must not be used from
            // here on.
            EXPECT_EQ(composition.Ui(), nullptr);
        }();
        room.Bench.ShutdownAll();
        // Releases the guest while the room still exists. After a failed assertion the unload
        // above was never reached, so this also has to cope with a composition that is still
        // loaded.
        guest = {};
    }
    // Stands outside the inner block so that the room has been destroyed before its folder is
    // deleted.
    std::filesystem::remove_all(directory);
}

TEST_F(GameRoomStoreScreenshot, ANewStoresRingingPhoneIsOnTheHudAndATipsMarkupIsDrawnAsItsText) {
    auto options = WindowOptions();
    options.Fonts.Texts = GameFontTexts();
    OpenWindow(std::move(options), "the game.HudScreenshot test");
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    _engine->Scenes().Register(GameRoomComposition::GameplaySceneId, [](Engine::Scene) {});
    const auto directory = std::filesystem::temp_directory_path() / ("game-room-phone-" + Crypto::NewRandomHexId128());
    {
        // A new store with the boss's call, as a new player's first room has it.
        Session::StoreRoom::Testing::Room room(directory, false, Session::StoreRoom::Testing::TestSaveProtection(),
                                               false, 1, {}, true);
        RoomTesting::RoomGuest guest;
        [&] {
            ASSERT_NO_FATAL_FAILURE(RoomTesting::ComposeRoomGuest(*_engine, room, guest));
            auto& composition = *guest.Composition;
            const auto frameUntil = [&](const std::function<bool()>& done, double seconds = 20.0) {
                return room.StepUntil(
                    [&] {
                        _engine->Step(Session::StoreRoom::Testing::FrameSeconds);
                        return done();
                    },
                    seconds);
            };
            auto load = composition.LoadGameplaySceneAsync(GameRoomComposition::GameplaySceneId, *guest.Handle);
            ASSERT_TRUE(frameUntil([&] { return load.IsCompleted(); }));
            ASSERT_TRUE(load.IsCompletedSuccessfully());
            auto* ui = composition.Ui();
            ASSERT_NE(ui, nullptr);
            auto& root = *composition.Store()->UiRoot;
            // Filled in by TryGet inside the predicate below. It is safe to use after the wait,
            // because the wait succeeds only once TryGet has found the view.
            Features::Tutorial::Client::BossPhoneHudView* line = nullptr;
            // The order matters: TryGet must succeed before line is dereferenced. An open view
            // alone isn't enough, as the subtitle must also be active and hold the ringing text.
            const auto ringing = [&] {
                return root.TryGet(line) && line->IsOpen() && line->SubtitleRoot->ActiveInHierarchy() &&
                       line->Subtitle->Text() == Session::StoreDay::BossPhoneWiring::RingingLine;
            };
            ASSERT_TRUE(frameUntil([&] { return composition.Players()->LocalCamera() != nullptr && ringing(); }));
            // The HUD reads this line from the session's tutorial hint through its Guidance slot,
            // so it checks that path as well as the phone view.
            EXPECT_EQ(ui->Hud().Guidance(), "接听杂物间的老板电话");
            // Nests bold inside colour and adds a separate struck-through run, so both nested and
            // sibling tags are exercised.
            const std::string notice = "<color=#D9E8F2><b>玩家【小林】</b></color>订购了<s>一箱</s>商品";
            ASSERT_TRUE(root.Notify(notice));
            frameUntil([] { return false; }, 0.5);
            Engine::Desktop::WidgetTreeDrawer widgets(*_engine, _backend->Ui(), _backend->Renderer());
            const auto drawn = Frame();
            ASSERT_FALSE(drawn.empty());
            Save(drawn, "game-room-phone.png");
            const auto shown = ExpectLabelsDrawn(widgets, line->Object(), "phone");
            // Compares the whole list, so an additional label drawn under the phone view fails the
            // test too.
            EXPECT_EQ(shown, std::vector<std::string>{std::string(Session::StoreDay::BossPhoneWiring::RingingLine)});
            Ui::UiTipQueueView* tips = nullptr;
            ASSERT_TRUE(root.TryGet(tips));
            // Fatal, because front() on an empty list is undefined. GameStoreUi's own mouse tip is
            // sent only when CaptureMouse is set.
            ASSERT_EQ(tips->VisibleRows().size(), 1u);
            auto* tip = tips->VisibleRows().front()->Object().GetComponentInChildren<Engine::RichTextLabel>(false);
            ASSERT_NE(tip, nullptr);
            EXPECT_TRUE(widgets.TextBounds(*tip).has_value());
            EXPECT_EQ(tip->VisibleText(), "玩家【小林】订购了一箱商品") << "the tags are drawn as their styles";
            // The runs as the drawer lays them out: shown text only, no markup.
            const auto lines = Engine::LayoutRichText(*_backend->Ui().Metrics(), tip->Runs(), tip->FontSize());
            // Without this, an empty layout would skip the loops below and pass without checking a
            // single run.
            ASSERT_FALSE(lines.empty());
            for (const auto& laid : lines) {
                for (const auto& run : laid.Runs) {
                    EXPECT_EQ(run.Text.find('<'), std::string::npos) << "a laid-out run holds markup: " << run.Text;
                }
            }
            // Matching text doesn't prove it can be drawn, so the font is also asked whether it
            // lacks a glyph for any visible character.
            EXPECT_TRUE(_backend->Ui().MissingGlyphs(tip->VisibleText()).empty());
            auto unload = composition.UnloadGameplaySceneAsync();
            ASSERT_TRUE(frameUntil([&] { return unload.IsCompleted(); }));
        }();
        room.Bench.ShutdownAll();
        guest = {};
    }
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
