// The boss phone and the tutorial over the real session router: a host and a guest on the in-process bench.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"
#include "features/progression/guidance/client/boss_phone_client.hpp"
#include "features/progression/guidance/client/tutorial_replica.hpp"
#include "features/progression/guidance/server/tutorial_authority.hpp"
#include "features/progression/guidance/testing/boss_phone_host_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Tutorial {
namespace {

using Shared::PhoneAction;

// One player's side of the room. The replicas exist from construction because the composition's
// registration callback needs them. Members are destroyed in reverse order, so Results goes first,
// ahead of the Refusals list its callback writes to and the client it came from.
struct Device {
    std::shared_ptr<Client::BossPhoneReplica> Phone = Client::BossPhoneReplica::Create();
    std::shared_ptr<Client::TutorialReplica> Tutorial = Client::TutorialReplica::Create();
    std::optional<Runtime::RuntimeComposition> Composition;
    std::unique_ptr<Client::BossPhoneClient> PhoneClient;
    std::vector<std::string> Refusals;
    Foundation::Subscription Results;
};

class GuidanceRoom {
public:
    static constexpr double FrameSeconds = 1.0 / 60.0;

    // Nobody may answer at first: NearPhone starts empty, and the test fills it from Distances
    // through the real reach rule.
    GuidanceRoom() {
        // The host stands right at the answering distance, the guest a little beyond it.
        Store.NearPhone.clear();
        Distances = {{"host", 2.8F}, {"guest", 2.9F}};
    }

    // Returns void because the ASSERT macros need it. A failed assertion here leaves only this
    // method, not the calling test.
    void StartHost() {
        auto options = std::make_shared<Runtime::RuntimeLaunchOptions>(
            Runtime::RuntimeLaunchOptions::CreateHost("host", "host-instance", "1.0.0", "1", "catalog-a"));
        auto& host = NewDevice("host");
        host.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateHost(
            options, Endpoint("host"),
            [this](Pellowick::Server::Entry::AuthorityServerEntry& server) {
                // HostServer is set before Phone, so the check of Phone in StepUntil covers both
                // pointers. Both authorities register here, while the composition is being built.
                HostServer = &server;
                Phone.reset(new Server::BossPhoneAuthority(Store.MakeAuthority()));
                Phone->Register(server);
                Tutorial.emplace(server);
            },
            [&host](Pellowick::Client::Replication::ClientReplicaRegistry& registry) { Register(host, registry); },
            Bench.Clock()));
        Bind(host);
        Bench.AddKernel("host", host.Composition->Kernel());
        Bench.StartAll();
        // Gameplay is requested only once the host's own phone replica has its state and the
        // server counts the host as a ready peer.
        ASSERT_TRUE(StepUntil([&] {
            return host.PhoneClient->IsReady() &&
                   host.Composition->Server()->Peers().IsReady("host", options->ClientInstanceId);
        }));
        std::string reason;
        ASSERT_TRUE(host.Composition->Router()->TryStartGameplay("StorePrototype", reason)) << reason;
    }

    // Needs StartHost first, since the handshake is addressed to "host". The build and catalog
    // values repeat the host's, so the two sides agree on them. The wait uses EXPECT because a
    // method returning a reference cannot use ASSERT; on a timeout the guest is still returned.
    Device& JoinGuest() {
        auto options = std::make_shared<Runtime::RuntimeLaunchOptions>();
        options->Topology = Runtime::RuntimeTopology::Guest;
        options->ClientInstanceId = "guest-instance";
        options->BuildVersion = "1.0.0";
        options->AssetCatalogVersion = "1";
        options->AssetCatalogHash = "catalog-a";
        auto& guest = NewDevice("guest");
        guest.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateGuest(
            options, Endpoint("guest"),
            [&guest](Pellowick::Client::Replication::ClientReplicaRegistry& registry) { Register(guest, registry); },
            Bench.Clock()));
        Bind(guest);
        Bench.AddKernel("guest", guest.Composition->Kernel());
        Bench.StartAll();
        guest.Composition->Router()->BeginGuestHandshake("host", "", 0);
        EXPECT_TRUE(StepUntil(
            [&] { return guest.PhoneClient->IsReady() && guest.Composition->Router()->ClientGameplayStarted(); }));
        return guest;
    }

    // Every frame the host runs one customer step of the phone, as the store-day session does.
    bool StepUntil(const std::function<bool()>& condition, double seconds = 20.0) {
        // The limit counts simulated frames, not real time: 20 seconds at 1/60 is about 1200
        // steps. The condition is tested before each step and once more after the last, so a
        // change made by the final frame still counts.
        for (int frame = 0; frame < static_cast<int>(seconds / FrameSeconds); ++frame) {
            if (condition()) {
                return true;
            }
            if (Phone && HostServer->Commands().CanAdvanceSystemSimulation()) {
                // Each frame of about 16.7 ms gives the phone 50 ms of conversation, so calls play
                // about three times as fast as the bench clock.
                Phone->AdvanceConversationClock(50);
                const auto plan = Phone->Maintain(0);
                // A plan without events has nothing to publish, so it is not queued.
                if (plan.Accepted() && !plan.Events().empty()) {
                    HostServer->Commands().EnqueueSystemPlan(Shared::BossPhoneWire::CauseId, plan);
                }
            }
            Bench.Step();
        }
        return condition();
    }

    // Throws std::out_of_range for a name that was never added.
    Device& Get(const std::string& name) { return *_devices.at(name); }

    Testing::PhoneStore Store;
    std::map<std::string, float, std::less<>> Distances;
    Pellowick::Server::Entry::AuthorityServerEntry* HostServer = nullptr;
    std::unique_ptr<Server::BossPhoneAuthority> Phone;
    std::optional<Server::TutorialAuthority> Tutorial;

