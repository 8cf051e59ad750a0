// The lobby screens in a real window: the landing page, the store page with its three cards (one a damaged
// entry with its action to set it aside), the create page, the join page with a directory and the leaderboard
// panel, all drawn with baked Chinese glyphs. Runs only under the virtual display of the app_lobby_view.Screenshot
// ctest entry (see desktop_screenshot_for_tests.hpp) and skips otherwise.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/lobby_view/lobby_view_fixture_for_tests.hpp"
#include "app/lobby_view/lobby_view_helpers.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"

namespace Quorvane::Pellowick::App::LobbyView {
namespace {

// One screen: what the owner does to the lobby view (and the leaderboard panel) before the picture.
using Screen = std::function<void(Ui::InGameUiRoot&, ZadEziLobbyView&)>;

// The screen functions only put the view into a state. They draw nothing themselves, because each
// one runs twice: headless to collect its texts, then in the window.
void Landing(Ui::InGameUiRoot&, ZadEziLobbyView& view) {
    view.SetLoginState(true, false);
    view.PresentCoupons("广告券 12", true, true);
}

void StorePage(Ui::InGameUiRoot&, ZadEziLobbyView& view) {
    view.SetLoginState(true, false);
    view.ShowStores(Testing::SampleCards(), false);
}

void CreatePage(Ui::InGameUiRoot&, ZadEziLobbyView& view) {
    // The second argument is the default name, which ShowStoreSettings uses only for an empty
    // card; otherwise the card's own title fills the field.
    view.SetLoginState(true, false);
    view.ShowStoreSettings(Testing::SampleCards()[0], "街角小店");
}

void JoinPage(Ui::InGameUiRoot&, ZadEziLobbyView& view) {
    view.SetLoginState(true, false);
    // The browser page is opened first, then given its state and its listings.
    view.ShowRoomBrowser();
    view.Render(Testing::Browsing());
    // Room(2, 4) is the second listing, so it lands in row index 1, whose action the join test
    // expects to read as full.
    view.RenderDirectory(std::vector<Networking::ZadEzi::ZadEziRoomListing>{
                             Testing::Room(1), Testing::Room(2, 4), Testing::Room(3, 2, "版本不同"), Testing::Room(4, 3),
                             Testing::Room(5)},
                         false);
}

void Leaderboard(Ui::InGameUiRoot& root, ZadEziLobbyView& view) {
    view.SetLoginState(true, false);
    auto& panel = root.Show<LeaderboardPanelView>();
    // Stands in for the leaderboard request with a result that is ready at once, so the picture
    // needs no server and does not depend on timing.
    panel.Bind(
        [](bool, bool, std::optional<std::string>, std::optional<std::string>, Foundation::Threading::CancellationToken) {
            LeaderboardPage page;
            const char* names[] = {"街角小店", "小李的杂货铺", "夜市老板", "阳光便利", "好邻居"};
            for (int i = 0; i < 5; ++i) {
                // Ranks start at 1 and scores fall by 4321 a row: 98765, 94444, 90123 and so on.
                // The entry with i == 2 is flagged as the player's own.
                page.Entries.push_back({i + 1, 98765 - i * 4321, "", names[i], i == 2});
            }
            // Repeats the third entry, rank 3 with 98765 - 8642 = 90123, so the separate row for
            // the player agrees with the list.
            page.Me = LeaderboardEntry{3, 98765 - 2 * 4321, "", "夜市老板", true};
            return Foundation::Threading::FromResult(std::optional<LeaderboardPage>(page));
        },
        false, nullptr);
}

// Every label text the screens show, from a headless run, so the window bakes exactly those glyphs.
std::vector<std::string> ScreenTexts(const std::vector<Screen>& screens) {
    std::vector<std::string> texts;
    for (const auto& screen : screens) {
        // A new engine for each screen keeps the widgets of one screen out of the texts collected
        // for the next.
        Engine::EngineInstance engine(Engine::Testing::TestOptions());
        engine.Scenes().Register("Main", [](Engine::Scene) {});
        engine.Start("Main");
        auto& root = Ui::Testing::RootWithViews(engine, "Lobby", Testing::LobbyEntries());
        auto& view = root.Show<ZadEziLobbyView>();
        screen(root, view);
        // One frame runs before the labels are read, so text written during a step is collected as
        // well.
        engine.Step(1.0 / 60.0);
        for (auto* object : engine.Scenes().ActiveScene().RootObjects()) {
            for (auto* label : object->GetComponentsInChildren<Engine::TextLabel>(true)) texts.push_back(label->Text());
        }
    }
    return texts;
}

class LobbyScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {
protected:
    // The drawer was built on the engine and on the backend's UI and renderer, so it is released
    // at the end of the test, ahead of the fixture's own destruction.
    void TearDown() override { _widgets.reset(); }

