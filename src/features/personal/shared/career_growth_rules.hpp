/*
 * Maps an outfit id and an experience total to the bonuses, progress and texts that apply, and
 * works out what labor, coupons and duplicates are worth. Only rows with Career.Enabled train, and
 * the running total belongs to the caller, who passes it to each query that needs it. The two
 * structs are the plain results of Resolve and ResolveDuplicate. The static functions work on a
 * single row or tier and need no instance.
 */
#pragma once

// Careers: every outfit can grow through three tiers as its wearer gains experience, each tier replacing the
// outfit's bonuses; some outfits are granted at the top tier and never train. Read-only after construction,
// shared by host and client.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/rows/wardrobe_rows.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {

struct CareerResolvedEffects {
    // The row with the current tier's bonuses already laid over it. Its Career part still holds
    // the untrained restock and cleaning values, so read the fields below for those in force.
    DataTables::WardrobeItemData Effects;
    bool Enabled = false;
    bool GrantedMaxTier = false;
    std::int32_t Tier = 0;
    std::int32_t TotalExperience = 0;
    // Counted from the start of the current tier; 0 for a fixed-maximum outfit.
    std::int32_t TierExperience = 0;
    // The full length of the current tier, not what is still missing, which is this minus
    // TierExperience. It is 0 when no tier follows.
    std::int32_t NextTierExperience = 0;
    std::int32_t MaximumExperience = 0;
    std::int32_t RestockIntervalMilliseconds = 0;
    std::int32_t RestockUnitsPerAction = 0;
    std::int32_t RestockExtraChancePercent = 0;
    std::int32_t CleaningHoldMilliseconds = 0;
    std::string CurrentDescription;
    std::string NextDescription;
};

// The two parts offset each other: a full grant leaves 0 cents, and no grant leaves the whole base
// sum.
struct CareerDuplicateResolution {
    std::int32_t GrantedExperience = 0;
    std::int64_t CashCents = 0;
    friend bool operator==(const CareerDuplicateResolution&, const CareerDuplicateResolution&) = default;
};

class CareerGrowthRules {
public:
    // The constructor wants exactly one experience entry for each name here, so adding or removing
    // a name makes settings fail until they match.
    static constexpr std::array<std::string_view, 9> Actions{"Restock",   "Scan",          "Checkout",
                                                             "Clean",     "OrderPack",     "OrderDelivery",
                                                             "CatchThief", "Flyer",        "Performance"};
    static constexpr std::int32_t MaximumTier = 3;

    // ArgumentError with the first broken rule.
    CareerGrowthRules(const std::vector<DataTables::WardrobeItemData>& rows, const DataTables::CareerProgressRuleData& career);

    // The third threshold is both the entry to the top tier and the cap on experience.
    std::int32_t MaximumExperience() const noexcept { return _thresholds[2]; }
    std::int32_t DailyLaborExperienceLimit() const noexcept { return _career.DailyLaborExperienceLimit; }
    std::int32_t CouponExperience() const noexcept { return _career.CouponExperience; }
    std::int32_t CouponDailyExchangeLimit() const noexcept { return _career.CouponDailyExchangeLimit; }
    std::int32_t SpecialtyMultiplier() const noexcept { return _career.SpecialtyMultiplier; }
    std::int32_t RestockIntervalMilliseconds() const noexcept { return _career.RestockIntervalMilliseconds; }

    std::int32_t GetTier(std::int32_t totalExperience) const;
    std::int32_t GetRequiredTotalExperience(std::int32_t tier) const;
    bool HasCareer(std::string_view outfitId) const;
    bool CanTrain(std::string_view outfitId, std::int32_t totalExperience) const;
    std::int32_t CouponExperienceFor(std::string_view outfitId, std::int32_t totalExperience) const;
    std::int32_t GetLaborExperience(std::string_view outfitId, std::string_view action, std::int32_t units) const;
    std::int32_t GetDuplicateExperience(std::int32_t rarity) const;
    CareerDuplicateResolution ResolveDuplicate(std::string_view outfitId, std::int32_t totalExperience,
                                               std::int64_t baseCashCents) const;
    CareerResolvedEffects Resolve(std::string_view outfitId, std::int32_t totalExperience) const;

    static void ValidateCareer(const DataTables::WardrobeItemData& row);
    static DataTables::CareerGrowthTierData BaseTier(const DataTables::WardrobeItemData& row);
    static bool ValidEffects(const DataTables::CareerGrowthTierData& tier);
    static void Apply(DataTables::WardrobeItemData& row, const DataTables::CareerGrowthTierData& tier);
    static std::string Describe(const DataTables::CareerGrowthTierData& tier);

private:
    void ValidateExperience(std::int32_t value) const;
    const DataTables::WardrobeItemData& Row(std::string_view outfitId) const;

    // std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, DataTables::WardrobeItemData, std::less<>> _items;
    std::map<std::string, std::int32_t, std::less<>> _experience;
    std::map<std::int32_t, std::int32_t> _duplicates;
    // Totals needed for tiers 1, 2 and 3; tier 0 needs none and has no entry.
    std::array<std::int32_t, 3> _thresholds{};
    DataTables::CareerProgressRuleData _career;
};

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