private:
    static void Register(Device& device, Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
        device.Phone->Register(registry);
        device.Tutorial->Register(registry);
    }

    // Needs the composition in place, because both the phone client and the subscription come from
    // its client. Accepted commands are ignored, so a non-empty Refusals means that something was
    // turned down. The callback keeps a reference to the device, which stays valid because each
    // device lives on the heap at a fixed address.
    void Bind(Device& device) {
        device.PhoneClient = std::make_unique<Client::BossPhoneClient>(device.Composition->Client(), device.Phone);
        device.Results = device.Composition->Client()->CommandCompleted().Subscribe(
            [&device](const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
                if (notification.Result.Status != Networking::Protocol::CommandResultStatus::Accepted) {
                    device.Refusals.push_back(notification.Result.Reason);
                }
            });
    }

    // A name already in the map keeps its first device, and that one is returned.
    Device& NewDevice(const std::string& name) {
        return *_devices.emplace(name, std::make_unique<Device>()).first->second;
    }

    std::shared_ptr<Networking::Transport::IWireTransport> Endpoint(const std::string& name) {
        return Bench.DevelopmentNetwork()->CreateEndpoint(name, "network.development." + name,
                                                          Networking::Loopback::DevelopmentNetworkConditions::Direct());
    }

    // Declared after Phone and Tutorial, so the compositions are destroyed before the authorities
    // registered through the host's one.
    std::map<std::string, std::unique_ptr<Device>> _devices;

public:
    // Declared last and so destroyed first, before the devices whose kernels were added to it.
    Runtime::Testing::RuntimeTestBench Bench{Runtime::Testing::BenchNetwork::Development, FrameSeconds};
};

TEST(GuidanceRoomTest, TheIntroCallIsAnsweredNearThePhoneAndPlaysOnEveryDevice) {
    GuidanceRoom room;
    room.StartHost();
    auto& guest = room.JoinGuest();
    auto& host = room.Get("host");
    // The reach is inclusive at 2.8, so the host at 2.8 goes into NearPhone and the guest at 2.9
    // stays out.
    for (const auto& [player, distance] : room.Distances) {
        if (Server::BossPhoneAuthority::WithinAnswerReach(distance)) {
            room.Store.NearPhone.insert(player);
        }
    }
    ASSERT_TRUE(room.StepUntil([&] { return guest.Phone->State().Pending.size() == 1; }));
    EXPECT_EQ(guest.Phone->State().Pending[0].Id, "intro");

    ASSERT_TRUE(guest.PhoneClient->Send(PhoneAction::Answer));
    // Send only starts the request; the refusal comes back through later frames, so the test has
    // to step until it arrives.
    ASSERT_TRUE(room.StepUntil([&] { return !guest.Refusals.empty(); }));
    EXPECT_EQ(guest.Refusals.back(), Server::BossPhoneAuthority::OutOfReach);

    ASSERT_TRUE(host.PhoneClient->Send(PhoneAction::Answer));
    // Active is tested before it is read, since the guest's replica may still show the call as
    // waiting.
    ASSERT_TRUE(room.StepUntil([&] { return guest.Phone->State().Active && guest.Phone->State().Active->Started; }));
    EXPECT_EQ(guest.Phone->State().Owner, "host");
    ASSERT_TRUE(room.StepUntil([&] { return guest.Phone->State().Active && guest.Phone->State().Active->Line == 1; }));
    EXPECT_EQ(guest.Phone->Capture(), host.Phone->Capture());

    // The tutorial moves while the call is still playing, so both features publish over the same
    // session.
    room.Tutorial->Observe(Shared::TutorialMilestone::ShelfBuilt | Shared::TutorialMilestone::CheckoutBuilt);
    // The longer limit gives about 2400 frames, or 120 seconds of conversation at 50 ms each, for
    // the remaining lines to play out.
    ASSERT_TRUE(room.StepUntil([&] { return guest.Phone->State().IntroCompleted; }, 40.0));
    EXPECT_EQ(guest.Phone->State().History, std::vector<std::string>{"intro"});
    EXPECT_FALSE(room.Phone->BlocksOpening());
    EXPECT_EQ(guest.Tutorial->Step(), Shared::TutorialStep::Order);
    EXPECT_EQ(host.Tutorial->Step(), Shared::TutorialStep::Order);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Tutorial
