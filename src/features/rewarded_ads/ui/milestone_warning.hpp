#pragma once

// Whether to warn before an advert that no longer counts towards today's milestones, and the player's choice to
// stop warning for the rest of that day (kept in the engine's key-value store under
// "coupon.milestone.notice." + 32 hexadecimal digits of the player id's hash).

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/key_value_store.hpp"
#include "features/rewarded_ads/shared/ad_coupon_rules.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {

struct MilestoneWarning {
    std::string Key;
    std::int32_t Date = 0;
    std::string Countdown;  // "距今日额度重置还剩 HH:MM:SS"
};

// None without a profile, with every milestone reached, while today's adverts still count, or when the player
// silenced the warning for that date.
std::optional<MilestoneWarning> MilestoneWarningFor(const Shared::AdCouponProfile* profile,
                                                    const Shared::AdCouponRules& rules, std::int64_t utcMs,
                                                    const Engine::IKeyValueStore& store);
void SilenceMilestoneWarning(const MilestoneWarning& warning, Engine::IKeyValueStore& store);

}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
