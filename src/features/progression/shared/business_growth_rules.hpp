#pragma once

// The one rule object of the business tree, built once per store from the business growth record of the "store"
// table: node checks, unlocking, daily roll-over, sale observation, the stock purchase discount, the validation
// of a whole state and the operating effects other features read. It holds a private copy of the record and no
// other state; every operation answers a question about a state or changes the state passed in, deterministically,
// so host and clients reach the same answers.
//
// Construction also checks the effect values the rules hand to other features, so a table can never break them:
// procurement discounts at most 100 %, restocker box limits 1..3, rack slots 1..18, shelf capacity tiers that give
// 100, 125 or 150 % and never fall from the first storage tier to the fourth.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/rows/progression_rows.hpp"
#include "features/progression/shared/business_growth_records.hpp"
#include "features/progression/shared/business_operating_effects.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared {

class BusinessGrowthRules {
public:
    static constexpr std::string_view TreeClosed = "经营树尚未开放";
    static constexpr std::string_view AlreadyUnlocked = "已解锁";
    static constexpr std::string_view ParentLocked = "完成前置";
    static constexpr std::string_view InProduction = "能力制作中";
    static constexpr std::string_view TaskIncomplete = "任务未完成";
    static constexpr std::string_view ChallengesClosed = "付费挑战已停止接取";

    // ArgumentError "Business growth configuration is incomplete.", "Business tree requires unique nodes and one
    // root.", "Invalid business tree node.", "Invalid tree prerequisite.", "Each business route requires four
    // tiers.", "Invalid challenge templates.", "Welfare rules differ from the approved first release.",
    // "Invalid business tree effect: <id>".
    explicit BusinessGrowthRules(const DataTables::BusinessGrowthData& data);

    const DataTables::BusinessGrowthData& Data() const noexcept { return _data; }
    bool Enabled() const noexcept { return _data.Enabled; }
    const DataTables::BusinessWelfareData& Welfare() const noexcept { return _data.Welfare; }
    // The node row with that id, or null.
    const DataTables::BusinessProjectData* Project(std::string_view id) const;
    const DataTables::BusinessChallengeData* Challenge(std::string_view id) const;
    // The owned licences' stage with the highest promotion fee (ties: higher reference profit, then later row).
    std::optional<DataTables::BusinessStageData> Stage(const std::vector<std::string>& ownedLicenses) const;

    bool Unlocked(const BusinessGrowthState& state, std::string_view id) const;
    bool Prerequisite(const BusinessGrowthState& state, const DataTables::BusinessProjectData& row) const;
    std::int32_t CompletedTier(const BusinessGrowthState& state, BusinessRoute route) const;
    // Procurement: the highest effect of unlocked route-0 or route-1 nodes; Promotion: the extra customers of the
    // completed tier; every other route 0.
    std::int32_t Effect(const BusinessGrowthState& state, BusinessRoute route) const;
    BusinessOperatingEffects OperatingEffects(const BusinessGrowthState& state) const;

    // The reason that blocks unlocking the node, or none.
    std::optional<std::string> NodeError(const BusinessGrowthState& state, const BusinessContext& context,
                                         const DataTables::BusinessProjectData* row) const;
    // On success (none) the node is unlocked in `state` and `price` is what must be charged; OverflowError when the
    // investment total would pass its range.
    std::optional<std::string> StartProject(BusinessGrowthState& state, const BusinessContext& context,
                                            std::string_view id, std::int64_t& price) const;
    bool ChallengeAvailable(const DataTables::BusinessChallengeData& row, const BusinessContext& context) const;
    // Always "付费挑战已停止接取" with price 0.
    std::optional<std::string> StartChallenge(BusinessGrowthState& state, const BusinessContext& context,
                                              std::string_view id, std::int64_t& price) const;
    // Rolls the ledger and the daily allowances over to `day`; a running challenge past its last day fails.
    void AdvanceDay(BusinessGrowthState& state, std::int32_t day, bool settled) const;
    // Counts one finished retail or car sale toward task nodes and the challenge; false for a duplicate or stale
    // sale. ArgumentError "Invalid authoritative business result." for malformed input.
    bool ObserveSale(BusinessGrowthState& state, std::int32_t day, std::int64_t sequence,
                     const std::vector<BusinessSaleLine>& lines, std::int32_t serviceScore, bool car,
                     bool cash) const;
    // The price to pay for a stock purchase of `baseCents` and the coupon saving inside the discount;
    // ArgumentOutOfRangeError "baseCents" below 0. The state is not changed.
    std::int64_t DiscountedPurchase(const BusinessGrowthState& state, std::int64_t baseCents,
                                    std::int64_t& couponSaving) const;
    // The state's own checks, then "Business receipt does not match its historical payment.", "Business historical
    // investment is inconsistent.", "Project progress has no valid node or prerequisite.", "Unknown or invalid saved
    // challenge.", "Shared training allowance exceeded.".
    void Validate(const BusinessGrowthState& state) const;

private:
    std::int32_t NamedEffect(std::string_view id, bool secondary, std::int32_t fallback) const;

    DataTables::BusinessGrowthData _data;
    std::map<std::string, std::size_t, std::less<>> _projects;
    std::map<std::string, std::size_t, std::less<>> _challenges;
};

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared
