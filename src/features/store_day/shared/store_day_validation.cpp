// Computed amounts and the validation rules of the charges, product rows,
// settlement report and revenue record. Sums are taken in 128 bits, so they
// are exact for every list the rules allow.

#include <algorithm>
#include <array>
#include <limits>
#include <set>
#include <utility>

#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/store_day/shared/store_day_records.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Shared {

namespace Text = Foundation::Text;

namespace {

// A compiler extension of GCC and Clang; the __extension__ keyword keeps pedantic builds from
// warning about it.
__extension__ typedef __int128 Wide;
constexpr Wide Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr Wide Int64Min = std::numeric_limits<std::int64_t>::min();

using Foundation::CheckedAdd;
using Foundation::CheckedSubtract;

// Being noreturn, these helpers end the caller's path, so code after a failed check may rely on
// the condition it tested.
[[noreturn]] void InvalidRows() { throw Foundation::ArgumentError("Invalid product day sales.", "rows"); }
[[noreturn]] void InvalidDetails() { throw Foundation::InvalidOperationError("Invalid settlement details."); }
[[noreturn]] void InvalidReport() { throw Foundation::InvalidOperationError("Daily settlement report is invalid."); }

// Accepts valid UTF-8 that is not blank, stays within the UTF-16 length limit and contains no
// control characters. Encoding comes first, so the length and the decoding loop work on
// well-formed text.
bool IsValidProductId(const std::string& id) {
    if (!Text::IsValidUtf8(id) || Text::IsNullOrWhiteSpace(id) ||
        Text::Utf16Length(id) > ProductDaySales::MaximumProductIdUtf16Units) {
        return false;
    }
    std::size_t offset = 0;
    while (offset < id.size()) {
        // Advances offset past the decoded character, which is what moves the loop forward.
        const auto c = Text::DecodeNext(id, offset);
        if (!c || Text::IsControl(*c)) {
            return false;
        }
    }
    return true;
}

// The match is exact, so case and surrounding spaces matter.
bool IsWaitReason(const std::string& reason) {
    static constexpr std::array<std::string_view, 4> Reasons{"cash", "store_experience", "employee_experience",
                                                             "project_task"};
    return std::find(Reasons.begin(), Reasons.end(), reason) != Reasons.end();
}

// Only the first operand is widened explicitly; evaluation runs left to right, so every later step
// is in 128 bits too.
Wide ExactOperatingProfit(const StoreDaySettlementDto& s) {
    return Wide{s.RevenueCents} + s.TipRevenueCents - s.SoldCostCents - s.ChangeLossCents - s.StockLossCents -
           s.RentCents - s.ElectricityCents - s.WagesCents;
}

}  // namespace

// Raises OverflowError when a partial sum does not fit; charges that passed Validate cannot cause
// that.
std::int64_t StoreDayChargesDto::TotalCents() const {
    return CheckedAdd(CheckedAdd(RentCents, ElectricityCents), WagesCents);
}

void StoreDayChargesDto::Validate() const {
    // The sum is widened before it is compared, so Max64 + 1 is seen as too large instead of
    // overflowing.
    if (RentCents < 0 || ElectricityCents < 0 || WagesCents < 0 ||
        Wide{RentCents} + ElectricityCents + WagesCents > Int64Max) {
        throw Foundation::InvalidOperationError("Invalid daily operating charges.");
    }
}

std::int64_t ProductDaySales::GrossProfitCents() const { return CheckedSubtract(RevenueCents, CostCents); }

// An absent list is an error, while an empty one passes.
void ProductDaySales::Validate(const Rows& rows) {
    if (!rows || rows->size() > MaximumRows) {
        InvalidRows();
    }
    std::set<std::pair<std::string, bool>> seen;
    for (const auto& row : *rows) {
        // The test for a missing row must stay first, because the others read through it.
        if (!row || !IsValidProductId(row->ProductId) || row->Quantity <= 0 || row->RevenueCents < 0 ||
            row->CostCents < 0) {
            InvalidRows();
        }
        // Emplace reports false when the pair of id and car flag is already present, so a product
        // can have one row of each kind.
        if (!seen.emplace(row->ProductId, row->Car).second) {
            InvalidRows();
        }
    }
}

// Raises OverflowError if any step leaves the range. After Validate none can: revenue plus tips
// fits, the costs are not negative, and the final result is known to be in range.
std::int64_t StoreDaySettlementDto::OperatingProfitCents() const {
    std::int64_t profit = CheckedAdd(RevenueCents, TipRevenueCents);
    for (const std::int64_t cost :
         {SoldCostCents, ChangeLossCents, StockLossCents, RentCents, ElectricityCents, WagesCents}) {
        profit = CheckedSubtract(profit, cost);
    }
    return profit;
}

// Raises at the first broken rule, so the order decides which error a report with several faults
// gives. The rows come first because the sums below read every row without testing it.
void StoreDaySettlementDto::Validate() const {
    ProductDaySales::Validate(Products);

    if (EnteredCustomers < 0 || CarOrders < 0 || RetailRevenueCents < 0 || CarRevenueCents < 0 ||
        CarServiceCents < 0 || PurchaseCents < 0 || DeliveryCents < 0) {
        InvalidDetails();
    }
    // Applies only with details: 800 + 250 must equal 1050.
    if (HasDetails && Wide{RetailRevenueCents} + CarRevenueCents != RevenueCents) {
        InvalidDetails();
    }
    Wide rowRevenue = 0;
    Wide rowCost = 0;
    for (const auto& row : *Products) {
        rowRevenue += row->RevenueCents;
        rowCost += row->CostCents;
    }
    // Holds even for incomplete rows, which may explain less than the totals but never more. Since
    // rows and car service are not negative here, a negative revenue or sold cost also ends at
    // this check.
    if (rowRevenue + CarServiceCents > RevenueCents || rowCost > SoldCostCents) {
        InvalidDetails();
    }
    // Complete rows must match exactly: 1000 + 50 = 1050 revenue and 375 cost.
    if (ProductSalesComplete && (rowRevenue + CarServiceCents != RevenueCents || rowCost != SoldCostCents)) {
        InvalidDetails();
    }

    if (TipRevenueCents < 0 || Wide{RevenueCents} + TipRevenueCents > Int64Max) {
        InvalidReport();
    }
    if (DayNumber < 1 || RevenueCents < 0 || SoldCostCents < 0 || ChangeLossCents < 0 || StockLossCents < 0 ||
        RentCents < 0 || ElectricityCents < 0 || WagesCents < 0 || LoanPaymentCents < 0 || PaidCustomers < 0 ||
        EvaluatedCustomers < 0) {
        InvalidReport();
    }
    if (ServiceScore < 0 || ServiceScore > 100 || ReputationScore < 0 || ReputationScore > 100 ||
        BaseExperience < 0 || BonusExperience < 0 || ExtraExperience < 0 || Level < 1) {
        InvalidReport();
    }
    // Presence and size are tested before the entries are visited.
    if (!InvestmentCents || InvestmentCents->size() != InvestmentKinds ||
        std::any_of(InvestmentCents->begin(), InvestmentCents->end(), [](std::int64_t v) { return v < 0; }) ||
        CouponSavingCents < 0 || PermanentSavingCents < 0 || SoldPermanentSavingCents < 0 ||
        SoldCouponSavingCents < 0) {
        InvalidReport();
    }
    // The id must be present but may be empty; only its length is limited.
    if (!ProjectId || Text::Utf16Length(*ProjectId) > MaximumProjectIdUtf16Units || ProjectProgress < 0 ||
        Honor < 0) {
        InvalidReport();
    }
    // An empty list passes, and a reason may be repeated within the size limit.
    if (!WaitReasons || WaitReasons->size() > MaximumWaitReasons ||
        std::any_of(WaitReasons->begin(), WaitReasons->end(),
                    [](const std::optional<std::string>& reason) { return !reason || !IsWaitReason(*reason); })) {
        InvalidReport();
    }
    // Only the lower end needs a test: revenue plus tips was bounded above, and costs can only
    // reduce it.
    if (ExactOperatingProfit(*this) < Int64Min) {
        InvalidReport();
    }
}

void StoreRevenueRecord::Validate() const {
    // The last condition ties money to a day: a total above 0 needs a LastDay of at least 1.
    if (TotalCents < 0 || BestDayCents < 0 || BestDayCents > TotalCents || LastDay < 0 ||
        (LastDay == 0 && TotalCents > 0)) {
        throw Foundation::InvalidOperationError("Invalid revenue history.");
    }
}

// Returns an updated copy and leaves this record unchanged, also when it raises. Both inputs are
// validated first.
StoreRevenueRecord StoreRevenueRecord::WithSettlement(const StoreDaySettlementDto& report) const {
    Validate();
    report.Validate();
    StoreRevenueRecord copy = *this;
    // A day already counted, or an earlier one, changes nothing, so applying the same report twice
    // is harmless. Reports must therefore arrive in ascending day order to be counted.
    if (report.DayNumber <= LastDay) {
        return copy;
    }
    copy.TotalCents = CheckedAdd(TotalCents, report.RevenueCents);
    copy.BestDayCents = std::max(BestDayCents, report.RevenueCents);
    copy.LastDay = report.DayNumber;
    copy.Validate();
    return copy;
}

StoreRevenueRecord StoreRevenueRecord::FromLegacy(const std::optional<StoreDaySettlementDto>& report,
                                                  std::int32_t currentDayNumber) {
    StoreRevenueRecord record;
    // A report accounts for one day, so history is complete with it only up to day 1; without one,
    // only up to day 0.
    record.PartialHistory = report ? currentDayNumber > 1 : currentDayNumber > 0;
    return report ? record.WithSettlement(*report) : record;
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Shared
