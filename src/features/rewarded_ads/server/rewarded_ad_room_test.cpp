// A host and a guest over the real router: the guest watches an income advert, the host's economy pays it and
// both devices see the cash and the claim receipt.

#include <gtest/gtest.h>

#include "features/rewarded_ads/testing/ad_router_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds {
namespace {

using Runtime::Testing::BenchRoom;
using Testing::AdRouterRoom;
using Shared::RewardedAdAction;
using Shared::RewardedAdPlacement;
using Cash = Economy::Shared::EconomyCurrencyId;

// Two commands make the payment: the reservation creates a ticket, and the claim names that ticket
// and spends it.
TEST(RewardedAdsOverTheRouter, AGuestsWatchedAdvertPaysOnHostAndGuest) {
    AdRouterRoom room;
    room.StartHost();
    auto& guest = room.JoinGuest("guest");
    ASSERT_TRUE(room.StepUntil([&] { return guest.Ads->IsReady; }));

    Shared::RewardedAdRequest reserve;
    reserve.SessionId = "session-1";
    reserve.RequestId = "reserve-1";
    reserve.Action = RewardedAdAction::Reserve;
    reserve.Placement = RewardedAdPlacement::FiveMinuteIncome;
    const auto reserved = room.Send(guest, reserve);
    ASSERT_EQ(reserved.Result.Status, Networking::Protocol::CommandResultStatus::Accepted) << reserved.Result.Reason;
    // The accepted reply doesn't mean the guest's own copy is up to date, so the test steps until
    // the ticket shows there; its id is read from that copy below.
    ASSERT_TRUE(room.StepUntil([&] { return guest.Ads->Capture().Tickets.size() == 1; }));

    // Session and placement stay the same, but the claim needs its own request id to count as a
    // new command.
    auto claim = reserve;
    claim.RequestId = "claim-1";
    claim.Action = RewardedAdAction::Claim;
    claim.TicketId = guest.Ads->Capture().Tickets[0].Id;
    const auto claimed = room.Send(guest, claim);
    ASSERT_EQ(claimed.Result.Status, Networking::Protocol::CommandResultStatus::Accepted) << claimed.Result.Reason;

    auto& host = room.Device(BenchRoom::HostId);
    // Cash and receipts reach the two devices separately, so the wait asks for all four together.
    ASSERT_TRUE(room.StepUntil([&] {
        return host.Economy->GetBalance(Cash::Primary) == 4321 && guest.Economy->GetBalance(Cash::Primary) == 4321 &&
               guest.Ads->Capture().Receipts.size() == 1 && host.Ads->Capture().Receipts.size() == 1;
    }));
    EXPECT_EQ(guest.Ads->Capture().Receipts[0].Owner, "guest");
    EXPECT_TRUE(guest.Ads->Capture().Tickets.empty());
    // Checks the authority's own balance as well, since the two above are the devices' copies.
    EXPECT_EQ(room.EconomyAuthority->GetBalance(Cash::Primary), 4321);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds
