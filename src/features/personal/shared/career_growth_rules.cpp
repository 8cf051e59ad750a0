/*
 * Checks a wardrobe table and its career settings in the constructor, then answers tier,
 * experience and duplicate queries from its own copies. Because a broken rule throws there, the
 * queries can rely on three ascending thresholds, one experience value for each known action and
 * one reward for each rarity from 0 to 3. ValidateCareer judges a row by running BaseTier,
 * ValidEffects and Keeps along its tiers. Resolve uses the same BaseTier together with GetTier,
 * Apply and Describe to build the full result.
 */
#include "features/personal/shared/career_growth_rules.hpp"

#include <algorithm>
#include <set>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {

namespace {

using DataTables::CareerGrowthTierData;
using DataTables::WardrobeItemData;
using Foundation::ArgumentError;

bool In(std::int32_t value, std::int32_t low, std::int32_t high) { return value >= low && value <= high; }

// value / 100 in the "0.##" form: at most two decimals, no trailing zeros.
std::string Hundredths(std::int64_t value) {
    auto text = std::to_string(value / 100);
    const auto fraction = value % 100;
    if (fraction != 0) {
        // A fraction below 10 needs the extra zero: 205 gives "2.05", while 150 drops its trailing
        // zero and gives "1.5".
        text += fraction % 10 == 0 ? "." + std::to_string(fraction / 10)
                                   : (fraction < 10 ? ".0" : ".") + std::to_string(fraction);
    }
    return text;
}

// Compares a tier with the one before it. Bonuses may stay level or rise, the cleaning hold may
// stay level or fall, and a barehanded ability once granted must remain. Restocking is weighed in
// hundredths of a unit: going from 1 unit with 30% (130) to 2 units with 0% (200) passes although
// the chance fell, but with equal units the chance may not fall.
bool Keeps(const CareerGrowthTierData& tier, const CareerGrowthTierData& previous) {
    return tier.RestockUnitsPerAction <= 32 && tier.RestockUnitsPerAction >= previous.RestockUnitsPerAction &&
           tier.RestockExtraChancePercent + 100 * tier.RestockUnitsPerAction >=
               previous.RestockExtraChancePercent + 100 * previous.RestockUnitsPerAction &&
           tier.CleaningHoldMilliseconds <= previous.CleaningHoldMilliseconds &&
           tier.MoveSpeedBonusPercent >= previous.MoveSpeedBonusPercent &&
           tier.CarrySpeedBonusPercent >= previous.CarrySpeedBonusPercent &&
           tier.ProductReachBonusPercent >= previous.ProductReachBonusPercent &&
           tier.RecoveryReductionPercent >= previous.RecoveryReductionPercent &&
           tier.BeggingDirectTransferPercent >= previous.BeggingDirectTransferPercent &&
           tier.BeggingAmountBonusPercent >= previous.BeggingAmountBonusPercent &&
           tier.DoubleScanChancePercent >= previous.DoubleScanChancePercent &&
           (!previous.CanArrestBarehanded || tier.CanArrestBarehanded) &&
           (!previous.CanCleanBarehanded || tier.CanCleanBarehanded);
}

// Asked only of rows with Enabled or GrantedMaxTier, so a plain row may be hidden, owned by
// default or of another category.
bool Usable(const WardrobeItemData& row) { return row.Category == 1 && !row.DefaultOwned && !row.Hidden && row.Available; }

}  // namespace

// Throws on the first broken rule, in this order: repeated row ids, experience settings, actions,
// duplicate rewards, then the career of each row. The lookup members are filled only after the
// settings they come from have passed.
CareerGrowthRules::CareerGrowthRules(const std::vector<WardrobeItemData>& rows,
                                     const DataTables::CareerProgressRuleData& career)
    : _career(career) {
    std::set<std::string> ids;
    for (const auto& row : rows) {
        if (!ids.insert(row.Id).second) {
            throw ArgumentError("Invalid career wardrobe catalog.", "rows");
        }
    }
    const auto& t = career.TierExperienceThresholds;
    // The size test stands first because t[0] to t[2] are read after it. Strict ascent is what
    // lets GetTier count thresholds.
    if (t.size() != 3 || !In(t[0], 1, 1'000'000) || !In(t[1], 1, 1'000'000) || !In(t[2], 1, 1'000'000) ||
        t[0] >= t[1] || t[1] >= t[2] || !In(career.DailyLaborExperienceLimit, 1, 10'000) ||
        !In(career.CouponExperience, 1, 10'000) || !In(career.CouponDailyExchangeLimit, 1, 100) ||
        !In(career.SpecialtyMultiplier, 1, 10) || !In(career.RestockIntervalMilliseconds, 50, 10'000)) {
        throw ArgumentError("Invalid career experience progression.", "career");
    }
    std::set<std::string> actions;
    // The right number of entries, each known and none repeated, can only mean every action once.
    // With a gap, GetLaborExperience would throw for a valid action.
    bool actionsValid = career.ActionExperience.size() == Actions.size();
    for (const auto& entry : career.ActionExperience) {
        actionsValid = actionsValid && In(entry.ExperiencePerUnit, 1, 100) &&
                       std::find(Actions.begin(), Actions.end(), entry.Action) != Actions.end() &&
                       actions.insert(entry.Action).second;
    }
    if (!actionsValid) {
        throw ArgumentError("Configure each career labor action exactly once.", "career");
    }
    std::set<std::int32_t> rarities;
    // Four distinct rarities within 0 to 3 cover them all. The lower bound of 1 on Experience
    // matters as well, since ResolveDuplicate divides by it.
    bool duplicatesValid = career.DuplicateRewards.size() == 4;
    for (const auto& entry : career.DuplicateRewards) {
        duplicatesValid = duplicatesValid && In(entry.Rarity, 0, 3) && In(entry.Experience, 1, 10'000) &&
                          rarities.insert(entry.Rarity).second;
    }
    if (!duplicatesValid) {
        throw ArgumentError("Configure duplicate experience for every wardrobe quality.", "career");
    }
    std::copy(t.begin(), t.end(), _thresholds.begin());
    for (const auto& entry : career.ActionExperience) {
        _experience[entry.Action] = entry.ExperiencePerUnit;
    }
    for (const auto& entry : career.DuplicateRewards) {
        _duplicates[entry.Rarity] = entry.Experience;
    }
    for (const auto& row : rows) {
        ValidateCareer(row);
    }
    // Ids were proved unique at the top, so emplace drops no row here.
    for (const auto& row : rows) {
        _items.emplace(row.Id, row);
    }
}

// Sorts a row into one of three shapes: fixed at the maximum, training, or neither. Only a
// training row may list specialties or tiers, and it needs at least one specialty and exactly
// three tiers.
void CareerGrowthRules::ValidateCareer(const WardrobeItemData& row) {
    const auto& c = row.Career;
    std::set<std::string> specialties;
    // Runs for rows without a career too, because Resolve builds their effects from the same base
    // values.
    bool valid = In(c.BaseRestockUnitsPerAction, 1, 32) && ValidEffects(BaseTier(row));
    for (const auto& specialty : c.Specialties) {
        valid = valid && specialties.insert(specialty).second &&
                std::find(Actions.begin(), Actions.end(), specialty) != Actions.end();
    }
    if (!valid) {
        throw ArgumentError("Invalid career configuration: " + row.Id, "row");
    }
    // A fixed-maximum row carries its strength in its base bonuses: Resolve reports MaximumTier
    // for it but reads BaseTier, so tiers listed here would never be used.
    if (c.GrantedMaxTier) {
        if (c.Enabled || !Usable(row)) {
            throw ArgumentError("Fixed maximum careers must be usable non-training outfits: " + row.Id, "row");
        }
        if (!c.Specialties.empty() || !c.Tiers.empty()) {
            throw ArgumentError("Disabled careers must not grant training tiers: " + row.Id, "row");
        }
    } else if (c.Enabled) {
        if (!Usable(row) || c.Tiers.size() != 3 || c.Specialties.empty()) {
            throw ArgumentError("An active career needs three tiers and a usable outfit: " + row.Id, "row");
        }
        // Starting from the base means the first tier may not be weaker than the untrained outfit.
        // Moving previous along then compares tier 2 with 1 and tier 3 with 2.
        auto previous = BaseTier(row);
        for (const auto& tier : c.Tiers) {
            if (!ValidEffects(tier) || !Keeps(tier, previous)) {
                throw ArgumentError(
                    "Career tiers must preserve prior abilities and remain within effect bounds: " + row.Id, "row");
            }
            previous = tier;
        }
    } else if (!c.Specialties.empty() || !c.Tiers.empty()) {
        throw ArgumentError("Disabled careers must not grant training tiers: " + row.Id, "row");
    }
}

// Recasts the untrained bonuses as a tier, so that the checks, Apply and Describe treat tier 0
// like the trained ones. Restock and cleaning values come from row.Career, the others from the row
// itself. An effect added to the tiers must be copied here too, or tier 0 shows the field's
// default.
CareerGrowthTierData CareerGrowthRules::BaseTier(const WardrobeItemData& row) {
    CareerGrowthTierData tier;
    tier.MoveSpeedBonusPercent = row.MoveSpeedBonusPercent;
    tier.CarrySpeedBonusPercent = row.CarrySpeedBonusPercent;
    tier.ProductReachBonusPercent = row.ProductReachBonusPercent;
    tier.RecoveryReductionPercent = row.RecoveryReductionPercent;
    tier.BeggingDirectTransferPercent = row.BeggingDirectTransferPercent;
    tier.BeggingAmountBonusPercent = row.BeggingAmountBonusPercent;
    tier.CanArrestBarehanded = row.CanArrestBarehanded;
    tier.CanCleanBarehanded = row.CanCleanBarehanded;
    tier.DoubleScanChancePercent = row.DoubleScanChancePercent;
    tier.RestockUnitsPerAction = row.Career.BaseRestockUnitsPerAction;
    tier.RestockExtraChancePercent = row.Career.BaseRestockExtraChancePercent;
    tier.CleaningHoldMilliseconds = row.Career.BaseCleaningHoldMilliseconds;
    return tier;
}

// At 32 units the extra chance must be 0, because one more unit would pass the maximum per action;
// 31 units with 100% still fits.
bool CareerGrowthRules::ValidEffects(const CareerGrowthTierData& t) {
    return In(t.MoveSpeedBonusPercent, 0, 50) && In(t.CarrySpeedBonusPercent, 0, 50) &&
           In(t.ProductReachBonusPercent, 0, 100) && In(t.RecoveryReductionPercent, 0, 90) &&
           In(t.BeggingDirectTransferPercent, 0, 100) && In(t.BeggingAmountBonusPercent, 0, 200) &&
           In(t.DoubleScanChancePercent, 0, 100) && In(t.RestockUnitsPerAction, 1, 32) &&
           In(t.RestockExtraChancePercent, 0, 100) && (t.RestockUnitsPerAction < 32 || t.RestockExtraChancePercent == 0) &&
           In(t.CleaningHoldMilliseconds, 0, 10'000);
}

// Overwrites and never adds, because a tier states the whole value of each bonus. The base restock
// and cleaning values in row.Career stay as they are; Resolve returns the tier's own beside the
// row.
void CareerGrowthRules::Apply(WardrobeItemData& row, const CareerGrowthTierData& t) {
    row.MoveSpeedBonusPercent = t.MoveSpeedBonusPercent;
    row.CarrySpeedBonusPercent = t.CarrySpeedBonusPercent;
    row.ProductReachBonusPercent = t.ProductReachBonusPercent;
    row.RecoveryReductionPercent = t.RecoveryReductionPercent;
    row.BeggingDirectTransferPercent = t.BeggingDirectTransferPercent;
    row.BeggingAmountBonusPercent = t.BeggingAmountBonusPercent;
    row.CanArrestBarehanded = t.CanArrestBarehanded;
    row.CanCleanBarehanded = t.CanCleanBarehanded;
    row.DoubleScanChancePercent = t.DoubleScanChancePercent;
}

// Writes one line for each effect worth telling, in the order of the checks, with line breaks only
// between lines. A tier with nothing to tell gives an empty string.
std::string CareerGrowthRules::Describe(const CareerGrowthTierData& t) {
    std::vector<std::string> lines;
    const auto n = [](std::int32_t value) { return std::to_string(value); };
    if (t.MoveSpeedBonusPercent > 0) lines.push_back("移动速度 +" + n(t.MoveSpeedBonusPercent) + "%");
    if (t.CarrySpeedBonusPercent > 0) lines.push_back("搬箱速度 +" + n(t.CarrySpeedBonusPercent) + "%");
    if (t.ProductReachBonusPercent > 0) lines.push_back("取放距离 +" + n(t.ProductReachBonusPercent) + "%");
    if (t.RecoveryReductionPercent > 0) lines.push_back("受击恢复 -" + n(t.RecoveryReductionPercent) + "%");
    if (t.DoubleScanChancePercent > 0) lines.push_back("双件扫码 " + n(t.DoubleScanChancePercent) + "%");
    if (t.BeggingDirectTransferPercent > 0) lines.push_back("嘲讽转打赏 +" + n(t.BeggingDirectTransferPercent) + "个百分点");
    if (t.BeggingAmountBonusPercent > 0) lines.push_back("表演收入 ×" + Hundredths(100 + t.BeggingAmountBonusPercent));
    if (t.CanArrestBarehanded) lines.push_back("空手挥击");
    if (t.CanCleanBarehanded) lines.push_back("徒手清扫");
    // A hold of 2'000 ms goes unmentioned unless barehanded cleaning is on. Adding 5 before
    // dividing by 10 rounds to the nearest hundredth of a second: 1'234 gives 1.23 and 1'235 gives
    // 1.24.
    if (t.CanCleanBarehanded || t.CleaningHoldMilliseconds != 2'000) {
        lines.push_back(t.CleaningHoldMilliseconds == 0 ? "点按清扫"
                                                        : "清扫" + Hundredths((t.CleaningHoldMilliseconds + 5) / 10) + "秒");
    }
    if (t.RestockUnitsPerAction > 1) lines.push_back("每次上架" + n(t.RestockUnitsPerAction) + "件");
    if (t.RestockExtraChancePercent > 0) lines.push_back(n(t.RestockExtraChancePercent) + "%概率额外上架1件");
    std::string text;
    for (const auto& line : lines) {
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

// Both ends are allowed. The queries that take a total come through here, directly or by way of
// CanTrain, so a total past the cap is refused and not clamped.
void CareerGrowthRules::ValidateExperience(std::int32_t value) const {
    if (value < 0 || value > MaximumExperience()) {
        throw Foundation::ArgumentOutOfRangeError("value", "Career experience is outside configured bounds.");
    }
}

// Throws for an unknown id, where HasCareer answers false. The reference points into _items and
// lasts no longer than this object.
const WardrobeItemData& CareerGrowthRules::Row(std::string_view outfitId) const {
    const auto found = _items.find(outfitId);
    if (found == _items.end()) {
        throw ArgumentError("Unknown career outfit.", "outfitId");
    }
    return found->second;
}

std::int32_t CareerGrowthRules::GetTier(std::int32_t total) const {
    ValidateExperience(total);
    // As the thresholds ascend, the number of them at or below the total is the tier: with 100,
    // 300 and 600, a total of 299 gives 1 and 300 gives 2.
    return static_cast<std::int32_t>(std::count_if(_thresholds.begin(), _thresholds.end(),
                                                   [&](std::int32_t t) { return t <= total; }));
}

std::int32_t CareerGrowthRules::GetRequiredTotalExperience(std::int32_t tier) const {
    if (tier < 0 || tier > MaximumTier) {
        throw Foundation::ArgumentOutOfRangeError("tier", "Career tier is outside configured bounds.");
    }
    return tier == 0 ? 0 : _thresholds[static_cast<std::size_t>(tier - 1)];
}

// Also false for a fixed-maximum outfit, whose Enabled must be off; that keeps it from training
// and from earning coupon or labor experience.
bool CareerGrowthRules::HasCareer(std::string_view outfitId) const {
    const auto found = _items.find(outfitId);
    return found != _items.end() && found->second.Career.Enabled;
}

bool CareerGrowthRules::CanTrain(std::string_view outfitId, std::int32_t total) const {
    ValidateExperience(total);
    return HasCareer(outfitId) && total < MaximumExperience();
}

// The last coupon shrinks to the room left under the cap. The daily exchange limit is not applied
// here.
std::int32_t CareerGrowthRules::CouponExperienceFor(std::string_view outfitId, std::int32_t total) const {
    return CanTrain(outfitId, total) ? std::min(_career.CouponExperience, MaximumExperience() - total) : 0;
}

// Units and action are checked before the outfit, so an unknown action throws even for an outfit
// without a career, while an unknown outfit earns 0. The result is cut neither to the daily limit
// nor to the cap, as the wearer's totals are not passed in.
std::int32_t CareerGrowthRules::GetLaborExperience(std::string_view outfitId, std::string_view action,
                                                   std::int32_t units) const {
    if (units < 0) {
        throw Foundation::ArgumentOutOfRangeError("units", "Labor units must not be negative.");
    }
    const auto perUnit = _experience.find(action);
    if (perUnit == _experience.end()) {
        throw ArgumentError("Unknown career labor action.", "action");
    }
    if (!HasCareer(outfitId)) {
        return 0;
    }
    // HasCareer has just found this id, so the lookup cannot miss.
    const auto& specialties = _items.find(outfitId)->second.Career.Specialties;
    const auto multiplier =
        std::find(specialties.begin(), specialties.end(), action) != specialties.end() ? _career.SpecialtyMultiplier : 1;
    std::int32_t raw = 0;
    std::int32_t result = 0;
    // Units has no upper limit here, so each of the two products is checked for passing 32 bits.
    if (__builtin_mul_overflow(units, perUnit->second, &raw) || __builtin_mul_overflow(raw, multiplier, &result)) {
        throw Foundation::OverflowError();
    }
    return result;
}

std::int32_t CareerGrowthRules::GetDuplicateExperience(std::int32_t rarity) const {
    const auto found = _duplicates.find(rarity);
    if (found == _duplicates.end()) {
        throw Foundation::ArgumentOutOfRangeError("rarity", "No duplicate experience for this rarity.");
    }
    return found->second;
}

// Grants the experience that fits under the cap and pays cash for the share that does not. With
// room for all of it the cash is 0; an outfit that does not train, or has finished, pays the whole
// sum.
CareerDuplicateResolution CareerGrowthRules::ResolveDuplicate(std::string_view outfitId, std::int32_t total,
                                                              std::int64_t baseCashCents) const {
    ValidateExperience(total);
    if (baseCashCents < 0) {
        throw Foundation::ArgumentOutOfRangeError("baseCashCents", "Cash must not be negative.");
    }
    // Looked up before HasCareer so that an unknown id throws and does not pass for an outfit
    // without a career.
    const auto& row = Row(outfitId);
    if (!HasCareer(outfitId) || total == MaximumExperience()) {
        return {0, baseCashCents};
    }
    const auto d = GetDuplicateExperience(row.Rarity);
    const auto granted = std::min(d, MaximumExperience() - total);
    // floor(base × (d − granted) / d), exactly and without overflow.
    const std::int64_t kept = d - granted;
    // Dividing first avoids forming base × kept. With 5'033 cents, d 100 and kept 70, 50 × 70 =
    // 3'500 plus 33 × 70 / 100 = 23 gives 3'523. As kept is below d, the sum cannot exceed the
    // base.
    const auto cash = baseCashCents / d * kept + baseCashCents % d * kept / d;
    return {granted, cash};
}

CareerResolvedEffects CareerGrowthRules::Resolve(std::string_view outfitId, std::int32_t total) const {
    ValidateExperience(total);
    const auto& row = Row(outfitId);
    const auto& c = row.Career;
    const auto tier = c.GrantedMaxTier ? MaximumTier : (c.Enabled ? GetTier(total) : 0);
    // Tier 1 sits at index 0. Fixed-maximum rows have no tier list, hence BaseTier although their
    // tier is 3.
    const auto current = c.GrantedMaxTier || tier == 0 ? BaseTier(row) : c.Tiers[static_cast<std::size_t>(tier - 1)];
    const bool hasNext = c.Enabled && tier < MaximumTier;
    CareerResolvedEffects resolved;
    resolved.Effects = row;
    // Must follow the copy of the row, which would otherwise overwrite the tier's bonuses.
    Apply(resolved.Effects, current);
    resolved.Enabled = c.Enabled || c.GrantedMaxTier;
    resolved.GrantedMaxTier = c.GrantedMaxTier;
    resolved.Tier = tier;
    resolved.TotalExperience = total;
    resolved.TierExperience = c.GrantedMaxTier ? 0 : total - GetRequiredTotalExperience(tier);
    resolved.NextTierExperience = hasNext ? GetRequiredTotalExperience(tier + 1) - GetRequiredTotalExperience(tier) : 0;
    resolved.MaximumExperience = MaximumExperience();
    resolved.RestockIntervalMilliseconds = _career.RestockIntervalMilliseconds;
    resolved.RestockUnitsPerAction = current.RestockUnitsPerAction;
    resolved.RestockExtraChancePercent = current.RestockExtraChancePercent;
    resolved.CleaningHoldMilliseconds = current.CleaningHoldMilliseconds;
    resolved.CurrentDescription = (row.CanDiscardEmptyBoxAnywhere ? "空箱随时丢入垃圾桶，无距离限制\n" : "") + Describe(current);
    // Index tier, without the minus 1, is the tier after the current one; hasNext keeps it within
    // the three entries.
    resolved.NextDescription = hasNext ? Describe(c.Tiers[static_cast<std::size_t>(tier)]) : "";
    return resolved;
}

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
