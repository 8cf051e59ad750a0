// The street in front of the store over the real router: the host's traffic authority steps the flow, holding
// cars for people on the scene's crossings, and sends its clock once a second; the host's own street and that of
// a guest that joins late show the cars where the host's clock has them.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "features/events/client/traffic_replica.hpp"
#include "features/events/scene/store_street_scene.hpp"
#include "features/events/shared/traffic_flow.hpp"
#include "features/events/testing/traffic_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Scene {
namespace {

using Testing::TrafficDevice;
namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;

// A device's store street: its own engine, the street's cars bound to the device's replica.
struct DeviceStreet {
    explicit DeviceStreet(std::shared_ptr<Client::TrafficReplica> replica) {
        engine.Scenes().Register("StorePrototype", [](Engine::Scene) {});
        engine.Start("StorePrototype");
        street = StoreStreetScene::Build(engine.Scenes().ActiveScene(), StoreStreetScene::Art::Create());
        traffic = std::make_unique<UI::StreetTrafficScene>(street.Cars);
        traffic->Bind(std::move(replica));
    }

    Engine::EngineInstance engine{Engine::Testing::TestOptions()};
    StoreStreetScene street;
    std::unique_ptr<UI::StreetTrafficScene> traffic;
};

// The people on the street, a base of the room so that they outlive its runtimes.
struct StreetPeople {
    Client::StreetCrosswalks Crosswalks;
    std::vector<Engine::Vec3> People;  // on the pavements or crossing

    std::vector<Shared::TrafficObstacle> Crossing() const {
        std::vector<Shared::TrafficObstacle> obstacles;
        for (const auto& person : People) {
            if (Crosswalks.IsCrossing({person.x, person.y, person.z})) {
                obstacles.push_back({person.x, person.y, person.z, 0.4F, 0.4F});
            }
        }
        return obstacles;
    }
};

class StreetRoom : public StreetPeople, public Testing::TrafficRoom {
public:
    StreetRoom() : Testing::TrafficRoom(Shared::TrafficFlow{StoreStreetScene::Routes()}) {
        Obstacles = [this] { return Crossing(); };
    }

    void StartHost() {
        _host = &Testing::TrafficRoom::StartHost();
        _host->FeedSamples();
    }

    TrafficDevice& JoinGuest(const std::string& name) {
        auto& guest = Testing::TrafficRoom::JoinGuest(name);
        guest.FeedSamples();
        return guest;
    }

    // Frames of the bench with the host's once-a-second sample and each device's presentation of each frame.
    void Frames(int count, const std::vector<DeviceStreet*>& streets) {
        for (int i = 0; i < count; ++i) {
            if (++_frame % 60 == 0) {
                _host->Composition->Router()->TrySetLatestClientEphemeral(Protocol::EphemeralMessage{
                    "", ++_sequence, Shared::TrafficWire::Pose, Shared::TrafficWire::Schema, "{}"});
            }
            Room.Bench.Step();
            for (auto* street : streets) {
                street->traffic->Present(Room.Bench.FrameSeconds(), true);
            }
        }
    }

    TrafficDevice& Host() { return *_host; }

private:
    TrafficDevice* _host = nullptr;
    std::uint64_t _sequence = 0;
    int _frame = 0;
};

TEST(StoreStreetRoomTest, HostAndGuestShowTheCarsWhereTheHostsClockHasThemAndACarYieldsAtACrossing) {
    StreetRoom room;
    room.StartHost();
    auto& host = room.Host();
    DeviceStreet hostStreet(host.Replica);
    ASSERT_TRUE(room.StepUntil([&] { return room.Authority->Milliseconds() > 3000; }));
    auto& guest = room.JoinGuest("guest");
    ASSERT_TRUE(guest.Replica->Initialized());
    DeviceStreet guestStreet(guest.Replica);
    const std::vector<DeviceStreet*> streets{&hostStreet, &guestStreet};
    room.Frames(150, streets);

    // Where the host's clock has a car now against where a device's street shows it, in milliseconds of
    // driving: the host's clock runs in 50 ms steps and its samples take a few loopback frames.
    auto gap = [&](const DeviceStreet& shown, std::size_t i) {
        const auto& route = room.Flow.Routes()[i];
        const float at = route.X(room.Flow.Cars()[i].TravelAt(room.Authority->Milliseconds()));
        return std::fabs(shown.street.Cars[i].Root->GetTransform().Position().x - at) / route.Speed * 1000.0F;
    };
    for (const auto* shown : streets) {
        SCOPED_TRACE(shown == &hostStreet ? "host" : "guest");
        EXPECT_NEAR(shown->traffic->Display()->DisplayTime(), static_cast<double>(room.Authority->Milliseconds()),
                    100.0);
        for (std::size_t i = 0; i < shown->street.Cars.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(shown->street.Cars[i].Root->ActiveSelf());
            EXPECT_LT(gap(*shown, i), 100.0F);
            EXPECT_FLOAT_EQ(shown->street.Cars[i].Root->GetTransform().Position().z, room.Flow.Routes()[i].Z);
        }
    }

    // A person on the crossing ahead of the eastbound car: it yields, and both devices show it waiting there.
    const auto& east = room.Flow.Routes()[0];
    std::array<float, 3> crossing{};
    ASSERT_TRUE(room.StepUntil([&] {
        const float carX = east.X(room.Flow.Cars()[0].TravelMilliseconds);
        for (const auto& centre : room.Crosswalks.Centers) {
            if (centre[0] - carX > 10.0F && centre[0] - carX < 20.0F) {
                crossing = centre;
                return true;
            }
        }
        return false;
    }));
    room.People = {{crossing[0], 0.0F, east.Z}};
    ASSERT_TRUE(room.StepUntil([&] { return room.Flow.Cars()[0].Speed == 0.0F; }));
    const float waiting = east.X(room.Flow.Cars()[0].TravelMilliseconds);
    EXPECT_LT(waiting, crossing[0]);
    room.Frames(180, streets);
    EXPECT_FLOAT_EQ(east.X(room.Flow.Cars()[0].TravelMilliseconds), waiting);
    for (const auto* shown : streets) {
        EXPECT_NEAR(shown->street.Cars[0].Root->GetTransform().Position().x, waiting, 0.05F);
        EXPECT_LT(gap(*shown, 1), 100.0F);  // the westbound car drives on
    }

    // The person steps off the crossing: the car pulls away on both devices.
    room.People.clear();
    room.Frames(90, streets);
    EXPECT_GT(room.Flow.Cars()[0].Speed, 0.0F);
    for (const auto* shown : streets) {
        EXPECT_GT(shown->street.Cars[0].Root->GetTransform().Position().x, waiting + 0.1F);
        EXPECT_LT(gap(*shown, 0), 100.0F);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Traffic::Scene
