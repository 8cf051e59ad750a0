// The rules and planner driving the real customer day authority.

#include <gtest/gtest.h>

#include <algorithm>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "features/customers/day/testing/customer_day_fakes_for_tests.hpp"
#include "features/events/server/random_event_planner.hpp"

namespace Quorvane::Pellowick::Features::RandomEvents::Testing {
namespace {

using Customers::Server::CustomerArrivalPlanEntry;
using Customers::Server::PreparedCustomerDay;
using Customers::Server::Testing::CustomerDayRig;
using Customers::Server::Testing::MakeCatalog;

// Builds the rules from the default tables, so these tests follow the shipped event data and read
// values such as the first arrival day from it.
std::shared_ptr<const Shared::RandomEventRules> DefaultRules() {
    const auto& catalog = DataTables::Testing::DefaultCatalog();
    return std::make_shared<Shared::RandomEventRules>(catalog.Load<DataTables::RandomEventRuleData>("randomEvents"),
                                                      catalog.Load<DataTables::ThiefEventData>("thiefEvents"));
}

// Returns a copy, because callers pass a temporary prepared day that may be gone before they loop
// over the entries. The reference cast throws std::bad_cast if the authority hands back another
// type.
std::vector<CustomerArrivalPlanEntry> Entries(
    const std::shared_ptr<const StoreDay::Server::IPreparedCustomerDay>& prepared) {
    return dynamic_cast<const PreparedCustomerDay&>(*prepared).Schedule.Entries();
}

// Feeds the day's own arrival times back into the planner with the same seed and expects identical
// events, which shows that the day passes seed, times and day number through unaltered.
TEST(RandomEventDayTest, TheDayTakesThePlannersEventPerArrival) {
    const auto rules = DefaultRules();
    ASSERT_TRUE(rules->Get("event.thief").Enabled);
    CustomerDayRig rig(MakeCatalog(), rules);
    const std::int32_t firstDay = rules->GetThief("event.thief").FirstArrivalDay;
    int thieves = 0;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        const auto entries = Entries(rig.Authority->PrepareDay(0, seed, firstDay));
        std::vector<std::int32_t> times;
        std::vector<std::string> events;
        for (const auto& entry : entries) {
            times.push_back(entry.ScheduledTimeMilliseconds);
            events.push_back(entry.RandomEventId);
        }
        ASSERT_EQ(events, Server::RandomEventPlanner::Plan(*rules, seed, times, firstDay, nullptr)) << seed;
        thieves += static_cast<int>(std::count(events.begin(), events.end(), "event.thief"));
        for (const auto& entry : Entries(rig.Authority->PrepareDay(0, seed, firstDay - 1))) {
            EXPECT_TRUE(entry.RandomEventId.empty()) << "no thief before its first arrival day";
        }
    }
    // Without one thief over the 40 seeds, the comparisons above could pass on empty ids alone.
    EXPECT_GT(thieves, 0);
}

TEST(RandomEventDayTest, ASpecialEventsWaveRulesPlaceThievesInWaves) {
    const auto rules = DefaultRules();
    CustomerDayRig rig(MakeCatalog(), rules);
    const auto waves = std::make_shared<Shared::RandomEventRules>(rules->WithThiefWave(3, 60000, 200000, 60000, {2, 1}, 5000));
    // The hook replaces the rules for the prepared day. It must be given the very rules object the
    // rig was built with, hence the pointer comparison.
    rig.Authority->SpecialEventRules = [&](const std::shared_ptr<const Customers::Server::RandomEventRules>& base,
                                           std::int32_t) -> std::shared_ptr<const Customers::Server::RandomEventRules> {
        EXPECT_EQ(base, rules);
        return waves;
    };
    const std::int32_t day = rules->GetThief("event.thief").FirstArrivalDay;
    std::vector<std::int32_t> thiefTimes;
    for (const auto& entry : Entries(rig.Authority->PrepareDay(0, 3, day))) {
        if (entry.RandomEventId == "event.thief") {
            thiefTimes.push_back(entry.ScheduledTimeMilliseconds);
        }
    }
    // The first wave has two thieves, at 60000 and 60000 + 5000; the second has one, 60000 after
    // the first wave began, at 120000.
    EXPECT_EQ(thiefTimes, (std::vector<std::int32_t>{60000, 65000, 120000}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RandomEvents::Testing
