/*
 * Checks what the composition factory hands back: which modules the kernel holds and in what
 * order, how the router is wired to the server's audio and effects services, and which bad
 * arguments are refused. The loopback test also starts the kernel on a bench and steps it until
 * the host session is ready; the other compositions are inspected as built. Small helpers supply
 * options and turn a composition or an exception into strings, so expectations can compare whole
 * lists and messages. Room endpoints come from a development network that shares the fixture's
 * fake clock.
 */
#include "core/runtime/compositions/runtime_composition_factory.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/runtime/loopback/development_wire_network.hpp"
#include "core/runtime/loopback/serialized_loopback_pair.hpp"
#include "core/runtime/testing/room_counter_feature_for_tests.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime {
namespace {

using Foundation::ArgumentError;
using Foundation::ArgumentNullError;
using Foundation::Lifecycle::RuntimePhaseMask;
using Networking::Loopback::DevelopmentNetworkConditions;
using Networking::Loopback::DevelopmentWireNetwork;
using Networking::Loopback::SerializedLoopbackEndpoint;
using Networking::Multiplayer::NetworkSessionState;
using Testing::PhaseRecordingModule;

// Returns a new object on each call, so a test can clear a field without changing the options
// another call gets.
std::shared_ptr<RuntimeLaunchOptions> HostOptions() {
    return std::make_shared<RuntimeLaunchOptions>(
        RuntimeLaunchOptions::CreateHost("host", "host-instance", "1.0.0", "1", "catalog-a"));
}

// Sets only the fields named here and leaves the rest at their defaults. These options also serve
// as the wrong-topology input for CreateHost.
std::shared_ptr<RuntimeLaunchOptions> GuestOptions() {
    auto options = std::make_shared<RuntimeLaunchOptions>();
    options->Topology = RuntimeTopology::Guest;
    options->ClientInstanceId = "guest-instance";
    options->AssetCatalogHash = "catalog-a";
    return options;
}

// Reads the ids through the kernel's ordered list, so one comparison catches a missing, an extra
// and a misplaced module.
std::vector<std::string> ModuleIds(const RuntimeComposition& composition) {
    std::vector<std::string> ids;
    for (const auto& module : composition.Kernel()->Modules().OrderedModules()) {
        ids.push_back(module->ModuleId());
    }
    return ids;
}

// Returns an empty string when the action throws nothing, so comparing with a message also proves
// that something was thrown. The exception's type is lost here; cases that depend on it use
// EXPECT_THROW.
template <class F>
std::string ErrorText(F&& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

class CompositionTest : public ::testing::Test {
protected:
    // Declared before the network, whose initializer takes this clock. Members are initialized in
    // declaration order, so swapping the two would hand over a pointer that is not yet
    // constructed.
    std::shared_ptr<Foundation::Scheduling::FakeMonotonicClock> clock =
        std::make_shared<Foundation::Scheduling::FakeMonotonicClock>();
    DevelopmentWireNetwork network{clock};
};

TEST_F(CompositionTest, AHostRegistersItsModulesInOrderAndBindsTheRoutersServices) {
    auto room = network.CreateEndpoint("host", "network.transport.room", DevelopmentNetworkConditions::Direct());
    auto extra = std::make_shared<PhaseRecordingModule>("feature.extra");
    // Both counters are captured by reference in the lambdas below and declared before the
    // composition, so they are destroyed after it.
    Testing::AuthorityCounter counter;
    Testing::ReplicaCounter replica;
    const auto composition = RuntimeCompositionFactory::CreateHost(
        HostOptions(), room,
        [&](Server::Entry::AuthorityServerEntry& server) { Testing::ConfigureCounterAuthority(server, counter); },
        [&](Client::Replication::ClientReplicaRegistry& registry) {
            // Runs while the registry still accepts registrations; the same call made after the
            // factory has returned throws, as the end of this test shows.
            Testing::ConfigureCounterReplica(registry, replica);
        },
        clock, nullptr, std::nullopt, {extra});

    EXPECT_EQ(ModuleIds(composition),
              (std::vector<std::string>{"network.loopback.host-client", "network.loopback.authority-server",
                                        "network.transport.room", "runtime.authority-server", "runtime.client",
                                        "runtime.multiplayer-router", "feature.extra"}));
    const auto& router = *composition.Router();
    // The mask is compared as a plain number, so a phase added to the router or dropped from it
    // fails here even when the others are unchanged.
    EXPECT_EQ(static_cast<std::uint16_t>(router.TickPhases()), 677);
    // The router's own dependency list has a different order from the module list above, but all
    // five entries stand before the router there.
    EXPECT_EQ(router.Dependencies(),
              (std::vector<std::string>{"runtime.client", "network.loopback.host-client", "runtime.authority-server",
                                        "network.loopback.authority-server", "network.transport.room"}));
    EXPECT_TRUE(composition.IsHost());
    EXPECT_EQ(composition.ExternalTransport(), room);
    // The router itself is the audio service. The cast is needed because a base subobject can have
    // another address than the whole router, and the service pointer holds the interface's
    // address.
    EXPECT_EQ(composition.ServerAudio().get(), static_cast<const Audio::IServerAudio*>(&router));
    EXPECT_EQ(composition.Server()->Audio().get(), composition.ServerAudio().get());
    EXPECT_EQ(composition.Server()->VisualEffects().get(), composition.ServerVisualEffects().get());
    EXPECT_TRUE(composition.ReplicaRegistry()->IsFrozen());
    EXPECT_THROW(Testing::ConfigureCounterReplica(*composition.ReplicaRegistry(), replica),
                 Foundation::InvalidOperationError);
}

TEST_F(CompositionTest, AHostWithoutIdentitiesNamesItsLoopbackEndsPendingUntilItsSessionBegins) {
    // The composition below takes this bench's clock, so the steps and the composition's time
    // advance together.
    Testing::RuntimeTestBench bench(Testing::BenchNetwork::Loopback);
    auto options = HostOptions();
    // Both ids are emptied to bring out the placeholder names. The test keeps its pointer to the
    // options because the session start is expected to write to this same object.
    options->LocalPlayerId.clear();
    options->AuthorityPlayerId.clear();
    const auto composition = RuntimeCompositionFactory::CreateHost(options, nullptr, {}, {}, bench.Clock());
    const auto& modules = composition.Kernel()->Modules().OrderedModules();
    // An ASSERT rather than an EXPECT, because the casts below index the first two modules.
    ASSERT_EQ(modules.size(), 5u);  // no room transport: a single-process room
    const auto clientEnd = std::dynamic_pointer_cast<SerializedLoopbackEndpoint>(modules[0]);
    const auto authorityEnd = std::dynamic_pointer_cast<SerializedLoopbackEndpoint>(modules[1]);
    EXPECT_EQ(clientEnd->LocalPlayerId(), "pending-host-client");
    EXPECT_EQ(authorityEnd->LocalPlayerId(), "pending-host-authority");

    bench.AddKernel("host", composition.Kernel());
    bench.StartAll();
    // The kernel is running here, yet without a session the router stays in the lobby and the
    // server tick does not move.
    bench.Step(3);
    auto& router = *composition.Router();
    EXPECT_EQ(router.SessionState(), NetworkSessionState::Lobby);
    EXPECT_EQ(composition.Server()->ServerTick(), 0);

    // One call has to rename both loopback ends and fill in both ids in the options passed to the
    // factory.
    router.BeginHostSession("host");
    EXPECT_EQ(clientEnd->LocalPlayerId(), "host");
    EXPECT_EQ(authorityEnd->LocalPlayerId(), "host");
    EXPECT_EQ(options->LocalPlayerId, "host");
    EXPECT_EQ(options->AuthorityPlayerId, "host");
    // The limit of 120 makes a session that never becomes ready fail the test instead of looping
    // forever.
    ASSERT_TRUE(bench.StepUntil([&] { return router.SessionState() == NetworkSessionState::Ready; }, 120));
    // The fixed tick waits for the gameplay start even with the session active.
    EXPECT_EQ(composition.Server()->ServerTick(), 0);
    EXPECT_THROW(router.BeginHostSession("other"), Foundation::InvalidOperationError);
}

TEST_F(CompositionTest, ARoomTransportSharingALoopbackModuleIdIsNotRegisteredTwice) {
    // The room endpoint deliberately borrows the id of the authority's loopback end; the host must
    // then list five modules, not six.
    auto room =
        network.CreateEndpoint("host", "network.loopback.authority-server", DevelopmentNetworkConditions::Direct());
    const auto composition = RuntimeCompositionFactory::CreateHost(HostOptions(), room, {}, {}, clock);
    EXPECT_EQ(ModuleIds(composition),
              (std::vector<std::string>{"network.loopback.host-client", "network.loopback.authority-server",
                                        "runtime.authority-server", "runtime.client", "runtime.multiplayer-router"}));
}

TEST_F(CompositionTest, AGuestRunsItsTransportClientAndRouterOnly) {
    auto room = network.CreateEndpoint("guest", "network.transport.room", DevelopmentNetworkConditions::Direct());
    const auto composition = RuntimeCompositionFactory::CreateGuest(GuestOptions(), room, {}, clock);
    EXPECT_EQ(ModuleIds(composition),
              (std::vector<std::string>{"network.transport.room", "runtime.client", "runtime.multiplayer-router"}));
    EXPECT_EQ(composition.Router()->Dependencies(),
              (std::vector<std::string>{"runtime.client", "network.transport.room"}));
    EXPECT_FALSE(composition.IsHost());
    // A guest has no authority, so the server and the services reached through it are null. Code
    // shared with hosts has to check before using them.
    EXPECT_EQ(composition.Server(), nullptr);
    EXPECT_EQ(composition.ServerAudio(), nullptr);
    EXPECT_EQ(composition.ServerVisualEffects(), nullptr);
    EXPECT_EQ(composition.ExternalTransport(), room);
}

TEST_F(CompositionTest, ArgumentsAreCheckedBeforeAnythingIsBuilt) {
    auto room = network.CreateEndpoint("guest", "network.transport.room", DevelopmentNetworkConditions::Direct());
    EXPECT_THROW(RuntimeCompositionFactory::CreateHost(nullptr), ArgumentNullError);
    EXPECT_EQ(ErrorText([&] { RuntimeCompositionFactory::CreateHost(GuestOptions()); }),
              "Host composition requires Host topology.");
    // Both arguments are wrong here: host options and no transport. Getting the topology message
    // shows that the topology is checked first; the next case corrects the options and reaches the
    // transport check.
    EXPECT_EQ(ErrorText([&] { RuntimeCompositionFactory::CreateGuest(HostOptions(), nullptr); }),
              "Guest composition requires Guest topology.");
    EXPECT_THROW(RuntimeCompositionFactory::CreateGuest(GuestOptions(), nullptr), ArgumentNullError);
    EXPECT_EQ(
        ErrorText([&] { RuntimeCompositionFactory::CreateGuest(GuestOptions(), room, {}, clock, nullptr, {nullptr}); }),
        "Additional runtime modules cannot contain null.");
    // Two distinct objects with one id: uniqueness goes by module id, not by pointer.
    auto first = std::make_shared<PhaseRecordingModule>("feature.same");
    auto second = std::make_shared<PhaseRecordingModule>("feature.same");
    EXPECT_THROW(RuntimeCompositionFactory::CreateHost(HostOptions(), nullptr, {}, {}, clock, nullptr, std::nullopt,
                                                       {first, second}),
                 ArgumentError);
    // The topology is right, so this case gets past that check and fails in the validation of the
    // options.
    auto invalid = HostOptions();
    invalid->SessionId.clear();
    EXPECT_EQ(ErrorText([&] { RuntimeCompositionFactory::CreateHost(invalid); }), "A host session id is required.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime
