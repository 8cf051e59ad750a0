// The second drone as the construction catalogue offers it: unlocked and upgraded for coupons once the first drone
// is at its top level, placed like any building once bought.

#include <algorithm>
#include <string>

#include "features/staff/drones/shared/drone_wire.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

namespace Ads = Features::RewardedAds;

std::int32_t RewardedAdsWiring::CouponStoreLevel() const {
    return _session.Services().MirroredLevel();
}

// An empty result means that the catalogue shows no second drone. Otherwise a level of 0 with a
// cost of 30 reads "解锁 30券", and a level of 1 with the same cost reads "升级 30券".
std::optional<RewardedAdsWiring::SecondDroneOfferText> RewardedAdsWiring::SecondDroneOffer() const {
    if (!_couponRules || !_replica) {
        return std::nullopt;
    }
    const std::int32_t level = _replica->SecondDroneLevel();
    const auto quote = _couponRules->QuoteDrone(level, CouponStoreLevel(), true);
    // Applies only before the purchase: the entry stays hidden until the first drone is at its top
    // level and a quote is available. An owned drone passes, so a blocked upgrade can still show
    // its reason.
    if (level <= 0 && (_replica->DroneLevel() < _couponRules->MaximumDroneLevel() || !quote.Available())) {
        return std::nullopt;
    }
    const auto& shown = _session.Services().DronePadShown;
    // An owned drone without a visible pad is offered for placing before any upgrade. An unset
    // DronePadShown counts as not visible.
    if (level >= 1 && !(shown && shown(Features::Drones::Shared::DroneWire::SecondPadId))) {
        return SecondDroneOfferText{"放置", true, true};
    }
    if (!quote.Available()) {
        return SecondDroneOfferText{quote.BlockReason, false, false};
    }
    return SecondDroneOfferText{std::string(level >= 1 ? "升级 " : "解锁 ") + std::to_string(quote.Cost) + "券", true,
                                false};
}

void RewardedAdsWiring::PurchaseSecondDrone() {
    if (CouponBusy()) {
        Warn(CouponSyncingText);
        return;
    }
    // A value here also proves that the rules and the replica exist, which the lines below rely on
    // without checking again.
    const auto offer = SecondDroneOffer();
    if (!offer || !offer->Enabled || offer->Place) {
        return;  // placing is the construction mode's own business
    }
    const std::int32_t level = _replica->SecondDroneLevel();
    const auto quote = _couponRules->QuoteDrone(level, CouponStoreLevel(), true);
    Request request;
    request.Action = Ads::Shared::RewardedAdAction::RedeemCoupons;
    request.Benefit = Benefit::SecondDrone;
    // The level and cost that the offer was based on travel with the request, so it states exactly
    // which purchase was meant.
    request.ExpectedDroneLevel = level;
    request.ExpectedCost = quote.Cost;
    if (!SubmitCoupon(std::move(request))) {
        Warn(AwaitCouponSyncText);
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
