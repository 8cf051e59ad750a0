/*
 * Turns a coupon profile, the rules and the caller's per-card lists into a complete panel value,
 * rebuilt from scratch on each call with no state kept between calls. A null profile means zero
 * videos watched and selects the synchronising texts. The milestone rows drive the progress line,
 * the bar and the milestone cards, and all three rely on the rows being in ascending order of
 * Views. The small helpers above the entry point format numbers and choose names, rarities and the
 * bar position.
 */
#include "features/rewarded_ads/client/coupon_welfare_model.hpp"

#include <algorithm>
#include <cstdio>

namespace Quorvane::Pellowick::Features::RewardedAds::Client {

namespace {

std::string Grouped(std::int64_t value) {
    auto digits = std::to_string(value < 0 ? -value : value);
    // Works from the right: 1234567 becomes 1234,567 and then 1,234,567. The index is signed so
    // that it can drop to zero or below and end the loop. The sign is added afterwards, otherwise
    // -123456 would come out as -,123,456.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return value < 0 ? "-" + digits : digits;
}

std::string PrizeName(const DataTables::AdCouponMilestoneData& row) {
    return row.OutfitId.empty() ? std::to_string(row.Tickets) + "张券" : row.Label;
}

std::string RarityText(const DataTables::AdCouponMilestoneData& row, std::int32_t quality) {
    // A row without an outfit is a ticket prize and keeps this label whatever its quality.
    if (row.OutfitId.empty()) {
        return "赠券";
    }
    switch (quality) {
        case 4: return "传说";
        case 1: return "稀有";
        case 2: return "史诗";
        case 3: return "精良";
        default: return "普通";
    }
}

std::int32_t RarityRgb(const DataTables::AdCouponMilestoneData& row, std::int32_t quality) {
    // Unlike the text, the colour of a ticket prize does depend on quality: 4 gives the same red
    // as a legendary outfit.
    if (row.OutfitId.empty()) {
        return quality == 4 ? 0xc1313e : 0x8d8265;
    }
    switch (quality) {
        case 4: return 0xc1313e;
        case 1: return 0x3875a2;
        case 2: return 0x7e4da2;
        case 3: return 0x2d844c;
        default: return 0x6e7d66;
    }
}

// Places the milestones at equal distances along the bar, however far apart their Views are, with
// the first at 0 and the last at 1. With rows at 3, 6 and 12 and 9 watched, the part is 3/6 and
// the result (1 + 0.5) / 2 = 0.75.
float Fill(const std::vector<DataTables::AdCouponMilestoneData>& rows, std::int64_t watched) {
    const auto n = rows.size();
    // A single row needs its own branch because the general formula divides by n - 1. Comparing
    // first also keeps a row with zero Views out of the division.
    if (n == 1) {
        return rows[0].Views <= watched ? 1.0f
                                        : std::clamp(static_cast<float>(watched) / static_cast<float>(rows[0].Views), 0.0f, 1.0f);
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (rows[k].Views > watched) {
            // Below the first milestone the bar stays empty, so 2 videos towards a first step of 3
            // still give 0.
            if (k == 0) {
                return 0.0f;
            }
            const auto span = rows[k].Views - rows[k - 1].Views;
            const float part = span == 0 ? 0.0f
                                         : std::clamp(static_cast<float>(watched - rows[k - 1].Views) /
                                                          static_cast<float>(span), 0.0f, 1.0f);
            return (static_cast<float>(k - 1) + part) / static_cast<float>(n - 1);
        }
    }
    // Reached when every row is passed, and also when there are no rows.
    return 1.0f;
}

}  // namespace

std::string CouponCountdown(std::int64_t seconds) {
    // A deadline already past shows as 00:00:00. Hours are not wrapped into days, so 100000
    // seconds give 27:46:40.
    seconds = std::max<std::int64_t>(0, seconds);
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

CouponWelfarePanel PresentCouponWelfare(const Shared::AdCouponRules& rules, const CouponWelfareInput& in) {
    CouponWelfarePanel panel;
    const auto* profile = in.Profile;
    const auto& rows = rules.Data().MilestoneRewards;
    const std::int64_t watched = profile ? profile->Watched : 0;
    panel.Balance = profile ? Grouped(profile->Balance) : "—";

    // With ascending rows this is the nearest milestone not yet reached.
    const auto next = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.Views > watched; });
    if (!profile) {
        panel.Progress = "同步中…";
    } else if (next == rows.end()) {
        panel.Progress = "里程碑已全部达成";
    } else {
        panel.Progress = PrizeName(*next) + " · 再看 " + std::to_string(next->Views - watched) + " 次";
        const auto today = rules.MilestoneProgressToday(profile, in.ServerUtc);
        const auto limit = rules.Data().DailyVideoLimit;
        // HeroNote is set only in this branch; it stays empty while synchronising and once all
        // milestones are reached.
        panel.HeroNote = today < limit ? "今日里程碑进度 " + std::to_string(today) + "/" + std::to_string(limit)
                                       : "今日累计已满 · " +
                                             CouponCountdown(Shared::AdCouponRules::MilestoneResetSeconds(profile, in.ServerUtc)) +
                                             " 后恢复";
    }
    panel.Fill = Fill(rows, watched);

