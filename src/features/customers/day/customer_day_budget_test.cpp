// The customer day within its budgets: the active-customer cap, content and growth beyond the daily budgets cut
// (and reported) instead of refused, and the adapter through which the customer entities follow the day.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/error_message_for_tests.hpp"
#include "features/customers/day/customer_entity_day_adapter.hpp"
#include "features/customers/day/testing/customer_day_fakes_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {
namespace {

using ::Quorvane::Pellowick::Foundation::Testing::MessageOf;

// Keeps a day whose catalog admits maxActive customers at once, two unless a subclass asks for
// more, and records arrival results and warnings in the order they fire, so a test can drive the
// day first and check afterwards.
class CustomerDayBudgetTest : public ::testing::Test {
protected:
    explicit CustomerDayBudgetTest(std::int32_t maxActive = 2)
        : rig(MakeCatalog([maxActive](Json::Value& row) {
              SetNumber(row, "MaxActiveCustomers", std::to_string(maxActive));
          })) {
        arrivals = rig.Authority->ArrivalProcessed().Subscribe(
            [this](const CustomerArrivalResult& result) { results.push_back(result); });
        rig.Authority->Warning = [this](std::string_view message) { warnings.emplace_back(message); };
    }

    CustomerDayAuthorityRuntime& Day() { return *rig.Authority; }
    // Opens with no variation, seed 42 and business day 1, so repeated runs with the same offer
    // and hooks plan the same arrivals.
    void Open() { Day().OpenPreparedDay(Day().PrepareDay(0, 42, 1)); }
    // Moves the clock to the exact scheduled time of that entry, which also processes entries due
    // earlier. The schedule is looked up on each call because a refresh replaces it; the index
    // must lie within the plan.
    void AdvanceToArrival(std::size_t index) {
        Day().AdvanceTo(Day().Schedule()->Entries()[index].ScheduledTimeMilliseconds);
    }

    CustomerDayRig rig;
    Foundation::Subscription arrivals;
    std::vector<CustomerArrivalResult> results;
    std::vector<std::string> warnings;
};

TEST_F(CustomerDayBudgetTest, TheStoreHoldsAtMostItsActiveLimit) {
    Open();
    // Index 2 is the third arrival: the first two fill the cap of 2, so the third is counted as a
    // loss.
    AdvanceToArrival(2);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].Disposition, CustomerArrivalDisposition::Entered);
    EXPECT_EQ(results[1].Disposition, CustomerArrivalDisposition::Entered);
    EXPECT_EQ(results[2].Disposition, CustomerArrivalDisposition::ActiveLimit);
    EXPECT_EQ(Day().Statistics().ActiveLimitLosses, 1);
    EXPECT_EQ(Day().Statistics().ActiveCustomers, 2);
    // Recruits fall under the same cap as natural arrivals, so with two customers inside even
    // preparing one is refused.
    EXPECT_EQ(MessageOf([&] { (void)Day().PrepareRecruitedCustomer(); }),
              std::string(CustomerDayAuthorityRuntime::StoreFullRefusal));

    // Once a customer has left there is room again.
    EXPECT_TRUE(Day().MarkCustomerDeparted(results[0].Arrival.PlanIndex));
    // Preparing holds no place: the recruit is never committed here, and the next natural arrival
    // still gets the free spot.
    EXPECT_NO_THROW((void)Day().PrepareRecruitedCustomer());
    AdvanceToArrival(3);
    EXPECT_EQ(results.back().Disposition, CustomerArrivalDisposition::Entered);
    const auto s = Day().Statistics();
    // Each processed arrival ends in exactly one outcome. Here four were processed: three entered
    // and one met the cap, and the uncommitted recruit counts nowhere.
    EXPECT_EQ(s.ProcessedArrivals, s.EnteredCustomers + s.ActiveLimitLosses + s.NoDemandCandidateLosses +
                                       s.PausedArrivalLosses + s.OnboardingSuppressedArrivalLosses);
}

class CustomerDayContentBudgetTest : public CustomerDayBudgetTest {
protected:
    // A cap of 12 leaves room inside, so the arrivals these tests process are not lost to the
    // active limit.
    CustomerDayContentBudgetTest() : CustomerDayBudgetTest(12) {}
};

