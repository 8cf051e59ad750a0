// The session's customer motion channel between a host and a guest in one room.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/server/entry/authority_ephemeral_state_registry.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/customers/customer_motion_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Customers::Shared::CustomerMotionPose;
using Features::Customers::Shared::CustomerMotionWire;
using Networking::Protocol::EphemeralMessage;

// Builds a well-formed page that holds one pose. The revision is fixed at 3, so callers vary the
// sequence and X and then spoil a single field when they need a bad page.
EphemeralMessage Page(std::uint64_t sequence, std::int32_t x) {
    CustomerMotionPose pose;
    pose.Id = CustomerMotionWire::ExpandId(7, 1);
    pose.X = x;
    const std::vector<CustomerMotionPose> poses{pose};
    std::size_t written = 0;
    EphemeralMessage message;
    message.EntityId = std::string(CustomerMotionWire::Owner);
    message.StateTypeId = CustomerMotionWire::Type;
    message.StateSchemaVersion = CustomerMotionWire::Schema;
    message.Payload = CustomerMotionWire::Encode(3, poses, written);
    // The sequence travels on the message, outside the encoded payload, so a page can be ranked as
    // old or new without looking at its poses.
    message.Sequence = sequence;
    return message;
}

TEST(CustomerMotionWiringTest, AGuestTakesOnlyNewerPagesOfItsAuthorityAndPeersCannotSendMotion) {
    Testing::StoreRoom room;
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    room.StartHost();
    room.Join(guest);

    auto& motion = guest.Store->CustomerMotion();
    std::vector<std::int32_t> taken;
    auto listening = motion.MotionReceived().Subscribe([&](std::uint32_t revision, CustomerMotionWiring::Poses poses) {
        // 3 is the revision that Page passes to Encode, so this also checks that it survives the
        // round trip.
        EXPECT_EQ(revision, 3u);
        taken.push_back(poses.front().X);
    });
    // The two bad pages carry sequences 11 and 12, above the 10 that arrives after them. If a
    // dropped page raised the floor, the final good page would be refused as stale and 1000 would
    // be missing.
    auto malformed = Page(11, 0);
    malformed.Payload = "not a page";
    auto foreign = Page(12, 0);
    foreign.EntityId = "customers.street";
    // 9 is taken, 7 is older, the second 9 is a repeat (901 would reveal it), 11 does not decode,
    // 12 names another entity, and 10 is newer than 9 and is taken.
    for (const auto& message : {Page(9, 900), Page(7, 700), Page(9, 901), malformed, foreign, Page(10, 1000)}) {
        motion.ReceiveCustomerMotion(message);
    }
    EXPECT_EQ(taken, (std::vector<std::int32_t>{900, 1000})) << "stale, repeated, malformed and foreign pages dropped";
    EXPECT_EQ(motion.ReceiveFloor().AuthorityPlayerId(), guest.Router().AuthorityPlayerId());
    EXPECT_EQ(motion.ReceiveFloor().AuthorityEpoch(), guest.Router().AuthorityEpoch());

    // The host publishes motion itself: it ignores the channel, and no peer's sample of 1002 is canonical.
    host.Store->CustomerMotion().ReceiveCustomerMotion(Page(20, 0));
    EXPECT_EQ(host.Store->CustomerMotion().PagesReceived(), 0);
    Pellowick::Server::Entry::IAuthorityEphemeralStateHandler* handler = nullptr;
    // Asserted rather than expected because the handler is dereferenced below.
    ASSERT_TRUE(host.Server().Ephemeral().TryGet(CustomerMotionWire::Type, handler));
    EphemeralMessage canonical;
    // The page is well formed, so its content is no reason for the refusal.
    EXPECT_FALSE(handler->TryCanonicalize("guest1", 1.0, Page(1, 0), canonical));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
