#pragma once

// What the coupon welfare panel shows, computed from the local player's coupon profile and the coupon rules: the
// balance, the next milestone and today's progress, the earn button, the benefit cards and the milestone cards.
// The panel's view draws these; nothing here touches the scene.

#include <cstdint>
#include <string>
#include <vector>

#include "features/rewarded_ads/shared/ad_coupon_rules.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Client {

struct CouponBenefitCard {
    bool Visible = false;
    std::string Title;
    std::string Note;
    std::string CostText;  // the cost, or "满级" at cost 0
    bool CostIcon = false;
    bool Usable = false;
    bool Affordable = false;  // green surface; yellow otherwise
};

struct CouponMilestoneCard {
    std::string Label;
    std::string Rarity;
    std::int32_t Quality = 0;    // 0 common to 4 legendary
    std::int32_t RarityRgb = 0;  // 0xRRGGBB
    bool Reached = false;
    bool Claimed = false;
    bool Usable = false;
};

struct CouponWelfarePanel {
    std::string Balance;
    std::string Progress;
    std::string HeroNote;
    float Fill = 0.0f;
    std::string EarnLabel;
    bool EarnUsable = false;
    std::vector<CouponBenefitCard> Benefits;      // index 0 is benefit 1
    std::vector<CouponMilestoneCard> Milestones;  // one per milestone row
};

struct CouponWelfareInput {
    const Shared::AdCouponProfile* Profile = nullptr;  // none while it is being synchronised
    std::vector<std::string> Titles;
    std::vector<std::string> Notes;
    std::vector<std::int32_t> Costs;
    std::vector<bool> Available;
    std::vector<std::int32_t> OutfitRarities;  // per milestone row, 0 to 4
    bool Pending = false;
    std::string VideoReason;
    std::string PendingLabel;
    std::int64_t ServerUtc = 0;
};

CouponWelfarePanel PresentCouponWelfare(const Shared::AdCouponRules& rules, const CouponWelfareInput& input);

// Whole hours (at least two digits), minutes and seconds: "HH:MM:SS".
std::string CouponCountdown(std::int64_t seconds);

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Client
