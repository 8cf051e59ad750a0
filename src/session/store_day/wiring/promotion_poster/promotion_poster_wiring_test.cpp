// The host's live coupon record: who captures one and when a round may continue on it.

#include "session/store_day/wiring/promotion_poster/promotion_poster_wiring.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

// The baseline in which capture and continuation both succeed. Tests alter a copy, so a refusal
// can be traced to the altered field.
LiveCouponContext Host() {
    return {.HasAuthorityServer = true,
            .LocalPlayer = "host",
            .PinnedAuthorityPlayer = "host",
            .StoreKey = "store-1",
            .GameSession = "room-1",
            .PersonalSession = "personal-1",
            .AuthorityEpoch = 3};
}

TEST(LiveCouponContinuity, OnlyThePinnedAuthorityCapturesARecord) {
    const auto record = Host().Capture("ticket-1", "host");
    // ASSERT stops the test here if there is no record, before the next line dereferences it.
    ASSERT_TRUE(record);
    EXPECT_EQ(*record, (LiveCouponContinuity{"ticket-1", "host", "store-1", "room-1", "personal-1", 3}));

    auto guest = Host();
    guest.LocalPlayer = "guest";  // a guest's claim interrupted by a reconnect is dropped, not continued
    EXPECT_FALSE(guest.Capture("ticket-1", "guest"));
    auto noServer = Host();
    noServer.HasAuthorityServer = false;
    EXPECT_FALSE(noServer.Capture("ticket-1", "host"));
}

TEST(LiveCouponContinuity, ARoundContinuesOnlyInTheSameRoomEpochAndSession) {
    const auto record = *Host().Capture("ticket-1", "host");
    const std::vector<std::string> round{"ticket-1"};
    EXPECT_TRUE(Host().Continues(record, round));
    // Each entry breaks the match in one way. The last one changes the local and the pinned player
    // together: with both "other" they still agree, so it is the record's "host" that no longer
    // fits. Changing only the local player would already fail on the pinned authority.
    const std::pair<const char*, std::function<void(LiveCouponContext&)>> changes[] = {
        {"host migration", [](auto& c) { c.AuthorityEpoch = 4; }},
        {"another authority", [](auto& c) { c.PinnedAuthorityPlayer = "guest"; }},
        {"another room", [](auto& c) { c.GameSession = "room-2"; }},
        {"another store", [](auto& c) { c.StoreKey = "store-2"; }},
        {"another personal session", [](auto& c) { c.PersonalSession = "personal-2"; }},
        {"another local player", [](auto& c) { c.LocalPlayer = c.PinnedAuthorityPlayer = "other"; }},
    };
    for (const auto& [name, change] : changes) {
        // A fresh context for each case keeps one change from leaking into the next.
        auto context = Host();
        change(context);
        EXPECT_FALSE(context.Continues(record, round)) << name;
    }
    // The context matches in full here, so the ticket search alone decides.
    EXPECT_FALSE(Host().Continues(record, {"ticket-2"}));  // not this round's ticket
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
