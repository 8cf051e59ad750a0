/*
 * Checks that parsing drops broken lines and keeps the order of the others, and that one
 * foreground notification raises the counter by one.
 */
#include <gtest/gtest.h>

#include "features/rewarded_ads/integration/ad_reward_receipts.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {
namespace {

using Shared::AdRewardRecoveryReceipt;

std::string Line(char ticket) {
    return std::string(32, ticket) + "|" + AdRewardRecoveryReceipt::Hash("account") + "|" + std::string(64, 'c') +
           "|" + AdRewardRecoveryReceipt::Hash("alice") + "|" + std::string(32, 'd') + "|0|3|7|1780286400000|176";
}

TEST(AdRewardReceipts, DropsOnlyTheLinesThatDoNotParse) {
    // The parser sees four lines here: two receipts, "broken" and the empty one after the last
    // line feed.
    const auto receipts = AdRewardReceipts::Parse(Line('a') + "\nbroken\n" + Line('b') + "\n");
    ASSERT_EQ(receipts.size(), 2u);
    EXPECT_EQ(receipts[0].Ticket, std::string(32, 'a'));
    EXPECT_EQ(receipts[1].Ticket, std::string(32, 'b'));
    EXPECT_TRUE(AdRewardReceipts::Parse(std::string_view()).empty());
    // The counter belongs to the whole process, so the test compares with a reading instead of a
    // fixed number.
    const auto before = AdRewardReceipts::ForegroundGeneration();
    AdRewardReceipts::NotifyForeground();
    EXPECT_EQ(AdRewardReceipts::ForegroundGeneration(), before + 1);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
