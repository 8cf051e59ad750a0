#pragma once

// Recovery of coupon-advert rewards that finished while the game could not claim them: the receipt context handed
// to the advert process, the receipt line it writes back, and when to scan for receipts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "features/rewarded_ads/shared/rewarded_ad_wire.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Shared {

struct AdRewardRecoveryReceipt {
    static constexpr std::int64_t RetentionMs = 604'800'000;
    static constexpr std::int32_t MaximumClaims = 512;

    std::string Ticket;
    std::string AccountHash;
    std::string StoreKey;
    std::string PlayerHash;
    std::string Session;
    std::int32_t Role = 0;  // 0 no room, 1 host, 2 guest
    std::int32_t Placement = 3;
    std::int32_t Flags = 0;
    std::int64_t Space = 0;
    std::int64_t At = 0;
    bool Late = false;
    std::int64_t LateDelayMs = 0;

    // Lower-case SHA-256 of the text's UTF-8 bytes.
    static std::string Hash(std::string_view text);
    static bool Hex(std::string_view text, std::size_t length) noexcept;
    // "ticket|account hash|store key|player hash|session|role|3", or none for a bad part.
    static std::optional<std::string> Context(const RewardedAdTicket* ticket, std::string_view accountId,
                                              std::string_view storeKey, std::string_view sessionId, std::int32_t role);
    // A 10-field line, or a 12-field late line; none for anything else.
    static std::optional<AdRewardRecoveryReceipt> Parse(std::string_view line);
    bool Matches(std::string_view accountId, std::string_view storeKey, std::string_view playerId) const;
    // OverflowError past the 64-bit range.
    std::int64_t Expires() const;
    // The reward-claim entry "ticket:expiry" of a coupon profile.
    static bool ValidClaim(std::string_view entry) noexcept;
    static std::int64_t ClaimExpiry(std::string_view entry);
};

// When to look for receipts: at start-up, when the advert process reports a foreground return or a
// notification, and every 5 seconds otherwise.
class AdRewardRecoveryScanGate {
public:
    static constexpr double PollSeconds = 5.0;

    void Observe(std::int64_t foregroundCounter, std::int64_t notificationCounter);
    std::optional<std::string> Take(double nowSeconds, bool ready);

private:
    std::int64_t _foreground = 0;
    std::int64_t _notification = 0;
    double _nextPoll = 0.0;
    std::optional<std::string> _pending{"startup"};
};

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Shared
