// Rewarded adverts and coupons in the running store: the benefit plans the host hands the authority, one coupon
// request in flight on a guest whose profile was imported, and one checkpoint request per advert revision.

#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

namespace Ads = Features::RewardedAds;
using Ads::Shared::CouponBenefit;
using Ads::Shared::RewardedAdAction;
using Testing::StoreRoom;

// Each test gets a fresh room of one host and one joined guest with personal files on disk. SetUp
// does not wait for the guest's profile import, so a test that sends a coupon request first steps
// until Imported() holds.
class RewardedAdsWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The new id in the folder name keeps personal files of different tests, or of runs at the
        // same time, apart.
        root = std::filesystem::temp_directory_path() / ("pwk-ads-" + Crypto::NewGuidHex());
        Testing::StoreRoomOptions options;
        options.Rules.WardrobeRows = DataTables::Testing::DefaultCatalog().Load<DataTables::WardrobeItemData>("wardrobe");
        options.PersonalFolders = root;
        options.SaveProtection = protection;
        room.emplace(std::move(options));
        room->AddHost();
        room->AddGuest("guest1");
        room->StartHost();
        room->Join(room->Guest());
    }
    void TearDown() override {
        // The room goes before its folder, so nothing in it still uses the personal files while
        // they are deleted.
        room.reset();
        // With an error code remove_all reports a failed deletion instead of throwing, so leftover
        // files do not fail a test.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    RewardedAdsWiring& Host() { return room->Host().Store->RewardedAds(); }
    RewardedAdsWiring& Guest() { return room->Guest().Store->RewardedAds(); }
    // Steps the room until the condition holds or the given seconds run out. Both devices'
    // personal progress is ticked at the bench's time before the condition is read, so each
    // reading sees the state after that tick.
    bool StepUntil(const std::function<bool()>& condition, double seconds = 10.0) {
        return room->StepUntil([&] {
            room->Host().Store->PersonalProgress().Tick(room->Bench().Now());
            room->Guest().Store->PersonalProgress().Tick(room->Bench().Now());
            return condition();
        }, seconds);
    }

    std::filesystem::path root;
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection =
        Persistence::Testing::RandomProtection();
    // Optional because the room needs the folder chosen in SetUp, and because TearDown must end it
    // before the fixture itself is destroyed.
    std::optional<StoreRoom> room;
};

TEST_F(RewardedAdsWiringTest, BenefitsNeedAnOpenStoreOrAreRefusedAsUnavailable) {
    ASSERT_NE(Host().Authority(), nullptr);
    // Only the host builds an authority; a guest reaches it through requests and its replica.
    EXPECT_EQ(Guest().Authority(), nullptr);
    struct Case {
        CouponBenefit Benefit;
        std::string_view Reason;
    };
    for (const Case& c : {Case{CouponBenefit::Customers, RewardedAdsWiring::OpenFirstText},
                          Case{CouponBenefit::Income, RewardedAdsWiring::UnavailableText},
                          Case{CouponBenefit::EmployeeTraining, RewardedAdsWiring::UnavailableText}}) {
        SCOPED_TRACE(static_cast<int>(c.Benefit));
        const auto plan = Host().PlanCouponBenefit("guest1", c.Benefit);
        // An empty plan would mean that the store has nothing to do for the benefit. A refusal is
        // a plan that is present but not accepted and carries the text for the player as its
        // detail.
        ASSERT_TRUE(plan.has_value());
        EXPECT_FALSE(plan->Accepted()) << "the store is still in preparation";
        EXPECT_EQ(plan->Detail(), c.Reason);
    }
    EXPECT_TRUE(Host().FlushAdProgress().Accepted()) << "no progress to flush before the day opens";
}

TEST_F(RewardedAdsWiringTest, OneCouponRequestIsInFlightAtATime) {
    std::vector<std::string> warnings;
    auto subscription = Guest().Warned().Subscribe([&](std::string_view text) { warnings.emplace_back(text); });
    Ads::Shared::RewardedAdRequest reserve;
    reserve.Action = RewardedAdAction::Reserve;
    // The same request is sent again once the import is done, so the missing session is what
    // refuses it here.
    EXPECT_FALSE(Guest().SubmitCoupon(reserve)) << "nothing is sent before a personal session is open";

    ASSERT_TRUE(StepUntil([&] { return room->Guest().Store->PersonalProgress().Imported(); }));
    ASSERT_TRUE(Guest().SubmitCoupon(reserve));
    EXPECT_TRUE(Guest().CouponRequestInFlight());
    EXPECT_FALSE(Guest().SubmitCoupon(reserve)) << "a second request waits for the first one's answer";
    // The wait asks only for a free gate, so the test holds whether the host accepts or refuses
    // the reservation.
    ASSERT_TRUE(StepUntil([&] { return !Guest().CouponRequestInFlight(); }));
    EXPECT_TRUE(Guest().SubmitCoupon(reserve)) << "the answer frees the gate";
}

