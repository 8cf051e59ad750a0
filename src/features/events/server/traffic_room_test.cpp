// Street traffic over the real router: the host's authority ticked on every fixed step steps the flow, a guest
// that joins late mirrors the instructions, and both place the cars alike on the host's clock.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "features/events/shared/traffic_flow.hpp"
#include "features/events/testing/traffic_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Server {
namespace {

using Shared::TrafficFlow;
using Shared::TrafficObstacle;
using Shared::TrafficRoute;

// Two routes: an eastbound car and a westbound one.
class TrafficRoom : public Testing::TrafficRoom {
public:
    TrafficRoom()
        : Testing::TrafficRoom(
              TrafficFlow{{TrafficRoute{-40.0F, 40.0F, -21.0F, 0.0F, 8.0F, 0.0F, 2.0F, 1.0F, 1.5F, 1},
                           TrafficRoute{-40.0F, 40.0F, -25.0F, 0.0F, 6.0F, 30.0F, 2.0F, 1.0F, 1.5F, -1}}}) {}
};

TEST(TrafficRoomTest, ALateGuestPlacesTheCarsWhereTheHostHasThem) {
    TrafficRoom room;
    room.StartHost();
    ASSERT_TRUE(room.StepUntil([&] { return room.Authority->Milliseconds() > 3000; }));
    auto& guest = room.JoinGuest("guest");
    ASSERT_TRUE(guest.Replica->Initialized());
    auto placed = [&] {
        const auto now = room.Authority->Milliseconds();
        for (std::size_t i = 0; i < room.Flow.Cars().size(); ++i) {
            const auto& route = room.Flow.Routes()[i];
            const float host = route.X(room.Flow.Cars()[i].TravelMilliseconds);
            const float shown = route.X(guest.Replica->Cars()[i].TravelAt(now));
            if (std::fabs(host - shown) > 0.15F) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(placed());

    // A person crossing ahead of the first car: it stops, and the guest sees it stopped where the host has it.
    const float ahead = room.Flow.Routes()[0].X(room.Flow.Cars()[0].TravelMilliseconds) + 20.0F;
    room.Obstacles = [ahead] { return std::vector<TrafficObstacle>{{ahead, 0.0F, -21.0F, 0.4F, 5.4F}}; };
    ASSERT_TRUE(room.StepUntil([&] { return room.Flow.Cars()[0].Speed == 0.0F; }));
    ASSERT_TRUE(room.StepUntil([&] {
        return guest.Replica->Revision() == room.Authority->Revision() &&
               guest.Replica->Cars()[0].SpeedAt(room.Authority->Milliseconds()) == 0.0F;
    }));
    EXPECT_TRUE(placed());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Traffic::Server
