/*
 * Answers questions about levels, thresholds and the daily service bonus from a level table, and
 * carries saved experience over from older curves. The constructor checks the whole table and
 * throws on the first broken rule, so the lookups can rely on levels numbered from 1 without gaps
 * and on thresholds that start at 0 and strictly rise. It fills the level list first, because the
 * later checks already look levels up in it. Migration prefers a curve listed for the saved
 * version, then falls back to the previous thresholds, and refuses versions that match neither.
 */
#include "features/progression/shared/store_progression_rules.hpp"

#include <algorithm>

#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Shared {
namespace {

constexpr const char* Param = "progression";

[[noreturn]] void Refuse(const char* message) { throw Foundation::ArgumentError(message, Param); }

// Signed overflow is undefined in C++, so the product is tested by the compiler builtin and raised
// as an error instead of wrapping.
std::int64_t CheckedMultiply(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) {
        throw Foundation::OverflowError();
    }
    return result;
}

// base + progress × (next − base) ÷ span, with progress capped one point below the span.
std::int64_t Interpolate(std::int64_t base, std::int64_t next, std::int64_t lower, std::int64_t upper,
                         std::int64_t experience) {
    // Callers pass neighbouring thresholds of a strictly rising list, so the span is at least 1
    // and the division below cannot be by zero.
    const std::int64_t span = Foundation::CheckedSubtract(upper, lower);
    const std::int64_t above = Foundation::CheckedSubtract(experience, lower);
    // The cap keeps the result below the next requirement when next is above base. From 50..100 to
    // 100..200, experience 100 counts as 49 points and gives 100 + 4900 / 50 = 198. Experience
    // under the lower threshold counts as 0 and gives the base.
    const std::int64_t progress = std::min(Foundation::CheckedSubtract(span, 1), std::max<std::int64_t>(0, above));
    const std::int64_t scaled = CheckedMultiply(progress, Foundation::CheckedSubtract(next, base));
    return Foundation::CheckedAdd(base, scaled / span);
}

}  // namespace

StoreProgressionRules::StoreProgressionRules(const DataTables::StoreProgressionData& data) {
    if (data.ExperiencePerCompletedCustomer < 0 || data.DailyServiceBonusExperience < 0 || data.Levels.empty() ||
        data.Levels.size() > 100) {
        Refuse("Invalid store progression rules.");
    }
    for (std::size_t i = 0; i < data.Levels.size(); ++i) {
        const auto& row = data.Levels[i];
        // Row i must be level i + 1, since the lookups index the list with level − 1.
        bool valid = row.Level == static_cast<std::int32_t>(i) + 1 && row.RequiredExperience >= 0 &&
                     row.EmployeeSlotsPerRole >= 0 && row.EmployeeSlotsPerRole <= 8 &&
                     row.MaximumExpansionSequence >= 0;
        if (i == 0) {
            valid = valid && row.RequiredExperience == 0;
        } else {
            const auto& previous = data.Levels[i - 1];
            // Experience has to rise strictly, while slots and expansions may stay equal but never
            // drop, so a higher level takes nothing away.
            valid = valid && row.RequiredExperience > previous.RequiredExperience &&
                    row.EmployeeSlotsPerRole >= previous.EmployeeSlotsPerRole &&
                    row.MaximumExpansionSequence >= previous.MaximumExpansionSequence;
        }
        if (!valid) {
            Refuse("Progression levels must be ordered, cumulative and preserve unlocks.");
        }
        _levels.push_back(row);
    }
    // Runs after the loop because LevelForExperience reads the filled list. With thresholds 0 and
    // 100, an initial experience of 100 is accepted only with level 2.
    if (data.InitialLevel < 1 || data.InitialLevel > MaximumLevel() || data.InitialExperience < 0 ||
        LevelForExperience(data.InitialExperience) != data.InitialLevel) {
        Refuse("Initial progression must match its experience threshold.");
    }
    if (data.CurveVersion < 0 || data.PreviousCurveVersion < 0 || data.PreviousCurveVersion > data.CurveVersion) {
        Refuse("Invalid progression curve version.");
    }
    _previousThresholds = data.PreviousCurveThresholds;
    // An empty list means there is no previous curve. Its size then differs from the level count,
    // so MigrateExperience skips that branch.
    if (!_previousThresholds.empty()) {
        if (data.CurveVersion == data.PreviousCurveVersion || _previousThresholds.size() != _levels.size() ||
            _previousThresholds.front() != 0) {
            Refuse("A migration curve must preserve the configured level count.");
        }
        for (std::size_t i = 1; i < _previousThresholds.size(); ++i) {
            if (_previousThresholds[i] <= _previousThresholds[i - 1]) {
                Refuse("Invalid previous progression thresholds.");
            }
        }
    }
    for (const auto& migration : data.MigrationCurves) {
        const auto count = migration.Thresholds.size();
        // The empty check stands before the front() calls, which are undefined on an empty list.
        if (migration.CurveVersion < 0 || migration.CurveVersion >= data.CurveVersion ||
            _migrations.contains(migration.CurveVersion) || count == 0 || count > 100 ||
            migration.TargetLevels.size() != count || migration.Thresholds.front() != 0 ||
            migration.TargetLevels.front() != 1) {
            Refuse("Invalid historical progression migration.");
        }
        for (std::size_t i = 0; i < count; ++i) {
            const auto target = migration.TargetLevels[i];
            bool ordered = target >= 1 && target <= MaximumLevel();
            if (i > 0) {
                // Old levels may share a target or skip some, as in 1, 1, 3, but a higher old
                // level never maps to a lower new one.
                ordered = ordered && migration.Thresholds[i] > migration.Thresholds[i - 1] &&
                          target >= migration.TargetLevels[i - 1];
            }
            if (!ordered) {
                Refuse("Historical progression must preserve ordered level qualifications.");
            }
        }
        _migrations.emplace(migration.CurveVersion, migration);
    }
    _curveVersion = data.CurveVersion;
    _previousCurveVersion = data.PreviousCurveVersion;
    _experiencePerCustomer = data.ExperiencePerCompletedCustomer;
    _dailyBonus = data.DailyServiceBonusExperience;
}

