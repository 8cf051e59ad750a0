// The staff page and its training panel in a real window: every shown label is drawn with baked Chinese glyphs.
// Runs only under the virtual display of the staff_ui.Screenshot ctest entry (see desktop_screenshot_for_tests.hpp)
// and skips otherwise.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/staff/ui/employee_staff_page_template.hpp"
#include "features/staff/ui/staff_ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::UI {
namespace {

using Shared::EmployeeRole;
namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;

// A roster of three, the page bound to it, the staff tab shown and the cashier's training panel open.
struct StaffScene {
    // Shared with the page through the inputs in Build, so the page and the scene read the same
    // roster.
    std::shared_ptr<EmployeeReplica> Replica = EmployeeReplica::Create();
    std::shared_ptr<const Shared::EmployeeGrowthRules> Growth =
        std::make_shared<Shared::EmployeeGrowthRules>(Testing::Growth());
    EmployeeStaffPage* Page = nullptr;

    void Build(Engine::EngineInstance& engine, bool training) {
        Shared::EmployeeSnapshot roster;
        roster.Revision = 1;
        // Kept above the three numbers handed out below, so the roster's next number cannot clash
        // with an id already in use.
        roster.NextNumber = 10;
        const std::vector<std::pair<EmployeeRole, const char*>> staff{
            {EmployeeRole::Cashier, "小美"}, {EmployeeRole::Restocker, "阿强"}, {EmployeeRole::Cleaner, "王阿姨"}};
        int number = 1;
        for (const auto& [role, name] : staff) {
            auto e = Testing::Member(role);
            // Numbers follow the order of the list above, so the cashier is employee.1, the id
            // that OpenTraining asks for below. Reordering the list would open another employee's
            // panel.
            e.Id = "employee." + std::to_string(number++);
            e.DefinitionId = "employee.staff";
            e.CustomName = name;
            // Sixty of the 100 points that training level 2 requires, which is what the roster
            // line "经验 60/100" shows.
            e.Experience = 60;
            e.Reason = "工作中";
            roster.Employees.push_back(e);
        }
        // The roster goes in as a serialized record that is staged and then committed. This
        // happens before the page is built, so Bind gets a replica that already holds three
        // employees.
        Replica->Stage(RecordJson::Write(roster))->Commit();
        auto& canvas = engine.CreateObject("UI");
        Engine::UiBuild::Canvas(canvas);
        Page = &BuildEmployeeStaffPage(canvas);
        EmployeeStaffPageInputs in;
        in.Replica = Replica;
        in.Submit = [](const Shared::EmployeeRequest&) { return true; };
        in.Rules = Testing::Rules();
        in.Growth = Growth;
        // Level 4 is enough for training level 2, which needs store level 3, but not for level 3,
        // which needs 5.
        in.StoreLevel = [] { return 4; };
        in.Balance = [] { return std::int64_t{1'000'000}; };
        in.ServerTime = [] { return std::int64_t{1}; };
        Page->Bind(std::move(in));
        // One flag picks the tab: recruitment when training is false, the staff tab otherwise. The
        // training panel is opened only after the page has been bound and the staff tab shown.
        Page->ShowRecruitment(!training);
        if (training) {
            Page->OpenTraining("employee.1");
        }
    }
};

class StaffPageScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {
protected:
    // The drawer was built on the fixture's engine, UI and renderer, so it is released here,
    // before the fixture itself is destroyed. After a skipped test both members are still empty
    // and nothing happens.
    void TearDown() override {
        _widgets.reset();
        _scenes.clear();
    }

    // Every text the scene will show, from the same scene built headless.
    static std::vector<std::string> SceneTexts(bool training) {
        // This engine serves only to collect text and is gone on return. The scene is declared
        // after it and is therefore destroyed first.
        auto engine = std::make_unique<Engine::EngineInstance>(Engine::Testing::TestOptions());
        engine->Scenes().Register("Main", [](Engine::Scene) {});
        engine->Start("Main");
        StaffScene scene;
        scene.Build(*engine, training);
        // These two strings are added by hand, so their glyphs are baked whether or not the walk
        // below meets them on a label.
        std::vector<std::string> texts{"还没有员工，去招聘吧", "关闭"};
        for (auto* root : engine->Scenes().ActiveScene().RootObjects()) {
            for (auto* label : root->GetComponentsInChildren<Engine::TextLabel>(true)) {
                texts.push_back(label->Text());
            }
        }
        return texts;
    }

    void Open(bool training) {
        auto options = WindowOptions();
        options.Fonts.Texts = Engine::Desktop::PreviewLabels();
        // Texts of both tabs are collected whichever one is opened, and before OpenWindow, because
        // the font options are handed over there. Duplicates are left in the list.
        for (const bool panel : {false, true}) {
            const auto texts = SceneTexts(panel);
            options.Fonts.Texts.insert(options.Fonts.Texts.end(), texts.begin(), texts.end());
        }
        OpenWindow(std::move(options), "the staff_ui.Screenshot ctest entry");
        // A skip or a fatal failure inside OpenWindow only returns from that call. Without this
        // check the code below would use a window that was not opened, and each test repeats the
        // check after Open for the same reason.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        _widgets = std::make_unique<Engine::Desktop::WidgetTreeDrawer>(*_engine, _backend->Ui(), _backend->Renderer());
        _scenes.push_back(std::make_unique<StaffScene>());
        _scenes.back()->Build(*_engine, training);
    }

    // Valid only after Open has run to its end, since it takes the last scene without checking for
    // an empty list.
    Engine::SceneObject& PageObject() { return _scenes.back()->Page->Object(); }

    std::unique_ptr<Engine::Desktop::WidgetTreeDrawer> _widgets;
    std::vector<std::unique_ptr<StaffScene>> _scenes;
};

TEST_F(StaffPageScreenshot, TheRecruitmentCardsShowRolesWagesAndLevels) {
    Open(false);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    // Five frames are drawn and dropped; the sixth is the one saved to disk.
    for (int i = 0; i < 5; ++i) {
        Frame();
    }
    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    Save(frame, "staff-recruitment.png");
    int chinese = 0;
    const auto texts = ExpectBakedGlyphs(PageObject(), chinese);
    // A lower bound on the count keeps the glyph check from passing on a page that shows hardly
    // any Chinese text.
    EXPECT_GT(chinese, 60);
    // The amounts come from the fixture's cents: 150000 becomes ¥1500 and 12340 becomes ¥123.4,
    // without a trailing zero. The required store level is 1 and the scene's store is at 4, so the
    // card reports it as met.
    for (const char* text : {"招聘费  ¥1500", "日工资  ¥123.4", "商店 Lv.1 · 已达标", "前往福利"}) {
        EXPECT_TRUE(texts.contains(text)) << "the cards do not show '" << text << "'";
    }
    // Searching backwards from position 0 makes this a prefix test. The maximum after the slash is
    // left open, while the 1 is the single employee of that role.
    EXPECT_EQ(_scenes.back()->Page->Parts().Cards[0].Count->Text().rfind("在职 1 / ", 0), 0u);
    ExpectRealGlyphs(Frame(), *_scenes.back()->Page->Parts().Cards[0].Wage);
}

TEST_F(StaffPageScreenshot, TheRosterAndTheTrainingPanelShowLevelsAndCosts) {
    Open(true);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    for (int i = 0; i < 5; ++i) {
        Frame();
    }
    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    Save(frame, "staff-training.png");
    int chinese = 0;
    const auto texts = ExpectBakedGlyphs(PageObject(), chinese);
    EXPECT_GT(chinese, 40);
    // The training price is level 2's 50000 cents, and the wage total is three employees at 12340
    // cents each: 37020 cents, shown as ¥370.2.
    for (const char* text : {"小美", "阿强", "王阿姨", "Lv.1 · 经验 60/100", "暂停工作", "培训  ¥500", "当前  Lv.1",
                             "下一等级  Lv.2", "日工资合计  ¥370.2"}) {
        EXPECT_TRUE(texts.contains(text)) << "the staff tab does not show '" << text << "'";
    }
    ExpectRealGlyphs(Frame(), *_scenes.back()->Page->Parts().Training.Title);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Client::UI
