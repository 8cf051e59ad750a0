// The rewarded-video driver over a scripted advert process and a hand-driven clock: outcomes by the flags read,
// time limits, holds given back, disposal; and the render-rate lease.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/rewarded_ads/integration/rewarded_video.hpp"
#include "features/rewarded_ads/shared/ad_feedback.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {
namespace {

using Shared::AdFeedbackText;
using E = Shared::IsolatedAdError;
using F = Shared::IsolatedAdFlags;

// Answers the reads in order (the last one repeats); token 0 in a scripted state means "the request's token".
struct ScriptedApi final : IIsolatedAdProcessApi {
    // A nullopt entry answers "no state". An empty list answers every read with a started state of
    // the asked token, so a round gets past its start but no further.
    std::vector<std::optional<IsolatedAdState>> States;
    // A test that sets this to 0 plays a start the process refused.
    std::int32_t StartToken = 5;
    // Index of the next answer. It runs on past the end of States, so a test that swaps the script
    // in mid-round sets it back to 0.
    std::size_t Reads = 0;
    // The order of the calls that open or end a request; reads are not recorded, so tests can
    // compare the whole list.
    std::vector<std::string> Calls;

    std::int32_t Start(const MediationSettings&) override {
        Calls.push_back("start");
        return StartToken;
    }
    std::optional<IsolatedAdState> ReadState(std::int32_t token) override {
        if (States.empty()) {
            IsolatedAdState started;
            started.token = token;
            started.flags = F::Started;
            return started;
        }
        // The index is clamped to the last entry: with three states the reads take 0, 1, 2, 2 and
        // so on. The entry is copied, so stamping the token below leaves the script as written.
        auto state = States[std::min(Reads++, States.size() - 1)];
        if (state && state->token == 0) state->token = token;
        return state;
    }
    void Cancel(std::int32_t) override { Calls.push_back("cancel"); }
    void Release(std::int32_t) override { Calls.push_back("release"); }
    void Detach(std::int32_t) override { Calls.push_back("detach"); }
};

// The token is left at its default for ScriptedApi to fill in. The child pid defaults to a nonzero
// value because a loaded state with pid 0 ends the round as a protocol error.
IsolatedAdState S(std::int32_t flags, E error = E::None, std::int32_t childPid = 10) {
    IsolatedAdState state;
    state.flags = flags;
    state.error = static_cast<std::int32_t>(error);
    state.childPid = childPid;
    return state;
}

struct Driver {
    // Seconds. Nothing but Run moves it, so time limits are reached without real waiting.
    double Now = 0.0;
    // What the continuity check answers: 1 lets the round go on, 0 keeps it waiting until the
    // prepare limit, 2 ends it as lost.
    std::int32_t ContinuityState = 1;
    bool Audio = false;
    std::int32_t Interval = 1;
    // Shared with the driver under test, so a test can still change the script and read Calls
    // after the options were moved away.
    std::shared_ptr<ScriptedApi> Api = std::make_shared<ScriptedApi>();
    std::vector<std::string> Stages;
    std::vector<Shared::AdGapEvent> Gaps;
    int Finished = 0;
    bool Verified = false;
    std::string Message;
    // Declared last and so destroyed first, while the members its callbacks write to are still
    // alive.
    std::unique_ptr<IsolatedMediationRewardedVideo> Video;

    // The callbacks capture this, so a Driver has to stay where it was built; moving it would
    // leave them pointing at the old object.
    explicit Driver(bool room = false) {
        RewardedVideoOptions options;
        options.Settings = MediationSettings{1, "Pellowick", "k", 7, MediationPlacementKind::Test};
        options.Registration = {1, 100, 200};
        options.MonotonicSeconds = [this] { return Now; };
        options.HasMultiplayerRoom = room;
        options.ProcessApi = Api;
        options.ContinuityFactory = [this] {
            return std::make_unique<RewardedAdContinuity>([] { return 3; }, [this](std::int32_t) { return ContinuityState; },
                                                          [](std::int32_t) {});
        };
        options.RenderingLeaseFactory = [this] {
            // The lease reads and writes Interval with target 60 and refresh 60, so from 1 it sets
            // 6, the first row of IntervalTable.
            return std::make_unique<RewardedAdRenderingLease>([this] { return Interval; },
                                                              [this](std::int32_t v) { Interval = v; },
                                                              [] { return 60; }, [] { return 60.0; });
        };
        options.ReadAudioPause = [this] { return Audio; };
        options.WriteAudioPause = [this](bool paused) { Audio = paused; };
        options.Observe = [this](const std::string& stage) { Stages.push_back(stage); };
        options.GapObserved = [this](const Shared::AdGapEvent& gap) { Gaps.push_back(gap); };
        Video = std::make_unique<IsolatedMediationRewardedVideo>(std::move(options));
    }

