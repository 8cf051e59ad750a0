#pragma once

// Claiming advert rewards that arrived while the game could not take them (a game killed after verification, a
// late reward, a lost room): when the scan gate allows, read the advert process's receipts of this account,
// store and player, claim each ticket from the host, and only once the personal progress file on disk holds the
// claim acknowledge the receipt to the advert process and tell the player "已补发上次广告奖励". A game that
// dies between claim and acknowledgement finds the claim saved on its next start and only acknowledges.
// Main thread only.

#include <cstdint>
#include <functional>
#include <utility>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "features/rewarded_ads/shared/ad_recovery_receipt.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {

// The advert process's receipt calls.
class IAdRewardReceiptSource {
public:
    virtual ~IAdRewardReceiptSource() = default;
    // Lines younger than `maxAgeMs`; empty when the process cannot be reached.
    virtual std::vector<std::string> ReadRewardReceipts(std::int64_t maxAgeMs) = 0;
    // True when the receipt was removed.
    virtual bool AckRewardReceipt(const std::string& ticket, const std::string& accountHash,
                                  const std::string& storeKey) = 0;
};

struct AdRewardRecoveryHooks {
    // Sends the claim of the receipt's ticket to the host; repeats are answered from the host's receipts.
    std::function<void(const Shared::AdRewardRecoveryReceipt&)> Claim;
    // The personal progress file on disk, read back and verified, holds the claim of this ticket.
    std::function<bool(const std::string& ticket)> ClaimSaved;
    // Shows a player text.
    std::function<void(const std::string&)> Notify;
};

class AdRewardRecovery {
public:
    // ArgumentNullError "claim", "claimSaved".
    AdRewardRecovery(IAdRewardReceiptSource& source, std::string accountId, std::string storeKey,
                     std::string playerId, AdRewardRecoveryHooks hooks);

    // The advert process's foreground and notification counters.
    void Observe(std::int64_t foregroundCounter, std::int64_t notificationCounter) { _gate.Observe(foregroundCounter, notificationCounter); }
    // `ready`: the personal session is up and claims can be sent. A scan sends every open claim again.
    void Tick(double nowSeconds, bool ready, std::int64_t utcMs);
    // Told of each receipt the advert process removed after its claim was saved (null: nobody).
    void OnAcknowledged(std::function<void(const Shared::AdRewardRecoveryReceipt&)> acknowledged) {
        _acknowledged = std::move(acknowledged);
    }
    // The host refused this ticket's claim: it is left alone until the next start.
    void ClaimRefused(const std::string& ticket);

    std::size_t OpenCount() const noexcept { return _open.size(); }
    // Why the last scan ran ("startup", "foreground", "notification", "poll"); empty before the first.
    const std::string& LastScanReason() const noexcept { return _lastReason; }
    std::int32_t RecoveredCount() const noexcept { return _recovered; }

private:
    struct Open {
        Shared::AdRewardRecoveryReceipt Receipt;
        bool Sent = false;
    };

    void Scan(std::int64_t utcMs);

    IAdRewardReceiptSource& _source;
    std::string _account, _store, _player;
    AdRewardRecoveryHooks _hooks;
    Shared::AdRewardRecoveryScanGate _gate;
    std::map<std::string, Open> _open;  // by ticket
    std::set<std::string> _refused;
    std::int32_t _recovered = 0;
    std::string _lastReason;
    std::function<void(const Shared::AdRewardRecoveryReceipt&)> _acknowledged;
};

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
