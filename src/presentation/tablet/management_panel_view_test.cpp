/*
 * Runs the tablet panel inside a real UI root, with simulated clicks and drags beside direct
 * calls, and checks what it shows, raises and throws. Open builds a tablet from a list of apps,
 * shows its panel, records the panel's two events in Changes and Actions, and runs frames until
 * input is accepted. The tests then find objects by the names the template gives them and compare
 * the recorded events with the expected history.
 */
#include "presentation/tablet/management_panel_view.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/canvas.hpp"
#include "engine/ui/ui_build.hpp"
#include "presentation/tablet/management_panel_presenter.hpp"
#include "presentation/tablet/management_tablet_template.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Tablet {
namespace {

// The page types are empty because the tests need them just as distinct types for lookup by type.
// MissingTestPage is never put in an app list, so lookups for it must fail.
class OrdersTestPage final : public ManagementPageView {};
class LoanTestPage final : public ManagementPageView {};
class MissingTestPage final : public ManagementPageView {};

template <class T>
ManagementAppSpec PageApp(std::string title, bool inDock = false) {
    // The empty action id marks this as a page app. The builder runs when the template is
    // instantiated and adds the T component to a rect stretched over the app area.
    return {std::move(title),
            [](Engine::SceneObject& area) {
                auto& rect = Engine::UiBuild::StretchedRect(area, "Page");
                return &rect.Object().AddComponent<T>();
            },
            "", inDock};
}

// The first object of that name at or below `root`.
Engine::SceneObject* Named(Engine::SceneObject& root, std::string_view name) {
    // Searches depth first, a parent before its children, by name alone. Hidden pages and icons
    // are found too, since no active state is checked.
    if (root.Name() == name) {
        return &root;
    }
    for (std::size_t i = 0; i < root.ChildCount(); ++i) {
        if (auto* found = Named(root.Child(i), name)) {
            return found;
        }
    }
    return nullptr;
}

ManagementAppSpec ActionApp(std::string title, std::string actionId) { return {std::move(title), {}, actionId}; }

class ManagementPanelTest : public Engine::Testing::EngineTest {
protected:
    // `pageApps` page slots alternating orders and loan pages, then one action slot "construction".
    ManagementPanelView& Open(std::int32_t pageApps) {
        // These two apps are there for any `pageApps`, so a value below 2 still gives two pages.
        // The loop adds orders pages without dock shortcuts, and since lookup by type takes the
        // first match, GetPage<OrdersTestPage> keeps returning slot 0.
        std::vector<ManagementAppSpec> apps{PageApp<OrdersTestPage>("订货", true), PageApp<LoanTestPage>("贷款", true)};
        for (std::int32_t i = 2; i < pageApps; ++i) {
            apps.push_back(PageApp<OrdersTestPage>("页面 " + std::to_string(i)));
        }
        // The action app comes last, so its slot index equals `pageApps`: Open(2) puts it at 2,
        // Open(20) at 19 + 1 = 20.
        apps.push_back(ActionApp("建造", "construction"));
        _root = &Ui::Testing::RootWithViews(_engine, "Tablet", {{ManagementTabletTemplate(std::move(apps))}});
        _canvas = _root->Object().GetComponent<Engine::Canvas>();
        // The old service is destroyed before the new one is constructed. Assigning directly would
        // construct the second while the first still existed.
        _input.reset();
        _input = std::make_unique<Ui::UiInputService>(&_root->Object());
        auto& panel = _root->Show<ManagementPanelView>();
        // Subscribed after Show, so whatever the first opening raises is not recorded.
        _changes = panel.PageChanged().Subscribe([this](std::int32_t index) { Changes.push_back(index); });
        _actions = panel.ActionRequested().Subscribe([this](std::string_view id) { Actions.emplace_back(id); });
        Settle();
        return panel;
    }

    // Frames until the panel's opening animation is over (it takes no input before).
    void Settle() {
        for (int i = 0; i < 20; ++i) {
            _driver.Frame();
        }
    }

    Engine::Button& Find(ManagementPanelView& panel, std::string_view name) {
        auto* object = Named(panel.Object(), name);
        EXPECT_NE(object, nullptr) << name;
        return *object->GetComponent<Engine::Button>();
    }

    void Swipe(ManagementPanelView& panel, Engine::Vec2 move) {
        auto& desktop = *Named(panel.Object(), "Desktop")->GetComponent<Engine::RectTransform>();
        // The drag starts over an icon on purpose, so a swipe that was also taken as a click would
        // open an app and be noticed. The movement is split into two steps before the release.
        const auto from = Engine::UiTestDriver::ScreenPoint(desktop, Engine::Vec2(0.45f, 0.6f));
        _driver.PressAt(from);
        _driver.MoveTo(from + move * 0.5f);
        _driver.MoveTo(from + move);
        _driver.Release();
    }

    void TearDown() override { _input.reset(); }

    Ui::InGameUiRoot* _root = nullptr;
    std::unique_ptr<Ui::UiInputService> _input;
    Engine::Canvas* _canvas = nullptr;
    Engine::UiTestDriver _driver{_engine, 0.05};
    // Neither list is cleared during a test, so every expected list holds the full history up to
    // that point.
    std::vector<std::int32_t> Changes;
    std::vector<std::string> Actions;
    Foundation::Subscription _changes;
    Foundation::Subscription _actions;
};

TEST_F(ManagementPanelTest, IconsDockAndBackShowOnePageAtATime) {
    // Slots are 0 orders, 1 loan and 2 "construction"; the first two have dock shortcuts 0 and 1.
    auto& panel = Open(2);
    auto& orders = panel.GetPage<OrdersTestPage>();
    auto& loan = panel.GetPage<LoanTestPage>();
    EXPECT_TRUE(panel.IsDesktopVisible());
    EXPECT_FALSE(orders.IsVisible());

    ASSERT_TRUE(_driver.Click(Find(panel, "App 1")));
    EXPECT_EQ(panel.ActivePageIndex(), 1);
    EXPECT_TRUE(loan.IsVisible());
    EXPECT_FALSE(orders.IsVisible());
    EXPECT_FALSE(panel.IsDesktopVisible());
    EXPECT_EQ(Named(panel.Object(), "Title")->GetComponent<Engine::TextLabel>()->Text(), "贷款");

    panel.ShowPage(1);  // already open: nothing new
    ASSERT_TRUE(_driver.Click(Find(panel, "Back")));
    EXPECT_TRUE(panel.IsDesktopVisible());
    EXPECT_FALSE(loan.IsVisible());
    ASSERT_TRUE(_driver.Click(Find(panel, "Dock 0")));
    EXPECT_TRUE(orders.IsVisible());
    // A disabled app disables its dock shortcut too.
    ASSERT_TRUE(_driver.Click(Find(panel, "Home")));
    Find(panel, "App 1").SetInteractable(false);
    // The click's result is left unchecked because the button is expected to refuse it; the index
    // below is what counts.
    _driver.Click(Find(panel, "Dock 1"));
    EXPECT_EQ(panel.ActivePageIndex(), -1);
    // The history is App 1 (1), Back (-1), Dock 0 (0), Home (-1). The repeated ShowPage(1) and the
    // click on the disabled shortcut add nothing.
    EXPECT_EQ(Changes, (std::vector<std::int32_t>{1, -1, 0, -1}));

    // An action slot raises its id and leaves the tablet where it was.
    panel.ShowPage<OrdersTestPage>();
    panel.ShowPage(2);
    EXPECT_EQ(Actions, (std::vector<std::string>{"construction"}));
    EXPECT_EQ(panel.ActivePageIndex(), 0);
    EXPECT_TRUE(orders.IsVisible());

    // Reopening starts on the desktop; PageChanged(-1) only when a page was open.
    _root->Close<ManagementPanelView>();
    _root->Show<ManagementPanelView>();
    _root->Close<ManagementPanelView>();
    _root->Show<ManagementPanelView>();
    // ShowPage<OrdersTestPage> added the 0 and the first close and reopen added one -1. The second
    // round began on the desktop and added nothing.
    EXPECT_EQ(Changes, (std::vector<std::int32_t>{1, -1, 0, -1, 0, -1}));
    // `panel` still refers to the shown view, because the root keeps one instance per view type
    // and reopens it.
    EXPECT_TRUE(panel.IsDesktopVisible());
}

TEST_F(ManagementPanelTest, MissingPagesAndIndicesAreNamed) {
    auto& panel = Open(2);
    EXPECT_EQ(panel.PageGuidanceTarget<LoanTestPage>(), &Find(panel, "App 1"));
    EXPECT_EQ(panel.ActionGuidanceTarget("construction"), &Find(panel, "App 2"));
    EXPECT_EQ(panel.PageGuidanceTarget<MissingTestPage>(), nullptr);
    // Action ids are compared by exact case, so the capital C finds nothing.
    EXPECT_EQ(panel.ActionGuidanceTarget("Construction"), nullptr);
    Tablet::ManagementPanelPresenter presenter(&panel);
    std::vector<std::int32_t> selections;
    auto selected = presenter.PageSelectionRequested().Subscribe([&](std::int32_t i) { selections.push_back(i); });
    presenter.ShowPage(1);
    EXPECT_EQ(&presenter.GetPage<LoanTestPage>(), &panel.GetPage<LoanTestPage>());
    presenter.Dispose();
    // Page 1 is open here, so the panel raises PageChanged(-1). The disposed presenter must not
    // pass it on, otherwise the selections would read 1, -1.
    panel.ShowDesktop();
    EXPECT_EQ(selections, (std::vector<std::int32_t>{1}));
    EXPECT_THROW(Tablet::ManagementPanelPresenter(nullptr), Foundation::ArgumentNullError);
    try {
        panel.GetPage<MissingTestPage>();
        FAIL();
    } catch (const Foundation::KeyNotFoundError& error) {
        // Compares just the end of the message, which leaves out how the namespaces before the
        // class name are spelled.
        EXPECT_NE(std::string(error.what()).find("MissingTestPage' is not configured."), std::string::npos)
            << error.what();
    }
    EXPECT_THROW(panel.ShowPage<MissingTestPage>(), Foundation::KeyNotFoundError);
    // With three slots the valid indices are 0 to 2, so 3 is the first one past the end.
    EXPECT_THROW(panel.ShowPage(3), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(panel.ShowPage(-1), Foundation::ArgumentOutOfRangeError);
}

TEST_F(ManagementPanelTest, DesktopPagesTurnBySwipesAndArrows) {
    auto& panel = Open(2);  // three apps: one desktop page
    Swipe(panel, Engine::Vec2(-300.0f, 0.0f));
    EXPECT_EQ(panel.DesktopPageIndex(), 0);
    EXPECT_TRUE(panel.IsDesktopVisible()) << "the drag opened no icon";

    // The root is released while its object still exists. Its OnDestroy calls Release again, which
    // then finds nothing initialised. The frame runs before the second tablet is built.
    _root->Release();
    _root->Object().Destroy();
    _driver.Frame();
    auto& tall = Open(20);  // 21 apps: three desktop pages
    ASSERT_EQ(tall.DesktopPageCount(), 3);
    auto& next = Find(tall, "Next");
    auto& label = *Named(tall.Object(), "Desktop Page Label")->GetComponent<Engine::TextLabel>();
    EXPECT_EQ(label.Text(), "1 / 3");
    Swipe(tall, Engine::Vec2(-60.0f, 0.0f));  // below the threshold
    EXPECT_EQ(tall.DesktopPageIndex(), 0);
    Swipe(tall, Engine::Vec2(-150.0f, 140.0f));  // mostly vertical
    EXPECT_EQ(tall.DesktopPageIndex(), 0);
    // The previous drag, 150 across and 140 along the other axis, was refused although its
    // horizontal part was the larger. This one has the same 150 across but 20 along the other
    // axis, so the difference in slant alone makes it turn.
    Swipe(tall, Engine::Vec2(-150.0f, 20.0f));
    EXPECT_EQ(tall.DesktopPageIndex(), 1);
    EXPECT_EQ(tall.ActivePageIndex(), -1) << "the icon under the finger did not open";
    Swipe(tall, Engine::Vec2(-150.0f, 0.0f));
    EXPECT_EQ(tall.DesktopPageIndex(), 2);
    EXPECT_FALSE(next.IsInteractable());
    EXPECT_EQ(label.Text(), "3 / 3");
    ASSERT_TRUE(_driver.Click(Find(tall, "Previous")));
    EXPECT_EQ(tall.DesktopPageIndex(), 1);
    Swipe(tall, Engine::Vec2(150.0f, 0.0f));
    EXPECT_EQ(tall.DesktopPageIndex(), 0);
    // Only the current desktop page is active, and it is at rest.
    auto* first = Named(tall.Object(), "Desktop Page 1");
    auto* second = Named(tall.Object(), "Desktop Page 2");
    EXPECT_TRUE(first->ActiveSelf());
    EXPECT_FALSE(second->ActiveSelf());
    // The threshold scales with the canvas.
    _canvas->SetScaleFactor(3.0f);
    Swipe(tall, Engine::Vec2(-150.0f, 0.0f));
    EXPECT_EQ(tall.DesktopPageIndex(), 0);
    // Before the scale change 150 was enough to turn a page. At factor 3 it no longer is, while
    // 250 still passes.
    Swipe(tall, Engine::Vec2(-250.0f, 0.0f));
    EXPECT_EQ(tall.DesktopPageIndex(), 1);
    // Reopening starts on desktop page 1.
    _root->Close<ManagementPanelView>();
    _root->Show<ManagementPanelView>();
    // The panel was left on index 1, so finding 0 after the reopening proves a reset.
    Settle();
    EXPECT_EQ(tall.DesktopPageIndex(), 0);
}

TEST_F(ManagementPanelTest, PagesShowTipsThroughTheTypedOrThePlainCallback) {
    auto& panel = Open(2);
    auto& page = panel.GetPage<OrdersTestPage>();
    std::vector<std::string> shown;
    page.BindTypedTips([&](std::string_view message, Ui::UiTipKind kind) {
        shown.push_back(std::string(message) + "/" + std::to_string(static_cast<int>(kind)));
        return true;
    });
    page.ShowTip("金币不足", Ui::UiTipKind::Warning);
    page.ShowTip("  ", Ui::UiTipKind::Warning);
    // Binding the plain callback takes over from the typed one: the last tip arrives once, without
    // a kind.
    page.BindTips([&](std::string_view message) {
        shown.emplace_back(message);
        return true;
    });
    page.ShowTip("已保存", Ui::UiTipKind::Success);
    // The "/2" is the numeric value of Warning. The blank message in between left no entry.
    EXPECT_EQ(shown, (std::vector<std::string>{"金币不足/2", "已保存"}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Tablet