TEST_F(CustomerDayContentBudgetTest, ContentBeyondTheBudgetsIsCutAndReportedNeverRefused) {
    struct Case {
        const char* Name;
        std::function<void()> During;  // changes the offer once the day is open
        std::function<void()> Then;    // what the day does with it
    };
    // The cases share one rig and run in this order. The first exceeds the pool limit of 512
    // products, the second adds an empty entry that must be skipped.
    const std::vector<Case> cases{
        {"more products offered than the budget",
         [&] { rig.Source->Offered = Products(600); },
         [&] { AdvanceToArrival(0); }},
        {"an unusable entry in the offer",
         [&] {
             rig.Source->Offered = Products(6);
             rig.Source->Offered.push_back(std::nullopt);
         },
         [&] { AdvanceToArrival(0); }},
        {"a refresh growing the plan beyond the daily budget",
         [&] {
             // The percentage comes on top of the normal 100, so 10000 makes the plan 101 times
             // its base.
             Day().SpecialTrafficPercent = [](std::int32_t) { return 10000; };
             // The product count has to differ from the 6 the day opened with, because a refresh
             // with the same count and event key returns before it looks at the traffic
             // percentage.
             rig.Source->Offered = Products(40);
         },
         [&] { Day().RefreshAssortmentTraffic(1000); }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        results.clear();
        warnings.clear();
        rig.Source->Offered = Products(6);
        Day().SpecialTrafficPercent = nullptr;
        // PrepareDay throws while a day is open or closing, so the previous case's day is closed
        // and its customers are marked as gone before the next one opens.
        if (Day().State() == CustomerBusinessDayState::Open) {
            Day().CloseDay();
            for (std::int32_t i = 0; i < Day().Statistics().ProcessedArrivals; ++i) {
                Day().MarkCustomerDeparted(i);
            }
        }
        Open();
        test.During();
        EXPECT_NO_THROW(test.Then());
        EXPECT_FALSE(warnings.empty());
        EXPECT_LE(Day().Schedule()->PlannedCustomerCount(), rig.Catalog->Data().MaximumDailyPlan);
        for (const auto& result : results) {
            EXPECT_EQ(result.Disposition, CustomerArrivalDisposition::Entered);
        }
    }
}

TEST_F(CustomerDayContentBudgetTest, TheAdapterHandsTheEntitiesTheDaysArrivalsAndRecruits) {
    CustomerEntityDayAdapter adapter(rig.Module);
    std::vector<std::uint64_t> opened;
    std::vector<CustomerEntityArrival> handed;
    auto openedSub = adapter.DayOpened().Subscribe([&](std::uint64_t seed) { opened.push_back(seed); });
    auto arrivalSub =
        adapter.ArrivalProcessed().Subscribe([&](const CustomerEntityArrival& arrival) { handed.push_back(arrival); });
    Open();
    EXPECT_EQ(opened, std::vector<std::uint64_t>{42});
    AdvanceToArrival(0);
    rig.Source->Offered.clear();  // the next arrival is lost and not handed on
    AdvanceToArrival(1);
    ASSERT_EQ(results.size(), 2u);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], CustomerEntityDayAdapter::ToEntityArrival(results[0]));
    EXPECT_EQ(handed[0].ShoppingList.size(), results[0].Customer->ShoppingList.size());
    EXPECT_EQ(adapter.EventRules(), nullptr);

    rig.Source->Offered = Products(6);
    const auto recruit = adapter.PrepareRecruitedCustomer();
    EXPECT_TRUE(recruit.Recruited);
    auto other = recruit;
    // One changed field is enough to make the recruit stale, and the refused attempt leaves the
    // genuine one valid for the commit below.
    ++other.PlanIndex;
    EXPECT_EQ(MessageOf([&] { adapter.CommitRecruitedCustomer(other); }), "Stale recruited customer.");
    const auto entered = Day().Statistics().EnteredCustomers;
    adapter.CommitRecruitedCustomer(recruit);
    EXPECT_EQ(Day().Statistics().EnteredCustomers, entered + 1);
    // A commit uses the recruit up, so the same one cannot enter twice.
    EXPECT_EQ(MessageOf([&] { adapter.CommitRecruitedCustomer(recruit); }), "Stale recruited customer.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
