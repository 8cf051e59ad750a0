#include "session/store_day/spine/store_day_services.hpp"

#include <gtest/gtest.h>

#include "features/personal/shared/wire_records.hpp"
#include "features/progression/shared/business_operating_effects.hpp"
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
    EXPECT_EQ(personal.FindLocalProgress(), nullptr);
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

// Without the wardrobe, the claw machines, the car order, the flyers, the business tree or the street traffic the
// other features go on as in a store without them: no outfit effect, no machine, nobody carrying, no cart, no road.
TEST(StoreDayServicesTest, TheOutfitsMachinesCarriersTreeAndRoadAnswerAsAbsentWhileUnfilled) {
    const StoreDayServices services;
    EXPECT_FALSE(services.ArrestsBarehanded("p1"));
    EXPECT_FALSE(services.LocalArrestsBarehanded());
    EXPECT_EQ(services.Recovery("p1", 3000), 3000) << "a recovery no outfit shortens";
    EXPECT_EQ(services.DirectTransfer("p1"), 0);
    EXPECT_EQ(services.AmountBonus("p1"), 0);
    EXPECT_EQ(services.Outfit("p1"), "");

    EXPECT_FALSE(services.PlayingClaw());
    services.LeaveClaw();
    EXPECT_FALSE(services.OperatesClaw("p1"));
    const auto recovery = services.ClawOrphanRecovery();
    EXPECT_TRUE(recovery.Accepted());
    EXPECT_TRUE(recovery.Events().empty());

    EXPECT_FALSE(services.CarriesCarOrderCarton("p1"));
    EXPECT_FALSE(services.CarriesFlyers("p1"));
    EXPECT_FALSE(services.PushesCart("p1"));
    EXPECT_FALSE(services.HostEffects().BulkFlyers);
    EXPECT_EQ(services.HostEffects().PlayerCartCapacity, 0);
    EXPECT_FALSE(services.ClientEffects().BulkFlyers);

    EXPECT_TRUE(services.RoadActorsNow().empty());
    EXPECT_TRUE(services.CrossingObstaclesNow().empty());
    EXPECT_TRUE(services.TruckObstaclesNow().empty());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
