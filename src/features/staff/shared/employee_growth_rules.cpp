/*
 * Checks the per-role training tables once, in the constructor, and then answers questions from
 * its own copy: which level comes next, why training is refused and what a unit of work earns.
 * Because the constructor proves that entry i holds level i + 1, lookups can index by level and
 * read the last entry as the top. Nothing here changes an employee; callers pass the state in and
 * act on the answer. EmployeeWorkRules is stateless: Derive overwrites a role row's timings with a
 * level's, so ApplyService has to scale the result afterwards, not before.
 */
#include "features/staff/shared/employee_growth_rules.hpp"

#include <algorithm>
#include <cmath>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Employees::Shared {
namespace {

using Foundation::ArgumentError;
using Foundation::ArgumentOutOfRangeError;
using Foundation::InvalidOperationError;

// Both ends are included.
bool In(std::int64_t value, std::int64_t low, std::int64_t high) noexcept { return value >= low && value <= high; }

// The guard duty cap may equal the overall daily cap but not exceed it, and each rate must be at
// least 1, so no listed kind of work earns nothing.
void CheckData(const EmployeeGrowthRuleData& d) {
    const bool ok = In(d.DailyExperienceCap, 1, 100000) && In(d.GuardDutyIntervalMilliseconds, 1, 100000) &&
                    d.GuardDutyDailyExperienceCap >= 1 && d.GuardDutyDailyExperienceCap <= d.DailyExperienceCap;
    bool rates = true;
    for (const std::int32_t rate : {d.ScanExperience, d.CheckoutExperience, d.RestockExperience, d.CleanExperience,
                                    d.OrderDeliveryExperience, d.OrderPackExperience, d.CatchThiefExperience,
                                    d.GuardDutyExperience}) {
        rates = rates && In(rate, 1, 100000);
    }
    if (!ok || !rates) {
        throw ArgumentError("Invalid employee growth rules.", "data");
    }
}

// Relies on being called with i rising from 0, so that levels[i - 1] has already passed when row i
// is compared with it. The level number must match the position: the third entry must say level 3,
// which is what lets Find index directly.
bool LevelOk(const EmployeeRuleData& row, const std::vector<EmployeeTrainingLevelData>& levels, std::size_t i) {
    const auto& l = levels[i];
    bool ok = l.Level == static_cast<std::int32_t>(i + 1) && l.RequiredStoreLevel >= row.RequiredLevel &&
              l.RequiredStoreLevel <= 1000 && In(l.RequiredExperience, 0, 100000000) &&
              In(l.TrainingPriceCents, 0, 100000000) && In(l.WalkSpeedMillimetersPerSecond, 100, 10000);
    for (const std::int32_t ms :
         {l.ScanMilliseconds, l.PaymentMilliseconds, l.RestockMilliseconds, l.CleanMilliseconds, l.PickMilliseconds}) {
        ok = ok && In(ms, 100, 10000);
    }
    // The starting level must be free and need no experience. Later levels must cost at least 1
    // cent and need strictly more experience than the one before, while the required store level
    // may stay the same but not drop.
    if (i == 0) {
        return ok && l.RequiredExperience == 0 && l.TrainingPriceCents == 0;
    }
    const auto& previous = levels[i - 1];
    return ok && l.RequiredExperience > previous.RequiredExperience &&
           l.RequiredStoreLevel >= previous.RequiredStoreLevel && l.TrainingPriceCents >= 1;
}

// Applied to Security rows only, so the dog values of other roles are not checked. Running may be
// as slow as walking but never slower.
bool GuardOk(const EmployeeTrainingLevelData& l) {
    return EmployeeGrowthRules::Finite(l.DogWalkSpeed) && EmployeeGrowthRules::Finite(l.DogRunSpeed) &&
           EmployeeGrowthRules::Finite(l.DogDetectionMeters) && l.DogWalkSpeed > 0.0f &&
           l.DogRunSpeed >= l.DogWalkSpeed && l.DogRunSpeed <= 8.0f && l.DogDetectionMeters >= 1.0f &&
           l.DogDetectionMeters <= 20.0f && In(l.DogBarkMilliseconds, 100, 120000) &&
           In(l.DogAttackMilliseconds, 100, 120000) && In(l.DogIdleMilliseconds, 100, 120000);
}

// Widening to 64 bits keeps the product from overflowing, and adding 99 makes the integer division
// round up: 505 ms at 88 percent gives (44440 + 99) / 100 = 445, and at 100 percent the time is
// unchanged.
std::int32_t Scale(std::int32_t ms, std::int32_t percent) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(ms) * percent + 99) / 100);
}

}  // namespace

EmployeeGrowthRules::EmployeeGrowthRules(const std::vector<EmployeeRuleData>& roles,
                                         const EmployeeGrowthRuleData& data) {
    CheckData(data);
    _data = data;
    for (const auto& row : roles) {
        const auto role = static_cast<EmployeeRole>(row.Role);
        if (!IsDefined(role) || row.TrainingLevels.empty() || row.TrainingLevels.size() > 100) {
            throw ArgumentError("Missing employee training levels.", "roles");
        }
        for (std::size_t i = 0; i < row.TrainingLevels.size(); ++i) {
            if (!LevelOk(row, row.TrainingLevels, i)) {
                throw ArgumentError("Invalid employee training level: " + row.DefinitionId, "roles");
            }
            if (role == EmployeeRole::Security && !GuardOk(row.TrainingLevels[i])) {
                throw ArgumentError("Invalid employee guard profile.", "roles");
            }
        }
        // emplace keeps the first entry when the key exists, so a second row for the same role has
        // to be turned into an error here or its levels would be dropped silently.
        if (!_levels.emplace(role, row.TrainingLevels).second) {
            throw ArgumentError("An item with the same key has already been added.", "roles");
        }
    }
    if (_levels.empty()) {
        throw ArgumentError("Employee growth requires roles.", "roles");
    }
}

// The reference points into _levels and lives only as long as this object. An unknown role throws
// here, whereas Find answers it with an empty result.
const std::vector<EmployeeTrainingLevelData>& EmployeeGrowthRules::Levels(EmployeeRole role) const {
    const auto it = _levels.find(role);
    if (it == _levels.end()) {
        throw ArgumentError("Employee role has no training levels.", "role");
    }
    return it->second;
}

// Levels is called before the Security case, so a missing role throws for Security too.
std::int32_t EmployeeGrowthRules::MaxLevel(EmployeeRole role) const {
    const auto& levels = Levels(role);
    return role == EmployeeRole::Security ? 1 : static_cast<std::int32_t>(levels.size());
}

// Required experience rises strictly from level to level, so the last entry holds the maximum.
std::int32_t EmployeeGrowthRules::MaximumExperience(EmployeeRole role) const {
    return Levels(role).back().RequiredExperience;
}

// The range check comes before the subtraction, so level 0 or a negative level never becomes a
// huge index. Level 1 reads index 0.
std::optional<EmployeeTrainingLevelData> EmployeeGrowthRules::Find(EmployeeRole role, std::int32_t level) const {
    const auto it = _levels.find(role);
    if (it == _levels.end() || level < 1 || level > static_cast<std::int32_t>(it->second.size())) {
        return std::nullopt;
    }
    return it->second[static_cast<std::size_t>(level - 1)];
}

// At the end of a role's table Find returns nothing, so an employee on the last level has no next
// one even below MaximumLevel.
std::optional<EmployeeTrainingLevelData> EmployeeGrowthRules::Next(const EmployeeState& employee) const {
    if (employee.Role == EmployeeRole::Security || employee.CouponTrial || employee.TrialOverrideLevel >= 1 ||
        employee.Level >= EmployeeGrowthWire::MaximumLevel) {
        return std::nullopt;
    }
    return Find(employee.Role, employee.Level + 1);
}

std::int32_t EmployeeGrowthRules::TrialLevelAtHire(EmployeeRole role, std::int32_t storeLevel) const {
    if (role == EmployeeRole::Security) {
        return 1;
    }
    const auto it = _levels.find(role);
    std::int32_t level = 1;
    if (it != _levels.end()) {
        // Required store levels never fall along the table, so the last match is the highest level
        // reached. With requirements 1, 5 and 9, a store at level 6 gets level 2. If no entry
        // matches, level 1 stands.
        for (const auto& entry : it->second) {
            if (entry.RequiredStoreLevel <= storeLevel) {
                level = entry.Level;
            }
        }
    }
    return level;
}

// The first reason that applies wins, so the order decides what the player reads. The null test
// must precede every use of employee. The Security, coupon and raised-level tests must precede
// Next, which returns nothing for them as well and would make them read as fully trained.
std::string EmployeeGrowthRules::TrainingBlockReason(const EmployeeState* employee, std::int32_t storeLevel,
                                                     bool authorized, std::int64_t balanceCents) const {
    if (!authorized) {
        return "需要房主开启管理权限";
    }
    if (employee == nullptr) {
        return "员工不存在";
    }
    if (employee->Role == EmployeeRole::Security) {
        return "保安无需培训";
    }
    if (employee->CouponTrial) {
        return "试用员工不可培训";
    }
    if (employee->TrialOverrideLevel >= 1) {
        return "代班结束后可培训";
    }
    if (employee->DismissRequested) {
        return "员工正在离职";
    }
    const auto next = Next(*employee);
    if (!next) {
        return "员工已满级";
    }
    // The three limits are inclusive: a balance of exactly the training price is enough. The price
    // is only compared here, not charged.
    if (storeLevel < next->RequiredStoreLevel) {
        return "商店达到 Lv." + std::to_string(next->RequiredStoreLevel) + " 后可培训";
    }
    if (employee->Experience < next->RequiredExperience) {
        return "工作经验不足";
    }
    if (balanceCents < next->TrainingPriceCents) {
        return "资金不足";
    }
    return {};
}

// The switch has no default, so a value outside the listed kinds drops out of it and reaches the
// throw.
std::int32_t EmployeeGrowthRules::ExperiencePerUnit(EmployeeWorkKind kind) const {
    switch (kind) {
        case EmployeeWorkKind::Scan: return _data.ScanExperience;
        case EmployeeWorkKind::Checkout: return _data.CheckoutExperience;
        case EmployeeWorkKind::Restock: return _data.RestockExperience;
        case EmployeeWorkKind::Clean: return _data.CleanExperience;
        case EmployeeWorkKind::OrderPack: return _data.OrderPackExperience;
        case EmployeeWorkKind::OrderDelivery: return _data.OrderDeliveryExperience;
        case EmployeeWorkKind::CatchThief: return _data.CatchThiefExperience;
    }
    throw ArgumentOutOfRangeError("kind", kind, "Unknown employee work kind.");
}

EmployeeRole EmployeeGrowthRules::WorkRole(EmployeeWorkKind kind) {
    switch (kind) {
        case EmployeeWorkKind::Scan:
        case EmployeeWorkKind::Checkout: return EmployeeRole::Cashier;
        case EmployeeWorkKind::Restock: return EmployeeRole::Restocker;
        case EmployeeWorkKind::Clean: return EmployeeRole::Cleaner;
        case EmployeeWorkKind::OrderPack:
        case EmployeeWorkKind::OrderDelivery: return EmployeeRole::Picker;
        case EmployeeWorkKind::CatchThief: return EmployeeRole::Security;
    }
    throw ArgumentOutOfRangeError("kind", kind, "Unknown employee work kind.");
}

bool EmployeeGrowthRules::Finite(float value) noexcept { return std::isfinite(value); }

// Starts from a full copy, so everything the level does not set, such as hire price, wage and
// headcount, stays as in the role row.
EmployeeRuleData EmployeeWorkRules::Derive(const EmployeeRuleData& row, const EmployeeTrainingLevelData& level) {
    EmployeeRuleData derived = row;
    derived.WalkSpeedMillimetersPerSecond = level.WalkSpeedMillimetersPerSecond;
    derived.ScanMilliseconds = level.ScanMilliseconds;
    derived.PaymentMilliseconds = level.PaymentMilliseconds;
    derived.CleanMilliseconds = level.CleanMilliseconds;
    derived.RestockMilliseconds = static_cast<EmployeeRole>(row.Role) == EmployeeRole::Picker
                                      ? level.PickMilliseconds
                                      : level.RestockMilliseconds;
    return derived;
}

// Walking speed is left alone; only the four work times shrink. A percent outside the range
// throws, so a value that may be out of range should go through ClampServicePercent first.
EmployeeRuleData EmployeeWorkRules::ApplyService(const EmployeeRuleData& row, std::int32_t percent) {
    if (percent < 88 || percent > 100) {
        throw InvalidOperationError(InvalidServiceEffect);
    }
    EmployeeRuleData adjusted = row;
    adjusted.ScanMilliseconds = Scale(row.ScanMilliseconds, percent);
    adjusted.PaymentMilliseconds = Scale(row.PaymentMilliseconds, percent);
    adjusted.RestockMilliseconds = Scale(row.RestockMilliseconds, percent);
    adjusted.CleanMilliseconds = Scale(row.CleanMilliseconds, percent);
    return adjusted;
}

// For example, 80 becomes 88 and 130 becomes 100.
std::int32_t EmployeeWorkRules::ClampServicePercent(std::int32_t percent) noexcept {
    return std::clamp(percent, 88, 100);
}

}  // namespace Quorvane::Pellowick::Features::Employees::Shared
