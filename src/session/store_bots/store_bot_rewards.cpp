// The driver's rewards player ("rewards") and what every device saw of the adverts and coupons.
//
// Once the store is open on the run's first day the player watches RewardsAdverts adverts one after another
// through the earn button (each round reserves a ticket, plays over the advert process and claims its coupon),
// and then redeems RewardsCost coupons for promoted customers, each step waiting until the last one's coupon work
// is done. A step the host refuses is said once and given up; a round without its coupon is tried again up to
// RewardsTries times. Every device says what its rewarded-advert replica holds ("<id> rewards: ...").

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

#include "features/rewarded_ads/client/rewarded_ad_replica.hpp"
#include "session/store_bots/store_bot_driver.hpp"
#include "session/store_bots/store_bot_lines.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreBots {

using Features::StoreDay::Shared::StoreDayPhase;
using namespace DriverLines;

namespace {

constexpr std::int32_t RewardsAdverts = 2;
constexpr std::int32_t RewardsCost = 2;
constexpr std::int32_t RewardsTries = 4;

std::string Profiles(const Features::RewardedAds::Shared::RewardedAdState& state) {
    std::string text;
    for (const auto& profile : state.Profiles) {
        text += (text.empty() ? "" : ",") + profile.PlayerId + ":" + std::to_string(profile.Balance) + "/" +
                std::to_string(profile.Watched);
    }
    return text.empty() ? "-" : text;
}

}  // namespace

// The rewards player's progress: adverts started and their coupons earned, the redemption, and the tips seen.
struct DriverRewards {
    std::int32_t Started = 0;
    std::int32_t Earned = 0;
    bool RedeemSent = false;
    bool Redeemed = false;
    bool GaveUp = false;
    std::string LastWarning;
    Foundation::Subscription Tips;

    bool Done() const noexcept { return GaveUp || Redeemed; }
};

void StoreBotDriver::PlayRewards(double now) {
    auto& ads = _device.Store()->RewardedAds();
    if (!_rewards) {
        _rewards = std::make_shared<DriverRewards>();
        auto* rewards = _rewards.get();
        const auto id = _options.PlayerId;
        _rewards->Tips = ads.Tipped().Subscribe([rewards, id](std::string_view text, Ui::UiTipKind kind) {
            if (text == StoreDay::RewardedAdsWiring::CouponEarnedText) {
                ++rewards->Earned;
                Say(id + " rewards: coupon earned (" + std::to_string(rewards->Earned) + ")");
            } else if (text == StoreDay::RewardedAdsWiring::RedeemedText && rewards->RedeemSent) {
                rewards->Redeemed = true;
                Say(id + " rewards: redeemed for customers");
            } else if (kind == Ui::UiTipKind::Warning || kind == Ui::UiTipKind::Error) {
                if (rewards->LastWarning != text) {
                    rewards->LastWarning = std::string(text);
                    Say(id + " rewards: " + std::string(text));
                }
            }
        });
    }
    auto& rewards = *_rewards;
    const auto day = _device.Store()->Replica()->Capture();
    // Only on the run's first day, while the store is open, and never once the run is over.
    if (rewards.Done() || day.Phase != StoreDayPhase::Open || PastTheRun(day.DayNumber) || now < _nextRewardsAt ||
        ads.CouponBusy()) {
        return;
    }
    _nextRewardsAt = now + RetrySeconds / 2.0;
    if (rewards.Earned < RewardsAdverts) {
        if (rewards.Started >= rewards.Earned + RewardsTries) {
            rewards.GaveUp = true;
            Say(_options.PlayerId + " rewards: gave up after " + std::to_string(rewards.Started) + " adverts");
            return;
        }
        if (ads.EarnCoupon()) {
            ++rewards.Started;
            Say(_options.PlayerId + " rewards: advert " + std::to_string(rewards.Started) + " reserved");
        }
        return;
    }
    if (rewards.RedeemSent) {
        // The redemption ended without its success tip: refused (said above) or given up by the pipeline.
        rewards.GaveUp = true;
        return;
    }
    StoreDay::RewardedAdsWiring::Request redeem;
    redeem.Action = Features::RewardedAds::Shared::RewardedAdAction::RedeemCoupons;
    redeem.Benefit = Features::RewardedAds::Shared::CouponBenefit::Customers;
    redeem.ExpectedCost = RewardsCost;
    if (ads.SubmitCoupon(std::move(redeem))) {
        rewards.RedeemSent = true;
        Say(_options.PlayerId + " rewards: redeeming " + std::to_string(RewardsCost) + " coupons for customers");
    }
}

std::string StoreBotDriver::RewardsLine() const {
    const auto& ads = _device.Store()->RewardedAds();
    const auto& replica = ads.Replica();
    if (!replica || !replica->IsReady) {
        return {};
    }
    const auto state = replica->Capture();
    const auto& personal = _device.Store()->PersonalProgress();
    const auto local = personal.LocalProgress();
    auto* file = personal.PersonalStore();
    std::optional<Features::Personal::Shared::AdCouponProfile> saved;
    try {
        saved = file != nullptr ? file->Load().Coupons : std::nullopt;
    } catch (const std::exception&) {
        saved.reset();  // an unreadable file shows as none
    }
    return "[Session] " + _options.PlayerId + " rewards: profiles=" + Profiles(state) +
           " coupons=" + (local && local->Coupons ? std::to_string(local->Coupons->Balance) : std::string("-")) +
           " saved=" + (saved ? std::to_string(saved->Balance) + "/" + std::to_string(saved->Watched) : "-") +
           " drone=" + std::to_string(state.DroneLevel) + " promoted=" + std::to_string(state.PendingCustomers) +
           " earned=" + std::to_string(_rewards ? _rewards->Earned : 0) +
           " redeemed=" + (_rewards && _rewards->Redeemed ? "yes" : "no") + " personal=" +
           (personal.LoadFailed() || personal.SaveFailed() ? "failed"
            : personal.Imported()                           ? "imported"
            : file == nullptr                               ? "none"
                                                            : "waiting");
}

}  // namespace Quorvane::Pellowick::Session::StoreBots
