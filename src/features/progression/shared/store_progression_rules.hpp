#pragma once

// The store's experience curve from the one row of the "progression" table: the level a cumulative experience
// reaches, the next level's threshold, employee slots and store expansions per level, the daily service bonus,
// and how experience earned under an older curve carries over to this one. Immutable after construction; the
// input row may be discarded.

#include <cstdint>
#include <map>
#include <vector>

#include "content/data_tables/rows/progression_rows.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Shared {

class StoreProgressionRules {
public:
    // Builds and checks the curve; the first failed check raises ArgumentError with one of "Invalid store
    // progression rules.", "Progression levels must be ordered, cumulative and preserve unlocks.", "Initial
    // progression must match its experience threshold.", "Invalid progression curve version.", "A migration curve
    // must preserve the configured level count.", "Invalid previous progression thresholds.", "Invalid historical
    // progression migration.", "Historical progression must preserve ordered level qualifications.".
    explicit StoreProgressionRules(const DataTables::StoreProgressionData& data);

    std::int32_t CurveVersion() const noexcept { return _curveVersion; }
    std::int32_t PreviousCurveVersion() const noexcept { return _previousCurveVersion; }
    std::int32_t ExperiencePerCompletedCustomer() const noexcept { return _experiencePerCustomer; }
    std::int32_t DailyServiceBonusExperience() const noexcept { return _dailyBonus; }
    std::int32_t MaximumLevel() const noexcept { return static_cast<std::int32_t>(_levels.size()); }

    // The highest level whose threshold is at most `experience`; ArgumentOutOfRangeError "experience" below 0.
    std::int32_t LevelForExperience(std::int64_t experience) const;
    // ArgumentOutOfRangeError "level" outside 1..MaximumLevel.
    std::int64_t RequiredExperience(std::int32_t level) const;
    // The row of `level` clamped into 1..MaximumLevel.
    const DataTables::StoreProgressionLevelData& ForLevel(std::int32_t level) const;
    std::int32_t EmployeeSlotsPerRole(std::int32_t level) const { return ForLevel(level).EmployeeSlotsPerRole; }
    std::int32_t MaximumExpansionSequence(std::int32_t level) const {
        return ForLevel(level).MaximumExpansionSequence;
    }
    // 0 at or above the top level; else the threshold of the next level (a level below 1 counts as 1).
    std::int64_t NextLevelExperience(std::int32_t level) const;
    // score × DailyServiceBonusExperience / 100 rounded down, 0 without paid customers. ArgumentOutOfRangeError
    // "paidCustomers" below 0 or "serviceScorePercent" outside 0..100.
    std::int64_t ServiceBonus(std::int32_t paidCustomers, std::int32_t serviceScorePercent) const;
    // The saved (curve, level, experience) mapped onto this curve, keeping the level the older curve promised and
    // the share of progress toward its next level. ArgumentError "Invalid saved progression.", "Saved level is
    // outside its historical curve.", "The saved experience curve has no configured migration."; OverflowError.
    std::int64_t MigrateExperience(std::int32_t savedVersion, std::int32_t savedLevel, std::int64_t experience) const;

private:
    std::vector<DataTables::StoreProgressionLevelData> _levels;
    std::vector<std::int64_t> _previousThresholds;
    std::map<std::int32_t, DataTables::StoreProgressionMigrationData> _migrations;
    std::int32_t _curveVersion = 0;
    std::int32_t _previousCurveVersion = 0;
    std::int32_t _experiencePerCustomer = 0;
    std::int32_t _dailyBonus = 0;
};

}  // namespace Quorvane::Pellowick::Features::Licenses::Shared
