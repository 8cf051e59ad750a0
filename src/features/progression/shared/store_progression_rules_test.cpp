// The store's experience curve: construction checks, level lookup, slots, service bonus and curve migration.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/progression/shared/store_progression_rules.hpp"
#include "features/progression/testing/progression_tables_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Shared {
namespace {

using DataTables::StoreProgressionData;
using DataTables::StoreProgressionLevelData;

// Thresholds 0, 100, 300 with slots 0, 1, 2 and expansions 0, 1, 1.
StoreProgressionData ThreeLevels() {
    // The valid curve the tests start from; each test changes its own copy, so an edit in one
    // never reaches another.
    StoreProgressionData data;
    data.InitialLevel = 1;
    data.ExperiencePerCompletedCustomer = 12;
    data.DailyServiceBonusExperience = 50;
    // Row fields run level, threshold, slots, expansions, so {2, 100, 1, 1} is level 2 from 100
    // experience. Levels 2 and 3 share expansion 1: an unlock may stay equal from one level to the
    // next, but the cases below show that it may not drop.
    data.Levels = {{1, 0, 0, 0}, {2, 100, 1, 1}, {3, 300, 2, 1}};
    // Versions 2 and 1 leave 0 free for the older curve that the migration cases configure.
    data.CurveVersion = 2;
    data.PreviousCurveVersion = 1;
    return data;
}

// Turns construction into a comparable string: empty when it succeeds, the error text when it
// raises ArgumentError. Another exception type is not caught here and fails the running test.
std::string ConstructionMessage(const StoreProgressionData& data) {
    try {
        StoreProgressionRules rules(data);
        return "";
    } catch (const Foundation::ArgumentError& error) {
        return error.what();
    }
}

// Each case pairs an edit of the valid curve with the text of the check that must stop it; the
// empty edit proves that the starting curve builds. Several checks share a text, so an edit that
// broke two rules would no longer show which one refused it.
TEST(StoreProgressionRulesTest, ConstructionRefusesEveryBrokenCurve) {
    const std::vector<std::pair<std::function<void(StoreProgressionData&)>, std::string>> cases = {
        {[](auto&) {}, ""},
        {[](auto& d) { d.ExperiencePerCompletedCustomer = -1; }, "Invalid store progression rules."},
        {[](auto& d) { d.DailyServiceBonusExperience = -1; }, "Invalid store progression rules."},
        {[](auto& d) { d.Levels.clear(); }, "Invalid store progression rules."},
        {[](auto& d) {
             d.Levels.clear();
             // Levels run from 1 to 101 and thresholds from 0 to 1000 in steps of 10, so the rows
             // are in order and their number is what gets refused.
             for (int i = 0; i < 101; ++i) {
                 d.Levels.push_back({i + 1, i * 10, 0, 0});
             }
         },
         "Invalid store progression rules."},
        {[](auto& d) { d.Levels[0].RequiredExperience = 5; },
         "Progression levels must be ordered, cumulative and preserve unlocks."},
        {[](auto& d) { d.Levels[2].RequiredExperience = 100; },
         "Progression levels must be ordered, cumulative and preserve unlocks."},
        {[](auto& d) { d.Levels[1].Level = 3; }, "Progression levels must be ordered, cumulative and preserve unlocks."},
        {[](auto& d) { d.Levels[2].EmployeeSlotsPerRole = 9; },
         "Progression levels must be ordered, cumulative and preserve unlocks."},
        {[](auto& d) { d.Levels[2].EmployeeSlotsPerRole = 0; },
         "Progression levels must be ordered, cumulative and preserve unlocks."},
        {[](auto& d) { d.Levels[2].MaximumExpansionSequence = 0; },
         "Progression levels must be ordered, cumulative and preserve unlocks."},
        {[](auto& d) {
             // Level 2 starts at 100, so 99 is one point short of the level it claims.
             d.InitialLevel = 2;
             d.InitialExperience = 99;
         },
         "Initial progression must match its experience threshold."},
        {[](auto& d) { d.InitialLevel = 4; }, "Initial progression must match its experience threshold."},
        {[](auto& d) { d.PreviousCurveVersion = 3; }, "Invalid progression curve version."},
        {[](auto& d) { d.PreviousCurveThresholds = {0, 50}; },
         "A migration curve must preserve the configured level count."},
        {[](auto& d) { d.PreviousCurveThresholds = {1, 50, 250}; },
         "A migration curve must preserve the configured level count."},
        {[](auto& d) {
             // Equal versions leave no older curve for these thresholds to describe. Previous
             // version 3 above gets the version error instead, because it exceeds the current
             // version.
             d.PreviousCurveVersion = 2;
             d.PreviousCurveThresholds = {0, 50, 250};
         },
         "A migration curve must preserve the configured level count."},
        {[](auto& d) { d.PreviousCurveThresholds = {0, 50, 50}; }, "Invalid previous progression thresholds."},
        {[](auto& d) { d.MigrationCurves = {{2, {0, 10}, {1, 2}}}; }, "Invalid historical progression migration."},
        {[](auto& d) { d.MigrationCurves = {{0, {0, 10}, {1}}}; }, "Invalid historical progression migration."},
        {[](auto& d) { d.MigrationCurves = {{0, {0, 10}, {1, 2}}, {0, {0}, {1}}}; },
         "Invalid historical progression migration."},
        {[](auto& d) { d.MigrationCurves = {{0, {0, 10}, {1, 4}}}; },
         "Historical progression must preserve ordered level qualifications."},
        {[](auto& d) { d.MigrationCurves = {{0, {0, 10, 5}, {1, 2, 3}}}; },
         "Historical progression must preserve ordered level qualifications."},
        {[](auto& d) { d.MigrationCurves = {{0, {0, 10, 20}, {1, 3, 2}}}; },
         "Historical progression must preserve ordered level qualifications."},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto data = ThreeLevels();
        cases[i].first(data);
        // The index is printed because the edits carry no names to find a failed case by.
        EXPECT_EQ(ConstructionMessage(data), cases[i].second) << "case " << i;
    }
}

TEST(StoreProgressionRulesTest, LevelsThresholdsAndSlotsFollowTheCurve) {
    const StoreProgressionRules rules(ThreeLevels());
    EXPECT_EQ(rules.MaximumLevel(), 3);
    EXPECT_EQ(rules.LevelForExperience(0), 1);
    EXPECT_EQ(rules.LevelForExperience(99), 1);
    // A threshold belongs to the level it opens: 99 is still level 1, 100 is level 2.
    EXPECT_EQ(rules.LevelForExperience(100), 2);
    EXPECT_EQ(rules.LevelForExperience(1'000'000), 3);
    EXPECT_THROW((void)rules.LevelForExperience(-1), Foundation::ArgumentOutOfRangeError);
    EXPECT_EQ(rules.NextLevelExperience(0), 100);
    EXPECT_EQ(rules.NextLevelExperience(1), 100);
    EXPECT_EQ(rules.NextLevelExperience(2), 300);
    EXPECT_EQ(rules.NextLevelExperience(3), 0);
    // Slot lookups clamp the level, while RequiredExperience refuses one outside the curve, as the
    // check on level 4 shows.
    EXPECT_EQ(rules.EmployeeSlotsPerRole(0), 0) << "level 0 reads level 1";
    EXPECT_EQ(rules.EmployeeSlotsPerRole(500), 2) << "level 500 reads the top level";
    EXPECT_EQ(rules.MaximumExpansionSequence(2), 1);
    EXPECT_THROW((void)rules.RequiredExperience(4), Foundation::ArgumentOutOfRangeError);

    // With one row left, level 1 is also the top level, so there is no next threshold to report.
    auto single = ThreeLevels();
    single.Levels.resize(1);
    EXPECT_EQ(StoreProgressionRules(single).NextLevelExperience(1), 0);
}

TEST(StoreProgressionRulesTest, ServiceBonusIsTheScoreShareOfTheDailyBonus) {
    const StoreProgressionRules rules(ThreeLevels());
    // 50 × 99 / 100 is 49.5, and the fraction is dropped.
    EXPECT_EQ(rules.ServiceBonus(3, 99), 49);
    EXPECT_EQ(rules.ServiceBonus(3, 100), 50);
    // A day without customers is valid input that earns nothing even at a full score; a negative
    // count is an error.
    EXPECT_EQ(rules.ServiceBonus(0, 100), 0);
    EXPECT_THROW((void)rules.ServiceBonus(3, 101), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW((void)rules.ServiceBonus(-1, 50), Foundation::ArgumentOutOfRangeError);
}

TEST(StoreProgressionRulesTest, MigratedExperienceKeepsTheLevelAndTheShareOfProgress) {
    auto data = ThreeLevels();
    data.PreviousCurveThresholds = {0, 50, 250};
    // A migration row holds its version, its thresholds and the current level each of those now
    // stands for. Older levels 1 and 2 both become level 1, so an older curve may have more levels
    // than this one.
    data.MigrationCurves = {{0, {0, 20, 40, 80}, {1, 1, 2, 3}}};
    const StoreProgressionRules rules(data);

    // Experience 150 lies 100 into the old span from 50 to 250, which is half of it; half of the
    // new span from 100 to 300 is added to 100.
    EXPECT_EQ(rules.MigrateExperience(1, 2, 150), 200) << "previous curve: 100 + 100 × 200 / 200";
    EXPECT_EQ(rules.MigrateExperience(2, 1, 5000), 5000) << "the current curve leaves experience untouched";
    EXPECT_EQ(rules.MigrateExperience(1, 3, 1), 300) << "the top level gives its threshold";
    // Old level 2 starts at 50, so 10,000 counts as 49, and 49 × 100 / 50 is 98.
    EXPECT_EQ(rules.MigrateExperience(1, 1, 10'000), 98) << "progress stops one point below the next threshold";
    EXPECT_EQ(rules.MigrateExperience(0, 2, 30), 50) << "older level 2 is level 1, half way to older level 3 (level 2)";
    // 60 lies 20 into the old span from 40 to 80, so the result is 100 + 20 × 200 / 40.
    EXPECT_EQ(rules.MigrateExperience(0, 3, 60), 200) << "level 2's threshold plus half way to level 3";

    // Returns an empty string when nothing is raised, so a missing error shows up as a text
    // mismatch.
    auto message = [&](int version, int level, std::int64_t experience) {
        try {
            (void)rules.MigrateExperience(version, level, experience);
            return std::string();
        } catch (const Foundation::ArgumentError& error) {
            return std::string(error.what());
        }
    };
    EXPECT_EQ(message(1, 0, 10), "Invalid saved progression.");
    EXPECT_EQ(message(1, 2, -1), "Invalid saved progression.");
    // Version 7 is neither the current curve 2, the previous curve 1 nor the configured older
    // curve 0.
    EXPECT_EQ(message(7, 1, 0), "The saved experience curve has no configured migration.");

    // This older curve has two levels, so a saved level 3 has no entry in it.
    auto shorter = ThreeLevels();
    shorter.MigrationCurves = {{0, {0, 20}, {1, 2}}};
    EXPECT_THROW((void)StoreProgressionRules(shorter).MigrateExperience(0, 3, 0), Foundation::ArgumentError)
        << "Saved level is outside its historical curve.";
}

TEST(StoreProgressionRulesTest, ThePackagedCurveBuilds) {
    const StoreProgressionRules rules(Progression::Testing::DefaultProgression());
    EXPECT_GE(rules.MaximumLevel(), 14) << "every packaged licence can be bought";
    EXPECT_EQ(rules.LevelForExperience(0), 1);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Licenses::Shared
