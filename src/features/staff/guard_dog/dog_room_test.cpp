// A host and a guest over the real router: the host's guard dog spawns, the guest pets it and both devices see
// the petting; the guest is refused while the dog barks at a thief.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"
#include "features/staff/guard_dog/client/dog_replica.hpp"
#include "features/staff/guard_dog/server/dog_authority.hpp"
#include "features/staff/guard_dog/server/testing/dog_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::StoreDog {
namespace {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;
namespace Entry = ::Quorvane::Pellowick::Client::Entry;
using Runtime::Testing::BenchRoom;
using Shared::DogActivity;

struct DogDevice {
    std::string Name;
    std::shared_ptr<Client::StoreDogReplica> Dogs = Client::StoreDogReplica::Create();
    std::optional<Runtime::RuntimeComposition> Composition;
    std::vector<Entry::ClientCommandResultNotification> Results;
    Foundation::Subscription ResultSubscription;

    bool IsReady() const {
        return Composition->Router()->SessionState() == Networking::Multiplayer::NetworkSessionState::Ready;
    }
    std::optional<DogActivity> Activity() const {
        const auto dog = Dogs->Capture("employee.4");
        return dog ? std::optional(dog->Activity) : std::nullopt;
    }
};

class DogRouterRoom {
public:
    static constexpr double FrameSeconds = 1.0 / 60.0;

    void StartHost() {
        auto& host = _devices.Add(BenchRoom::HostId);
        host.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateHost(
            BenchRoom::HostOptions(), BenchRoom::Endpoint(Bench, BenchRoom::HostId),
            [this](::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry& server) {
                Authority = std::make_unique<Server::StoreDogAuthority>(&server, Testing::Rules(), World);
            },
            [&host](Replication::ClientReplicaRegistry& registry) { host.Dogs->Register(&registry); }, Bench.Clock()));
        Bind(host);
        Bench.AddKernel(BenchRoom::HostId, host.Composition->Kernel());
        Bench.StartAll();
        BenchRoom::StartHostGameplay(
            *host.Composition, [&host] { return host.IsReady(); },
            [this](const std::function<bool()>& condition) { return StepUntil(condition); });
    }

    DogDevice& JoinGuest(const std::string& name) {
        auto& guest = _devices.Add(name);
        guest.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateGuest(
            BenchRoom::GuestOptions(name), BenchRoom::Endpoint(Bench, name),
            [&guest](Replication::ClientReplicaRegistry& registry) { guest.Dogs->Register(&registry); },
            Bench.Clock()));
        Bind(guest);
        Bench.AddKernel(name, guest.Composition->Kernel());
        Bench.StartAll();
        BenchRoom::BeginHandshake(*guest.Composition);
        EXPECT_TRUE(StepUntil([&] { return guest.IsReady() && guest.Composition->Router()->ClientGameplayStarted(); }));
        return guest;
    }

    DogDevice& Device(const std::string& name) { return _devices.At(name); }

    bool StepUntil(const std::function<bool()>& condition, double seconds = 20.0) {
        return Bench.StepUntil(
            [&] {
                if (Authority && ++_frame % 3 == 0) {
                    Authority->Tick(50);
                }
                return condition();
            },
            static_cast<std::int32_t>(seconds / FrameSeconds) + 1);
    }

    Entry::ClientCommandResultNotification Pet(DogDevice& device) {
        const auto seen = device.Results.size();
        const auto dog = device.Dogs->Capture("employee.4");
        EXPECT_TRUE(device.Composition->Client()->TrySubmitIntent(
            Entry::ClientIntent{Shared::DogWire::Command, Shared::DogWire::Schema,
                                Networking::Protocol::Mapping::RecordJson::Write(
                                    Shared::DogPetRequest{dog ? dog->Revision : 0, "employee.4"})}));
        StepUntil([&] { return device.Results.size() > seen; });
        return device.Results.size() > seen ? device.Results.back() : Entry::ClientCommandResultNotification{};
    }

    std::shared_ptr<Testing::FakeDogWorld> World = std::make_shared<Testing::FakeDogWorld>();
    std::unique_ptr<Server::StoreDogAuthority> Authority;

private:
    void Bind(DogDevice& device) {
        device.ResultSubscription = device.Composition->Client()->CommandCompleted().Subscribe(
            [&device](const Entry::ClientCommandResultNotification& n) { device.Results.push_back(n); });
    }

    int _frame = 0;
    Runtime::Testing::BenchRoomDevices<DogDevice> _devices;

public:
    Runtime::Testing::RuntimeTestBench Bench{Runtime::Testing::BenchNetwork::Development, FrameSeconds};
};

TEST(DogsOverTheRouter, AGuestPetsTheRestingDogAndIsRefusedWhileItBarks) {
    DogRouterRoom room;
    room.World->guards.push_back({"employee.4", true, {0.0f, 0.0f, 0.0f}});
    room.World->roam = {{0.0f, 0.0f, 0.0f}};
    room.World->players["guest"] = {1.0f, 0.0f, 0.0f};
    room.StartHost();
    auto& guest = room.JoinGuest("guest");
    auto& host = room.Device(BenchRoom::HostId);
    ASSERT_TRUE(room.StepUntil([&] {
        return guest.Activity() == DogActivity::Rest &&
               room.Authority->CaptureAll().Dogs.at(0).Activity == DogActivity::Rest;
    }));

    const auto pet = room.Pet(guest);
    ASSERT_EQ(pet.Result.Status, Networking::Protocol::CommandResultStatus::Accepted) << pet.Result.Reason;
    ASSERT_TRUE(
        room.StepUntil([&] { return guest.Activity() == DogActivity::Pet && host.Activity() == DogActivity::Pet; }));
    EXPECT_EQ(guest.Dogs->Capture("employee.4")->Petter, "guest");

    room.World->players["guest"] = {9.0f, 0.0f, 0.0f};  // walks off
    room.World->thieves["thief.1"] = {4.0f, 0.0f, 0.0f};
    ASSERT_TRUE(room.StepUntil([&] { return guest.Activity() == DogActivity::Bark; }));
    room.World->players["guest"] = {1.0f, 0.0f, 0.0f};
    const auto refused = room.Pet(guest);
    EXPECT_EQ(refused.Result.Reason, "狗狗正忙，请靠近后空手再试");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDog
