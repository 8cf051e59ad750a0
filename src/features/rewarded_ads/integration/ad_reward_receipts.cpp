/*
 * Turns line-feed separated text into reward receipts and keeps one process-wide atomic count of
 * returns to the foreground, which callers compare with an earlier reading.
 */
#include "features/rewarded_ads/integration/ad_reward_receipts.hpp"

#include <atomic>
#include <string>

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {

namespace {
std::atomic<std::int64_t> foreground{0};
}

std::vector<Shared::AdRewardRecoveryReceipt> AdRewardReceipts::Parse(std::string_view text) {
    std::vector<Shared::AdRewardRecoveryReceipt> receipts;
    std::size_t start = 0;
    // The start may equal the size: after "a\n" it is 2, substr gives an empty line there, and
    // with no further line feed the loop ends.
    while (start <= text.size()) {
        const auto end = text.find('\n', start);
        const auto line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (auto receipt = Shared::AdRewardRecoveryReceipt::Parse(line)) {
            receipts.push_back(std::move(*receipt));
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return receipts;
}

std::vector<Shared::AdRewardRecoveryReceipt> AdRewardReceipts::Parse(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        // The added line feed keeps two elements from running together; an element that holds a
        // line feed itself counts as several lines.
        text += line + "\n";
    }
    return Parse(std::string_view(text));
}

std::int64_t AdRewardReceipts::ForegroundGeneration() noexcept { return foreground.load(); }
void AdRewardReceipts::NotifyForeground() noexcept { foreground.fetch_add(1); }

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
