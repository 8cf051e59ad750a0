/*
 * Pins the text formats and timing rules around advert rewards: receipt lines and contexts, the
 * scan gate, feedback texts with the host notice, and the bounds on telemetry fields. Line builds
 * one well-formed receipt from the shared constants, and the receipt cases then damage one part at
 * a time. The gate, queue and notice cases are sequences: each call depends on the state left by
 * the calls before it, so their order matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/foundation/errors.hpp"
#include "features/rewarded_ads/shared/ad_feedback.hpp"
#include "features/rewarded_ads/shared/ad_gap_telemetry.hpp"
#include "features/rewarded_ads/shared/ad_recovery_receipt.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Shared {
namespace {

const std::string Ticket(32, 'a');
const std::string Store(64, 'c');
const std::string Session(32, 'd');

// The default flags, 176, are 16 + 32 + 128, which is Closed, Verified and Terminal in
// IsolatedAdFlags.
std::string Line(const std::string& role = "1", const std::string& placement = "3", const std::string& flags = "176",
                 const std::string& at = "1780286400000") {
    return Ticket + "|" + AdRewardRecoveryReceipt::Hash("account") + "|" + Store + "|" +
           AdRewardRecoveryReceipt::Hash("alice") + "|" + Session + "|" + role + "|" + placement + "|7|" + at + "|" +
           flags;
}

TEST(AdRewardRecoveryReceipt, ParsesOnlyWellFormedLines) {
    const auto receipt = AdRewardRecoveryReceipt::Parse(Line());
    ASSERT_TRUE(receipt);
    EXPECT_TRUE(receipt->Matches("account", Store, "alice"));
    EXPECT_FALSE(receipt->Matches("account", Store, "bob"));
    // Retention is 604,800,000 ms, or seven days, so this receipt expires at 1780891200000.
    EXPECT_EQ(receipt->Expires(), 1780286400000 + AdRewardRecoveryReceipt::RetentionMs);
    const auto late = AdRewardRecoveryReceipt::Parse(Line() + "|true|4500");
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->Late);
    EXPECT_EQ(late->LateDelayMs, 4500);

    // In order: 11 fields, between the two accepted lengths; role 3, above guest; a placement
    // other than 3; flags 192 (Rejected and Terminal); flags 175, which has Verified and Terminal
    // but lacks Closed; time zero; "True" with a capital; an upper-case hex digit in the ticket;
    // and an empty line.
    const std::string broken[] = {
        Line() + "|true", Line("3"), Line("1", "2"), Line("1", "3", "192"), Line("1", "3", "175"),
        Line("1", "3", "176", "0"), Line() + "|True|1", "A" + Line().substr(1), "",
    };
    for (const auto& line : broken) {
        EXPECT_FALSE(AdRewardRecoveryReceipt::Parse(line)) << line;
    }
}

TEST(AdRewardRecoveryReceipt, ContextNeedsEveryPart) {
    RewardedAdTicket ticket{"s", Ticket, "r", "alice", RewardedAdPlacement::Coupon, 1, 0};
    const auto context = AdRewardRecoveryReceipt::Context(&ticket, "account", Store, Session, 2);
    ASSERT_TRUE(context);
    // The ticket's Id goes in as it is, while its Owner supplies the player and appears only as a
    // hash.
    EXPECT_EQ(*context, Ticket + "|" + AdRewardRecoveryReceipt::Hash("account") + "|" + Store + "|" +
                            AdRewardRecoveryReceipt::Hash("alice") + "|" + Session + "|2|3");
    EXPECT_FALSE(AdRewardRecoveryReceipt::Context(&ticket, "account", Store, Session.substr(1), 2));
    EXPECT_FALSE(AdRewardRecoveryReceipt::Context(&ticket, "account", Store, Session, 3));
    // Role 0 is a valid role, so the empty account is what fails here.
    EXPECT_FALSE(AdRewardRecoveryReceipt::Context(&ticket, "", Store, Session, 0));
    EXPECT_TRUE(AdRewardRecoveryReceipt::ValidClaim(Ticket + ":9223372036854775807"));
    EXPECT_EQ(AdRewardRecoveryReceipt::ClaimExpiry(Ticket + ":42"), 42);
    EXPECT_FALSE(AdRewardRecoveryReceipt::ValidClaim(Ticket + ":0"));
}

TEST(AdRewardRecoveryScanGate, StartupThenPollsAndNotifications) {
    AdRewardRecoveryScanGate gate;
    // A call that is not ready must not use up the pending start-up reason, which the next ready
    // call still returns.
    EXPECT_FALSE(gate.Take(0.0, false));
    EXPECT_EQ(gate.Take(1.0, true), "startup");
    // The poll interval runs from the take at 1.0, so 5.9 is too early and 6.0 is due.
    EXPECT_FALSE(gate.Take(5.9, true));
    EXPECT_EQ(gate.Take(6.0, true), "poll");
    // Both counters move from 0 to 1, and the notification is the reason reported. The next poll
    // is not due yet at 6.1.
    gate.Observe(1, 1);
    EXPECT_EQ(gate.Take(6.1, true), "notification");
}

TEST(AdFeedback, TextsQueueAndHostNotice) {
    EXPECT_EQ(AdFeedbackText::Get(AdFeedbackText::RewardRecovered), "已补发上次广告奖励");
    EXPECT_EQ(AdFeedbackText::Get("ad.unknown"), "");

    AdFeedbackQueue queue;
    std::string shown;
    queue.Enqueue("a");
    queue.Enqueue("b");
    // Messages wait while they cannot be shown, and the later call with true ends on the newer
    // one.
    queue.Present(false, [&](const std::string& m) { shown = m; });
    EXPECT_EQ(shown, "");
    queue.Present(true, [&](const std::string& m) { shown = m; });
    EXPECT_EQ(shown, "b");
    queue.Dispose();
    queue.Enqueue("c");
    EXPECT_FALSE(queue.Pending());

    AdRoomNoticeState notice;
    EXPECT_FALSE(notice.Observe("host", 1, "host", 1, 1, "2"));
    EXPECT_FALSE(notice.Observe("host", 1, "host", 2, 1, "1"));
    EXPECT_FALSE(notice.Observe("host", 1, "guest", 1, 1, "1"));
    EXPECT_TRUE(notice.Observe("host", 1, "host", 1, 3, "1"));
    // Refused because the fifth argument is still 3, so the notice accepted just before remains
    // and the next two checks read it.
    EXPECT_FALSE(notice.Observe("host", 1, "host", 1, 3, "0"));
    EXPECT_EQ(notice.DisplayKey(4.9), AdFeedbackText::HostWatching);
    EXPECT_EQ(notice.DisplayKey(5.0), AdFeedbackText::HostUnstable);
    // With the second argument raised to 2, a fifth argument of 1 is accepted again even though 3
    // was seen before.
    EXPECT_TRUE(notice.Observe("host", 2, "host", 1, 1, "0"));
    EXPECT_EQ(notice.DisplayKey(9.0), "");
}

TEST(AdGapTelemetryFields, BuildsBoundedFields) {
    // The 200-character value is cut to 120, the line break becomes a space, and "maybe" turns
    // into "unknown".
    AdRuntimeEnvironment environment{std::string(200, 'm'), "14\n1", "maybe", false, 1};
    AdGapEvent event{"ad-late-result", "poll", "claimed", "Busy", "none", 1, 0, 10, 20, true};
    const auto fields = AdGapTelemetryFields::Build(&event, &environment);
    ASSERT_EQ(fields.size(), 12u);
    EXPECT_EQ(std::get<std::string>(fields[0].second).size(), 120u);
    EXPECT_EQ(std::get<std::string>(fields[1].second), "14 1");
    EXPECT_EQ(std::get<std::string>(fields[2].second), "unknown");
    EXPECT_EQ(std::get<std::string>(fields[10].second), "unknown");
    event.count = -1;
    EXPECT_THROW(AdGapTelemetryFields::Build(&event, &environment), Foundation::ArgumentError);
    // Restores a valid count so that only the event name can cause the next throw.
    event.count = 0;
    event.event = "ad-other";
    EXPECT_THROW(AdGapTelemetryFields::Build(&event, nullptr), Foundation::ArgumentError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds::Shared
