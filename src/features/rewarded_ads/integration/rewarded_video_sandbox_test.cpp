// The rewarded-video driver against the real ad sandbox process: a verified video pays on host and guest, a
// sandbox killed mid-video ends the round with a player text and the next round plays, the video's frames,
// and the continuity player's "surface" gap stream.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "features/rewarded_ads/integration/ad_gap_telemetry_pump.hpp"
#include "features/rewarded_ads/integration/ad_sandbox_client.hpp"
#include "features/rewarded_ads/integration/rewarded_video.hpp"
#include "features/rewarded_ads/shared/ad_feedback.hpp"
#include "features/rewarded_ads/testing/ad_host_for_tests.hpp"
#include "features/rewarded_ads/testing/ad_router_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {
namespace {

using Shared::AdFeedbackText;
using Shared::RewardedAdAction;
using Shared::RewardedAdPlacement;

// Drives the real video driver and a sandbox client, with plain fields in place of the game's
// frame interval and audio pause. The driver's callbacks capture the fixture, so its fields must
// outlive Video.
struct SandboxVideo : ::testing::Test {
    std::string Directory;
    std::shared_ptr<AdSandboxClient> Sandbox;
    std::unique_ptr<IsolatedMediationRewardedVideo> Video;
    std::int32_t Interval = 1;
    bool Audio = false;
    // Empty while a round runs, so a test can tell a pending result from a failed one.
    std::optional<bool> Verified;
    std::string Message;

    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/pwk-ad-video-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        Directory = pattern;
        Sandbox = std::make_shared<AdSandboxClient>(PWK_AD_SANDBOX_EXECUTABLE, Directory, "verify", 300);
        RewardedVideoOptions options;
        // No Availability callback is set, so these settings must match the registration below, or
        // Show returns false.
        options.Settings = MediationSettings{1, "Pellowick", "k", 7, MediationPlacementKind::Test};
        options.Registration = {1, 100, 200};
        // Without a room the driver takes no lease, and Interval would stay at 1.
        options.HasMultiplayerRoom = true;
        options.ProcessApi = Sandbox;
        options.ContinuityFactory = [this] { return RewardedAdContinuity::Create(*Sandbox, true); };
        // At 60 frames a second, the cap of 10 drawn frames raises the interval from 1 to 6, since
        // 60 / 6 = 10.
        options.RenderingLeaseFactory = [this] {
            return std::make_unique<RewardedAdRenderingLease>([this] { return Interval; },
                                                              [this](std::int32_t v) { Interval = v; },
                                                              [] { return 60; }, [] { return 60.0; });
        };
        options.ReadAudioPause = [this] { return Audio; };
        options.WriteAudioPause = [this](bool paused) { Audio = paused; };
        Video = std::make_unique<IsolatedMediationRewardedVideo>(std::move(options));
    }
    void TearDown() override {
        // The driver goes first, because its disposal may still call the sandbox, and its
        // continuity handle refers to the client without owning it. The directory is removed after
        // both.
        Video.reset();
        Sandbox.reset();
        std::filesystem::remove_all(Directory);
    }

