#pragma once

// Reading the advert process's reward receipts into the game, and the generation counters that tell the callers
// when a new scan is worth doing (fed into AdRewardRecoveryScanGate).

#include <cstdint>
#include <string_view>
#include <vector>

#include "features/rewarded_ads/shared/ad_recovery_receipt.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {

struct AdRewardReceipts {
    static constexpr std::int64_t MaximumAgeMs = Shared::AdRewardRecoveryReceipt::RetentionMs;

    // The receipts of a text of lines separated by line feeds; lines that do not parse are dropped, the order kept.
    static std::vector<Shared::AdRewardRecoveryReceipt> Parse(std::string_view text);
    static std::vector<Shared::AdRewardRecoveryReceipt> Parse(const std::vector<std::string>& lines);

    // Raised whenever the application returns to the foreground; only grows.
    static std::int64_t ForegroundGeneration() noexcept;
    static void NotifyForeground() noexcept;
};

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