std::int32_t StoreProgressionRules::LevelForExperience(std::int64_t experience) const {
    if (experience < 0) {
        throw Foundation::ArgumentOutOfRangeError("experience", experience, "Experience cannot be negative.");
    }
    // Searching from the top makes the first threshold reached the highest one: with 0, 100 and
    // 250, experience 249 gives level 2.
    for (auto level = _levels.rbegin(); level != _levels.rend(); ++level) {
        if (level->RequiredExperience <= experience) {
            return level->Level;
        }
    }
    return 1;
}

std::int64_t StoreProgressionRules::RequiredExperience(std::int32_t level) const {
    if (level < 1 || level > MaximumLevel()) {
        throw Foundation::ArgumentOutOfRangeError("level", level, "The level is outside the progression.");
    }
    return _levels[static_cast<std::size_t>(level - 1)].RequiredExperience;
}

const DataTables::StoreProgressionLevelData& StoreProgressionRules::ForLevel(std::int32_t level) const {
    // Out-of-range levels are clamped here, whereas RequiredExperience throws: level 0 gets the
    // first row, a level past the top the last.
    const auto clamped = std::clamp(level, 1, MaximumLevel());
    return _levels[static_cast<std::size_t>(clamped - 1)];
}

std::int64_t StoreProgressionRules::NextLevelExperience(std::int32_t level) const {
    // 0 stands for no further level. It cannot be mistaken for a threshold, as those above level 1
    // are greater than 0.
    if (level >= MaximumLevel()) {
        return 0;
    }
    return RequiredExperience(std::max(level, 1) + 1);
}

std::int64_t StoreProgressionRules::ServiceBonus(std::int32_t paidCustomers, std::int32_t serviceScorePercent) const {
    if (paidCustomers < 0) {
        throw Foundation::ArgumentOutOfRangeError("paidCustomers", paidCustomers, "Paid customers cannot be negative.");
    }
    if (serviceScorePercent < 0 || serviceScorePercent > 100) {
        throw Foundation::ArgumentOutOfRangeError("serviceScorePercent", serviceScorePercent,
                                                  "The service score must be 0 to 100.");
    }
    if (paidCustomers == 0) {
        return 0;
    }
    // The score is widened before multiplying, and the division truncates: 85 percent of a bonus
    // of 50 gives 42.
    return static_cast<std::int64_t>(serviceScorePercent) * _dailyBonus / 100;
}

std::int64_t StoreProgressionRules::MigrateExperience(std::int32_t savedVersion, std::int32_t savedLevel,
                                                      std::int64_t experience) const {
    if (savedLevel < 1 || savedLevel > MaximumLevel() || experience < 0) {
        throw Foundation::ArgumentError("Invalid saved progression.", "savedLevel");
    }
    if (savedVersion == _curveVersion) {
        return experience;
    }
    if (const auto found = _migrations.find(savedVersion); found != _migrations.end()) {
        const auto& thresholds = found->second.Thresholds;
        const auto& targets = found->second.TargetLevels;
        const auto count = static_cast<std::int32_t>(thresholds.size());
        if (savedLevel > count) {
            throw Foundation::ArgumentError("Saved level is outside its historical curve.", "savedLevel");
        }
        const auto index = static_cast<std::size_t>(savedLevel - 1);
        const std::int64_t base = RequiredExperience(targets[index]);
        // The last old level has no upper threshold to read at index + 1, and a target at the top
        // has nothing to grow towards. Both get the bare requirement, and surplus experience is
        // dropped.
        if (savedLevel == count || targets[index] == MaximumLevel()) {
            return base;
        }
        // Progress inside the old level is scaled to the gap between the two targets: 50 of 0..100
        // with requirements 0 and 300 becomes 150. Equal targets leave no gap and give the base.
        return Interpolate(base, RequiredExperience(targets[index + 1]), thresholds[index], thresholds[index + 1],
                           experience);
    }
    if (savedVersion == _previousCurveVersion && _previousThresholds.size() == _levels.size()) {
        const auto index = static_cast<std::size_t>(savedLevel - 1);
        // Without this return, index + 1 would read past the end of the previous thresholds.
        if (savedLevel == MaximumLevel()) {
            return RequiredExperience(savedLevel);
        }
        // Level numbers keep their meaning on this path, so the player stays on the saved level
        // and only the progress within it is rescaled.
        return Interpolate(RequiredExperience(savedLevel), RequiredExperience(savedLevel + 1),
                           _previousThresholds[index], _previousThresholds[index + 1], experience);
    }
    throw Foundation::ArgumentError("The saved experience curve has no configured migration.", "savedVersion");
}

}  // namespace Quorvane::Pellowick::Features::Licenses::Shared
