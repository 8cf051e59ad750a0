/*
 * Checks the preview page by clicking its buttons, on a small layout assembled by the fixture and
 * on the tablet's own from BuildManagementPreviewPage. In both cases the widgets are built while
 * inactive, the page gets its parts, and activation then makes it bind and choose. The tests read
 * the outcome from the labels, the button colours and Selected.
 */
#include "features/social/ui/management_preview_page.hpp"

#include <gtest/gtest.h>

#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/social/ui/store_management_page_templates.hpp"
#include "engine/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI {
namespace {

class ManagementPreviewPageTest : public Engine::Testing::UiTest {
protected:
    // A page (inactive until shown) with `count` entries.
    ManagementPreviewPageView& Build(std::size_t count) {
        auto& root = Engine::UiBuild::StretchedRect(CanvasObject(), "Preview").Object();
        // Inactive before the component is added, so that the page is first enabled when SetParts
        // has already filled its entries.
        root.SetActive(false);
        auto& page = root.AddComponent<ManagementPreviewPageView>();
        std::vector<ManagementPreviewEntry> entries;
        for (std::size_t i = 0; i < count; ++i) {
            // Steps of 100 between buttons 60 high leave a gap of 40, so a click on one cannot
            // land on its neighbour.
            auto& button = Engine::UiBuild::Button(root, "Entry " + std::to_string(i), "", Engine::Vec2(200.0f, 60.0f),
                                                   Engine::Vec2(0.0f, 100.0f * static_cast<float>(i)));
            Buttons.push_back(&button);
            entries.push_back({&button, "条目 " + std::to_string(i), "说明 " + std::to_string(i)});
        }
        Title = &Engine::UiBuild::Label(root, "Title", "预览", Engine::Vec2(300.0f, 40.0f), Engine::Vec2(400.0f, 0.0f));
        Description =
            &Engine::UiBuild::Label(root, "Description", "", Engine::Vec2(300.0f, 40.0f), Engine::Vec2(400.0f, -60.0f));
        page.SetParts(std::move(entries), Title, Description);
        return page;
    }

    // Build appends in entry order, so Buttons[i] belongs to entry i; gtest makes a new fixture
    // per test, so the list starts empty.
    std::vector<Engine::Button*> Buttons;
    Engine::TextLabel* Title = nullptr;
    Engine::TextLabel* Description = nullptr;
};

TEST_F(ManagementPreviewPageTest, ChoosingAnEntryShowsItAndShowingAgainBindsNothingTwice) {
    auto& page = Build(3);
    page.Object().SetActive(true);
    // Activation alone chose entry 0 and replaced the title the label was built with.
    EXPECT_EQ(Title->Text(), "条目 0");
    ASSERT_TRUE(_driver.Click(*Buttons[2]));
    EXPECT_EQ(page.Selected(), 2);
    EXPECT_EQ(Description->Text(), "说明 2");
    EXPECT_EQ(Buttons[2]->Colors().NormalColor, ManagementPreviewPageView::ChosenColor);
    EXPECT_EQ(Buttons[0]->Colors().SelectedColor, ManagementPreviewPageView::OtherColor);
    // Select changes two colours of the block, so the disabled one must still be the default.
    EXPECT_EQ(Buttons[0]->Colors().DisabledColor, Engine::ColorBlock{}.DisabledColor);

    // The second activation finds the bindings in place and returns early; running Select(0) again
    // would lose choice 2.
    page.Object().SetActive(false);
    page.Object().SetActive(true);
    EXPECT_EQ(page.Selected(), 2) << "the choice stays";
    int selections = 0;
    auto counted = Buttons[1]->OnClick().Subscribe([&] { ++selections; });
    ASSERT_TRUE(_driver.Click(*Buttons[1]));
    EXPECT_EQ(page.Selected(), 1);
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(Buttons[1]->OnClick().SubscriberCount(), 2u) << "one binding and this counter";
}

TEST_F(ManagementPreviewPageTest, APageWithoutEntriesKeepsItsTexts) {
    auto& page = Build(0);
    page.Object().SetActive(true);
    EXPECT_EQ(Title->Text(), "预览");
    EXPECT_EQ(page.Selected(), -1);
}

TEST_F(ManagementPreviewPageTest, TheTabletsLayoutTellsWhatEachEntryIsFor) {
    // The builder leaves its root's active state alone, so the inactive parent is what delays
    // enabling.
    auto& area = Engine::UiBuild::StretchedRect(CanvasObject(), "App Area").Object();
    area.SetActive(false);
    auto& page = BuildManagementPreviewPage(area);
    area.SetActive(true);
    // The path must exist, as the lookup result is used unchecked; a slash reaches a child's
    // child.
    const auto text = [&](const std::string& path) {
        return page.Object().FindChild(path)->GetComponent<Engine::TextLabel>()->Text();
    };
    EXPECT_EQ(text("Detail Title"), text("Entry 0/Label")) << "the first entry shows at first";
    // Entry 0 comes last, so that choosing it is a real change and not just the state after the
    // first showing.
    for (const char* entry : {"Entry 5", "Entry 2", "Entry 0"}) {
        SCOPED_TRACE(entry);
        auto* button = page.Object().FindChild(entry);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(_driver.Click(*button->GetComponent<Engine::Button>()));
        EXPECT_EQ(text("Detail Title"), text(std::string(entry) + "/Label"));
        EXPECT_FALSE(text("Detail Description").empty());
        EXPECT_EQ(button->GetComponent<Engine::Button>()->Colors().NormalColor, ManagementPreviewPageView::ChosenColor);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI
