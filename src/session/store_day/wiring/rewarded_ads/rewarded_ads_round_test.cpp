// An advert round in the running store over the rewarded-video driver and a scripted advert process: from the
// earn button to the coupon saved in the personal file, rounds that end without a reward, a result that arrives
// for a personal session that ended, and the host's watching notice as its guests see it.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "session/store_day/testing/recording_analytics_for_tests.hpp"
#include "session/store_day/wiring/analytics/analytics_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_round_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using namespace AdRoundTesting;

// Plays a full round on the guest and then on the host in the same room. Each device has its own
// process and tip list, so the second pass cannot succeed on the first one's results.
TEST_F(AdRoundTest, AVerifiedAdvertEndsInACouponSavedInThePersonalFile) {
    for (auto* device : {&room->Guest(), &room->Host()}) {
        SCOPED_TRACE(device->Name);
        auto& process = device == &room->Host() ? *hostAds : *guestAds;
        const auto& tips = device == &room->Host() ? hostTips : guestTips;
        const auto before = Balance(*device);
        // Rules out the -1 of a missing coupon record, which would make the later comparison with
        // before + 1 meaningless.
        ASSERT_GE(before, 0);
        ASSERT_TRUE(Ads(*device).EarnCoupon());
        EXPECT_FALSE(Ads(*device).EarnCoupon()) << "one round at a time";
        ASSERT_TRUE(Watching(*device)) << "the replicated reservation starts the advert";
        EXPECT_TRUE(Ads(*device).CouponBusy());
        EXPECT_EQ(Ads(*device).CouponPendingLabel(), "等待广告结束…");
        EXPECT_EQ(Balance(*device), before) << "nothing is earned while the advert runs";

        // Both flags arrive in one state, so the driver sees the reward and the end of the round
        // together.
        process.Flags = Watched | F::Verified | F::Terminal;
        ASSERT_TRUE(Step([&] { return tips.Saw(RewardedAdsWiring::CouponEarnedText); }));
        EXPECT_EQ(Balance(*device), before + 1);
        // The saved balance is read as soon as the tip appears, with no further stepping; a tip
        // shown ahead of the save would fail here.
        EXPECT_EQ(SavedBalance(*device), before + 1) << "the coupon is shown only once the file holds it";
        EXPECT_TRUE(Step([&] { return !Ads(*device).CouponBusy(); }));
        EXPECT_FALSE(Ads(*device).VideoTicket());
        // Back to a running advert, so that another round on this device would not read as
        // finished at its first poll.
        process.Flags = F::Started | F::Prepared | F::Loaded | F::Shown;
    }
    // Checked after both rounds. Tips are not cleared in between, so the guest's list also covers
    // the time in which the host was watching.
    EXPECT_TRUE(hostTips.Saw(RewardedAdsWiring::HostWaitText)) << "the room's host is told its guests wait";
    EXPECT_FALSE(guestTips.Saw(RewardedAdsWiring::HostWaitText));
}

TEST_F(AdRoundTest, ARoundIsReportedStepByStepUnderOneAttempt) {
    auto& guest = room->Guest();
    auto front = std::make_shared<Testing::RecordingAnalytics>();
    // The recorder is attached before the button is pressed; otherwise the first stages of the
    // round would be missing from the list.
    guest.Store->Analytics().ConfigureAnalytics(front, std::string("store-1"));
    ASSERT_TRUE(Ads(guest).EarnCoupon());
    ASSERT_TRUE(Watching(guest));
    guestAds->Flags = Watched | F::Verified | F::Terminal;
    // Waiting for the tip alone could stop while coupon work is still open, so the test also waits
    // until the device is no longer busy.
    ASSERT_TRUE(Step([&] { return guestTips.Saw(RewardedAdsWiring::CouponEarnedText) && !Ads(guest).CouponBusy(); }));

    std::vector<std::string> stages;
    std::set<std::string> attempts;
    // The vector keeps order and repeats, so authority_accepted shows up twice, once for the
    // reservation and once for the claim. The set drops repeats, so a size of 1 proves that all
    // stages carry the same attempt id.
    for (const auto* event : front->Named("ad_flow")) {
        stages.push_back(event->Get<std::string>("stage"));
        attempts.insert(event->Get<std::string>("ad_attempt_id"));
        EXPECT_EQ(event->Get<std::string>("source"), "welfare");
    }
    // The advert process's own stages come between the reservation and the result.
    EXPECT_EQ(stages, (std::vector<std::string>{"entry_clicked", "eligibility_passed", "reserve_submitted",
                                                "authority_accepted", "initialized", "loaded", "show_accepted",
                                                "reward_verified", "closed", "verified", "claim_submitted",
                                                "authority_accepted", "reward_applied", "reward_saved"}));
    EXPECT_EQ(attempts.size(), 1u) << "one attempt names every step";
    std::vector<std::string> actions;
    for (const auto* event : front->Named("coupon_action_requested")) {
        actions.push_back(event->Get<std::string>("action"));
    }
    EXPECT_EQ(actions, (std::vector<std::string>{"Reserve", "Claim"}));
    // Asserted rather than expected, because the next lines index element 0.
    ASSERT_EQ(front->Named("coupon_earned").size(), 1u);
    EXPECT_EQ(front->Named("coupon_earned")[0]->Get<std::string>("action"), "video");
    EXPECT_EQ(front->Named("coupon_earned")[0]->Get<std::int32_t>("amount"), 1);
    const auto results = front->Named("ad_result");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->Get<std::string>("action"), "verified");
    EXPECT_EQ(front->Named("ad_requested").size(), 1u);
    // The player reports the round's end to the store before its result.
    ASSERT_EQ(front->Named("ad_stability_count").size(), 1u);
    // CompleteAdRound tracks this event once per completed round and sets verified_count to 1 for
    // a verified one.
    EXPECT_EQ(front->Named("ad_stability_count")[0]->Get<std::int32_t>("verified_count"), 1);
    // Sent only for a state with the Terminal flag, which the scripted end above includes.
    EXPECT_EQ(front->Named("ad_main_maps_scan").size(), 1u);
}

// Submits a claim directly, without the earn button or an advert, so the host's refusal is the
// only thing under test.
TEST_F(AdRoundTest, AClaimTheHostRefusesIsReportedAsRejected) {
    auto& guest = room->Guest();
    auto front = std::make_shared<Testing::RecordingAnalytics>();
    guest.Store->Analytics().ConfigureAnalytics(front, std::string("store-1"));
    // EarnCoupon is not called here, so the test supplies the attempt id itself before it submits.
    guest.Store->Analytics().AdAttempt() = std::string(32, 'a');
    Ads::Shared::RewardedAdRequest claim;
    claim.Action = Ads::Shared::RewardedAdAction::Claim;
    claim.TicketId = std::string(32, 'f');  // no such ticket and no receipt for it
    ASSERT_TRUE(Ads(guest).SubmitCoupon(claim));
    // The submission only returns that the request was accepted for sending; the host's answer is
    // in once no request is in flight.
    ASSERT_TRUE(Step([&] { return !Ads(guest).CouponRequestInFlight(); }));
    const auto rejected = front->Named("coupon_action_rejected");
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0]->Get<std::string>("action"), "Claim");
    const auto flow = front->Named("ad_flow");
    ASSERT_FALSE(flow.empty());
    // Looks at the last stage, so the test also fails if any further stage is reported after the
    // refusal.
    EXPECT_EQ(flow.back()->Get<std::string>("stage"), "authority_rejected");
    EXPECT_EQ(flow.back()->Get<std::string>("failure_kind"), "command_rejected");
    EXPECT_TRUE(front->Named("coupon_earned").empty());
}

TEST_F(AdRoundTest, AnAdvertWithoutARewardIsCancelledAndEarnsNothing) {
    auto& guest = room->Guest();
    const auto before = Balance(guest);
    ASSERT_TRUE(Ads(guest).EarnCoupon());
    ASSERT_TRUE(Watching(guest));
    // The id is copied while the ticket is still held, because the round's end may leave
    // VideoTicket empty.
    const auto ticket = Ads(guest).VideoTicket()->Id;
    guestAds->Flags = Watched | F::Terminal;  // closed before the reward
    // Searches the replicated tickets and not the device's own VideoTicket, so it passes only when
    // the shared state has lost the ticket too.
    auto ticketGone = [&] {
        const auto state = Ads(guest).Replica()->Capture();
        return std::none_of(state.Tickets.begin(), state.Tickets.end(), [&](const auto& t) { return t.Id == ticket; });
    };
    ASSERT_TRUE(Step([&] { return ticketGone() && !Ads(guest).CouponBusy(); })) << "the ticket is cancelled";
    EXPECT_EQ(Balance(guest), before);
    EXPECT_FALSE(guestTips.All.empty()) << "the advert's own message is shown";
    EXPECT_FALSE(guestTips.Saw(RewardedAdsWiring::CouponEarnedText));
}

// The order matters: the personal session closes first and the verified end is scripted
// afterwards, so the result belongs to a session that no longer exists.
TEST_F(AdRoundTest, AResultForAnEndedPersonalSessionIsDropped) {
    auto& guest = room->Guest();
    auto& personal = guest.Store->PersonalProgress();
    auto front = std::make_shared<Testing::RecordingAnalytics>();
    guest.Store->Analytics().ConfigureAnalytics(front, std::string("store-1"));
    const auto before = Balance(guest);
    ASSERT_TRUE(Ads(guest).EarnCoupon());
    ASSERT_TRUE(Watching(guest));
    // The player leaves the room while the advert is on screen: the personal session ends.
    ASSERT_NE(personal.PreservePersonalDeparture(), PersonalProgressWiring::DepartureSafety::Unsafe);
    ASSERT_TRUE(personal.SessionClosed());
    guestAds->Flags = Watched | F::Verified | F::Terminal;
    ASSERT_TRUE(Step([&] { return guestTips.Saw(RewardedAdsWiring::DroppedResultText); }));
    // Two more seconds give a wrongly kept reward time to reach the balance before it is compared.
    room->StepFor(2.0);
    EXPECT_EQ(Balance(guest), before) << "the reward of the ended session is not applied";
    EXPECT_FALSE(guestTips.Saw(RewardedAdsWiring::CouponEarnedText));
    ASSERT_EQ(front->Named("ad_result_dropped_session_changed").size(), 1u);
    // The dropped result must be reported under its own event and not also as an ordinary
    // ad_result.
    EXPECT_TRUE(front->Named("ad_result").empty());
}

