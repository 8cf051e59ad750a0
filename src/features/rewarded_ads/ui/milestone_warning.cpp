/*
 * Decides whether a warning is due and builds it with the key and date that
 * SilenceMilestoneWarning later stores. The check itself only reads the store.
 */
#include "features/rewarded_ads/ui/milestone_warning.hpp"

#include <algorithm>

#include "core/crypto/hashing.hpp"
#include "features/rewarded_ads/client/coupon_welfare_model.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {

std::optional<MilestoneWarning> MilestoneWarningFor(const Shared::AdCouponProfile* profile,
                                                    const Shared::AdCouponRules& rules, std::int64_t utcMs,
                                                    const Engine::IKeyValueStore& store) {
    if (profile == nullptr) {
        return std::nullopt;
    }
    const auto& rows = rules.Data().MilestoneRewards;
    // With no milestone rows this is true, so no warning appears.
    const bool allReached =
        std::all_of(rows.begin(), rows.end(), [&](const auto& row) { return profile->Watched >= row.Views; });
    if (allReached || rules.MilestoneProgressToday(profile, utcMs) < rules.Data().DailyVideoLimit) {
        return std::nullopt;
    }
    MilestoneWarning warning;
    warning.Key = "coupon.milestone.notice." + Crypto::Sha256Hex(std::string_view(profile->PlayerId)).substr(0, 32);
    // The later of the two dates counts, so a clock behind the profile's last video day cannot
    // bring back an earlier date.
    warning.Date = std::max(profile->VideoDate, Shared::AdCouponRules::DateAt(utcMs));
    // Only an equal date silences; the next day's date differs and the warning returns.
    if (store.HasKey(warning.Key) && store.GetInt(warning.Key) == warning.Date) {
        return std::nullopt;
    }
    warning.Countdown =
        "距今日额度重置还剩 " + Client::CouponCountdown(Shared::AdCouponRules::MilestoneResetSeconds(profile, utcMs));
    return warning;
}

void SilenceMilestoneWarning(const MilestoneWarning& warning, Engine::IKeyValueStore& store) {
    // Each new date overwrites the last, so a player has one entry.
    store.SetInt(warning.Key, warning.Date);
    store.Save();
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
