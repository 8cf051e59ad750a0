/*
 * Three devices send poses of differing quality through a room, and the source on the host's
 * router is read after the room has been stepped. The reads cover no samples, a mix of complete
 * and incomplete ones, and a good sample replaced by a bad one.
 */
#include "features/construction/session/router_construction_player_positions.hpp"

#include <gtest/gtest.h>

#include "core/runtime/testing/pass_through_ephemeral_handler_for_tests.hpp"
#include "features/construction/client/testing/construction_room_for_tests.hpp"

namespace Quorvane::Pellowick::Construction::Session {
namespace {

using Client::Testing::ConstructionRouterRoom;

TEST(RouterConstructionPlayerPositionsTest, ReadyPlayersWithFinitePoses) {
    ConstructionRouterRoom room;
    room.RegisterMore = [](Pellowick::Server::Entry::AuthorityServerEntry& server) {
        server.Ephemeral().Register(std::make_shared<Runtime::Testing::PassThroughEphemeralHandler>(1000));
    };
    room.StartHost();
    auto& a = room.JoinGuest("guest.a");
    auto& b = room.JoinGuest("guest.b");
    RouterConstructionPlayerPositionSource source(&room.Host().Router(), room.Host().Composition->Server().get());
    EXPECT_TRUE(source.CaptureReadyPlayers()->empty());  // nobody has sent a pose yet

    const auto pose = [&](auto& device, std::string payload) {
        // Static, so the number keeps rising between calls and guest.b's second sample counts as
        // newer than its first.
        static std::uint64_t sequence = 0;
        device.Router().TrySetLatestClientEphemeral(
            Networking::Protocol::EphemeralMessage{"", ++sequence, 1000, 1, std::move(payload)});
    };
    pose(room.Host(), R"({"x":1.5,"y":0,"z":-2.25})");
    pose(a, R"({"x":3})");  // no "z": left out
    // Unknown members such as "extra" do not disqualify a pose.
    pose(b, R"({"x":4,"z":5,"extra":true})");
    room.Bench.StepFor(1.0);
    const auto positions = source.CaptureReadyPlayers();
    ASSERT_TRUE(positions);
    ASSERT_EQ(positions->size(), 2u);
    // Ordered by player id, not by sending: "guest.b" sorts before "host", although the host sent
    // first.
    EXPECT_EQ((*positions)[0], (Server::ConstructionPlayerPosition{"guest.b", 4.0f, 5.0f}));
    EXPECT_EQ((*positions)[1], (Server::ConstructionPlayerPosition{"host", 1.5f, -2.25f}));

    // The unreadable sample replaces the good one, so guest.b drops out instead of staying at (4,
    // 5), and the host alone remains.
    pose(b, "not json");
    room.Bench.StepFor(1.0);
    EXPECT_EQ(source.CaptureReadyPlayers()->size(), 1u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Session
