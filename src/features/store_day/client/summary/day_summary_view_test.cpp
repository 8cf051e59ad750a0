/*
 * Checks the amount formatting and then drives the day summary view, built from its real template,
 * the way a player and the game would. The fixture opens the view through the UI root and counts
 * next-day requests. Tests present a report, vote state or forecast, click through the driver, and
 * read labels, colours and active flags back through the view's references. Most expected report
 * figures derive from DetailedReport, so changing a number there affects several tests.
 */
#include "features/store_day/client/summary/day_summary_view.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/image.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "core/foundation/errors.hpp"
#include "features/store_day/client/summary/amount_text.hpp"
#include "features/store_day/client/summary/day_summary_colors.hpp"
#include "features/store_day/client/summary/day_summary_view_templates.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {
namespace {

using Shared::ProductDaySales;
using Shared::StoreDaySettlementDto;

TEST(DaySummaryAmountText, AmountsAreCentsWithGroupsAndTwoDecimals) {
    // The edges are what matter: 5 cents needs a padded zero, 99999 is the last value without a
    // separator and 100000 the first with one. INT64_MIN has no positive counterpart, so a
    // formatter that simply negated it would overflow.
    const std::vector<std::pair<std::int64_t, std::string>> amounts = {
        {0, "0.00"},
        {5, "0.05"},
        {-5, "-0.05"},
        {123456, "1,234.56"},
        {-123456, "-1,234.56"},
        {100000, "1,000.00"},
        {99999, "999.99"},
        {INT64_MIN, "-92,233,720,368,547,758.08"},
    };
    for (const auto& [cents, text] : amounts) {
        EXPECT_EQ(FormatAmount(cents), text) << cents;
    }
    EXPECT_EQ(FormatCount(1234567), "1,234,567");
    EXPECT_EQ(FormatCount(999), "999");
    // Signed overflow is undefined in C++, so the helpers have to detect it beforehand and throw
    // instead of wrapping.
    EXPECT_THROW(CheckedAdd(INT64_MAX, 1), Foundation::OverflowError);
    EXPECT_THROW(CheckedSubtract(INT64_MIN, 1), Foundation::OverflowError);
}

// A detailed report of day 3: apple sold in the store and by car, Bread in the store.
StoreDaySettlementDto DetailedReport() {
    StoreDaySettlementDto s;
    s.DayNumber = 3;
    s.HasDetails = true;
    s.ProductSalesComplete = true;
    // Grouped by id, apple has 4 sold, revenue 1200 and cost 800, and Bread has 2, 1300 and 1200.
    // Apple therefore leads by profit (400 to 100) and by quantity, but Bread leads by revenue,
    // which lets the sort test tell the orders apart.
    s.Products = std::vector<std::optional<ProductDaySales>>{
        ProductDaySales{"apple", true, 1, 300, 200},
        ProductDaySales{"apple", false, 3, 900, 600},
        ProductDaySales{"Bread", false, 2, 1300, 1200},
    };
    s.EnteredCustomers = 5;
    s.CarOrders = 1;
    // The totals agree with the products: 900 + 1300 gives 2200 in the store, and 300 of goods
    // plus 50 of service gives 350 by car. Together they make the 2550 below; tips are counted
    // separately.
    s.RetailRevenueCents = 2200;
    s.CarRevenueCents = 350;
    s.CarServiceCents = 50;
    s.RevenueCents = 2550;
    s.TipRevenueCents = 100;
    // Equals the product costs, 200 + 600 + 1200.
    s.SoldCostCents = 2000;
    s.ChangeLossCents = 10;
    s.StockLossCents = 20;
    s.RentCents = 300;
    s.ElectricityCents = 40;
    s.WagesCents = 500;
    // Purchases and delivery get lines of their own but do not enter the operating profit, which
    // is -2.20 despite this large amount.
    s.PurchaseCents = 123456;
    s.DeliveryCents = 700;
    s.ClosingBalanceCents = 1234567;
    s.PaidCustomers = 4;
    // Six slots. The first five have a line even when zero, while the sixth adds one only when it
    // holds an amount.
    s.InvestmentCents = std::vector<std::int64_t>{100, 0, 0, 0, 0, 0};
    s.PermanentSavingCents = 5;
    s.CouponSavingCents = 6;
    // The two sold savings share one line, shown as 0.15.
    s.SoldPermanentSavingCents = 7;
    s.SoldCouponSavingCents = 8;
    // The three parts add up to the "+17" shown as the day's experience.
    s.BaseExperience = 10;
    s.BonusExperience = 5;
    s.ExtraExperience = 2;
    return s;
}

class DaySummaryViewTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        // The base fixture goes first, as the calls below use the root and helpers it provides.
        UiRootTest::SetUp();
        Initialize({std::make_shared<Ui::UiViewCatalog>(
            "StoreDay", std::vector<Ui::UiViewCatalog::Entry>{{DaySummaryViewTemplates::DaySummary()},
                                                              {Ui::UiSceneBuilders::TipQueueViewTemplate()}})});
        _view = &_root->Show<DaySummaryView>();
        StepFrames(10);
        _requests = _view->NextDayRequested().Subscribe([this] { ++_nextDayRequests; });
    }

    const DaySummaryView::References& Refs() const { return _view->Refs(); }
    std::string Text(const Engine::TextLabel* label) const { return label->Text(); }

    // The name lookup knows only "apple" and returns nothing for other ids, so one report covers
    // both a translated name and the fallback to the id.
    void Present(const StoreDaySettlementDto& report, bool review = false) {
        _view->PresentReport(report,
                             [](const std::string& id) -> std::optional<std::string> {
                                 if (id == "apple") {
                                     return std::string("苹果");
                                 }
                                 return std::nullopt;
                             },
                             review, {});
    }

    DaySummaryView* _view = nullptr;
    Foundation::Subscription _requests;
    int _nextDayRequests = 0;
};

TEST_F(DaySummaryViewTest, ItOpensOnThePanelLayerAndTheReviewCloseButtonClosesIt) {
    EXPECT_TRUE(_view->IsOpen());
    EXPECT_EQ(_root->Stack(Ui::UiLayer::Panel), std::vector<Ui::UiView*>{_view});
    EXPECT_TRUE(_root->IsGameplayInputBlocked());

    // No vote out of two, ready and nothing pending is a state in which the button accepts clicks,
    // so the click below must raise exactly one request.
    _view->SetNextDayVote(0, 2, false, true, false, 0);
    ASSERT_TRUE(_driver.Click(*Refs().NextDayButton));
    EXPECT_EQ(_nextDayRequests, 1);
    // Withdrawing availability has to block the click itself, which is why the request count is
    // compared and not just the button's look.
    _view->SetNextDayAvailable(false);
    _driver.Click(*Refs().NextDayButton);
    EXPECT_EQ(_nextDayRequests, 1);

    // Review swaps the way out: the vote block and its button disappear and the close button takes
    // their place.
    Present(DetailedReport(), true);
    EXPECT_TRUE(_view->IsReview());
    EXPECT_FALSE(Refs().NextDayButton->Object().ActiveSelf());
    EXPECT_FALSE(Refs().VoteRoot->ActiveSelf());
    ASSERT_TRUE(Refs().ReviewCloseButton->Object().ActiveSelf());
    ASSERT_TRUE(_driver.Click(*Refs().ReviewCloseButton));
    EXPECT_FALSE(_view->IsOpen());
    EXPECT_TRUE(_root->Stack(Ui::UiLayer::Panel).empty());
    EXPECT_FALSE(_root->IsGameplayInputBlocked());

    // Reused from day to day: showing it again gives the same panel, out of review.
    EXPECT_EQ(&_root->Show<DaySummaryView>(), _view);
    Present(DetailedReport());
    EXPECT_FALSE(_view->IsReview());
    EXPECT_TRUE(Refs().NextDayButton->Object().ActiveSelf());
    EXPECT_FALSE(Refs().ReviewCloseButton->Object().ActiveSelf());
}

TEST_F(DaySummaryViewTest, TheVoteButtonShowsItsStatusAndCount) {
    struct Case {
        std::int32_t Votes, Voters;
        bool Voted, Ready, Pending;
        std::int32_t Countdown;
        const char* Text;
        bool Interactable;
    };
    // A running countdown replaces the other captions, even "已投票", and is in milliseconds rounded
    // up to seconds: 1 and 1000 give 1, while 1001 gives 2. The button works only if the player
    // has not voted, the day is ready, no vote is pending and there is at least one voter; the
    // countdown does not affect that.
    const std::vector<Case> cases = {
        {0, 2, false, true, false, 0, "进入下一天 (0/2)", true},
        {1, 2, true, true, false, 0, "已投票 (1/2)", false},
        {0, 2, false, true, true, 0, "投票中 (0/2)", false},
        {1, 2, false, false, false, 0, "进入下一天 (1/2)", false},
        {1, 2, false, true, false, 1, "下一天 1秒 (1/2)", true},
        {1, 2, true, true, false, 1000, "下一天 1秒 (1/2)", false},
        {1, 2, false, true, false, 1001, "下一天 2秒 (1/2)", true},
        {2, 3, false, true, false, 10000, "下一天 10秒 (2/3)", true},
        {0, 0, false, true, false, 0, "进入下一天 (0/0)", false},
    };
    // All cases run on one view, so each call must overwrite whatever the previous case left
    // behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        _view->SetNextDayVote(c.Votes, c.Voters, c.Voted, c.Ready, c.Pending, c.Countdown);
        EXPECT_EQ(Text(Refs().NextDayButtonText), c.Text);
        EXPECT_EQ(Refs().NextDayButton->Interactable(), c.Interactable);
    }
}

TEST_F(DaySummaryViewTest, TheForecastFillsTheCardAndItsEntranceRunsOnUnscaledTime) {
    auto rain = std::make_shared<Engine::Sprite>("rain");
    // A copy, since Refs() returns a const reference. The template supplies no event icons, so the
    // test adds one and sets the whole struct again.
    auto refs = Refs();
    refs.EventIcons = {{"rain", rain}};
    _view->SetReferences(refs);
    _engine.Time().SetTimeScale(0.0);  // a paused game still animates its panels

    // The text before the line feed becomes the title, with each "明日" segment dropped and the rest
    // joined again; the text after it becomes the body.
    _view->SetEventForecast("明日 · 暴雨 · 明日 · 将至\n顾客减少", "rain");
    EXPECT_EQ(Text(Refs().EventForecastTitleText), "暴雨 · 将至");
    EXPECT_EQ(Text(Refs().EventForecastText), "顾客减少");
    EXPECT_EQ(Refs().EventIcon->Sprite(), rain);
    EXPECT_TRUE(Refs().EventIcon->Enabled());
    EXPECT_FALSE(Refs().EventIconPlaceholder->ActiveSelf());
    EXPECT_TRUE(Refs().EventIconFrame->ActiveSelf());
    EXPECT_EQ(Refs().EventCard->Color(), DaySummaryColors::EventCardForecast());
    auto& card = Refs().EventCard->Object().GetTransform();
    // The starting scale must be in place as soon as the forecast is set, before a frame has
    // passed.
    EXPECT_FLOAT_EQ(card.LocalScale().x, DaySummaryView::EntranceStartScale);
    ASSERT_TRUE(_view->Entrance().IsActive());
    StepFrames(1, 0.1);
    EXPECT_GT(card.LocalScale().x, DaySummaryView::EntranceStartScale);
    // Together with the frame above this makes 0.4 seconds, by which time the entrance must be
    // over although scaled time stands still.
    StepFrames(3, 0.1);
    EXPECT_FLOAT_EQ(card.LocalScale().x, 1.0f);
    EXPECT_TRUE(_view->Entrance().IsComplete());

    // The same forecast again rewrites nothing and replays nothing.
    Refs().EventForecastText->SetText("changed");
    _view->SetEventForecast("明日 · 暴雨 · 明日 · 将至\n顾客减少", "rain");
    EXPECT_EQ(Text(Refs().EventForecastText), "changed");
    EXPECT_FALSE(_view->Entrance().IsActive());

    // Without a line feed only the title is filled; an id without an icon shows "?".
    _view->SetEventForecast("明日 · 集市", "market");
    EXPECT_EQ(Text(Refs().EventForecastTitleText), "集市");
    EXPECT_EQ(Text(Refs().EventForecastText), "");
    EXPECT_EQ(Refs().EventIcon->Sprite(), nullptr);
    EXPECT_FALSE(Refs().EventIcon->Enabled());
    EXPECT_TRUE(Refs().EventIconPlaceholder->ActiveSelf());
    EXPECT_EQ(Text(Refs().EventIconPlaceholderText), "?");
    // The entrance has to be running here, or the check that closing stops it would prove nothing.
    ASSERT_TRUE(_view->Entrance().IsActive());

    // Closing stops the entrance and puts the card back at full size.
    StepFrames(1, 0.1);
    _root->Close<DaySummaryView>();
    EXPECT_FALSE(_view->Entrance().IsActive());
    // Without this reset the reused panel would open next time with a partly shrunken card.
    EXPECT_FLOAT_EQ(card.LocalScale().x, 1.0f);

    // No event: the plain card and "—", and no entrance even when open.
    _root->Show<DaySummaryView>();
    _view->SetEventForecast("", "");
    EXPECT_EQ(Text(Refs().EventIconPlaceholderText), "—");
    EXPECT_EQ(Refs().EventCard->Color(), DaySummaryColors::EventCardNone());
    EXPECT_FALSE(_view->Entrance().IsActive());
}

TEST_F(DaySummaryViewTest, IconsGivenLaterRedrawTheShownForecastAndTheEmptyIdServesTheDayWithoutAnEvent) {
    _view->SetEventForecast("明日 · 集市", "market");
    EXPECT_EQ(Text(Refs().EventIconPlaceholderText), "?");

    const auto market = std::make_shared<Engine::Sprite>("market");
    const auto quiet = std::make_shared<Engine::Sprite>("quiet");
    // Set after the forecast on purpose: the card is already showing "?" and has to be redrawn
    // without a new forecast.
    _view->SetEventIcons({{"market", market}, {"", quiet}});
    struct Case {
        std::string Text;
        std::string EventId;
        std::shared_ptr<Engine::Sprite> Icon;
    };
    for (const auto& each : std::vector<Case>{{"明日 · 集市", "market", market}, {"", "", quiet}}) {
        SCOPED_TRACE(each.EventId);
        // In the first case this repeats the forecast already shown, which the view ignores, so
        // the sprite found below must have been put there by SetEventIcons.
        _view->SetEventForecast(each.Text, each.EventId);
        EXPECT_EQ(Refs().EventIcon->Sprite(), each.Icon);
        EXPECT_TRUE(Refs().EventIcon->Enabled());
        EXPECT_FALSE(Refs().EventIconPlaceholder->ActiveSelf());
    }
}

TEST_F(DaySummaryViewTest, ADetailedReportShowsEveryLineAndAmount) {
    Present(DetailedReport());
    EXPECT_EQ(
        Text(Refs().DetailsLabelText),
        "店内销售\n汽车订单收入\n其中：汽车服务费\n小费收入\n已售商品成本\n找零损失\n货物损失\n租金\n电费\n员工工资\n"
        "经营利润\n采购与发展\n采购支出\n加急配送小费\n经营采购优惠\n福利采购优惠\n已售商品优惠\n商品许可\n扩建\n"
        "员工招聘与培训\n设备建造\n经营项目\n结算余额");
    // Profit is 22.00 + 3.50 + 1.00 of income less 28.70 of costs, giving -2.20. The 0.50 service
    // fee is already inside the 3.50 and must not be added again. The blank value belongs to the
    // "采购与发展" heading and keeps the following amounts level with their captions.
    EXPECT_EQ(
        Text(Refs().DetailsValueText),
        "22.00\n3.50\n0.50\n1.00\n20.00\n0.10\n0.20\n3.00\n0.40\n5.00\n-2.20\n\n1,234.56\n7.00\n0.05\n0.06\n0.15\n"
        "1.00\n0.00\n0.00\n0.00\n0.00\n12,345.67");
    EXPECT_EQ(Text(Refs().TotalExperienceText), "+17");
    EXPECT_EQ(Text(Refs().CarOrdersText), "1");
    EXPECT_EQ(Text(Refs().SoldCountText), "6 件商品");
    // These amounts carry the typographic minus sign, unlike the plain hyphen in the details
    // column, so the two are not interchangeable in comparisons.
    EXPECT_EQ(Text(Refs().ExpenseValuesText), "−20.00\n−3.00\n−0.40\n−5.00\n−0.30");
    EXPECT_EQ(Text(Refs().ExpenseTotalText), "−28.70");
    EXPECT_EQ(Refs().ProfitPanel->Color(), DaySummaryColors::ProfitPanelLoss());
    EXPECT_EQ(Refs().ProfitText->Color(), DaySummaryColors::White());
    EXPECT_EQ(Text(Refs().ProductStatusText), "");

    // Page 1 is selected: its tab is inert and tinted, the others usable.
    EXPECT_EQ(_view->SelectedPage(), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Refs().ReportPages[static_cast<std::size_t>(i)]->ActiveSelf(), i == 1);
        const auto* tab = Refs().TabButtons[static_cast<std::size_t>(i)];
        EXPECT_EQ(tab->Interactable(), i != 1);
        // Comparing both results checks two things at once: the selected tab has the tint and the
        // other tabs do not.
        EXPECT_EQ(tab->TargetGraphic()->Color() == DaySummaryColors::Selected(), i == 1);
        EXPECT_EQ(tab->Object().GetComponentInChildren<Engine::TextLabel>(true)->Color(),
                  DaySummaryColors::ButtonText());
    }
    // A scrolled list is back at its top after the next report.
    auto* lines = Refs().ReportPages[1]->FindChild("Scroll")->GetComponent<Engine::ScrollRect>();
    StepFrames(1);
    lines->SetVerticalNormalizedPosition(0.0f);
    // Confirms the list really reached the bottom (0); otherwise finding it at the top (1) after
    // the next report would say nothing.
    ASSERT_FLOAT_EQ(lines->VerticalNormalizedPosition(), 0.0f);
    Present(DetailedReport());
    EXPECT_FLOAT_EQ(lines->VerticalNormalizedPosition(), 1.0f);
    ASSERT_TRUE(_driver.Click(*Refs().TabButtons[2]));
    EXPECT_TRUE(Refs().ReportPages[2]->ActiveSelf());
    EXPECT_FALSE(Refs().ReportPages[1]->ActiveSelf());
    EXPECT_TRUE(Refs().TabButtons[1]->Interactable());

    // A profitable day colours the panel green.
    auto profitable = DetailedReport();
    // Dropping 5.00 of wages turns the result from -2.20 into a gain of 2.80.
    profitable.WagesCents = 0;
    Present(profitable);
    EXPECT_EQ(Refs().ProfitPanel->Color(), DaySummaryColors::ProfitPanelGain());
}

TEST_F(DaySummaryViewTest, AReportWithoutDetailsKeepsOnlyTheLinesItHas) {
    StoreDaySettlementDto report;
    report.DayNumber = 2;
    report.RevenueCents = 500;
    report.PaidCustomers = 7;
    report.ClosingBalanceCents = -250;
    Present(report, true);
    // Compared with a detailed report, five lines are gone: store sales, car income, its service
    // fee, purchases and delivery. Unrecorded figures are left out or shown as a dash, not as
    // zero.
    EXPECT_EQ(Text(Refs().DetailsLabelText),
              "小费收入\n已售商品成本\n找零损失\n货物损失\n租金\n电费\n员工工资\n经营利润\n采购与发展\n经营采购优惠\n"
              "福利采购优惠\n已售商品优惠\n商品许可\n扩建\n员工招聘与培训\n设备建造\n经营项目\n结算余额");
    EXPECT_EQ(Text(Refs().CarOrdersText), "—");
    EXPECT_EQ(Text(Refs().CustomersText), "7 / —");
    EXPECT_EQ(Text(Refs().ProductStatusText), "本日商品明细未完整记录");

    report.HasDetails = true;
    report.ProductSalesComplete = false;
    // Store revenue is raised to match the 500 total set earlier; the two are later set to zero
    // together as well.
    report.RetailRevenueCents = 500;
    (*report.InvestmentCents)[5] = 1;
    // One cent is enough to bring up the loan line, which a report without such payments does not
    // show.
    report.LoanPaymentCents = 1;
    Present(report);
    const auto labels = Text(Refs().DetailsLabelText);
    // With details present but product sales incomplete, these two captions are marked as covering
    // only what was recorded.
    EXPECT_NE(labels.find("采购支出（已记录）\n加急配送小费（已记录）"), std::string::npos);
    EXPECT_NE(labels.find("经营项目\n历史挑战\n历史贷款还款\n结算余额"), std::string::npos);
    // Takes the text after the last line feed, so it also checks that the closing balance stays
    // the final line.
    EXPECT_EQ(Text(Refs().DetailsValueText).substr(Text(Refs().DetailsValueText).rfind('\n') + 1), "-2.50");

    report.ProductSalesComplete = true;
    // With complete records and no revenue, the status says nothing was sold, which differs from
    // the message for incomplete records.
    report.RevenueCents = report.RetailRevenueCents = 0;
    Present(report);
    EXPECT_EQ(Text(Refs().ProductStatusText), "今日暂无商品成交");
}

TEST_F(DaySummaryViewTest, ProductRowsGroupSortAndExpand) {
    Present(DetailedReport());
    ASSERT_TRUE(_driver.Click(*Refs().TabButtons[2]));
    auto rows = _view->ProductRows();
    ASSERT_EQ(rows.size(), 2u);
    const auto names = [&] {
        std::vector<std::string> shown;
        for (auto* row : _view->ProductRows()) {
            // ProductRows also returns spare rows that are hidden, so they are filtered out to
            // leave what the player sees.
            if (row->Object().ActiveSelf()) {
                shown.push_back(row->Object().FindChild("Name")->GetComponent<Engine::TextLabel>()->Text());
            }
        }
        return shown;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"苹果", "Bread"}));  // by gross profit; no name falls back to the id

    auto* apple = rows[0];
    const auto text = [&](const char* child) {
        return apple->Object().FindChild(child)->GetComponent<Engine::TextLabel>()->Text();
    };
    EXPECT_EQ(text("Quantity"), "×4");
    EXPECT_EQ(text("Revenue"), "12.00");
    EXPECT_EQ(text("Cost"), "8.00");
    EXPECT_EQ(text("Profit"), "4.00");
    // The store comes first although the report lists the car entry first. The car line counts
    // goods only, 3.00, without the 0.50 service fee.
    EXPECT_EQ(text("Sources"),
              "已售成本  8.00     毛利  4.00\n"
              "店内销售    3 件    销售 9.00    成本 6.00    毛利 3.00\n"
              "汽车订单    1 件    销售 3.00    成本 2.00    毛利 1.00");
    EXPECT_EQ(apple->Object().FindChild("Profit")->GetComponent<Engine::TextLabel>()->Color(),
              DaySummaryColors::RowProfitGain());

    // Collapsed, expanded by its button, collapsed again.
    auto* sources = apple->Object().FindChild("Sources");
    EXPECT_FALSE(sources->ActiveSelf());
    EXPECT_FLOAT_EQ(apple->Object().GetComponent<Engine::RectTransform>()->SizeDelta().y, 86.0f);
    ASSERT_TRUE(_driver.Click(*apple->Object().FindChild("Expand")->GetComponent<Engine::Button>()));
    EXPECT_TRUE(apple->IsExpanded());
    EXPECT_TRUE(sources->ActiveSelf());
    EXPECT_FLOAT_EQ(apple->Object().GetComponent<Engine::RectTransform>()->SizeDelta().y, 188.0f);
    // Toggle must flip the same state as the button, so calling it after the click collapses the
    // row.
    apple->Toggle();
    EXPECT_FALSE(sources->ActiveSelf());

    ASSERT_TRUE(_driver.Click(*Refs().SortButtons[2]));  // revenue
    EXPECT_EQ(_view->Sort(), 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"Bread", "苹果"}));
    EXPECT_FALSE(Refs().SortButtons[2]->Interactable());
    EXPECT_TRUE(Refs().SortButtons[0]->Interactable());
    ASSERT_TRUE(_driver.Click(*Refs().SortButtons[1]));  // quantity
    EXPECT_EQ(names(), (std::vector<std::string>{"苹果", "Bread"}));

    // Equal keys order by id, upper case first; rows are kept and the spare one hidden.
    auto ties = DetailedReport();
    ties.HasDetails = false;
    ties.ProductSalesComplete = false;
    // Identical figures leave only the id to decide, and "B" sorts before "b" by character code.
    ties.Products = std::vector<std::optional<ProductDaySales>>{ProductDaySales{"b", false, 1, 100, 50},
                                                                ProductDaySales{"B", false, 1, 100, 50}};
    Present(ties);
    // Quantity was the last sort chosen, so a new report has to bring the order back to gross
    // profit.
    EXPECT_EQ(_view->Sort(), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "b"}));
    ties.Products->pop_back();
    Present(ties);
    EXPECT_EQ(names(), std::vector<std::string>{"b"});
    EXPECT_EQ(_view->ProductRows().size(), 2u);
    // Rows are reused in place: the object that showed apple now shows "b", so a row pointer does
    // not stay tied to one product.
    EXPECT_EQ(_view->ProductRows()[0], apple);
}

TEST_F(DaySummaryViewTest, AnInvalidReportChangesNothing) {
    Present(DetailedReport());
    const auto labels = Text(Refs().DetailsLabelText);
    auto invalid = DetailedReport();
    invalid.Level = 0;
    // Asks for review on purpose: if the view changed its mode before rejecting the report,
    // IsReview would reveal it below.
    EXPECT_THROW(Present(invalid, true), Foundation::InvalidOperationError);
    auto overflowing = DetailedReport();
    // The two sold savings are added for their shared line, and INT64_MAX + 1 does not fit. The
    // sums must therefore be worked out before any label or state is changed.
    overflowing.SoldPermanentSavingCents = INT64_MAX;
    overflowing.SoldCouponSavingCents = 1;
    EXPECT_THROW(Present(overflowing, true), Foundation::OverflowError);
    EXPECT_EQ(Text(Refs().DetailsLabelText), labels);
    EXPECT_FALSE(_view->IsReview());
    // Compares with a freshly built report by value, so the view must still hold the last valid
    // one in full.
    EXPECT_EQ(_view->Report(), DetailedReport());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
