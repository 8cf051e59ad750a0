/*
 * Tests the page and the presenter against labels built in an engine scene. The fixture wires a
 * page with some of its labels and shows a HUD from a view catalog. Each test then sets text
 * through the public calls and reads it back, either by child name or through a kept label
 * pointer.
 */
#include "features/store_day/hud/ui/store_management_page_view.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/ui_build.hpp"
#include "core/foundation/errors.hpp"
#include "features/store_day/hud/ui/store_hud_templates.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Store::Client::UI {
namespace {

class StoreManagementPageTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        auto& object = _engine.CreateObject("StorePage");
        // Adds a label under the page's object; the name given here is the one Text looks up
        // later.
        auto label = [&](const char* name) { return &Engine::UiBuild::Label(object, name, "", Engine::Vec2(100.0f)); };
        // Sales, Customers, Fixtures, Guidance, Reputation and BaseExperience stay null, so
        // Present and PresentGrowth below also run over absent labels.
        StoreManagementPageParts parts;
        parts.ReportStatus = label("ReportStatus");
        parts.ProfitLabel = label("ProfitLabel");
        parts.ChargesLabel = label("ChargesLabel");
        parts.Summary = label("Summary");
        parts.Balance = label("Balance");
        parts.ServiceScore = label("ServiceScore");
        parts.BonusExperience = label("BonusExperience");
        _revenue = label("Revenue");
        _revenueTotal = label("RevenueTotal");
        _rent = label("Rent");
        // Revenue is listed twice with Rent in between, so a SetMetric that stopped at its first
        // match would leave _revenueTotal unwritten.
        parts.ReportFields = {
            {ReportMetric::Revenue, _revenue}, {ReportMetric::Rent, _rent}, {ReportMetric::Revenue, _revenueTotal}};
        _page = &object.AddComponent<StoreManagementPageView>();
        _page->SetParts(parts);
        // The catalog carries the HUD's template, so Initialize comes before Show.
        Initialize({std::make_shared<Ui::UiViewCatalog>(
            "Store", std::vector<Ui::UiViewCatalog::Entry>{{StoreHudViewTemplate()}})});
        _hud = &_root->Show<StoreHudView>();
    }

    // Dereferences the child and its label without a test, so the name must be one that SetUp
    // passed to label.
    std::string Text(std::string_view name) const {
        return _page->Object().FindChild(name)->GetComponent<Engine::TextLabel>()->Text();
    }

    StoreManagementPageView* _page = nullptr;
    StoreHudView* _hud = nullptr;
    Engine::TextLabel* _revenue = nullptr;
    Engine::TextLabel* _revenueTotal = nullptr;
    Engine::TextLabel* _rent = nullptr;
};

TEST_F(StoreManagementPageTest, ReportLabelsFollowSettlement) {
    _page->BeginReport("第 2 天 · 已结算", true);
    EXPECT_EQ(Text("ReportStatus"), "第 2 天 · 已结算");
    EXPECT_EQ(Text("ProfitLabel"), "经营利润");
    EXPECT_EQ(Text("ChargesLabel"), "收支明细");
    // The page already shows a settled report here, so this also proves that the captions switch
    // back.
    _page->BeginReport("营业中", false);
    EXPECT_EQ(Text("ProfitLabel"), "预计经营利润");
    EXPECT_EQ(Text("ChargesLabel"), "收支明细 · 日费待结算");
}

TEST_F(StoreManagementPageTest, MetricsFillEveryFieldOfTheirMetricInTheirColour) {
    _page->SetMetric(ReportMetric::Revenue, "¥1,200.00", false);
    _page->SetMetric(ReportMetric::Rent, "-¥300.00", true);
    EXPECT_EQ(_revenue->Text(), "¥1,200.00");
    EXPECT_EQ(_revenueTotal->Text(), "¥1,200.00");
    EXPECT_EQ(_revenue->Color(), Engine::Rgba8(32, 63, 53));
    EXPECT_EQ(_rent->Text(), "-¥300.00");
    EXPECT_EQ(_rent->Color(), Engine::Rgba8(177, 67, 54));
    _page->SetMetric(ReportMetric::ChallengeInvestment, "¥1.00", false);  // no field: nothing
    // Pins the last metric's number; an entry inserted before it that shifts the numbering fails
    // here.
    EXPECT_EQ(static_cast<int>(ReportMetric::ChallengeInvestment), 31);

    _page->Present("营业中", "¥5,000.00", "¥800.00", "12", "4", "补货");
    EXPECT_EQ(Text("Balance"), "¥5,000.00");
    _page->PresentGrowth("96", "A", "120", "30");
    EXPECT_EQ(Text("ServiceScore"), "96");
    EXPECT_EQ(Text("BonusExperience"), "30");
}

TEST_F(StoreManagementPageTest, ThePresenterForwardsToTheHudAndThePage) {
    EXPECT_THROW(StoreUiPresenter(nullptr, _page), Foundation::ArgumentNullError);
    try {
        StoreUiPresenter presenter(_hud, nullptr);
        // Reached only if the constructor accepts the null page, which turns a missing exception
        // into a failure.
        FAIL();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "managementPage");
    }
    StoreUiPresenter presenter(_hud, _page);
    presenter.PresentHud("¥10.00", "第 1 天", "08:00", "准备营业");
    // Looks below the HUD's own object, so the text must have reached the HUD and not the page.
    EXPECT_EQ(_hud->Object().FindChild("Status/Money")->GetComponent<Engine::TextLabel>()->Text(), "¥10.00");
    presenter.PresentManagementSummary("今天卖得不错");
    EXPECT_EQ(Text("Summary"), "今天卖得不错");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Store::Client::UI
