// Store analytics in the running store: the host reports its day from the commits it publishes, once, and the
// coupon flow's builders follow the advert attempt in progress.

#include "session/store_day/wiring/analytics/analytics_wiring.hpp"

#include <gtest/gtest.h>

#include "session/store_day/testing/recording_analytics_for_tests.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Testing::RecordingCriticalAnalytics;
using Testing::StoreRoom;

class AnalyticsWiringTest : public ::testing::Test {
protected:
    // The front is the application's, given to the store's composition.
    void Start() {
        Testing::StoreRoomOptions options;
        options.Analytics = front;
        options.AnalyticsStoreId = "store-9";
        room.emplace(std::move(options));
        room->AddHost();
        room->StartHost();
    }
    AnalyticsWiring& Analytics() { return room->Host().Store->Analytics(); }

    std::shared_ptr<RecordingCriticalAnalytics> front = std::make_shared<RecordingCriticalAnalytics>();
    std::optional<StoreRoom> room;
};

TEST_F(AnalyticsWiringTest, HostReportsTheOpeningOnceFromItsCommits) {
    Start();
    ASSERT_NE(Analytics().StoreObserver(), nullptr);
    room->PriceAndOpen(room->Host());
    ASSERT_TRUE(room->StepUntil([&] { return room->Settled(); }));
    room->StepFor(1.0);

    const auto opened = front->Named("store_day_opened");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->Get<std::int32_t>("business_day"), 1);
    EXPECT_EQ(opened[0]->Get<std::string>("store_id"), "store-9");
    EXPECT_GT(opened[0]->Get<std::int64_t>("commit_revision"), 0);
    EXPECT_FALSE(front->Named("tutorial_milestone").empty());
    // A second binding keeps the one observer of the session.
    auto* observer = Analytics().StoreObserver();
    auto& host = room->Host();
    host.Store->UnbindScene();
    host.Store->BindScene(*host.Engine, host.Engine->Scenes().ActiveScene());
    EXPECT_EQ(Analytics().StoreObserver(), observer);
}

TEST_F(AnalyticsWiringTest, AdvertFlowNeedsAnAttemptAndNamesWhatIsUnknown) {
    Start();
    front->Events.clear();
    Analytics().TrackAdFlow("entry_clicked", "op-1", "none", nullptr, 0, -2.0);
    EXPECT_TRUE(front->Events.empty());

    Analytics().AdAttempt() = "attempt-1";
    Analytics().TrackAdFlow("reward_applied", "op-1", "none", nullptr, 7, -2.0);
    ASSERT_EQ(front->Events.size(), 1u);
    const auto& flow = front->Events[0];
    EXPECT_EQ(flow.Name, "ad_flow");
    EXPECT_EQ(flow.Id, "attempt-1:reward_applied:op-1");
    EXPECT_EQ(flow.Get<std::string>("source"), "unknown");
    EXPECT_EQ(flow.Get<std::string>("benefit"), "unknown");
    EXPECT_EQ(flow.Get<double>("duration_seconds"), 0.0);
    EXPECT_EQ(flow.Get<std::int32_t>("raw_error_code"), 7);
    EXPECT_EQ(flow.Get<std::string>("participation_session_id").size(), 32u);

    const auto context = AnalyticsWiring::NewAdContext("welfare", "coupon");
    const std::string other = "attempt-2";
    Analytics().TrackAdFlow("claim_submitted", "op-2", "none", &other, 0, 1.5, &context);
    EXPECT_EQ(front->Events[1].Get<std::string>("source"), "welfare");
    EXPECT_EQ(front->Events[1].Get<std::string>("ad_attempt_id"), "attempt-2");

    Analytics().TrackCoupon("ad_requested", "coupon", 1);
    Analytics().TrackCoupon("welfare_viewed", "open", 0);
    EXPECT_EQ(front->Events[2].Get<std::string>("ad_attempt_id"), "attempt-1");
    EXPECT_FALSE(front->Events[3].Has("ad_attempt_id"));
    EXPECT_FALSE(front->Events[3].Get<bool>("after_120_views"));
}

TEST(AnalyticsWiringGuestTest, WithoutFrontOrAuthorityNothingIsObserved) {
    StoreRoom room;
    room.AddHost();
    auto& guest = room.AddGuest("guest1");
    room.StartHost();
    room.Join(guest);
    EXPECT_EQ(room.Host().Store->Analytics().StoreObserver(), nullptr);  // no front was given
    guest.Store->Analytics().ConfigureAnalytics(std::make_shared<RecordingCriticalAnalytics>(), std::nullopt);
    guest.Store->Analytics().BeginStoreAnalytics();
    EXPECT_EQ(guest.Store->Analytics().StoreObserver(), nullptr);  // a guest runs no store authority
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
