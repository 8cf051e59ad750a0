/*
 * Checks the trial offer in two steps: first its texts alone, then the built prompt with its
 * buttons pressed. The second step counts accepted offers, so it proves that accepting runs the
 * action once and dismissing runs none.
 */
#include <gtest/gtest.h>

#include "features/rewarded_ads/ui/coupon_prompts.hpp"

#include "engine/core/engine_fixture_for_tests.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {
namespace {

// The cases cover a whole number ending in zero, one decimal, a rounded value and zero: 100 s is
// 1.666 minutes and reads 1.67, while 600 s must keep the zero of 10.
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

class EmployeeTrialPromptTest : public Engine::Testing::EngineTest {};

TEST_F(EmployeeTrialPromptTest, TheLayoutShowsTheOfferAndItsButtonsAcceptOrDismiss) {
    auto& root = Pellowick::Ui::Testing::RootWithViews(_engine, "Prompts", {{EmployeeTrialPromptTemplate()}});
    auto& prompt = root.Show<EmployeeTrialPromptView>();
    // Stops the test here if the layout left a part unset, since the lines below dereference them.
    ASSERT_TRUE(prompt.Title && prompt.Description && prompt.PriceLabel && prompt.RoleIcon && prompt.Accept &&
                prompt.Dismiss);
    int accepted = 0;
    const auto icon = std::make_shared<Engine::Sprite>("employee.icon.restocker");
    prompt.Present("补货员", 600, 2, icon, [&] { ++accepted; });
    EXPECT_EQ(prompt.RoleIcon->Sprite(), icon);
    EXPECT_TRUE(prompt.RoleIcon->Object().ActiveSelf());
    EXPECT_EQ(prompt.Title->Text(), "补货员试用");
    EXPECT_EQ(prompt.Description->Text(), "10 分钟");
    EXPECT_EQ(prompt.PriceLabel->Text(), "2  试用");
    prompt.Accept->Press();
    EXPECT_EQ(accepted, 1);
    EXPECT_FALSE(prompt.IsOpen()) << "accepting closes the prompt first";

    // Shows the prompt again after it closed, with no icon this time, so the icon object hidden
    // here was active in the first offer.
    auto& again = root.Show<EmployeeTrialPromptView>();
    again.Present("保安", 900, 3, nullptr, [&] { ++accepted; });
    EXPECT_FALSE(again.RoleIcon->Object().ActiveSelf()) << "a role without an icon shows none";
    again.Dismiss->Press();
    EXPECT_FALSE(again.IsOpen());
    EXPECT_EQ(accepted, 1) << "dismissing redeems nothing";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
