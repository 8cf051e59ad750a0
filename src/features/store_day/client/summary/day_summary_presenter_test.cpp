/*
 * Exercises the sales counters' validation, then runs the presenter against a real view built from
 * its template. The fixture shows the view and builds a presenter on the same pointer; the
 * presenter tests call Present and read the result back from the view's labels. A settlement for
 * the presented day supplies the figures, while one for another day is passed over for the live
 * sales. Amounts are integer cents, so the expected texts follow from the helper values.
 */
#include "features/store_day/client/summary/day_summary_presenter.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/store_day/client/summary/day_summary_colors.hpp"
#include "features/store_day/client/summary/day_summary_view_templates.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {
namespace {

using Shared::StoreDayPhase;
using Shared::StoreDaySettlementDto;
using Shared::StoreDaySnapshotDto;

// Each case breaks one field of a consistent summary, apart from the one that passes no summary.
// With 2 transactions the limits are 2 x 32 = 64 units and 2 x 50 = 100 cents of change loss,
// hence the broken values 65 and 101.
TEST(CustomerSalesSummary, ValidationRefusesInconsistentCounters) {
    const CustomerSalesSummaryDto valid{2, 5, 1000, 600, 30, 1, 3, 90};
    EXPECT_NO_THROW(CustomerSalesSummaryDto::Validate(&valid));
    // 1000 - 600 - 30 = 370. The lost cost of 90 is not taken off here, whereas the margin the
    // presenter shows does subtract it.
    EXPECT_EQ(valid.GrossProfitCents(), 370);
    // A value-initialised summary, as on a day without sales, must pass.
    EXPECT_NO_THROW(CustomerSalesSummaryDto::Validate(std::make_unique<CustomerSalesSummaryDto>().get()));

    // A null change becomes an empty std::function, which the loop turns into a null summary.
    const std::vector<std::pair<const char*, std::function<void(CustomerSalesSummaryDto&)>>> broken = {
        {"missing", nullptr},
        {"negative", [](auto& s) { s.LostCostCents = -1; }},
        {"fewer units than transactions", [](auto& s) { s.Units = 1; }},
        {"revenue below transactions", [](auto& s) { s.GrossRevenueCents = 1; }},
        {"too many lost units", [](auto& s) { s.LostUnits = 33; }},
        {"lost cost without lost units", [](auto& s) { s.LostUnits = 0; }},
        {"change loss over 50 per transaction", [](auto& s) { s.ChangeLossCents = 101; }},
        {"units over 32 per transaction", [](auto& s) { s.Units = 65; }},
        {"revenue over the limit per transaction", [](auto& s) { s.GrossRevenueCents = 63999937; }},
        {"sales without a transaction", [](auto& s) { s.Transactions = 0; }},
    };
    for (const auto& [name, change] : broken) {
        SCOPED_TRACE(name);
        auto summary = valid;
        if (change) {
            change(summary);
        }
        try {
            CustomerSalesSummaryDto::Validate(change ? &summary : nullptr);
            // Reached only when Validate accepts the input; an error of another type escapes the
            // catch and fails the test.
            ADD_FAILURE();
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_STREQ(error.what(), "Customer sales summary is invalid.");
        }
    }
}

// The view pointer is borrowed and not deleted by this class. The presenter writes through the
// same pointer, so Refs shows its results directly.
class DaySummaryPresenterTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        Initialize({std::make_shared<Ui::UiViewCatalog>(
            "StoreDay", std::vector<Ui::UiViewCatalog::Entry>{{DaySummaryViewTemplates::DaySummary()}})});
        _view = &_root->Show<DaySummaryView>();
        _presenter = std::make_unique<DaySummaryPresenter>(_view);
    }

    // Leaves LastSettlement unset, so a test that adds none depends on the live sales. The 6
    // entered customers are the right-hand side of texts such as "5 / 6".
    static StoreDaySnapshotDto CompletedDay(std::int32_t day) {
        StoreDaySnapshotDto s;
        s.DayNumber = day;
        s.StateRevision = 9;
        s.Phase = StoreDayPhase::Completed;
        s.EnteredCustomers = 6;
        return s;
    }
    // Income is 123456 + 44 = 123500 and the six costs add up to 128200, which gives an operating
    // profit of -4700 cents.
    static StoreDaySettlementDto Settlement(std::int32_t day) {
        StoreDaySettlementDto s;
        s.DayNumber = day;
        s.RevenueCents = 123456;
        s.TipRevenueCents = 44;
        s.SoldCostCents = 100000;
        s.ChangeLossCents = 50;
        s.StockLossCents = 150;
        s.RentCents = 20000;
        s.ElectricityCents = 3000;
        s.WagesCents = 5000;
        s.ClosingBalanceCents = -99999;
        s.PaidCustomers = 5;
        s.EvaluatedCustomers = 4;
        s.ServiceScore = 87;
        s.ReputationScore = 60;
        s.BaseExperience = 120;
        s.BonusExperience = 30;
        s.ExtraExperience = 15;
        s.Level = 3;
        return s;
    }
    std::string Text(const Engine::TextLabel* label) const { return label->Text(); }
    const DaySummaryView::References& Refs() const { return _view->Refs(); }

    DaySummaryView* _view = nullptr;
    std::unique_ptr<DaySummaryPresenter> _presenter;
};

TEST_F(DaySummaryPresenterTest, TheDaysSettlementFillsTheSummaryAndGrowth) {
    auto day = CompletedDay(4);
    day.LastSettlement = Settlement(4);
    // One cent is enough to bring up the loan line in the note; the profit stays at -47.00.
    day.LastSettlement->LoanPaymentCents = 1;
    _presenter->Present(&day, nullptr);

    EXPECT_EQ(Text(Refs().DayText), "第 4 天");
    EXPECT_EQ(Text(Refs().RevenueText), "1,235.00");
    // These lines pair by position with the names in CostLabelText, so both must keep the same
    // order.
    EXPECT_EQ(Text(Refs().CostText), "1,000.00\n0.50\n1.50\n200.00\n30.00\n50.00");
    EXPECT_EQ(Text(Refs().ProfitText), "-47.00");
    EXPECT_EQ(Refs().ProfitText->Color(), DaySummaryColors::SummaryProfitLoss());
    EXPECT_EQ(Text(Refs().CustomersText), "5 / 6");
    EXPECT_EQ(Text(Refs().CostLabelText), "已售成本\n找零损失\n货物损失\n租金\n电费\n员工工资");
    EXPECT_EQ(Text(Refs().ProfitLabelText), "经营利润");
    EXPECT_EQ(Text(Refs().ProfitNoteText), "贷款还款  0.01\n结算余额  -999.99");
    EXPECT_TRUE(Refs().GrowthRoot->ActiveSelf());
    EXPECT_EQ(Text(Refs().ServiceText), "87");
    EXPECT_EQ(Text(Refs().ReputationText), "60");
    EXPECT_EQ(Text(Refs().BaseExperienceText), "+120\n福利 +15");
    EXPECT_EQ(Text(Refs().BonusExperienceText), "+30");
    EXPECT_EQ(Text(Refs().LevelText), "Lv.3");
    const float size = Refs().BaseExperienceText->FontSize();
    EXPECT_GE(size, DaySummaryView::BaseExperienceMinimumFontSize);
    EXPECT_LE(size, DaySummaryView::BaseExperienceMaximumFontSize);

    // Nobody rated: no service score; no loan: the balance alone; a profit is green.
    day.LastSettlement->EvaluatedCustomers = 0;
    day.LastSettlement->LoanPaymentCents = 0;
    // Without the 5000 of wages the costs are 123200, so the profit becomes 300 cents and changes
    // colour.
    day.LastSettlement->WagesCents = 0;
    day.LastSettlement->ExtraExperience = 0;
    _presenter->Present(&day, nullptr);
    EXPECT_EQ(Text(Refs().ServiceText), "—");
    EXPECT_EQ(Text(Refs().ProfitNoteText), "结算余额  -999.99");
    EXPECT_EQ(Text(Refs().ProfitText), "3.00");
    EXPECT_EQ(Refs().ProfitText->Color(), DaySummaryColors::SummaryProfitGain());
    EXPECT_EQ(Text(Refs().BaseExperienceText), "+120");
}

TEST_F(DaySummaryPresenterTest, WithoutTheDaysSettlementTheLiveSalesAreShown) {
    auto day = CompletedDay(5);
    day.LastSettlement = Settlement(4);  // yesterday's report
    // 12000 - 9000 - 20 = 2980 cents of margin, and the 3 transactions serve as the paid customers
    // in "3 / 6".
    const CustomerSalesSummaryDto sales{3, 7, 12000, 9000, 20, 0, 0, 0};
    _presenter->Present(&day, &sales);
    EXPECT_EQ(Text(Refs().DayText), "第 5 天");
    EXPECT_FALSE(Refs().GrowthRoot->ActiveSelf());
    EXPECT_EQ(Text(Refs().LevelText), "—");
    EXPECT_EQ(Text(Refs().CostLabelText), "已售成本\n找零损失\n货物损失");
    EXPECT_EQ(Text(Refs().ProfitLabelText), "销售毛利（历史统计）");
    EXPECT_EQ(Text(Refs().ProfitNoteText), "历史记录未包含费用结算");
    EXPECT_EQ(Text(Refs().RevenueText), "120.00");
    EXPECT_EQ(Text(Refs().CostText), "90.00\n0.20\n0.00");
    EXPECT_EQ(Text(Refs().ProfitText), "29.80");
    EXPECT_EQ(Text(Refs().CustomersText), "3 / 6");
    EXPECT_EQ(Refs().ProfitText->Color(), DaySummaryColors::SummaryProfitGain());

    // Goods lost to forced exits and thieves show beside the change loss and come off the margin.
    const CustomerSalesSummaryDto lost{3, 7, 12000, 9000, 20, 2, 4, 3500};
    // 12000 - 9000 - 20 - 3500 = -520, so the lost goods alone turn the margin negative.
    _presenter->Present(&day, &lost);
    EXPECT_EQ(Text(Refs().CostText), "90.00\n0.20\n35.00");
    EXPECT_EQ(Text(Refs().ProfitText), "-5.20");
    EXPECT_EQ(Refs().ProfitText->Color(), DaySummaryColors::SummaryProfitLoss());
}

TEST_F(DaySummaryPresenterTest, ItRefusesWhatCannotBeSummarized) {
    EXPECT_THROW(DaySummaryPresenter(nullptr), Foundation::ArgumentNullError);
    const std::string notCompleted = "Only a completed business day can be summarized.";
    auto open = CompletedDay(2);
    open.Phase = StoreDayPhase::Closing;
    // The sales are null as well, so the expected message also proves that the day is judged
    // before the sales.
    for (const StoreDaySnapshotDto* day : std::vector<const StoreDaySnapshotDto*>{nullptr, &open}) {
        try {
            _presenter->Present(day, nullptr);
            ADD_FAILURE();
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_EQ(error.what(), notCompleted);
        }
    }
    auto day = CompletedDay(2);
    EXPECT_THROW(_presenter->Present(&day, nullptr), Foundation::InvalidOperationError);  // no sales to show
    day.LastSettlement = Settlement(2);
    // The settlement's day matches, so it is the source used, and a score of 101 makes its
    // validation refuse it.
    day.LastSettlement->ServiceScore = 101;
    EXPECT_THROW(_presenter->Present(&day, nullptr), Foundation::InvalidOperationError);
    EXPECT_EQ(Text(Refs().DayText), "");  // nothing was written
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
