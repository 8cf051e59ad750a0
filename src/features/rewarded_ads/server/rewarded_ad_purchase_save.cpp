// Pending purchases and owed refunds in the save: a host restarted inside a purchase's 30 seconds still knows
// the debit, and pays each owed refund once.

#include <set>

#include "core/foundation/errors.hpp"
#include "core/protocol/network_identity_rules.hpp"
#include "features/rewarded_ads/server/rewarded_ad_authority.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Server {

namespace {

using Multiplayer::Core::NetworkIdentityRules;
using Shared::RewardedAdWire;

// The range is 1 to MaximumBalance, both ends included. Purchases and refunds share it, so a zero
// price is refused in either list.
bool ValidPrice(std::int32_t price) { return price >= 1 && price <= Shared::AdCouponProfile::MaximumBalance; }

[[noreturn]] void Invalid() { throw Foundation::ArgumentError("Invalid coupon purchases.", "save"); }

}  // namespace

// Appends to the lists of the save it is given and clears neither. The deadline goes out as an
// absolute time, so time spent shut down still counts against the purchase.
void RewardedAdAuthority::SavePurchases(Shared::RewardedAdSave& save) const {
    for (const auto& [player, purchase] : _pending) {
        save.Purchases.push_back({player, purchase.Original, purchase.Price, purchase.Deadline});
    }
    // The map key is left out of the save; RestorePurchases numbers the refunds afresh.
    for (const auto& [key, refund] : _refunds) {
        save.Refunds.push_back({refund.Player, refund.RequestId, refund.Price});
    }
}

// Fills a separate book and returns it, leaving _pending and _refunds alone. A bad entry therefore
// throws before live state has changed, however many good entries came before it.
RewardedAdAuthority::PurchaseBook RewardedAdAuthority::RestorePurchases(const Shared::RewardedAdSave& save) const {
    PurchaseBook book;
    if (save.Purchases.size() > MaximumPendingPurchases) {
        Invalid();
    }
    // Pending is keyed by player and can't show that two players hold the same target, so targets
    // are collected separately.
    std::set<std::string> targets;
    for (const auto& saved : save.Purchases) {
        const auto& request = saved.Request;
        // As the debit left them: one purchase per player and per target, of a benefit bought in two steps.
        if (!NetworkIdentityRules::IsValidStableId(saved.PlayerId) ||
            !NetworkIdentityRules::IsValidStableId(request.RequestId) || !RewardedAdWire::Valid(request.Placement) ||
            request.Action != Shared::RewardedAdAction::RedeemCoupons || !RewardedAdWire::Defined(request.Benefit) ||
            !RewardedAdWire::RequiresSavedPayment(request.Benefit) || !ValidPrice(saved.Price) ||
            saved.DeadlineUtc <= 0 || book.Pending.contains(saved.PlayerId) ||
            !targets.insert(TargetOf(request.Benefit)).second) {
            Invalid();
        }
        book.Pending.emplace(saved.PlayerId, Pending(request, saved.Price, saved.DeadlineUtc));
    }
    // Keys restart at 1 in saved order. A running number, unlike the request id, lets two players'
    // refunds with the same id both stay in the book.
    std::uint64_t key = 0;
    for (const auto& saved : save.Refunds) {
        if (!NetworkIdentityRules::IsValidStableId(saved.PlayerId) ||
            !NetworkIdentityRules::IsValidStableId(saved.RequestId) || !ValidPrice(saved.Price)) {
            Invalid();
        }
        book.Refunds.emplace(++key, Refund{saved.PlayerId, saved.RequestId, saved.Price});
    }
    return book;
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Server
