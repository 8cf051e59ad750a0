// The bot driver's thieves: the host's planned event arrivals, and every device's thieves as they come and go.

#include <algorithm>

#include "session/store_bots/store_bot_driver.hpp"
#include "session/store_bots/store_bot_lines.hpp"

namespace Quorvane::Pellowick::Session::StoreBots {

using namespace DriverLines;
using Features::Customers::Shared::CustomerShoppingOutcome;
using Features::Customers::Shared::CustomerVisitKind;

namespace {

// Gives each outcome the fixed word used in the "left" line. Outcomes without a case of their own
// share "other", so a value added to the enum still prints. The results are string literals and
// stay valid after the call.
const char* OutcomeName(CustomerShoppingOutcome outcome) noexcept {
    switch (outcome) {
        case CustomerShoppingOutcome::ForcedUnpaidExit: return "unpaid-exit";
        case CustomerShoppingOutcome::TheftStopped: return "caught";
        case CustomerShoppingOutcome::ProductUnavailable: return "nothing-to-take";
        case CustomerShoppingOutcome::None: return "none";
        default: return "other";
    }
}

}  // namespace

// Works in two halves. The host's plan is compared first, so a changed plan is told even on a
// frame where `customers` is null. After that, the active customers are matched against
// `_thieves`, which remembers the thieves between calls: a new id is an arrival, a remembered id
// no longer active is a departure.
void StoreBotDriver::ReportThieves(const Features::Customers::Client::CustomerEntityReplica* customers) {
    // The day is read from a copy of the whole store replica: only when a line names it.
    const auto day = [this] { return _device.Store()->Replica()->Capture().DayNumber; };
    if (_composition->IsHost()) {
        const auto& world = _device.Store()->Customers();
        const auto* schedule = world && world->Runtime().Schedule() ? &*world->Runtime().Schedule() : nullptr;
        // Written into kept storage each frame: only a changed plan is told (and copied).
        auto& plan = _thiefPlanNow;
        plan.clear();
        if (schedule != nullptr) {
            for (const auto& entry : schedule->Entries()) {
                // Entries without a random event id stay out of the plan text. Two event entries
                // might give "a#3@1200,b#7@4500": event id, plan index, scheduled milliseconds.
                if (!entry.RandomEventId.empty()) {
                    if (!plan.empty()) {
                        plan += ',';
                    }
                    plan += entry.RandomEventId;
                    plan += '#';
                    plan += std::to_string(entry.PlanIndex);
                    plan += '@';
                    plan += std::to_string(entry.ScheduledTimeMilliseconds);
                }
            }
        }
        // Without a schedule the plan is empty, so losing one is told once as "-". A new day with
        // the same plan text is not told.
        if (plan != _thiefPlan) {
            _thiefPlan = plan;
            Say("host: day " + std::to_string(day()) + " event arrivals: " + (plan.empty() ? "-" : plan));
        }
    }
    if (customers == nullptr) {
        return;  // no customer's state changed since the last frame
    }
    customers->VisitActive([&](const auto& customer) {
        if (customer.VisitKind != CustomerVisitKind::Thief) {
            return;
        }
        // Overwrites the stored copy on every visit, so the map holds the latest state of a thief.
        // `first` is true only when the id was not in the map yet, which keeps the arrival line to
        // one per stay.
        const auto [seen, first] = _thieves.insert_or_assign(customer.EntityId, customer);
        if (first) {
            Say(_options.PlayerId + " thief " + customer.EntityId + " came on day " + std::to_string(day()) + " for " +
                std::to_string(customer.TheftTargetUnits) + " units (" + customer.RandomEventId + ")");
        }
    });
    for (auto it = _thieves.begin(); it != _thieves.end();) {
        // Refers to the key inside the map node, so it must not be used after the erase below.
        const auto& id = it->first;
        bool inside = false;
        customers->VisitActive([&](const auto& customer) { inside = inside || customer.EntityId == id; });
        if (inside) {
            ++it;
            continue;
        }
        // Gone: the state last seen is the one it left with.
        const auto& thief = it->second;
        // `stolen` counts all items of the thief, the returned ones too: three items with two put
        // back print "stolen=3 returned=2".
        const auto returned = std::count_if(thief.Items.begin(), thief.Items.end(),
                                            [](const auto& item) { return item.ReturnedToShelf; });
        // The lost and forced numbers come from the store's captured sales, not from this thief's
        // own record.
        const auto sales = _device.Store()->CustomerReplica()->CaptureSales();
        Say(_options.PlayerId + " thief " + id + " left on day " + std::to_string(day()) + ": " +
            OutcomeName(thief.Outcome) + " stolen=" + std::to_string(thief.Items.size()) +
            " returned=" + std::to_string(returned) + " theft=" +
            (thief.ForcedExitReason == Features::Customers::Shared::CustomerForcedExitReason::Theft ? "yes" : "no") +
            " lost=" + std::to_string(sales.LostUnits) + " forced=" + std::to_string(sales.ForcedExitCustomers));
        // Erasing invalidates `it`, so the loop goes on from the iterator erase returns; this
        // branch must not also increment it.
        it = _thieves.erase(it);
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreBots
