#pragma once

// Fills the day summary's summary block from a completed day: from the day's
// settlement when it has arrived, else from the live sales totals.

#include "features/store_day/shared/store_day_records.hpp"
#include "features/store_day/client/summary/customer_sales_summary.hpp"
#include "features/store_day/client/summary/day_summary_view.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

class DaySummaryPresenter final {
public:
    // Raises ArgumentNullError naming "view".
    explicit DaySummaryPresenter(DaySummaryView* view);

    // Raises InvalidOperationError "Only a completed business day can be summarized." for a
    // missing day or one not Completed, the settlement's validation failure, "Customer sales
    // summary is invalid." when the live sales are used and missing or inconsistent, and
    // OverflowError for a sum that does not fit.
    void Present(const Shared::StoreDaySnapshotDto* day, const CustomerSalesSummaryDto* sales);

private:
    DaySummaryView* _view;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
