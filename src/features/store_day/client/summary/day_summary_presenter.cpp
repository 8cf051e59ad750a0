/*
 * Fills the view for a completed day from one of two sources: the day's own settlement when the
 * snapshot carries it, otherwise the live sales counters. Each path validates its source and
 * finishes the checked arithmetic before the first view call, so a rejected record or an overflow
 * leaves the view as it was.
 */
#include "features/store_day/client/summary/day_summary_presenter.hpp"

#include <string>

#include "core/foundation/errors.hpp"
#include "features/store_day/client/summary/amount_text.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

DaySummaryPresenter::DaySummaryPresenter(DaySummaryView* view) : _view(view) {
    // Refusing null here lets Present use _view without a check.
    if (!_view) {
        throw Foundation::ArgumentNullError("view");
    }
}

void DaySummaryPresenter::Present(const Shared::StoreDaySnapshotDto* day, const CustomerSalesSummaryDto* sales) {
    if (!day || day->Phase != Shared::StoreDayPhase::Completed) {
        throw Foundation::InvalidOperationError("Only a completed business day can be summarized.");
    }
    const auto& settlement = day->LastSettlement;
    // A settlement left from an earlier day is ignored and the live counters are used. When the
    // day matches, sales is never read and may be null.
    if (settlement && settlement->DayNumber == day->DayNumber) {
        settlement->Validate();
        const auto& s = *settlement;
        // Tips count as revenue here: 10000 cents of sales and 250 of tips read "102.50".
        const auto revenue = FormatAmount(CheckedAdd(s.RevenueCents, s.TipRevenueCents));
        const auto costs = FormatAmount(s.SoldCostCents) + "\n" + FormatAmount(s.ChangeLossCents) + "\n" +
                           FormatAmount(s.StockLossCents) + "\n" + FormatAmount(s.RentCents) + "\n" +
                           FormatAmount(s.ElectricityCents) + "\n" + FormatAmount(s.WagesCents);
        const auto operatingProfit = s.OperatingProfitCents();
        const auto customers = std::to_string(s.PaidCustomers) + " / " + std::to_string(day->EnteredCustomers);
        std::string finances;
        // The loan line appears only when something was paid; otherwise finances holds the closing
        // balance alone.
        if (s.LoanPaymentCents >= 1) {
            finances = "贷款还款  " + FormatAmount(s.LoanPaymentCents) + "\n";
        }
        finances += "结算余额  " + FormatAmount(s.ClosingBalanceCents);
        _view->SetDay(day->DayNumber);
        _view->SetSettlementSummary(revenue, costs, FormatAmount(operatingProfit), customers, finances);
        // With no evaluated customers, a dash stands in for the service score, so that it is not
        // read as a real score.
        _view->SetGrowth(s.EvaluatedCustomers >= 1 ? std::to_string(s.ServiceScore) : "\u2014",
                         std::to_string(s.ReputationScore), s.BaseExperience, s.BonusExperience, s.Level,
                         s.ExtraExperience);
        _view->SetProfitNegative(operatingProfit < 0);
        return;
    }
    CustomerSalesSummaryDto::Validate(sales);
    // Goods that left unpaid (forced exits, thieves) are a cost of the day like the change given away.
    const auto grossProfit = CheckedSubtract(sales->GrossProfitCents(), sales->LostCostCents);
    _view->SetDay(day->DayNumber);
    // A profit of exactly 0 is not flagged as negative, the same as for a settled day.
    _view->SetProfitNegative(grossProfit < 0);
    _view->SetSummary(FormatAmount(sales->GrossRevenueCents),
                      FormatAmount(sales->SoldCostCents) + "\n" + FormatAmount(sales->ChangeLossCents) + "\n" +
                          FormatAmount(sales->LostCostCents),
                      FormatAmount(grossProfit),
                      std::to_string(sales->Transactions) + " / " + std::to_string(day->EnteredCustomers));
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
