#include <gtest/gtest.h>

#include "features/rewarded_ads/ui/coupon_prompts.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {
namespace {

TEST(TrialPromptTexts, MinutesKeepAtMostTwoDecimals) {
    const struct {
        std::int32_t seconds;
        const char* description;
    } cases[] = {{600, "10 分钟"}, {90, "1.5 分钟"}, {100, "1.67 分钟"}, {0, "0 分钟"}};
    for (const auto& c : cases) {
        EXPECT_EQ(TrialPromptTexts::For("收银员", c.seconds, 3).Description, c.description) << c.seconds;
    }
    const auto texts = TrialPromptTexts::For("收银员", 600, 3);
    EXPECT_EQ(texts.Title, "收银员试用");
    EXPECT_EQ(texts.Price, "3  试用");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