TEST_F(AdRoundTest, ALostRewardIsClaimedOnlyByTheDeviceThatMayClaimIt) {
    // Only the host reading a receipt of role 1 recovers the coupon. A host with a role 2 receipt
    // and a guest with either role earn nothing and are told so once.
    const struct {
        bool Host;
        int Role;
        bool Recovered;
    } cases[] = {{true, 1, true}, {true, 2, false}, {false, 2, false}, {false, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Host ? "host" : "guest") + " role " + std::to_string(c.Role));
        auto& device = c.Host ? room->Host() : room->Guest();
        const auto& tips = c.Host ? hostTips : guestTips;
        // Each case gets its own receipt store, so a line left unacknowledged by a refused case
        // cannot reach the next one.
        auto receipts = std::make_shared<Receipts>();
        auto ticket = Crypto::NewGuidHex();
        // The parameter is unsigned char because std::tolower is undefined for negative values
        // other than EOF.
        std::transform(ticket.begin(), ticket.end(), ticket.begin(), [](unsigned char ch) { return std::tolower(ch); });
        receipts->Lines.push_back(ReceiptLine(device, ticket, c.Role));
        // Taken anew in each case, since the first case has already raised the host's balance by
        // 1.
        const auto before = Balance(device);
        Ads(device).ConfigureAdRewardReceipts(receipts);
        if (c.Recovered) {
            ASSERT_TRUE(Step([&] { return tips.Saw(RewardedAdsWiring::RecoveredText); }));
            EXPECT_EQ(SavedBalance(device), before + 1);
            EXPECT_EQ(receipts->Acked, std::vector<std::string>{ticket}) << "acknowledged once the file holds it";
        } else {
            // The result is ignored on purpose: the condition never holds, and the call only lets
            // seven seconds pass so that the receipt can be read repeatedly.
            Step([] { return false; }, 7.0);
            EXPECT_EQ(Balance(device), before);
            EXPECT_TRUE(receipts->Acked.empty());
            EXPECT_EQ(std::count(tips.All.begin(), tips.All.end(), RewardedAdsWiring::GuestLateRewardText), 1)
                << "told once, though the receipt is read again";
        }
        // The source is detached before the tips are cleared, and the count of exactly one tip
        // then applies to a single case.
        Ads(device).ConfigureAdRewardReceipts(nullptr);
        hostTips.All.clear();
        guestTips.All.clear();
    }
}

// Records every notice that reaches the guest's router with its arrival time, then counts the
// notices inside measured windows to compare the two rates.
TEST_F(AdRoundTest, TheHostsWatchingNoticePulsesFasterWhileItWatches) {
    std::vector<std::pair<double, std::string>> notices;
    // The subscription must be held for the whole test. It is declared after the list it writes
    // to, so it is destroyed first.
    auto seen = room->Guest().Router().AuthorityEphemeralReceived().Subscribe(
        [&](const Networking::Protocol::EphemeralMessage& message) {
            if (message.StateTypeId == Ads::Shared::AdRoomNoticeState::StateType) {
                notices.emplace_back(room->Bench().Now(), message.Payload);
            }
        });
    // The payload is "1" while the host watches and "0" otherwise; the start time leaves out
    // pulses from earlier phases.
    auto pulses = [&](std::string_view payload, double from) {
        return std::count_if(notices.begin(), notices.end(),
                             [&](const auto& n) { return n.first >= from && n.second == payload; });
    };
    // Six seconds are longer than the idle interval of five, so at least one idle notice must fall
    // inside.
    Step([] { return false; }, 6.0);
    EXPECT_GE(pulses("0", 0.0), 1);
    EXPECT_FALSE(Ads(room->Guest()).RoomHostWatching());

    ASSERT_TRUE(Ads(room->Host()).EarnCoupon());
    ASSERT_TRUE(Watching(room->Host()));
    ASSERT_TRUE(Step([&] { return Ads(room->Guest()).RoomHostWatching(); }, 1.0)) << "at once when it starts";
    // The window opens after the first watching notice has been seen. Four seconds at one pulse a
    // second give about 4, and the limits of 3 and 5 allow for where the pulses fall.
    const double watching = room->Bench().Now();
    Step([] { return false; }, 4.0);
    const auto fast = pulses("1", watching);
    EXPECT_GE(fast, 3) << "about once a second while watching";
    EXPECT_LE(fast, 5);

    hostAds->Flags = Watched | F::Verified | F::Terminal;
    ASSERT_TRUE(Step([&] { return !Ads(room->Guest()).RoomHostWatching(); }, 2.0));
    const double idle = room->Bench().Now();
    // With five seconds between pulses, eight seconds hold two if the first comes at second 2 (2
    // and 7), but only one if it comes at second 4, as the next is due at 9.
    Step([] { return false; }, 8.0);
    const auto slow = pulses("0", idle);
    EXPECT_GE(slow, 1);
    EXPECT_LE(slow, 2) << "every 5 seconds when not watching";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
