// A host and a guest over the real router: the host's guard dog spawns, the guest pets it and both devices see
// the petting; the guest is refused while the dog barks at a thief.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "core/runtime/testing/feature_room_for_tests.hpp"
#include "features/staff/guard_dog/client/dog_replica.hpp"
#include "features/staff/guard_dog/server/dog_authority.hpp"
#include "features/staff/guard_dog/server/testing/dog_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::StoreDog {
namespace {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;
namespace Entry = ::Quorvane::Pellowick::Client::Entry;
using Runtime::Testing::BenchRoom;
using Shared::DogActivity;

// One player's device, holding its own replica. Activity() is empty until the dog has reached that
// replica, so it can be polled from the start.
struct DogDevice : Runtime::Testing::FeatureRoomDevice {
    std::shared_ptr<Client::StoreDogReplica> Dogs = Client::StoreDogReplica::Create();

    void Register(Replication::ClientReplicaRegistry& registry) { Dogs->Register(&registry); }
    std::optional<DogActivity> Activity() const {
        const auto dog = Dogs->Capture("employee.4");
        return dog ? std::optional(dog->Activity) : std::nullopt;
    }
};

// Joins a real authority, a fake world and the devices' replicas in one room. Tests steer the dog
// by editing World and then stepping frames.
class DogRouterRoom {
public:
    // Gives the authority one 50 ms simulation step every third frame.
    DogRouterRoom() {
        Room.EachFrame = [this] {
            // Frames can run before StartHost has made the authority. The null check comes first,
            // so counting begins only once it exists, and ticks then fall on frames 3, 6, 9 and so
            // on.
            if (Authority && ++_frame % 3 == 0) {
                Authority->Tick(50);
            }
        };
    }

    void StartHost() {
        Room.StartHost([this](::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry& server) {
            // Built inside the callback because it needs the server entry. It shares World with
            // the test, so later edits to players and thieves reach the running simulation.
            Authority = std::make_unique<Server::StoreDogAuthority>(&server, Testing::Rules(), World);
        });
    }
    DogDevice& JoinGuest(const std::string& name) { return Room.JoinGuest(name); }
    DogDevice& Device(const std::string& name) { return Room.At(name); }
    bool StepUntil(const std::function<bool()>& condition) { return Room.StepUntil(condition); }

    Entry::ClientCommandResultNotification Pet(DogDevice& device) {
        // Sends the revision this device currently sees, as a real client would, or 0 if it has no
        // dog yet.
        const auto dog = device.Dogs->Capture("employee.4");
        return Room.Submit(device,
                           Entry::ClientIntent{Shared::DogWire::Command, Shared::DogWire::Schema,
                                               Networking::Protocol::Mapping::RecordJson::Write(
                                                   Shared::DogPetRequest{dog ? dog->Revision : 0, "employee.4"})});
    }

    std::shared_ptr<Testing::FakeDogWorld> World = std::make_shared<Testing::FakeDogWorld>();
    std::unique_ptr<Server::StoreDogAuthority> Authority;

private:
    int _frame = 0;

public:
    // Last, so the room's compositions go before the authority they call.
    Runtime::Testing::FeatureRoom<DogDevice> Room;
};

TEST(DogsOverTheRouter, AGuestPetsTheRestingDogAndIsRefusedWhileItBarks) {
    DogRouterRoom room;
    // The world is filled before the host starts, so the authority finds the guard at its first
    // tick. The single roam point is the spot where the guard already stands.
    room.World->guards.push_back({"employee.4", true, {0.0f, 0.0f, 0.0f}});
    room.World->roam = {{0.0f, 0.0f, 0.0f}};
    room.World->players["guest"] = {1.0f, 0.0f, 0.0f};
    room.StartHost();
    auto& guest = room.JoinGuest("guest");
    auto& host = room.Device(BenchRoom::HostId);
    // The guest's replica trails the authority, so the test waits until both agree on Rest.
    // Petting earlier could send an outdated revision.
    ASSERT_TRUE(room.StepUntil([&] {
        return guest.Activity() == DogActivity::Rest &&
               room.Authority->CaptureAll().Dogs.at(0).Activity == DogActivity::Rest;
    }));

    const auto pet = room.Pet(guest);
    ASSERT_EQ(pet.Result.Status, Networking::Protocol::CommandResultStatus::Accepted) << pet.Result.Reason;
    // Accepted only reports the command's result; the new activity still has to reach both
    // replicas, hence the further stepping.
    ASSERT_TRUE(
        room.StepUntil([&] { return guest.Activity() == DogActivity::Pet && host.Activity() == DogActivity::Pet; }));
    EXPECT_EQ(guest.Dogs->Capture("employee.4")->Petter, "guest");

    // Moving the guest from 1 m to 9 m ends the petting, and the thief 4 m from the dog gives it
    // something to bark at.
    room.World->players["guest"] = {9.0f, 0.0f, 0.0f};  // walks off
    room.World->thieves["thief.1"] = {4.0f, 0.0f, 0.0f};
    ASSERT_TRUE(room.StepUntil([&] { return guest.Activity() == DogActivity::Bark; }));
    // Back at the 1 m from which petting was accepted before, so distance cannot be the cause of
    // the refusal.
    room.World->players["guest"] = {1.0f, 0.0f, 0.0f};
    const auto refused = room.Pet(guest);
    // The message names being busy, distance and full hands together, so the text alone does not
    // tell which applied; the setup above leaves the barking as the cause.
    EXPECT_EQ(refused.Result.Reason, "狗狗正忙，请靠近后空手再试");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDog
