// The GM panel's network monitor over a running room: each device samples the transport that carries its room
// traffic, whose counters grow with the traffic, and names no player in what it shows.

#include "session/store_day/wiring/social/social_network_sample.hpp"

#include <gtest/gtest.h>

#include <string>

#include "session/store_day/testing/store_day_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Social::Pressure::NetworkPressureRates;
using Testing::StoreRoom;

TEST(SocialNetworkSampleTest, EachDeviceSamplesItsRoomTrafficWithoutNamingAnyone) {
    Testing::StoreRoomOptions options;
    options.BindScene = false;
    StoreRoom room(options);
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    room.StartHost();
    // Before anyone joins, the host's room has carried nothing: the loopback to its own host is measured, which has
    // no send budget.
    const auto connection = [&] { return SocialNetworkSample::Capture(&*host.Composition).Connection; };
    EXPECT_EQ(connection().rfind(SocialNetworkSample::LoopbackTransport, 0), 0u) << connection();
    EXPECT_EQ(SocialNetworkSample::Capture(&*host.Composition).Budget, 0.0);
    room.Join(guest);
    if (host.Composition->ExternalTransport()) {
        EXPECT_EQ(connection().rfind(SocialNetworkSample::RoomTransport, 0), 0u) << "the room carries the guest's";
    }

    EXPECT_FALSE(SocialNetworkSample::Capture(nullptr).Available);
    EXPECT_EQ(SocialNetworkSample::Capture(nullptr).Connection, "未连接");
    EXPECT_EQ(SocialNetworkSample::QueueCapacity(nullptr), 0);
    for (auto* device : {&host, &guest}) {
        const auto* composition = &*device->Composition;
        NetworkPressureRates rates;
        auto first = SocialNetworkSample::Capture(composition);
        ASSERT_TRUE(first.Available) << device->Name;
        ASSERT_TRUE(first.Traffic.has_value());
        EXPECT_EQ(first.Budget > 0.0, first.Connection.rfind(SocialNetworkSample::RoomTransport, 0) == 0)
            << "a room transport's send budget";
        EXPECT_GT(SocialNetworkSample::QueueCapacity(composition), 0);
        rates.Apply(first);
        EXPECT_FALSE(first.HasRate) << "the first sample has nothing to compare with";

        room.GrantSelling(guest.Name);  // a command and its commit travel between the two
        room.StepFor(0.5);
        auto second = SocialNetworkSample::Capture(composition);
        ASSERT_TRUE(second.Traffic.has_value());
        EXPECT_GT(second.Traffic->SendAttempts, first.Traffic->SendAttempts) << device->Name;
        EXPECT_GT(second.Traffic->ReceivedPackets, first.Traffic->ReceivedPackets) << device->Name;
        rates.Apply(second);
        EXPECT_EQ(second.HasRate, second.Traffic->TimestampSeconds > first.Traffic->TimestampSeconds);
        const auto shown = second.Connection + second.Runtime + second.Details;
        EXPECT_EQ(shown.find("guest1"), std::string::npos) << shown;
        EXPECT_EQ(shown.find(Testing::HostId), std::string::npos) << shown;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