    bool Show() {
        return Video->Show({}, [this](bool verified, const std::string& message) {
            // Counted rather than flagged, so a result delivered twice shows as 2.
            ++Finished;
            Verified = verified;
            Message = message;
        });
    }
    // Ticks every 0.1 s until the round ends or `seconds` have passed.
    void Run(double seconds) {
        // Tick comes before the clock moves, so the first tick sees the time of the call to Show.
        // A round still busy at the end is left running, which lets a test look at it half way and
        // call Run again.
        for (const double end = Now + seconds; Video->Busy() && Now <= end; Now += 0.1) {
            Video->Tick();
        }
    }
    bool Saw(const std::string& stage) const { return std::find(Stages.begin(), Stages.end(), stage) != Stages.end(); }
};

TEST(RewardedVideo, OutcomesByTheFlagsRead) {
    const auto lp = F::Started | F::Prepared | F::Loaded;
    // The last state of a row repeats, so a row with a lone S(lp) stays loaded and the clock alone
    // ends it, after 300 s. The two "recovering" rows end on the same error; an earlier read with
    // DetachedPending is what changes the message.
    const struct {
        const char* name;
        std::vector<std::optional<IsolatedAdState>> states;
        std::int32_t continuity;
        bool verified;
        const char* key;  // nullptr: verified, empty message
        const char* stage;
    } cases[] = {
        {"closed, verified and terminal over three reads",
         {S(lp | F::Closed), S(lp | F::Closed | F::Verified), S(lp | F::Closed | F::Verified | F::Terminal)}, 1, true,
         nullptr, "reward_verified"},
        {"verified with rejected", {S(lp | F::Verified | F::Rejected), S(lp | F::Verified | F::Rejected | F::Closed | F::Terminal)},
         1, false, AdFeedbackText::RewardRejected, "closed_without_verification"},
        {"terminal without verification", {S(lp | F::Closed | F::Terminal)}, 1, false, AdFeedbackText::ReceiptMissing,
         "closed_without_verification"},
        {"failed with error 0", {S(lp | F::Failed | F::Terminal)}, 1, false, AdFeedbackText::Unavailable, "isolated_failed"},
        {"loaded without a child pid", {S(lp, E::None, 0)}, 1, false, AdFeedbackText::Unavailable, "protocol_error"},
        {"flags out of range", {S(2048)}, 1, false, AdFeedbackText::Unavailable, "protocol_error"},
        {"no state", {std::nullopt}, 1, false, AdFeedbackText::Unavailable, "protocol_error"},
        {"binder died", {S(F::Started | F::Failed | F::Terminal, E::BinderDied, 0)}, 1, false, AdFeedbackText::Interrupted,
         "isolated_failed"},
        {"recovering after a detached request", {S(F::Started | F::DetachedPending), S(F::Started | F::Terminal, E::Recovering)},
         1, false, AdFeedbackText::PreviousAdPending, "isolated_failed"},
        {"recovering", {S(F::Started | F::Terminal, E::Recovering)}, 1, false, AdFeedbackText::Recovering, "isolated_failed"},
        {"page overflow", {[] { auto s = S(F::Started | F::Failed | F::Terminal, E::ShowFailed); s.failReason = "page_overflow"; return s; }()},
         1, false, AdFeedbackText::Gated, "isolated_failed"},
        {"failure without terminal for 5 s", {S(lp | F::Failed, E::ShowFailed)}, 1, false, AdFeedbackText::Unavailable,
         "retirement_receipt_timeout"},
        {"detached by the process", {S(lp | F::DetachedPending | F::Terminal)}, 1, false, AdFeedbackText::LatePending,
         "detached_pending"},
        {"loaded, then 300 s", {S(lp)}, 1, false, AdFeedbackText::LatePending, "detached_pending"},
        {"never prepared in 60 s", {S(F::Started)}, 1, false, AdFeedbackText::TimedOut, "init_timeout"},
        {"prepared, not loaded in 30 s", {S(F::Started | F::Prepared)}, 1, false, AdFeedbackText::TimedOut, "load_timeout"},
        {"continuity not ready in 10 s", {}, 0, false, AdFeedbackText::TimedOut, "prepare_timeout"},
        {"continuity lost", {}, 2, false, AdFeedbackText::Unavailable, "continuity_lost"},
    };
    for (const auto& c : cases) {
        // A new Driver for each row, so that stages, clock and counts do not carry over.
        Driver d;
        d.Api->States = c.states;
        d.ContinuityState = c.continuity;
        ASSERT_TRUE(d.Show()) << c.name;
        // Longer than the longest limit in the table, 300 s, so each row has time to end by
        // itself.
        d.Run(400.0);
        EXPECT_EQ(d.Finished, 1) << c.name;
        EXPECT_EQ(d.Verified, c.verified) << c.name;
        EXPECT_EQ(d.Message, c.key ? AdFeedbackText::Get(c.key) : "") << c.name;
        EXPECT_TRUE(d.Saw(c.stage)) << c.name;
        // The audio pause started as false and must be back there however the round ended.
        EXPECT_FALSE(d.Audio) << c.name;
        EXPECT_FALSE(d.Video->Busy()) << c.name;
    }
}

TEST(RewardedVideo, VerifiedAndRejectedInOneReadObservesTheRejectionOnly) {
    Driver d;
    d.Api->States = {S(F::Started | F::Prepared | F::Loaded | F::Verified | F::Rejected | F::Closed | F::Terminal)};
    d.Show();
    d.Run(1.0);
    EXPECT_TRUE(d.Saw("reward_rejected"));
    EXPECT_FALSE(d.Saw("reward_verified"));
}

TEST(RewardedVideo, ARequestOfAnotherTokenIsIgnored) {
    Driver d;
    auto other = S(F::Started | F::Prepared | F::Loaded | F::Closed | F::Verified | F::Terminal);
    // Differs from the start token 5, and being nonzero it is not replaced by ScriptedApi.
    other.token = 99;
    d.Api->States = {other};
    d.Show();
    d.Run(2.0);
    // These flags would finish a round of the right token at once, so still being busy shows they
    // were not applied.
    EXPECT_TRUE(d.Video->Busy());
    EXPECT_TRUE(d.Video->IsPresenting());
}

TEST(RewardedVideo, ARoomRoundLowersTheRenderRateAndGivesEverythingBack) {
    Driver d(true);
    // Neither Closed nor Terminal, so the round holds here while the lowered rate and the paused
    // audio are checked.
    d.Api->States = {S(F::Started | F::Prepared | F::Loaded | F::Shown)};
    d.Show();
    d.Run(0.5);
    EXPECT_TRUE(d.Video->IsPresenting());
    EXPECT_EQ(d.Interval, 6);
    EXPECT_TRUE(d.Audio);
    d.Api->States = {S(F::Started | F::Prepared | F::Loaded | F::Shown | F::Closed | F::Verified | F::Terminal)};
    // With a single state the clamp would pick it anyway; the reset keeps the new script starting
    // at its first entry if it grows.
    d.Api->Reads = 0;
    d.Run(0.5);
    EXPECT_TRUE(d.Verified);
    EXPECT_EQ(d.Interval, 1);
    EXPECT_FALSE(d.Audio);
    EXPECT_EQ(d.Api->Calls, (std::vector<std::string>{"start", "release"}));  // verified: released, not cancelled
}

TEST(RewardedVideo, AFailedRoundCancelsAndAStartRefusedReportsThePrepareGapOnlyWithoutANativeRequest) {
    Driver failed;
    failed.Api->States = {S(F::Started | F::Failed | F::Terminal, E::LoadFailed)};
    failed.Show();
    failed.Run(1.0);
    // The failed request is cancelled first and released after, unlike a verified one, which is
    // released alone.
    EXPECT_EQ(failed.Api->Calls, (std::vector<std::string>{"start", "cancel", "release"}));
    EXPECT_TRUE(failed.Gaps.empty());  // a native request existed

    Driver refused;
    refused.Api->StartToken = 0;
    refused.Show();
    refused.Run(1.0);
    EXPECT_TRUE(refused.Saw("start_failed"));
    // An assertion that stops the test, as the lines below index into Gaps.
    ASSERT_EQ(refused.Gaps.size(), 1u);
    EXPECT_EQ(refused.Gaps[0].event, "ad-prepare-no-native-snapshot");
    EXPECT_EQ(refused.Gaps[0].failureReason, "start_failed");
    EXPECT_EQ(refused.Gaps[0].rejectedRequests, 0);
}

TEST(RewardedVideo, DisposalWhileWaitingReportsOneGapAndNoResult) {
    Driver d;
    // Holds the round before its start; the 1 s run stays well under the 10 s prepare limit, so
    // the disposal is what ends it.
    d.ContinuityState = 0;
    d.Show();
    d.Run(1.0);
    d.Video->Dispose();
    // The second call must not add a second gap.
    d.Video->Dispose();
    EXPECT_EQ(d.Finished, 0);
    ASSERT_EQ(d.Gaps.size(), 1u);
    EXPECT_EQ(d.Gaps[0].failureReason, "disposed_before_start");
    EXPECT_FALSE(d.Show());
}

TEST(RewardedVideo, ShowRefusesWhileBusyOrUnavailable) {
    Driver d;
    // Keeps the first round waiting, so the second Show meets a busy driver.
    d.ContinuityState = 0;
    EXPECT_TRUE(d.Show());
    EXPECT_FALSE(d.Show());
    // Thrown although a round is running: the missing callback is checked before the busy state.
    EXPECT_THROW(d.Video->Show({}, nullptr), Foundation::ArgumentNullError);

    RewardedVideoOptions options;
    options.ProcessApi = std::make_shared<ScriptedApi>();
    IsolatedMediationRewardedVideo unconfigured(options);
    EXPECT_EQ(unconfigured.UnavailableReason(), "广告尚未配置，请稍后再试。");
    options.InternetReachable = [] { return false; };
    // The settings are still missing here, so this also shows that the lack of a network is
    // reported ahead of the missing configuration.
    IsolatedMediationRewardedVideo offline(options);
    EXPECT_EQ(offline.UnavailableReason(), "观看广告需要联网。");
    EXPECT_FALSE(offline.Show({}, [](bool, const std::string&) {}));
}

TEST(RenderingLease, IntervalTable) {
    // From interval 1 with a target named, the result is about ten frames a second: 60 / 6 = 10,
    // 30 / 3 = 10, and 144 needs 15 because 144 / 14 is still above ten. An interval already
    // higher, 8 against 6, is kept. A refresh of 0 or NaN does not disturb a named target.
    const struct {
        std::int32_t current, target;
        double refresh;
        std::int32_t expected;
    } cases[] = {{1, 60, 60, 6}, {1, 30, 60, 3}, {1, 0, 120, 3}, {1, 144, 144, 15}, {8, 60, 60, 8},
                 {1, 60, 0, 6},  {1, 60, std::numeric_limits<double>::quiet_NaN(), 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(RewardedAdRenderingLease::CalculateAndroidInterval(c.current, c.target, c.refresh), c.expected)
            << c.current << " " << c.target << " " << c.refresh;
    }
}

TEST(RenderingLease, RestoresOnlyItsOwnInterval) {
    std::int32_t interval = 1;
    auto lease = [&] {
        return RewardedAdRenderingLease([&] { return interval; }, [&](std::int32_t v) { interval = v; }, [] { return 60; },
                                        [] { return 60.0; });
    };
    {
        // The end of this scope destroys the lease, and that is what puts the interval back.
        auto own = lease();
        own.Begin();
        EXPECT_EQ(interval, 6);
    }
    EXPECT_EQ(interval, 1);
    {
        auto changed = lease();
        changed.Begin();
        interval = 4;  // someone else's change during the advert
    }
    // The lease had written 6 and finds 4, so it leaves the value alone instead of restoring 1.
    EXPECT_EQ(interval, 4);
    EXPECT_THROW(RewardedAdRenderingLease({}, [](std::int32_t) {}, [] { return 1; }, [] { return 1.0; }),
                 Foundation::ArgumentNullError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
