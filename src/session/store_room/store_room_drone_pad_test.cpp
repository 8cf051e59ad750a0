// The stockroom keeps its drone pad while the store runs: a store without one (here a rack stands on the pad's own
// spot) is given one on the next host simulation step, as the system plan "provide-drone-pad", at most once a
// second, and only while the host session runs; a store with its pad asks nothing.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "features/construction/server/testing/construction_authority_for_tests.hpp"
#include "session/store_room/store_room_drone_pad.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Construction::Server::Testing::ConstructionRoom;
using Construction::Server::Testing::ConstructionRoomOptions;
using Construction::Shared::GridPoseDto;
using Construction::Shared::StockroomConstruction;

TEST(StoreRoomDronePad, AMissingPadIsProvidedWhileTheSessionRuns) {
    ConstructionRoomOptions crowded;
    crowded.Initial =
        std::vector<Construction::Shared::BuildableInstanceDto>{{"rack.over.pad",
                                                                 std::string(StockroomConstruction::RackDefinition),
                                                                 GridPoseDto(std::string(StockroomConstruction::AreaId),
                                                                             36, -4, 0)}};
    ConstructionRoom room(std::move(crowded));
    ASSERT_FALSE(room.Authority->HasDronePad());
    Foundation::Event<std::int32_t> ticked;
    StoreRoomDronePad provision(ticked, *room.Authority, room.Catalog->StockroomArea(), room.Server);
    const auto queued = [&] { return room.Server.Commands().QueuedSystemPlanCount(); };

    ticked.Raise(20);
    EXPECT_EQ(queued(), 0) << "nothing before the session runs";

    ASSERT_TRUE(room.Server.InitializeAsync({}).IsCompletedSuccessfully());
    ASSERT_TRUE(room.Server.StartAsync({}).IsCompletedSuccessfully());
    room.Server.ActivateSession();
    ticked.Raise(20);
    ASSERT_EQ(queued(), 1) << "the first eligible step asks at once";
    ticked.Raise(20);
    EXPECT_EQ(queued(), 1) << "one plan at a time";
    room.Driver.Tick();
    ASSERT_TRUE(room.Authority->HasDronePad());
    EXPECT_TRUE(room.Authority->TryGetBuildable(StockroomConstruction::StarterDroneId).has_value());
    for (int step = 0; step < 60; ++step) {
        ticked.Raise(20);
    }
    EXPECT_EQ(queued(), 0) << "a store with its pad asks nothing";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
