// The begging stalls in the running store: a guest's stall requests refused on the device and by the host with the
// feature's texts, an occupied stall that construction cannot move, the intent pacing, and the saved signs' check.

#include "session/store_day/wiring/begging/begging_wiring.hpp"

#include <gtest/gtest.h>

#include "features/events/server/begging_authority.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/testing/begging_stall_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Begging::Server::BeggingAuthority;
using Pellowick::Server::Commands::AuthorityCommandRejection;
using Testing::BeggingStallRoom;

TEST(BeggingWiringTest, StallRequestsAreRefusedWithTheirTextsAndAnOccupiedStallCannotMove) {
    BeggingStallRoom stalls;
    auto& guest = stalls.Guest();
    auto& room = *stalls.room;

    EXPECT_FALSE(guest.SubmitBegging(BeggingStallRoom::Moving));
    EXPECT_EQ(guest.LastTip(), BeggingWiring::StallMoving);
    EXPECT_FALSE(guest.SubmitBegging(BeggingStallRoom::First));
    EXPECT_EQ(guest.LastTip(), BeggingWiring::OpenFirst);

    stalls.Open();
    // Before the guest has stood anywhere the device sends, and the host's refusal comes back as the tip.
    ASSERT_TRUE(guest.SubmitBegging(BeggingStallRoom::First));
    ASSERT_TRUE(room.StepUntil([&] { return guest.LastTip() == BeggingAuthority::ComeCloser; }, 10.0))
        << guest.LastTip();

    stalls.Occupy();
    const auto occupied = stalls.Host().PlanMoveBeggingStall(BeggingStallRoom::First);
    EXPECT_FALSE(occupied.Accepted());
    EXPECT_EQ(occupied.Rejection(), AuthorityCommandRejection::Conflict);
    EXPECT_EQ(occupied.Detail(), BeggingWiring::OccupiedStall);
    EXPECT_TRUE(stalls.Host().PlanMoveBeggingStall(BeggingStallRoom::Second).Accepted());

    // The host's own device sees a team-mate at the stall; the guest already sits at one.
    ASSERT_TRUE(room.StepUntil(
        [&] { return stalls.Host().Replica()->CaptureStall(BeggingStallRoom::First).Owner == "guest1"; }, 10.0));
    stalls.Host().TickBeggingPresentation(1.0);
    EXPECT_FALSE(stalls.Host().SubmitBegging(BeggingStallRoom::First));
    EXPECT_EQ(stalls.Host().LastTip(), BeggingWiring::TeamMateSeated);
    guest.TickBeggingPresentation(1.0);
    EXPECT_FALSE(guest.SubmitBegging(BeggingStallRoom::Second));
    EXPECT_EQ(guest.LastTip(), BeggingWiring::LeaveFirst);
    EXPECT_FALSE(guest.SubmitBeggingSign(std::string("<b>sale</b>"), false));
    EXPECT_EQ(guest.LastTip(), BeggingWiring::BadSign);

    // The same interaction leaves the stall; a second one within 0.4 s sends nothing.
    ASSERT_TRUE(guest.SubmitBegging(BeggingStallRoom::First));
    EXPECT_FALSE(guest.SubmitBegging(BeggingStallRoom::First));
    guest.TickBeggingPresentation(0.3);
    EXPECT_FALSE(guest.SubmitBegging(BeggingStallRoom::First));
    ASSERT_TRUE(room.StepUntil([&] { return stalls.GuestOwner(BeggingStallRoom::First).empty(); }, 10.0));
    guest.TickBeggingPresentation(0.1);
    EXPECT_EQ(guest.LastTip(), BeggingWiring::StoodUp);
    EXPECT_TRUE(stalls.Host().PlanMoveBeggingStall(BeggingStallRoom::First).Accepted());
    EXPECT_FALSE(room.Host().Server().Commands().IsFaulted());
}

TEST(BeggingWiringTest, ASavedStoreWithUnreadableSignsIsRefused) {
    BeggingStallRoom stalls;
    struct Case {
        const char* payload;
        bool valid;
    };
    for (const auto& [payload, valid] : {Case{"{\"Signs\":[{\"StallId\":\"stall.1\",\"SignText\":\"hi\"}]}", true},
                                         Case{"not json", false},
                                         Case{"{\"Signs\":[{\"StallId\":\"\",\"SignText\":\"hi\"}]}", false}}) {
        StoreCheckpointState checkpoint;
        checkpoint.OptionalSections.push_back({Features::Begging::Shared::BeggingWire::Save, 1, payload});
        if (valid) {
            EXPECT_NO_THROW(stalls.Host().ValidateSavedState(checkpoint)) << payload;
        } else {
            EXPECT_THROW(stalls.Host().ValidateSavedState(checkpoint), Foundation::ArgumentError) << payload;
        }
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