TEST_F(RewardedAdsWiringTest, TheHostAsksForOneCheckpointPerAdvertRevision) {
    // The personal progress asks through the same request; only the advert step's requests are counted here.
    std::vector<std::uint32_t> requested;
    // Raised only around the direct call below, so a request counts only when it is raised before
    // RequestCheckpointOnChange returns.
    bool advertStep = false;
    const auto asked = room->Host().Checkpoint->CheckpointRequested().Subscribe([&] {
        if (advertStep) {
            requested.push_back(Host().Authority()->Revision());
        }
    });
    auto advert = [&] {
        advertStep = true;
        Host().RequestCheckpointOnChange();
        advertStep = false;
    };
    for (int i = 0; i < 5; ++i) {
        advert();
    }
    EXPECT_EQ(requested.size(), 1u) << "an unchanged revision asks nothing more";
    // The guest's reservation changes the advert state, or leaves it as it was when refused.
    ASSERT_TRUE(StepUntil([&] { return room->Guest().Store->PersonalProgress().Imported(); }));
    Ads::Shared::RewardedAdRequest reserve;
    reserve.Action = RewardedAdAction::Reserve;
    ASSERT_TRUE(Guest().SubmitCoupon(reserve));
    ASSERT_TRUE(StepUntil([&] {
        // The advert step runs inside the condition, so it sees the revision after each step of
        // the room and not just the final one.
        advert();
        return !Guest().CouponRequestInFlight() && room->Settled();
    }));
    for (int i = 0; i < 5; ++i) {
        advert();
    }
    // Neighbours are compared because a repeated revision would follow directly on itself. If the
    // reservation was refused and the revision stayed, one entry remains and the loop has nothing
    // to compare.
    for (std::size_t i = 1; i < requested.size(); ++i) {
        EXPECT_NE(requested[i], requested[i - 1]) << "one request per revision";
    }
    EXPECT_EQ(requested.back(), Host().Authority()->Revision());
}

TEST_F(RewardedAdsWiringTest, TheSecondDroneIsOfferedOnceTheFirstIsAtItsTopLevelAndPlacedOnceBought) {
    ASSERT_TRUE(StepUntil([&] { return room->Guest().Store->PersonalProgress().Imported() && room->Settled(); }));
    const auto& rules = Guest().CouponRules();
    ASSERT_TRUE(rules);
    const std::int32_t top = rules->MaximumDroneLevel();
    ASSERT_GE(top, 4);
    // The guest's replica as the host would send it.
    auto replicate = [&](std::int32_t first, std::int32_t second) {
        // Starting from the captured state keeps every other field as it was, so only the two
        // drone levels differ between cases. The change stays on the guest; the host's authority
        // is untouched.
        auto state = Guest().Replica()->Capture();
        state.DroneLevel = first;
        state.SecondDroneLevel = second;
        Guest().Replica()->Stage(Networking::Protocol::Mapping::RecordJson::Write(state))->Commit();
    };
    // With a top level of 4 the cases are 3/0, 4/0 and 4/1: no offer, no offer, then an enabled
    // offer to place the pad. The last one leaves the replica at 4/1 for the checks after the
    // loop.
    const struct {
        std::int32_t First, Second;
        std::optional<RewardedAdsWiring::SecondDroneOfferText> Offer;
    } cases[] = {
        {top - 1, 0, std::nullopt},           // the first drone is not at its top level
        {top, 0, std::nullopt},               // the store level does not reach the second drone's yet
        // Bought beside a first drone at the packaged table's top level: its pad is not placed yet.
        {top, 1, RewardedAdsWiring::SecondDroneOfferText{"放置", true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.First) + "/" + std::to_string(c.Second));
        replicate(c.First, c.Second);
        const auto offer = Guest().SecondDroneOffer();
        ASSERT_EQ(offer.has_value(), c.Offer.has_value());
        if (offer) {
            EXPECT_EQ(offer->Label, c.Offer->Label);
            EXPECT_EQ(offer->Enabled, c.Offer->Enabled);
            EXPECT_EQ(offer->Place, c.Offer->Place);
        }
    }
    // The replica checks the host's state against the same top level.
    auto below = Guest().Replica()->Capture();
    below.DroneLevel = top - 1;
    below.SecondDroneLevel = 1;
    // Stage itself throws, before any Commit, so the replica still holds the last case's levels.
    EXPECT_THROW(Guest().Replica()->Stage(Networking::Protocol::Mapping::RecordJson::Write(below)),
                 Foundation::ArgumentError);
    // Neither a placing nor a missing offer is bought; busy coupon work is told.
    std::vector<std::string> warnings;
    auto subscription = Guest().Warned().Subscribe([&](std::string_view text) { warnings.emplace_back(text); });
    // The offer is now a placing, which sends no redemption. After the next replicate there is no
    // offer at all, and that call stays silent too.
    Guest().PurchaseSecondDrone();
    replicate(top - 1, 0);
    Guest().PurchaseSecondDrone();
    EXPECT_FALSE(Guest().CouponRequestInFlight());
    EXPECT_TRUE(warnings.empty());
    Ads::Shared::RewardedAdRequest reserve;
    reserve.Action = RewardedAdAction::Reserve;
    // The reservation keeps coupon work busy, with no room step in between that could bring its
    // answer.
    ASSERT_TRUE(Guest().SubmitCoupon(reserve));
    Guest().PurchaseSecondDrone();
    // The replica still gives no offer here, yet the warning comes, so busy work is reported
    // whether or not there is something to buy.
    EXPECT_EQ(warnings, std::vector<std::string>{std::string(RewardedAdsWiring::CouponSyncingText)});
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
