// What the store keeps of advert rounds beyond the coupon: the stability counts and the maps scan of each round's
// end, the round's diagnostic line, the receipt context, late and unreadable receipts, and the room samples and
// gap events once gap telemetry is installed.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <utility>

#include "features/rewarded_ads/shared/ad_feedback.hpp"
#include "session/store_day/testing/recording_analytics_for_tests.hpp"
#include "session/store_day/wiring/analytics/analytics_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_round_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using namespace AdRoundTesting;

// Each ending is fed straight into CompleteAdRound as a hand-built state, so no advert has to run.
// The cases run in order within a pass and depend on it: surface counts remembered from one case
// are the baseline for the next, while the recorder and the log are emptied in between.
TEST_F(AdRoundTest, ARoundsEndCountsItsStabilityAndRecordsTheMapsScan) {
    auto& host = room->Host();
    using Surface = Ads::Integration::IsolatedAdSurfaceDiagnostics;
    // Only the arguments differ between cases. The fixed fields come back in the expectations:
    // rounds 4 becomes "idx=4", and the 400 lines, 12 libraries and 3 leaks reappear in the scan
    // event.
    auto state = [](std::int32_t flags, std::int32_t error, bool reusable, Surface surface, std::int32_t pid) {
        IsolatedAdState s;
        s.flags = flags;
        s.error = error;
        s.reusable = reusable;
        s.diagnostic = true;
        s.mainPid = pid;
        s.childPid = 90'002;
        s.rounds = 4;
        s.mapsScanLines = 400;
        s.mapsSoCount = 12;
        s.mapsLeakCount = 3;
        s.recycleReason = "tls_high";
        s.surfaceDiagnostics = surface;
        return s;
    };
    // The state carries its error as a plain number, so the enum value is converted once here.
    const std::int32_t cancelled = static_cast<std::int32_t>(Ads::Shared::IsolatedAdError::Cancelled);
    for (const bool critical : {true, false}) {
        // Surface counts are per advert process: each pass has its own.
        const std::int32_t pid = critical ? 90'001 : 90'011;
        // Surface numbers arrive as running totals and leave as differences. Within one process
        // the spare total goes 2, then 3, so the first two cases count 2 and 1; the blocked total
        // stays at 1 and counts 1, then 0. The third case reports lower totals and must count 0,
        // not a negative number. A round that is still detached counts as neither verified nor
        // failed, while a round with no state at all counts as failed.
        const struct {
            const char* Name;
            std::optional<IsolatedAdState> State;
            bool Verified;
            std::array<std::int32_t, 4> Counts;  // verified, failed, spare, blocked
            std::int32_t Recycle;
            bool MapsScan;
            std::string Line;  // part of the "ad-round" line; empty: no line
        } cases[] = {
            {"verified", state(Watched | F::Verified | F::Terminal, 0, false, {"spare", 2, 1}, pid), true,
             {1, 0, 2, 1}, 1, true,
             "idx=4 childPid=90002 mainPid=" + std::to_string(pid) +
                 " tls_main=-1 tls_child=-1 pss_main_kb=-1 pss_child_kb=-1 threads_main=-1 threads_child=-1 "
                 "result=Verified failReason=none surface=spare recycle=tls_high"},
            // Only what the same advert process added since is counted again.
            {"detached", state(F::Started | F::DetachedPending, 0, true, {"", 3, 1}, pid), false, {0, 0, 1, 0}, 0,
             false, "result=DetachedPending failReason=none surface=normal"},
            {"cancelled", state(F::Started | F::Terminal, cancelled, true, {"blocked", 0, 0}, pid), false,
             {0, 1, 0, 0}, 0, true, "result=Cancelled failReason=Cancelled surface=blocked"},
            {"no state", std::nullopt, false, {0, 1, 0, 0}, 0, false, ""},
        };
        // The two recorder types take the same events, but only the critical one is expected to
        // receive an id with the scan.
        std::shared_ptr<Testing::RecordingAnalytics> front =
            critical ? std::make_shared<Testing::RecordingCriticalAnalytics>()
                     : std::make_shared<Testing::RecordingAnalytics>();
        host.Store->Analytics().ConfigureAnalytics(front, std::string("store-1"));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (critical ? " critical" : ""));
            // Without this the checks for exactly one event would also find those of the case
            // before.
            front->Events.clear();
            log->Clear();
            Ads(host).CompleteAdRound(c.State, c.Verified);
            const auto counts = front->Named("ad_stability_count");
            ASSERT_EQ(counts.size(), 1u);
            EXPECT_EQ(counts[0]->Get<std::int32_t>("round_count"), 1);
            EXPECT_EQ(counts[0]->Get<std::int32_t>("verified_count"), c.Counts[0]);
            EXPECT_EQ(counts[0]->Get<std::int32_t>("failed_count"), c.Counts[1]);
            EXPECT_EQ(counts[0]->Get<std::int32_t>("surface_spare_used_count"), c.Counts[2]);
            EXPECT_EQ(counts[0]->Get<std::int32_t>("surface_blocked_count"), c.Counts[3]);
            // The leak count follows the state, not the scan event: the detached case sends no
            // scan and still counts 3.
            EXPECT_EQ(counts[0]->Get<std::int32_t>("maps_leak_count"), c.State ? 3 : 0);
            EXPECT_EQ(counts[0]->Get<std::int32_t>("recycle_count"), c.Recycle);
            const auto scans = front->Named("ad_main_maps_scan");
            // Must stop the test on a mismatch, because the checks below index the first scan.
            ASSERT_EQ(scans.size(), c.MapsScan ? 1u : 0u);
            if (c.MapsScan) {
                EXPECT_EQ(scans[0]->Get<std::int32_t>("ad_maps_scan_lines"), 400);
                EXPECT_EQ(scans[0]->Get<std::int32_t>("ad_maps_so_count"), 12);
                EXPECT_EQ(scans[0]->Get<std::int32_t>("ad_maps_leak_count"), 3);
                EXPECT_EQ(scans[0]->Get<std::string>("ad_device_model"), "unknown") << "no gap telemetry in the store";
                EXPECT_EQ(scans[0]->Id.has_value(), critical);
                if (critical) {
                    EXPECT_TRUE(scans[0]->Id->starts_with("ad-maps:"));
                    // The prefix "ad-maps:" is 8 characters, followed by a 32-character id, 40 in
                    // all.
                    EXPECT_EQ(scans[0]->Id->size(), 8u + 32u);
                    EXPECT_GT(scans[0]->Time, 0);
                }
            }
            const bool lined = log->Contains("ad-round idx=");
            EXPECT_EQ(lined, !c.Line.empty());
            if (!c.Line.empty()) {
                // The emptiness check guards the failure text, since back() on an empty vector is
                // undefined.
                EXPECT_TRUE(log->Contains(c.Line)) << (log->Lines().empty() ? "" : log->Lines().back());
            }
        }
    }
    // Without scanned lines the leak count is unknown, and a recycle reason outside the known ones is not logged.
    auto front = std::make_shared<Testing::RecordingAnalytics>();
    host.Store->Analytics().ConfigureAnalytics(front, std::string("store-1"));
    // A process id not used above, so no surface totals from the earlier passes are subtracted
    // here.
    auto unscanned = state(F::Started | F::Terminal, 0, false, {}, 90'021);
    // The state still carries 3 leaks from the helper; with no scanned lines the event below must
    // say -1 instead of repeating that 3.
    unscanned.mapsScanLines = 0;
    unscanned.recycleReason = "rm -rf /";
    log->Clear();
    Ads(host).CompleteAdRound(unscanned, false);
    // A scan of zero lines is still reported, it just has no usable leak count.
    ASSERT_EQ(front->Named("ad_main_maps_scan").size(), 1u);
    EXPECT_EQ(front->Named("ad_main_maps_scan")[0]->Get<std::int32_t>("ad_maps_leak_count"), -1);
    EXPECT_TRUE(log->Contains("recycle=none"));
    EXPECT_EQ(RewardedAdsWiring::SafeAdRecycleReason("round_limit"), "round_limit");
}

// Plays a real guest round to its end and only then calls CompleteAdRound by hand, so that the
// revision and lease noted at the round's start are there to compare with.
TEST_F(AdRoundTest, TheRoundLineComparesTheRoomRevisionAndTheGuestsLeaseWithTheRoundsStart) {
    auto& guest = room->Guest();
    ASSERT_TRUE(Ads(guest).EarnCoupon());
    ASSERT_TRUE(Watching(guest));
    // Read while the advert is still being watched, before the reward can move the room on. The
    // line has to name this value, not the revision current when it is written.
    const auto before = guest.Store->Composition()->Client()->Replication().AppliedRevision();
    guestAds->Flags = Watched | F::Verified | F::Terminal;
    // Waits for both the tip and the idle state, so the round's own ending has finished before the
    // log is cleared.
    ASSERT_TRUE(Step([&] { return guestTips.Saw(RewardedAdsWiring::CouponEarnedText) && !Ads(guest).CouponBusy(); }));
    IsolatedAdState state;
    state.flags = Watched | F::Verified | F::Terminal;
    state.diagnostic = true;
    log->Clear();
    Ads(guest).CompleteAdRound(state, true);
    EXPECT_TRUE(log->Contains("room_rev_before=" + std::to_string(before) + " room_rev_after=")) << log->Lines().back();
    // The revision after the round is not fixed by the test; it only has to be a known one, and -1
    // would mean none was found.
    EXPECT_FALSE(log->Contains("room_rev_after=-1"));
    EXPECT_TRUE(log->Contains("guest_lease_ok=true")) << "the lease held through the round";

    // The host's own rounds record no lease.
    ASSERT_TRUE(Ads(room->Host()).EarnCoupon());
    ASSERT_TRUE(Watching(room->Host()));
    log->Clear();
    // The guest's state is reused unchanged, so the different lease value comes from the device
    // and not from the input.
    Ads(room->Host()).CompleteAdRound(state, true);
    EXPECT_TRUE(log->Contains("guest_lease_ok=unknown"));
}

// The context starts with the ticket id and ends with the role and a 3. The role is 1 on the host
// and 2 on the guest, so the host's ends in "|1|3".
TEST_F(AdRoundTest, TheReceiptContextNamesTheRoleThatMayClaimTheReward) {
    for (auto* device : {&room->Host(), &room->Guest()}) {
        SCOPED_TRACE(device->Name);
        Ads::Shared::RewardedAdTicket ticket;
        ticket.Id = std::string(32, 'a');
        ticket.Owner = device->Store->LocalPlayerId();
        const auto context = Ads(*device).CreateAdReceiptContext(ticket);
        ASSERT_TRUE(context);
        EXPECT_TRUE(context->starts_with(ticket.Id + "|"));
        EXPECT_TRUE(context->ends_with(device == &room->Host() ? "|1|3" : "|2|3")) << *context;
        // An id that does not have the form of a ticket yields no context at all, rather than one
        // nobody could match later.
        ticket.Id = "not-a-ticket";
        EXPECT_FALSE(Ads(*device).CreateAdReceiptContext(ticket));
    }
}

// Runs the same late receipt on both devices; the host's line must say claimed=True and the
// guest's claimed=False.
TEST_F(AdRoundTest, ALateRewardIsReportedOnceWithTheScanThatFoundIt) {
    const struct {
        bool Host;
        int Role;
        const char* Line;
    } cases[] = {{true, 1, "ad-late-result delay_ms=4200 trigger=startup claimed=True"},
                 {false, 2, "ad-late-result delay_ms=4200 trigger=startup claimed=False"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        auto& device = c.Host ? room->Host() : room->Guest();
        auto receipts = std::make_shared<Receipts>();
        // The ids differ per device, 32 ones or 32 twos, so neither pass can be taken for a repeat
        // of the other. The last field, 4200, is what the line reports as delay_ms.
        receipts->Lines.push_back(ReceiptLine(device, std::string(32, c.Host ? '1' : '2'), c.Role) + "|true|4200");
        log->Clear();
        Ads(device).ConfigureAdRewardReceipts(receipts);
        // The condition never holds, so the full seven seconds pass.
        Step([] { return false; }, 7.0);  // a second scan finds the same receipt
        const auto lines = log->Lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.find("ad-late-result") != std::string::npos; }),
                  1);
        EXPECT_TRUE(log->Contains(c.Line));
        EXPECT_TRUE(log->Contains("[AdGapTelemetry] prepare-event-observer-unavailable"))
            << "the store installs no gap telemetry";
        Ads(device).ConfigureAdRewardReceipts(nullptr);
    }
}

// Each read throws, so the failure repeats on every poll. The log may name the type of the
// exception, and the player may hear of it a single time.
TEST_F(AdRoundTest, UnreadableReceiptsAreLoggedByTypeAndToldOncePerSession) {
    struct Unreadable final : Ads::Integration::IAdRewardReceiptSource {
        std::vector<std::string> ReadRewardReceipts(std::int64_t) override {
            // The word 'secret' marks the message, so the log check below would notice if the text
            // of the exception were written out.
            throw std::runtime_error("receipt line 'secret' is broken");
        }
        bool AckRewardReceipt(const std::string&, const std::string&, const std::string&) override { return false; }
    };
    auto& host = room->Host();
    Ads(host).ConfigureAdRewardReceipts(std::make_shared<Unreadable>());
    log->Clear();
    Step([] { return false; }, 12.0);  // the start-up scan and the polls after it
    const auto text = Ads::Shared::AdFeedbackText::Get(Ads::Shared::AdFeedbackText::RecoveryPending);
    EXPECT_EQ(std::count(hostTips.All.begin(), hostTips.All.end(), text), 1);
    EXPECT_TRUE(log->Contains("ad-recovery-read-failed type="));
    EXPECT_FALSE(log->Contains("secret")) << "the message of the failure is not logged";
    Ads(host).ConfigureAdRewardReceipts(nullptr);
}

// The timeout flag is raised in the middle of an advert. The test follows it through three stages:
// read while the advert runs, held back until it ends, then told once.
TEST_F(AdRoundTest, ARoomThatTimedOutWhileThePlayerWatchedIsToldOnce) {
    auto& guest = room->Guest();
    int polls = 0;
    bool timedOut = false;
    // Reading the flag also clears it, so a wiring that forgot the answer could not get it a
    // second time.
    Ads(guest).ConfigureAdRoomTimeout([&] {
        ++polls;
        return std::exchange(timedOut, false);
    });
    ASSERT_TRUE(Ads(guest).EarnCoupon());
    ASSERT_TRUE(Watching(guest));
    Step([] { return false; }, 3.0);
    EXPECT_GE(polls, 2) << "polled while the advert runs";
    EXPECT_LE(polls, 5) << "about once a second";
    const auto text = Ads::Shared::AdFeedbackText::Get(Ads::Shared::AdFeedbackText::AwayTooLong);
    EXPECT_FALSE(guestTips.Saw(text));
    // Raised between two polls; at about one poll a second, the 1.5 seconds that follow are enough
    // for one to see it.
    timedOut = true;
    Step([] { return false; }, 1.5);
    // Taken after the poll that saw the flag. An equal number at the end proves that polling
    // stopped there.
    const int told = polls;
    EXPECT_FALSE(guestTips.Saw(text)) << "not over the advert";
    guestAds->Flags = Watched | F::Verified | F::Terminal;
    ASSERT_TRUE(Step([&] { return !Ads(guest).CouponBusy(); }));
    Step([] { return false; }, 2.0);
    EXPECT_EQ(polls, told) << "the flag is not read again in this round";
    EXPECT_EQ(std::count(guestTips.All.begin(), guestTips.All.end(), text), 1) << "told once the advert is gone";
}

// Gap telemetry of an advert process in diagnostic mode: what it is given.
struct DiagnosticTelemetry final : Ads::Shared::IAdGapTelemetry {
    std::vector<Ads::Shared::AdGapEvent> Recorded;
    // The process id 4242 given here is the one the sample lines below must show as mainPid.
    Ads::Shared::AdRuntimeEnvironment Environment() override {
        Ads::Shared::AdRuntimeEnvironment environment;
        environment.diagnostic = true;
        environment.mainPid = 4242;
        return environment;
    }
    void Record(const Ads::Shared::AdGapEvent& event) override { Recorded.push_back(event); }
    void PollNow() override {}
};

// Both devices write to the same log, so samples are told apart by the role in each line. The
// first two seconds without telemetry prove that installing it is what starts the sampling.
TEST_F(AdRoundTest, WithDiagnosticTelemetryEachDeviceSamplesTheRoomOnceASecond) {
    Step([] { return false; }, 2.0);
    EXPECT_FALSE(log->Contains("ad-room-sample")) << "the store installs no telemetry: nothing is sampled";
    for (auto* device : {&room->Host(), &room->Guest()}) {
        Ads(*device).ConfigureAdGapTelemetry(std::make_shared<DiagnosticTelemetry>());
    }
    log->Clear();
    Step([] { return false; }, 3.0);
    const auto& router = room->Guest().Router();
    // The session id and the authority epoch are expected as hashes, not in plain form. The
    // guest's own router supplies both values.
    const auto expectGuest = "ad-room-sample mainPid=4242 role=guest sessionHash=" +
                             RewardedAdsWiring::AdDiagnosticHash(router.SessionId()) +
                             " epochHash=" + RewardedAdsWiring::AdDiagnosticHash(std::to_string(router.AuthorityEpoch()));
    std::map<std::string, int> samples;
    for (const auto& line : log->Lines()) {
        for (const char* role : {"role=host", "role=guest"}) {
            if (line.find("ad-room-sample") != std::string::npos && line.find(role) != std::string::npos) {
                ++samples[role];
            }
        }
    }
    // Three seconds at one sample a second give about three, so the bounds leave room for one more
    // or less at the edges.
    EXPECT_GE(samples["role=host"], 2);
    EXPECT_LE(samples["role=host"], 4) << "at most once a second";
    EXPECT_GE(samples["role=guest"], 2);
    EXPECT_TRUE(log->Contains(expectGuest));
    EXPECT_TRUE(log->Contains("leaseState=host_authority"));
    EXPECT_TRUE(log->Contains("routerState=Ready leaseState=active"));

    // Gap events go to the installed telemetry instead of the warning.
    auto telemetry = std::make_shared<DiagnosticTelemetry>();
    // Replaces the telemetry installed above, so the record starts empty and holds just the event
    // sent below.
    Ads(room->Host()).ConfigureAdGapTelemetry(telemetry);
    log->Clear();
    Ads::Shared::AdGapEvent gap;
    gap.event = "ad-late-result";
    Ads(room->Host()).RecordAdGap(gap);
    ASSERT_EQ(telemetry->Recorded.size(), 1u);
    EXPECT_FALSE(log->Contains("prepare-event-observer-unavailable"));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
