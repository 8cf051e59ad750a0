/*
 * Drives the built edit page through its buttons and title field while the fixture plays the host.
 * SetUp binds two callbacks: one returns a copy of State when the page starts a draft, the other
 * appends each submitted request to Requests. A test imitates a newer mirrored appearance by
 * assigning State, and reads Requests to see what the page handed over.
 */
#include "features/social/ui/edit_store_page.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/ui_fixture_for_tests.hpp"
#include "features/social/ui/store_management_page_templates.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI {
namespace {

class EditStorePageTest : public Engine::Testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        page = &BuildEditStorePage(CanvasObject());
        // Reads State through the captured fixture at call time, so a later assignment to State
        // reaches the next draft without binding again.
        page->Bind([this] { return State; },
                   [this](const Shared::EditStoreRequest& request) { Requests.push_back(request); });
    }

    Engine::Button& Named(std::string_view path) const {
        return *page->Object().FindChild(path)->GetComponent<Engine::Button>();
    }
    Engine::InputField& Title() const { return *page->Object().FindChild("Title")->GetComponent<Engine::InputField>(); }
    std::string SaveLabel() const {
        return page->Object().FindChild("Save/Label")->GetComponent<Engine::TextLabel>()->Text();
    }
    // One flag per palette id, in the ids' order, so comparing the whole vector also shows that no
    // second marker is lit.
    std::vector<bool> Markers() const {
        std::vector<bool> shown;
        for (std::size_t i = 0; i < EditStorePage::Ids.size(); ++i) {
            shown.push_back(page->Object().FindChild("Palette " + std::to_string(i) + "/Selected")->ActiveSelf());
        }
        return shown;
    }

    Shared::StoreAppearanceState State{"小熊超市", "navy", 7};
    std::vector<Shared::EditStoreRequest> Requests;
    EditStorePage* page = nullptr;
};

TEST_F(EditStorePageTest, StatesDisableTheControlsAndNameWhy) {
    struct StateCase {
        bool Ready;
        bool Allowed;
        bool Pending;
        const char* Label;
        bool Usable;
    };
    // The last row is neither ready nor allowed yet expects the saving text: pending outranks both
    // other reasons.
    const std::vector<StateCase> cases{{true, true, false, "保存", true},
                                       {true, true, true, "保存中…", false},
                                       {true, false, false, "需要经营管理权限", false},
                                       {false, true, false, "正在同步…", false},
                                       {false, false, true, "保存中…", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        page->PresentAvailability(c.Ready, c.Allowed, c.Pending);
        EXPECT_EQ(SaveLabel(), c.Label);
        EXPECT_EQ(Named("Save").IsInteractable(), c.Usable);
        EXPECT_EQ(Named("Palette 3").IsInteractable(), c.Usable);
        EXPECT_EQ(Title().IsInteractable(), c.Usable);
        // Pressed in every state, usable or not; the count after the loop shows that the four
        // disabled states sent nothing.
        Named("Save").Press();
    }
    EXPECT_EQ(Requests.size(), 1u) << "only the usable save sent a request";
}

TEST_F(EditStorePageTest, SavesTheDraftAndReopensFromTheNewestState) {
    page->PresentAvailability(true, true, false);
    EXPECT_EQ(Title().Text(), "小熊超市");
    EXPECT_EQ(page->ChosenPalette(), 4);  // navy
    ASSERT_TRUE(_driver.Click(Named("Palette 6")));
    Title().SetText("  新名字 ");
    ASSERT_TRUE(_driver.Click(Named("Save")));
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Title, "  新名字 ") << "the title goes as typed; the host's rules check it";
    EXPECT_EQ(Requests[0].Palette, "red");
    EXPECT_EQ(Requests[0].ExpectedRevision, 7);
    // The draft started on palette 4, so this also proves that its marker went off when 6 was
    // chosen.
    std::vector<bool> red(12, false);
    red[6] = true;
    EXPECT_EQ(Markers(), red);

    // Someone else's edit lands; reopening drops the unsaved draft and takes the new revision.
    State = {"邻家小店", "not-a-palette", 8};
    // Assigning State alone leaves the draft untouched; hiding and showing the page is what makes
    // it capture again.
    page->Object().SetActive(false);
    page->Object().SetActive(true);
    EXPECT_EQ(Title().Text(), "邻家小店");
    EXPECT_EQ(page->ChosenPalette(), 0) << "an unknown palette selects the first";
    EXPECT_EQ(page->DraftRevision(), 8);

    // Binding again leaves one handler per button.
    page->Bind([this] { return State; },
               [this](const Shared::EditStoreRequest& request) { Requests.push_back(request); });
    // One request is already stored, so a single handler gives 2, while a handler left over from
    // the first Bind would give 3.
    ASSERT_TRUE(_driver.Click(Named("Save")));
    EXPECT_EQ(Requests.size(), 2u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI
