#include "session/store_day/spine/store_day_services.hpp"

#include <gtest/gtest.h>

#include "features/personal/shared/wire_records.hpp"
#include "session/store_day/spine/personal_session.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

// Unfilled slots answer as a store without the feature: a device without a personal session spends and saves
// nothing, litter may appear, no call holds the tutorial, nothing is reported and no advert attempt is named.
TEST(StoreDayServicesTest, EmptySlotsAnswerAsTheFeatureAbsent) {
    const StoreDayServices services;
    auto& personal = services.Personal();
    EXPECT_TRUE(personal.PersonalBusy()) << "nothing may spend without a personal session";
    EXPECT_FALSE(personal.Imported());
    EXPECT_FALSE(personal.CouponImported());
    EXPECT_FALSE(personal.SessionId().has_value());
    EXPECT_TRUE(personal.CareerStoreKey().empty());
    EXPECT_EQ(personal.PersonalStore(), nullptr);
    EXPECT_EQ(personal.OperationJournal(), nullptr);
    EXPECT_FALSE(personal.LocalProgress().has_value());
    EXPECT_FALSE(personal.SavePersonalProgress(1.0));
    EXPECT_FALSE(personal.StagePersonalIntent(711, "request", 1, "{}"));
    EXPECT_GT(personal.AdUtcNow(), 0);
    Features::Personal::Shared::PersonalProgressFact fact;
    EXPECT_FALSE(services.NextFact(fact));

    EXPECT_TRUE(services.LitterMayAppear());
    EXPECT_FALSE(services.BossCallWaiting());
    EXPECT_FALSE(services.Title().has_value());
    EXPECT_EQ(services.PlayersOnline(), 0);
    EXPECT_EQ(services.Front(), nullptr);
    EXPECT_EQ(services.NewAdAttempt("welfare", "coupon"), "");
    services.CouponEvent("ad_requested", "coupon", 0);
    services.AdFlowEvent("entry_clicked", "attempt", "", nullptr, 0, 0.0);
    services.CriticalEvent("ad_main_maps_scan", "id", {});
    services.AdShowing(true);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
