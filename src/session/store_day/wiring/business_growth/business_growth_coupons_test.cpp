// The advert coupons the host's business growth and boss phone answer.

#include <gtest/gtest.h>

#include "features/events/server/begging_authority.hpp"
#include "features/rewarded_ads/server/rewarded_ad_authority.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/testing/store_day_fixtures_for_tests.hpp"
#include "session/store_day/testing/store_host_for_tests.hpp"
#include "session/store_day/wiring/begging/begging_wiring.hpp"
#include "session/store_day/wiring/boss_phone/boss_phone_wiring.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using namespace Testing;
using Features::RewardedAds::Shared::CouponBenefit;
using Features::RewardedAds::Shared::RewardedAdRequest;
using Pellowick::Server::Commands::AuthorityCommandRejection;

// The host over the packaged store balance.
struct CouponHost : StoreHost {
    CouponHost() : StoreHost(StoreBalance()) {}
};

// Only the benefit and the day are filled in. The target employee keeps its default, so this suits
// benefits that do not name one.
RewardedAdRequest Redeem(CouponBenefit benefit, std::int32_t day) {
    RewardedAdRequest request;
    request.Benefit = benefit;
    request.ExpectedBusinessDay = day;
    return request;
}

// Calls the installed callbacks directly and compares the rejection and its text, because two
// different refusals can share the same rejection code.
TEST(BusinessCouponBenefitTest, EachBenefitGoesThroughItsOwnCheckOnTheDayItWasAskedFor) {
    CouponHost host;
    auto* ads = host.session.RewardedAds().Authority();
    auto* growth = host.session.BusinessGrowth();
    ASSERT_NE(ads, nullptr);
    ASSERT_NE(growth, nullptr);
    ASSERT_TRUE(growth->BusinessRules()->Enabled());
    // An empty std::function throws when called, so the three callbacks are asserted before the
    // cases use them.
    ASSERT_TRUE(ads->BusinessBenefit && ads->OperatingExperienceBenefit && ads->BeggingRescueBenefit)
        << "the store's adverts are answered by business growth and the boss phone";

    struct Case {
        CouponBenefit Benefit;
        std::int32_t Day;
        AuthorityCommandRejection Rejection;
        const char* Detail;
    };
    // The host is on day 1. The first two rows differ in the day alone: day 2 stops at the day
    // check, while day 1 gets through to the procurement plan and its own refusal. Income on day 1
    // passes the day check and ends in the default case.
    const Case cases[] = {
        {CouponBenefit::Procurement, 2, AuthorityCommandRejection::Conflict, "营业日已改变，请重试"},
        {CouponBenefit::Procurement, 1, AuthorityCommandRejection::InvalidPayload, "该福利已下架"},
        {CouponBenefit::Income, 1, AuthorityCommandRejection::InvalidPayload, "未知福利"},
    };
    for (const auto& c : cases) {
        const auto plan = ads->BusinessBenefit("host", Redeem(c.Benefit, c.Day));
        EXPECT_FALSE(plan.Accepted()) << c.Detail;
        EXPECT_EQ(plan.Rejection(), c.Rejection) << c.Detail;
        EXPECT_EQ(plan.Detail(), c.Detail);
    }

    // This coupon is answered by the boss phone, which makes its own day check: day 3 is not the
    // host's day, so its own text comes back.
    const auto rescue = ads->BeggingRescueBenefit("host", Redeem(CouponBenefit::BeggingRescue, 3));
    EXPECT_EQ(rescue.Rejection(), AuthorityCommandRejection::Conflict);
    EXPECT_EQ(rescue.Detail(), BossPhoneWiring::RescueDayChanged);

    auto* begging = host.session.Begging().Authority();
    ASSERT_NE(begging, nullptr);
    ASSERT_TRUE(begging->IncomeMultiplier);
    // A multiplier of 1 leaves begging income as it is.
    EXPECT_EQ(begging->IncomeMultiplier(), 1) << "no rescue running";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