    // Opens the window and shows `screen`; the settled frame is written to `picture`. Empty when skipped.
    std::vector<std::uint8_t> Shoot(const Screen& screen, const std::string& picture) {
        auto options = WindowOptions();
        options.Fonts.Texts = Engine::Desktop::PreviewLabels();
        // Collected before OpenWindow because the font texts travel in the window options. A
        // character missing from them would have no baked glyph to draw.
        const auto texts = ScreenTexts({screen});
        options.Fonts.Texts.insert(options.Fonts.Texts.end(), texts.begin(), texts.end());
        OpenWindow(std::move(options), "the app_lobby_view.Screenshot ctest entry");
        // A skip or fatal failure raised inside OpenWindow only returns from that helper, so it
        // has to be checked here before the engine and backend are used.
        if (IsSkipped() || HasFatalFailure()) return {};
        _widgets = std::make_unique<Engine::Desktop::WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());
        _root = &Ui::Testing::RootWithViews(*_engine, "Lobby", Testing::LobbyEntries());
        _view = &_root->Show<ZadEziLobbyView>();
        screen(*_root, *_view);
        // Ten frames pass so that layout and drawing can settle; the eleventh is the one saved and
        // returned.
        for (int i = 0; i < 10; ++i) Frame();
        auto frame = Frame();
        if (!frame.empty()) Save(frame, picture);
        return frame;
    }

    // Every shown label under `group` has baked glyphs; returns how many Chinese characters they hold.
    int ExpectChinese(Engine::SceneObject& group) {
        int chinese = 0;
        ExpectBakedGlyphs(group, chinese);
        return chinese;
    }

    std::unique_ptr<Engine::Desktop::WidgetTreeDrawer> _widgets;
    // Both pointers stay null until Shoot gets past its skip check. Tests therefore return on an
    // empty frame before they touch them.
    Ui::InGameUiRoot* _root = nullptr;
    ZadEziLobbyView* _view = nullptr;
};

TEST_F(LobbyScreenshot, LandingPage) {
    const auto frame = Shoot(Landing, "lobby-landing.png");
    if (frame.empty()) return;
    const auto& p = _view->Parts();
    ExpectRealGlyphs(frame, *Parts::CaptionLabel(p.OpenCreateButton));
    ExpectRealGlyphs(frame, *Parts::CaptionLabel(p.JoinMenuButton));
    // The lower bound catches a page that was drawn but left mostly without its Chinese text.
    EXPECT_GT(ExpectChinese(*p.LandingGroup), 8);
    // Fatal, because the next line dereferences the target.
    ASSERT_NE(p.Backdrop->Target(), nullptr) << "the stage draws into its picture";
    EXPECT_EQ(p.Backdrop->Target()->Width(), 960);
}

TEST_F(LobbyScreenshot, StorePageWithADamagedCard) {
    const auto frame = Shoot(StorePage, "lobby-stores.png");
    if (frame.empty()) return;
    const auto& cards = _view->Parts().StoreCards;
    for (const auto& card : cards) {
        // A card without a name has no glyphs to look for in the frame, so it is passed over.
        if (!card.Name->Text().empty()) ExpectRealGlyphs(frame, *card.Name);
    }
    ExpectRealGlyphs(frame, *cards[1].Details);
    // The sample card at index 1 is the damaged one: its details carry the error, and its
    // set-aside button must be visible before the caption can be looked for in the picture.
    ASSERT_TRUE(cards[1].Quarantine->Object().ActiveInHierarchy());
    ExpectRealGlyphs(frame, *Parts::CaptionLabel(cards[1].Quarantine));
    EXPECT_GT(ExpectChinese(*_view->Parts().StoreGroup), 20);
}

TEST_F(LobbyScreenshot, CreatePage) {
    const auto frame = Shoot(CreatePage, "lobby-create.png");
    if (frame.empty()) return;
    const auto& p = _view->Parts();
    // Checks the text inside the input field, which ShowStoreSettings filled, and not the
    // placeholder.
    ExpectRealGlyphs(frame, *p.RoomNameInput->TextComponent());
    ExpectRealGlyphs(frame, *Parts::CaptionLabel(p.CreateButton));
    EXPECT_GT(ExpectChinese(*p.CreateGroup), 20);
}

TEST_F(LobbyScreenshot, JoinPageWithADirectory) {
    const auto frame = Shoot(JoinPage, "lobby-join.png");
    if (frame.empty()) return;
    const auto& p = _view->Parts();
    for (const auto& row : p.RoomRows) {
        ExpectRealGlyphs(frame, *row.Label);
        ExpectRealGlyphs(frame, *row.Action);
    }
    EXPECT_EQ(p.RoomRows[1].Action->Text(), "已满");
    // The screen types no room id, so the placeholder is the text to look for in this field.
    ExpectRealGlyphs(frame, *p.RoomIdInput->Placeholder());
    EXPECT_GT(ExpectChinese(*p.JoinGroup), 20);
}

TEST_F(LobbyScreenshot, LeaderboardPanel) {
    const auto frame = Shoot(Leaderboard, "lobby-leaderboard.png");
    if (frame.empty()) return;
    LeaderboardPanelView* panel = nullptr;
    // Fatal, because `panel` stays null when the view is not found and is dereferenced from here
    // on.
    ASSERT_TRUE(_root->TryGet(panel));
    // Matches the five entries that the loader in Leaderboard returns.
    EXPECT_EQ(panel->DisplayedCount(), 5);
    for (auto* row : panel->Rows()) ExpectRealGlyphs(frame, *row->Parts().Name);
    ExpectRealGlyphs(frame, *panel->Parts().Heading);
    // The player's own row is a separate widget outside Rows(), so the loop above does not cover
    // it.
    ExpectRealGlyphs(frame, *panel->Parts().Me->Parts().Name);
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::LobbyView