    bool Show(const Shared::RewardedAdTicket& ticket = {}) {
        // Cleared before the call, because a round that fails to prepare reports its result inside
        // Show.
        Verified.reset();
        return Video->Show(ticket, [this](bool verified, const std::string& message) {
            Verified = verified;
            Message = message;
        });
    }
    // Ticks the driver as a main loop would until `condition` holds (at most 5 s).
    bool TickUntil(const std::function<bool()>& condition) {
        // Each pass ticks before it tests the condition, and the 10 ms sleep is well below the
        // driver's 0.1 s poll interval.
        for (int i = 0; i < 500; ++i) {
            Video->Tick();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

// Follows a reward from end to end: the guest reserves a ticket, watches the video, then claims
// with that ticket. Room and driver are stepped separately, and the test itself carries the result
// from one to the other.
TEST_F(SandboxVideo, AVerifiedVideoPaysOnHostAndGuest) {
    Testing::AdRouterRoom room;
    room.StartHost();
    auto& guest = room.JoinGuest("guest");
    ASSERT_TRUE(room.StepUntil([&] { return guest.Ads->IsReady; }));
    auto reserve = Testing::AdHost::Request(RewardedAdAction::Reserve, RewardedAdPlacement::FiveMinuteIncome, "reserve-1");
    ASSERT_EQ(room.Send(guest, reserve).Result.Status, Networking::Protocol::CommandResultStatus::Accepted);
    ASSERT_TRUE(room.StepUntil([&] { return guest.Ads->Capture().Tickets.size() == 1; }));
    const auto ticket = guest.Ads->Capture().Tickets[0];

    ASSERT_TRUE(Show(ticket));
    ASSERT_TRUE(TickUntil([&] { return Video->IsPresenting(); }));
    EXPECT_EQ(Interval, 6);  // the room keeps simulating while drawing slows down
    EXPECT_TRUE(Audio);
    ASSERT_TRUE(TickUntil([&] { return Verified.has_value(); }));
    ASSERT_TRUE(*Verified) << Message;
    // The driver releases its holds before it calls back, so both values are already restored when
    // the result arrives.
    EXPECT_EQ(Interval, 1);
    EXPECT_FALSE(Audio);

    // Copies the reservation to keep its placement, then changes the request id and action and
    // adds the ticket.
    auto claim = reserve;
    claim.RequestId = "claim-1";
    claim.Action = RewardedAdAction::Claim;
    claim.TicketId = ticket.Id;
    ASSERT_EQ(room.Send(guest, claim).Result.Status, Networking::Protocol::CommandResultStatus::Accepted);
    auto& host = room.Device(Runtime::Testing::BenchRoom::HostId);
    // The income must show on the host and on the guest, so the room is stepped until both
    // balances agree.
    EXPECT_TRUE(room.StepUntil([&] {
        return host.Economy->GetBalance(Testing::Cash::Primary) == room.Income &&
               guest.Economy->GetBalance(Testing::Cash::Primary) == room.Income;
    }));
}

TEST_F(SandboxVideo, ASandboxKilledMidVideoEndsTheRoundAndTheNextOnePlays) {
    // Long enough that the video is still playing when the kill arrives.
    Sandbox->VideoMs = 3000;
    ASSERT_TRUE(Show());
    ASSERT_TRUE(TickUntil([&] { return Video->IsPresenting(); }));
    ASSERT_EQ(::kill(Sandbox->ChildPid(), SIGKILL), 0);
    ASSERT_TRUE(TickUntil([&] { return Verified.has_value(); }));
    EXPECT_FALSE(*Verified);
    // The driver may notice the death through the lost continuity or through the polled state.
    // These fail with different errors, so either text is accepted.
    EXPECT_TRUE(Message == AdFeedbackText::Get(AdFeedbackText::Interrupted) ||
                Message == AdFeedbackText::Get(AdFeedbackText::Unavailable))
        << Message;
    EXPECT_FALSE(Video->Busy());
    EXPECT_FALSE(Audio);
    EXPECT_EQ(Interval, 1);

    // The same driver and client are used again, which shows that the failed round left nothing
    // behind that blocks a new one.
    Sandbox->VideoMs = 200;
    ASSERT_TRUE(Show());
    ASSERT_TRUE(TickUntil([&] { return Verified.has_value(); }));
    EXPECT_TRUE(*Verified) << Message;
}

TEST_F(SandboxVideo, TheVideosFramesAdvanceWhileItShows) {
    Sandbox->VideoMs = 1000;
    ASSERT_TRUE(Show());
    ASSERT_TRUE(TickUntil([&] { return Video->IsPresenting(); }));
    const auto first = Sandbox->ReadFrame(Video->NativeToken());
    ASSERT_TRUE(first);
    // The driver is not ticked during this wait, so the frames must advance without it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto later = Sandbox->ReadFrame(Video->NativeToken());
    ASSERT_TRUE(later);
    EXPECT_GT(later->index, first->index);
    EXPECT_NE(later->rgb, first->rgb);
    EXPECT_EQ(later->durationMs, 1000);
    // Saved now, because the driver's token returns to 0 when the round ends.
    const auto token = Video->NativeToken();
    ASSERT_TRUE(TickUntil([&] { return Verified.has_value(); }));
    EXPECT_FALSE(Sandbox->ReadFrame(token));  // released
}

// Calls the sandbox directly as a continuity player, without the driver. The state goes from 0
// (preparing) to 1 (ready), and to 2 (lost) after the end.
TEST_F(SandboxVideo, ASecondEndOfAContinuityIsCountedOnTheSurfaceStream) {
    const auto token = Sandbox->BeginAd(true);
    ASSERT_GT(token, 0);
    EXPECT_EQ(Sandbox->AdState(token), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_EQ(Sandbox->AdState(token), 1);
    Sandbox->EndAd(token);
    EXPECT_EQ(Sandbox->AdState(token), 2);
    // One end is normal and leaves no gap to read; only the second one below is counted.
    EXPECT_FALSE(Sandbox->ReadGapBatch("surface"));
    Sandbox->EndAd(token);

    std::vector<std::string> submitted;
    // Both clocks are fixed, and the submit callback returns true to accept the event. The batch
    // is then acknowledged, which the last check confirms by finding the stream empty.
    AdGapTelemetryPump pump(
        std::make_unique<AdSandboxGapSource>(*Sandbox),
        [&](const std::string& name, const std::string& id, std::int64_t, const Shared::AnalyticsFields&) {
            submitted.push_back(name + " " + id);
            return true;
        },
        [] { return 0.0; }, [] { return std::int64_t{1}; });
    pump.PollNow();
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(submitted[0], "surface_double_cancel_gated ad-gap:surface:surface-1:0");
    EXPECT_FALSE(Sandbox->ReadGapBatch("surface"));  // acknowledged
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
