/*
 * Checks the two static calculations of the licence wiring on plain values, without a session or a
 * room. One turns a saved day into the progress already credited, and the other finds the level
 * that an expansion needs.
 */
#include "session/store_day/wiring/licence/licence_wiring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "core/foundation/errors.hpp"
#include "features/progression/testing/progression_tables_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::StoreDay::Shared::StoreDayPhase;

TEST(LicenceWiringTest, TheRestoredBaselineCountsAPreparedDayAsTheCompletedDayBefore) {
    struct Case {
        std::int32_t Day;
        StoreDayPhase Phase;
        std::int64_t Transactions;
        LicenceProgressBaseline Expected;
    };
    // The first three rows differ in phase alone: preparation steps back to day 4 as completed,
    // while an open day stays uncompleted. The last row guards the lower edge, where stepping back
    // would give day -1.
    const Case cases[] = {
        {5, StoreDayPhase::Preparation, 12, {4, 12, true}},
        {5, StoreDayPhase::Open, 12, {5, 12, false}},
        {5, StoreDayPhase::Completed, 12, {5, 12, true}},
        {0, StoreDayPhase::Preparation, 0, {0, 0, false}},
    };
    for (const auto& c : cases) {
        Features::StoreDay::Server::StoreDaySaveDto day;
        day.DayNumber = c.Day;
        day.PublishedPhase = c.Phase;
        EXPECT_EQ(LicenceWiring::ProgressBaseline(day, c.Transactions), c.Expected) << "day " << c.Day;
    }
    Features::StoreDay::Server::StoreDaySaveDto day;
    day.DayNumber = 3;
    day.PublishedPhase = StoreDayPhase::Open;
    // One above the 32-bit maximum, 2147483648, is the smallest count that must be refused. The
    // literal is widened first so that the addition itself does not overflow.
    EXPECT_THROW(LicenceWiring::ProgressBaseline(day, std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1),
                 Foundation::OverflowError);
}

TEST(LicenceWiringTest, AnExpansionNeedsTheFirstLevelWhoseAllowanceReachesIt) {
    auto progression = Features::Progression::Testing::DefaultProgression();
    ASSERT_GE(progression.Levels.size(), 4u);
    // Levels after the fourth repeat the last allowance, so the table may have more levels without
    // changing the answers. The jump from 1 to 3 is deliberate: expansion 2 has no level of its
    // own and needs level 4, as expansion 3 does.
    const std::int32_t allowance[] = {0, 1, 1, 3};
    for (std::size_t i = 0; i < progression.Levels.size(); ++i) {
        progression.Levels[i].MaximumExpansionSequence = allowance[std::min<std::size_t>(i, 3)];
    }
    const Features::Licenses::Shared::LicenseRules rules(Features::Progression::Testing::DefaultLicenseRows(),
                                                         progression,
                                                         Features::Progression::Testing::DefaultProductIds());
    EXPECT_EQ(LicenceWiring::ExpansionRequiredLevel(&rules, 1), 2);
    EXPECT_EQ(LicenceWiring::ExpansionRequiredLevel(&rules, 2), 4);
    EXPECT_EQ(LicenceWiring::ExpansionRequiredLevel(&rules, 3), 4);
    EXPECT_EQ(LicenceWiring::ExpansionRequiredLevel(&rules, 4), 0) << "no level reaches it";
    EXPECT_EQ(LicenceWiring::ExpansionRequiredLevel(nullptr, 1), 0) << "no licence rules";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
