/*
 * Carries reward receipts from the source to a saved claim and back to an acknowledgement. A scan
 * puts matching receipts into the open map; each ready tick then asks for every open ticket
 * whether its claim is saved, and either acknowledges it or sends the claim, once per scan.
 * Entries leave the map by acknowledgement or refusal, and a refused ticket is barred from later
 * scans.
 */
#include "features/rewarded_ads/integration/ad_reward_recovery.hpp"

#include "core/foundation/errors.hpp"
#include "features/rewarded_ads/integration/ad_reward_receipts.hpp"
#include "features/rewarded_ads/shared/ad_feedback.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {

AdRewardRecovery::AdRewardRecovery(IAdRewardReceiptSource& source, std::string accountId, std::string storeKey,
                                   std::string playerId, AdRewardRecoveryHooks hooks)
    : _source(source), _account(std::move(accountId)), _store(std::move(storeKey)), _player(std::move(playerId)),
      _hooks(std::move(hooks)) {
    if (!_hooks.Claim) throw Foundation::ArgumentNullError("claim");
    if (!_hooks.ClaimSaved) throw Foundation::ArgumentNullError("claimSaved");
}

void AdRewardRecovery::Scan(std::int64_t utcMs) {
    for (auto& [ticket, open] : _open) {
        open.Sent = false;
    }
    for (auto& receipt : AdRewardReceipts::Parse(_source.ReadRewardReceipts(AdRewardReceipts::MaximumAgeMs))) {
        // The check against the open map also covers a ticket listed twice in one read: the first
        // line wins.
        if (!receipt.Matches(_account, _store, _player) || receipt.Expires() <= utcMs ||
            _refused.contains(receipt.Ticket) || _open.contains(receipt.Ticket)) {
            continue;
        }
        // Copied first, because moving the receipt into the entry takes its Ticket along.
        const auto ticket = receipt.Ticket;
        _open.emplace(ticket, Open{std::move(receipt), false});
    }
}

void AdRewardRecovery::Tick(double nowSeconds, bool ready, std::int64_t utcMs) {
    if (auto reason = _gate.Take(nowSeconds, ready)) {
        _lastReason = std::move(*reason);
        Scan(utcMs);
    }
    if (!ready) {
        return;
    }
    bool recovered = false;
    for (auto it = _open.begin(); it != _open.end();) {
        auto& open = it->second;
        // Asked before sending, so a claim sent in this tick is acknowledged in a later one at the
        // earliest. When the acknowledgement fails, the entry stays and the next ready tick tries
        // again without a new claim.
        if (_hooks.ClaimSaved(it->first)) {
            // Only a claim that survives a restart lets the advert process forget its receipt.
            if (_source.AckRewardReceipt(open.Receipt.Ticket, open.Receipt.AccountHash, open.Receipt.StoreKey)) {
                ++_recovered;
                recovered = true;
                if (_acknowledged) {
                    _acknowledged(open.Receipt);
                }
                it = _open.erase(it);
                continue;
            }
        } else if (!open.Sent) {
            open.Sent = true;
            _hooks.Claim(open.Receipt);
        }
        ++it;
    }
    // One text per tick, however many receipts were recovered in it.
    if (recovered && _hooks.Notify) {
        _hooks.Notify(Shared::AdFeedbackText::Get(Shared::AdFeedbackText::RewardRecovered));
    }
}

// The receipt still lies with the source, so erasing alone would let the next scan open it again.
void AdRewardRecovery::ClaimRefused(const std::string& ticket) {
    _open.erase(ticket);
    _refused.insert(ticket);
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
