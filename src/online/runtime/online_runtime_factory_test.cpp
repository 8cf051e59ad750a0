/*
 * Checks how OnlineRuntimeFactory turns launch options, a room facade and an optional profile into
 * a host or guest runtime. The first test compares the options before and after a build, since the
 * factory writes into the caller's object, and reads limits and module order from the result. The
 * second builds a host on a local session facade, and the last provokes argument errors and
 * watches whether a rejected build destroys the facade it was given.
 */
#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "online/rooms/platform/local_session_facade.hpp"
#include "online/rooms/platform/prepared_account.hpp"
#include "online/runtime/testing/online_room_bench_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Online {
namespace {

using Foundation::ArgumentError;
using Networking::Platform::OnlineRuntimeProfile;
using Networking::Transport::TransportLimits;
using Networking::ZadEzi::IOnlineRoomRequestBudget;
using Networking::ZadEzi::Testing::InMemoryRoomDirectory;
using Networking::ZadEzi::Testing::InMemoryRoomFacade;
using Runtime::Testing::BenchRoom;
using Testing::RoomPlatformOptions;

// Returns the parameter name carried by the ArgumentError that the action throws. No throw gives
// an empty name, which matches none of the expected ones, and another exception type passes
// through and fails the test.
std::string ParamName(const std::function<void()>& action) {
    try {
        action();
    } catch (const ArgumentError& error) {
        return error.ParamName();
    }
    return "";
}

// A facade whose destruction shows; a budget outside 1..1000 makes the room transport refuse it.
class TrackedFacade final : public InMemoryRoomFacade, public IOnlineRoomRequestBudget {
public:
    // The destructor writes the flag through a raw pointer, so the bool must outlive the facade.
    // The default budget of 30 lies in the accepted range and lets a build get past the transport
    // to a later step.
    TrackedFacade(std::shared_ptr<InMemoryRoomDirectory> directory, bool* destroyed, std::int32_t budget = 30)
        : InMemoryRoomFacade(std::move(directory), "host"), _destroyed(destroyed), _budget(budget) {}
    ~TrackedFacade() override { *_destroyed = true; }
    std::int32_t MaximumRequestsPerSecond() const override { return _budget; }

private:
    bool* _destroyed;
    std::int32_t _budget;
};

// Keeps the kernel's own order, so the comparisons below fix the order of the modules as well as
// the set.
std::vector<std::string> ModuleIds(const RuntimeComposition& composition) {
    std::vector<std::string> ids;
    for (const auto& module : composition.Kernel()->Modules().OrderedModules()) {
        ids.push_back(module->ModuleId());
    }
    return ids;
}

TEST(OnlineRuntimeFactory, HostAndGuestOptionsArePreparedForTheRoom) {
    auto directory = std::make_shared<InMemoryRoomDirectory>();
    const OnlineRuntimeProfile profile(TransportLimits(4096, 2048), 20.0, 10.0, 0.5);

    auto hostOptions = BenchRoom::HostOptions();
    // These values must not survive the build: the blank session id becomes 32 hex digits, epoch 0
    // becomes 1 and the resume flag is cleared. With the local facade in the next test that flag
    // ends up set.
    hostOptions->SessionId = " ";
    hostOptions->AuthorityEpoch = 0;
    hostOptions->PreserveLocalSessionOnResume = true;
    hostOptions->MaxPlayers = 1;
    const auto host = OnlineRuntimeFactory::CreateHostLobby(RoomPlatformOptions(), hostOptions,
                                                            std::make_unique<InMemoryRoomFacade>(directory, "host"), {},
                                                            {}, {}, {}, &profile);
    EXPECT_EQ(hostOptions->Topology, RuntimeTopology::Host);
    EXPECT_EQ(hostOptions->LocalPlayerId, "");
    EXPECT_EQ(hostOptions->AuthorityPlayerId, "");
    EXPECT_EQ(hostOptions->SessionId.size(), 32U);
    EXPECT_EQ(hostOptions->SessionId.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(hostOptions->AuthorityEpoch, 1U);
    EXPECT_FALSE(hostOptions->PreserveLocalSessionOnResume);
    EXPECT_EQ(hostOptions->EphemeralSendRateHz, 20.0);
    EXPECT_EQ(hostOptions->CommitBatchIntervalSeconds, 0.5);
    EXPECT_EQ(host->Transport()->Limits(), profile.TransportLimits());
    EXPECT_EQ(host->Transport()->SendCompletionTimeoutSeconds(), 15.0);
    EXPECT_TRUE(host->Transport()->Dependencies().empty());
    EXPECT_EQ(ModuleIds(*host->Composition()),
              (std::vector<std::string>{"network.loopback.host-client", "network.loopback.authority-server",
                                        "network.transport.zadezi", "runtime.authority-server", "runtime.client",
                                        "runtime.multiplayer-router"}));

    auto guestOptions = BenchRoom::GuestOptions("guest");
    // Host values planted in guest options must be gone after the build, since a guest takes
    // session and authority from the room's properties on activation.
    guestOptions->Topology = RuntimeTopology::Host;
    guestOptions->SessionId = "0123456789abcdef0123456789abcdef";
    guestOptions->AuthorityPlayerId = "someone";
    const auto guest = OnlineRuntimeFactory::CreateGuestLobby(RoomPlatformOptions(), guestOptions,
                                                              std::make_unique<InMemoryRoomFacade>(directory, "guest"));
    EXPECT_EQ(guestOptions->Topology, RuntimeTopology::Guest);
    EXPECT_EQ(guestOptions->SessionId, "");
    EXPECT_EQ(guestOptions->AuthorityEpoch, 0U);
    EXPECT_EQ(guestOptions->AuthorityPlayerId, "");
    EXPECT_EQ(guest->Transport()->Limits(), Networking::ZadEzi::RoomWireTransportAdapter::DefaultLimits());
    EXPECT_EQ(ModuleIds(*guest->Composition()),
              (std::vector<std::string>{"network.transport.zadezi", "runtime.client", "runtime.multiplayer-router"}));
}

TEST(OnlineRuntimeFactory, AnOfflineFacadeMakesASingleSeatHostThatKeepsItsSessionOnResume) {
    Testing::InMemoryPlatform platform;
    Networking::Platform::PreparedApplicationAccount account(&platform);
    // The in-memory platform finishes preparation at once, so the account is ready for the local
    // facade without any stepping.
    ASSERT_TRUE(account.PrepareAsync().IsCompletedSuccessfully());
    auto options = BenchRoom::HostOptions();
    const auto host = OnlineRuntimeFactory::CreateHostLobby(
        RoomPlatformOptions(), options, std::make_unique<Networking::Platform::LocalSessionFacade>(&account));
    EXPECT_EQ(options->MaxPlayers, 1);
    EXPECT_TRUE(options->PreserveLocalSessionOnResume);
}

TEST(OnlineRuntimeFactory, MissingArgumentsAndFailedBuildsReleaseTheFacade) {
    auto directory = std::make_shared<InMemoryRoomDirectory>();
    // Makes a fresh facade for each call, since the factory takes ownership of the one it is
    // handed.
    const auto facade = [&] { return std::make_unique<InMemoryRoomFacade>(directory, "host"); };
    EXPECT_EQ(ParamName([&] { OnlineRuntimeFactory::CreateHostLobby(nullptr, BenchRoom::HostOptions(), facade()); }),
              "platformOptions");
    EXPECT_EQ(ParamName([&] { OnlineRuntimeFactory::CreateGuestLobby(RoomPlatformOptions(), nullptr, facade()); }),
              "launchOptions");
    EXPECT_EQ(ParamName([&] {
                  OnlineRuntimeFactory::CreateHostLobby(RoomPlatformOptions(), BenchRoom::HostOptions(), nullptr);
              }),
              "facade");

    bool destroyed = false;
    // A budget of 0 is below the accepted 1..1000, so the error names the facade although one was
    // supplied. The flag then shows that the failed build destroyed it.
    EXPECT_EQ(ParamName([&] {
                  OnlineRuntimeFactory::CreateHostLobby(RoomPlatformOptions(), BenchRoom::HostOptions(),
                                                        std::make_unique<TrackedFacade>(directory, &destroyed, 0));
              }),
              "facade");
    EXPECT_TRUE(destroyed);

    // Still true from the previous case, so without this reset the next check would pass even if
    // nothing was destroyed.
    destroyed = false;
    // The facade is acceptable here and the list holds one null module, so the build fails on the
    // modules after the facade has been handed over.
    EXPECT_EQ(ParamName([&] {
                  OnlineRuntimeFactory::CreateHostLobby(RoomPlatformOptions(), BenchRoom::HostOptions(),
                                                        std::make_unique<TrackedFacade>(directory, &destroyed), {}, {},
                                                        {}, {nullptr});
              }),
              "additionalModules");
    EXPECT_TRUE(destroyed);

    auto transport = OnlineRuntimeFactory::CreateTransport(
        RoomPlatformOptions(), facade(), std::make_shared<Foundation::Scheduling::FakeMonotonicClock>());
    auto composition =
        std::make_shared<RuntimeComposition>(RuntimeCompositionFactory::CreateHost(BenchRoom::HostOptions()));
    auto clock = std::make_shared<Foundation::Scheduling::FakeMonotonicClock>();
    auto codec = std::make_shared<Networking::Protocol::JsonWireCodec>();
    // The first missing argument in the order composition, transport, clock, codec is the one
    // named: the third call lacks both clock and codec and reports the clock.
    EXPECT_EQ(ParamName([&] { OnlineRuntimeHandle(nullptr, nullptr, nullptr, nullptr); }), "composition");
    EXPECT_EQ(ParamName([&] { OnlineRuntimeHandle(composition, nullptr, clock, codec); }), "transport");
    EXPECT_EQ(ParamName([&] { OnlineRuntimeHandle(composition, transport, nullptr, nullptr); }), "clock");
    EXPECT_EQ(ParamName([&] { OnlineRuntimeHandle(composition, transport, clock, nullptr); }), "codec");
    // No handle came out of the calls above, so the test disposes the transport it made.
    transport->Dispose();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Online