    const bool remaining = Shared::AdCouponRules::RemainingVideos(profile, in.ServerUtc) > 0;
    panel.EarnUsable = profile && !in.Pending && remaining && in.VideoReason.empty();
    // The order of the tests decides which text wins: a pending request hides every other state,
    // and VideoReason counts only while videos remain. The reason itself is not shown.
    panel.EarnLabel = in.Pending ? in.PendingLabel
                      : !profile ? "同步中…"
                      : !remaining ? "今日已领完"
                      : in.VideoReason.empty() ? "看广告"
                                               : "广告暂不可用";

    // A card is pushed even for a missing or empty title, so index i stays benefit i + 1; such a
    // card keeps Visible false.
    for (std::size_t i = 0; i < 14; ++i) {
        CouponBenefitCard card;
        if (i < in.Titles.size() && !in.Titles[i].empty()) {
            const auto cost = i < in.Costs.size() ? in.Costs[i] : 0;
            // Visibility follows the rules alone, so an enabled benefit that is not available is
            // still shown, only unusable.
            card.Visible = rules.Enabled(static_cast<Shared::CouponBenefit>(i + 1));
            card.Title = in.Titles[i];
            card.Note = i < in.Notes.size() ? in.Notes[i] : "";
            card.CostText = cost == 0 ? "满级" : std::to_string(cost);
            card.CostIcon = cost > 0;
            card.Usable = profile && !in.Pending && i < in.Available.size() && in.Available[i];
            // Usable already implies a profile, which makes the dereference after it valid.
            card.Affordable = card.Usable && profile->Balance >= cost;
        }
        panel.Benefits.push_back(card);
    }

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        CouponMilestoneCard card;
        card.Reached = watched >= row.Views;
        // Claims are matched by row id, so reordering the rows does not move them.
        card.Claimed = profile && std::find(profile->ClaimedMilestoneIds.begin(), profile->ClaimedMilestoneIds.end(),
                                            row.Id) != profile->ClaimedMilestoneIds.end();
        card.Label = PrizeName(row) + "\n<size=80%>" + (row.Views == 0 ? std::string("免费领取") : std::to_string(row.Views) + "次") +
                     "</size>";
        card.Usable = card.Reached && !card.Claimed && !in.Pending;
        // A list shorter than the rows leaves the remaining cards at quality 0.
        card.Quality = i < in.OutfitRarities.size() ? in.OutfitRarities[i] : 0;
        card.Rarity = RarityText(row, card.Quality);
        card.RarityRgb = RarityRgb(row, card.Quality);
        panel.Milestones.push_back(card);
    }
    return panel;
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Client
