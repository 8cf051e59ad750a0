/*
 * Takes runtime handles from the application factory through a room's whole life, with in-memory
 * facades and platforms in place of a real service. The guest and host tests share one bench that
 * holds the room directory, the clock and the dispatcher; a facade writes to the directory, and
 * the tests read it back to see what really reached the room. A Try call only starts an operation,
 * so it is followed by a StepUntil that drives the bench until the result shows. The order is
 * fixed: build the handle, add its kernel, start the bench, connect, create or join, then activate
 * the session. The shutdown tests also put the bench's dispatcher in scope before they leave a
 * room.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/runtime/zadezi_lobby_binding.hpp"
#include "app/runtime/zadezi_lobby_snapshot.hpp"
#include "app/runtime/zadezi_player_properties.hpp"
#include "app/runtime/zadezi_runtime_factory.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/threading/dispatcher.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "online/runtime/testing/online_room_bench_for_tests.hpp"

namespace Quorvane::Pellowick::App::Runtime {
namespace {

using Foundation::Threading::Task;
using Networking::Multiplayer::NetworkSessionState;
using Networking::ZadEzi::ZadEziControlEnqueueError;
using Networking::ZadEzi::ZadEziPlayerInfo;
using Networking::ZadEzi::ZadEziRoomListing;
using Networking::ZadEzi::Testing::InMemoryRoomDirectory;
using Networking::ZadEzi::Testing::InMemoryRoomFacade;
using Pellowick::Runtime::Online::Testing::InMemoryPlatform;
using Pellowick::Runtime::Online::Testing::RoomPlatformOptions;
using Pellowick::Runtime::Testing::BenchRoom;

// The factory calls below take the options and the profile by address, so both live at namespace
// scope and outlast the handles that a test builds from them.
const Networking::Platform::OnlineRuntimeOptions PlatformOptions(RoomPlatformOptions());
const Networking::Platform::OnlineRuntimeProfile RoomProfile(Networking::Transport::TransportLimits(), 10.0, 0.0, 0.2);

// An exception of another type comes back with the prefix "unexpected: ", so the comparison in the
// test fails and still shows the real message. An empty string means that nothing was thrown.
template <class E>
std::string Failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& error) {
        return error.what();
    } catch (const std::exception& error) {
        return std::string("unexpected: ") + error.what();
    }
    return "";
}

// Only an argument error is turned into a name; any other exception escapes and fails the test. An
// empty string means that the action passed without an error.
std::string ParamName(const std::function<void()>& action) {
    try {
        action();
    } catch (const Foundation::ArgumentError& error) {
        return error.ParamName();
    }
    return "";
}

// The task must be faulted, because rethrowing a null exception pointer is undefined. For an
// aggregate this gives the outer message alone; the inner errors have to be read separately.
std::string TaskFailure(const Task<void>& task) {
    try {
        std::rethrow_exception(task.Error());
    } catch (const std::exception& error) {
        return error.what();
    }
}

// Handles built by the application factory over in-memory facades on one room directory, stepped by one bench.
struct AppRoom {
    // Owns the directory and the clock that the handles depend on, so a test declares its AppRoom
    // before its handles and they are destroyed first.
    Pellowick::Runtime::Online::Testing::OnlineRoomBench Room;

    // Call it before the bench's StartAll, which starts the kernels added so far. The platform
    // argument can stay null here because a facade is given.
    ZadEziRuntimeFactory::HandlePointer AddHost(const std::string& playerId) {
        auto handle = ZadEziRuntimeFactory::CreateHostLobby(RoomPlatformOptions(), BenchRoom::HostOptions(), {}, {},
                                                           {}, {}, Facade(playerId), nullptr, nullptr,
                                                           Room.Bench.Clock());
        Room.Bench.AddKernel(playerId, handle->Composition()->Kernel());
        return handle;
    }
    // Differs from the host in that the guest's launch options already carry the player id; the
    // same id names its facade and its kernel on the bench.
    ZadEziRuntimeFactory::HandlePointer AddGuest(const std::string& playerId) {
        auto handle = ZadEziRuntimeFactory::CreateGuestLobby(RoomPlatformOptions(), BenchRoom::GuestOptions(playerId),
                                                            {}, {}, {}, Facade(playerId), nullptr, nullptr,
                                                            Room.Bench.Clock());
        Room.Bench.AddKernel(playerId, handle->Composition()->Kernel());
        return handle;
    }
    // False either when the connect is refused at once or when no player id arrives within the
    // step limit. The id is the sign of success, so a test may create or join a room right after a
    // true result.
    bool Connect(ZadEziRuntimeHandle& handle) {
        ZadEziControlEnqueueError error;
        return handle.Session().TryConnect(error) &&
               Room.Bench.StepUntil([&] { return !handle.Session().LocalPlayerId().empty(); }, 60);
    }
    // Only waits: the create or join must have been accepted before, or the steps run out and the
    // result is false.
    bool StepUntilInRoom(ZadEziRuntimeHandle& handle) {
        return Room.Bench.StepUntil([&] { return handle.Rooms().IsInRoom(); }, 60);
    }
    // Throws std::out_of_range for a player that was never added. The reference is good only while
    // that player's handle lives.
    InMemoryRoomFacade& FacadeOf(const std::string& playerId) { return *facades.at(playerId); }

private:
    // Remembers the raw pointer before ownership moves into the handle, which is the only way a
    // test can still steer the facade later. A second facade for the same player id replaces the
    // first in the map.
    std::unique_ptr<InMemoryRoomFacade> Facade(const std::string& playerId) {
        auto facade = std::make_unique<InMemoryRoomFacade>(Room.Directory, playerId);
        facades[playerId] = facade.get();
        return facade;
    }
    // Non-owning; the facades belong to the handles.
    std::map<std::string, InMemoryRoomFacade*> facades;
};

// A started guest "guest" in a room "room-a" of the directory, owned by an online "host".
struct GuestInRoom {
    // The room is written straight into the directory, so no host runtime exists and the guest's
    // kernel is the only one on the bench. The checks are EXPECT and not ASSERT because a fatal
    // assertion returns from the function, which a constructor does not allow.
    GuestInRoom() {
        InMemoryRoomDirectory::Room entry;
        entry.RoomId = "room-a";
        entry.RoomType = "store";
        entry.RoomName = "Store";
        entry.MaxPlayerCount = 4;
        entry.OwnerPlayerId = "host";
        // The owner takes one of the four seats, which leaves room for the guest to join.
        entry.Players.push_back(ZadEziPlayerInfo{"host", true, 0, "{}"});
        App.Room.Directory->Rooms[entry.RoomId] = entry;
        Guest = App.AddGuest("guest");
        // Must follow AddGuest, so that the guest's kernel is among those started, and precede the
        // connect, which needs a running kernel to finish.
        App.Room.Bench.StartAll();
        EXPECT_TRUE(App.Connect(*Guest));
        ZadEziControlEnqueueError error;
        EXPECT_TRUE(Guest->TryJoinGameRoom("room-a", error));
        EXPECT_TRUE(App.StepUntilInRoom(*Guest));
    }
    // Declared before the handle so that it is destroyed after it: the handle uses this bench's
    // clock, and its facade uses the directory.
    AppRoom App;
    ZadEziRuntimeFactory::HandlePointer Guest;
};

TEST(ZadEziRuntimeFactory, LocalSessionIsASingleSeatHostOverTheLocalSessionFacade) {
    InMemoryPlatform platform;
    Networking::Platform::PreparedApplicationAccount account(&platform);
    auto options = BenchRoom::HostOptions();
    EXPECT_EQ(Failure<Foundation::InvalidOperationError>([&] {
                  (void)ZadEziRuntimeFactory::CreateLocalSession(&account, &PlatformOptions, options, {}, {}, {},
                                                                 &RoomProfile);
              }),
              "Account preparation is required.");
    // The account is still unprepared here, yet the error names the profile: the null check on the
    // arguments comes before the check on the account.
    EXPECT_EQ(ParamName([&] {
                  (void)ZadEziRuntimeFactory::CreateLocalSession(&account, &PlatformOptions, options, {}, {}, {},
                                                                 nullptr);
              }),
              "profile");

    // The in-memory platform finishes the preparation within the call, so no stepping is needed
    // before the account is used.
    ASSERT_TRUE(account.PrepareAsync().IsCompletedSuccessfully());
    const auto handle =
        ZadEziRuntimeFactory::CreateLocalSession(&account, &PlatformOptions, options, {}, {}, {}, &RoomProfile);
    EXPECT_TRUE(handle->IsSinglePlayer);
    EXPECT_FALSE(handle->IsLocalMultiplayer);
    EXPECT_TRUE(handle->Composition()->IsHost());
    EXPECT_EQ(handle->Composition()->Options()->MaxPlayers, 1);
    EXPECT_TRUE(handle->Composition()->Options()->PreserveLocalSessionOnResume);  // set over the offline facade only
}

// The single-player store's road as the application takes it: log-in, connect and a room of its own over the
// offline facade, then the room's game session, with nothing sent to a room service.
TEST(ZadEziRuntimeFactory, ASinglePlayerRoomOfOneReachesItsSessionOverTheLocalSessionFacade) {
    InMemoryPlatform platform("account-player");
    Networking::Platform::PreparedApplicationAccount account(&platform);
    ASSERT_TRUE(account.PrepareAsync().IsCompletedSuccessfully());
    // A plain runtime bench is enough, as this road uses no shared room directory.
    Pellowick::Runtime::Testing::RuntimeTestBench bench{Pellowick::Runtime::Testing::BenchNetwork::Loopback};
    auto options = BenchRoom::HostOptions();
    options->MaxPlayers = 4;  // a room of one whatever the launch asks
    const auto handle = ZadEziRuntimeFactory::CreateLocalSession(&account, &PlatformOptions, options, {}, {}, {},
                                                                 &RoomProfile, bench.Clock());
    // The kernel is registered under the account's player id, which is also the id that the host
    // plays as further down.
    bench.AddKernel(account.PlayerId(), handle->Composition()->Kernel());
    // The binding is given a raw pointer, so the handle is declared first and outlives it.
    ZadEziHandleLobbyRuntimeBinding binding(handle.get());
    bench.StartAll();

    ZadEziControlEnqueueError error = ZadEziControlEnqueueError::None;
    ASSERT_TRUE(binding.TryLogin(error));
    ASSERT_TRUE(bench.StepUntil([&] { return binding.Account().has_value(); }, 60));
    EXPECT_EQ(binding.Account()->OpenId(), account.Account()->OpenId());
    ASSERT_TRUE(binding.TryConnect(error));
    ASSERT_TRUE(bench.StepUntil([&] { return !binding.LocalPlayerId().empty(); }, 60));
    EXPECT_EQ(binding.LocalPlayerId(), "account-player");
    ASSERT_TRUE(binding.TryCreateGameRoom("store", "Corner Store", error));
    ASSERT_TRUE(bench.StepUntil([&] { return handle->Rooms().IsInRoom(); }, 60));
    ASSERT_TRUE(binding.CurrentRoom().has_value());
    const auto& room = *binding.CurrentRoom();
    // The id is "local-", 6 characters, followed by 32 hexadecimal digits, 38 in all. The next two
    // checks pin the prefix at position 0 and look for a foreign character from position 6 on.
    EXPECT_EQ(room.RoomId().size(), 6U + 32U) << room.RoomId();
    EXPECT_EQ(room.RoomId().rfind("local-", 0), 0U) << room.RoomId();
    EXPECT_EQ(room.RoomId().find_first_not_of("0123456789abcdefABCDEF", 6), std::string::npos) << room.RoomId();
    // The launch options asked for 4 players, and the room still has a single seat.
    EXPECT_EQ(room.MaxPlayerCount(), 1);
    EXPECT_EQ(room.OwnerPlayerId(), "account-player");
    ASSERT_EQ(room.Players().size(), 1U);
    EXPECT_EQ(room.Players()[0].PlayerId, "account-player");
    EXPECT_TRUE(binding.IsAuthorityPeerOnline());

    // The room's game session: the host plays as the account's player over the process's own loopback.
    binding.ActivateGameSessionFromCurrentRoom();
    ASSERT_TRUE(bench.StepUntil([&] { return binding.RouterState() == NetworkSessionState::Ready; }, 300));
    // In a room of one the same player is both the local player and the authority.
    EXPECT_EQ(handle->Composition()->Options()->LocalPlayerId, "account-player");
    EXPECT_EQ(handle->Composition()->Options()->AuthorityPlayerId, "account-player");
    EXPECT_FALSE(binding.HasCompatibilityFailure());
}

TEST(ZadEziRuntimeFactory, WithoutAFacadeTheRoomRunsOverThePlatformsOrIsRefused) {
    InMemoryPlatform platform("from-platform");
    Pellowick::Runtime::Online::Testing::OnlineRoomBench room;
    // The facade argument is null and the platform is given, so the facade has to come from the
    // platform.
    auto host = ZadEziRuntimeFactory::CreateHostLobby(&PlatformOptions, BenchRoom::HostOptions(), {}, {}, {}, {},
                                                      nullptr, &platform, nullptr, room.Bench.Clock());
    auto guest = ZadEziRuntimeFactory::CreateGuestLobby(&PlatformOptions, BenchRoom::GuestOptions("g"), {}, {}, {},
                                                        nullptr, &platform, nullptr, room.Bench.Clock());
    EXPECT_FALSE(host->IsSinglePlayer);
    // "host" and "guest" are only names on the bench; the player id comes from the facade.
    room.Bench.AddKernel("host", host->Composition()->Kernel());
    room.Bench.AddKernel("guest", guest->Composition()->Kernel());
    room.Bench.StartAll();
    for (auto* handle : {host.get(), guest.get()}) {
        ZadEziControlEnqueueError error;
        ASSERT_TRUE(handle->Session().TryConnect(error));
        // Both handles report the platform's id, the guest too, although its launch options say
        // "g". That shows which facade each one runs on.
        EXPECT_TRUE(room.Bench.StepUntil([&] { return handle->Session().LocalPlayerId() == "from-platform"; }, 60));
    }

    // No lobby is ever built over a facade that could not log in.
    EXPECT_EQ(Failure<Foundation::InvalidOperationError>([&] {
                  (void)ZadEziRuntimeFactory::CreateHostLobby(&PlatformOptions, BenchRoom::HostOptions(), {}, {}, {},
                                                              {}, nullptr, nullptr, nullptr);
              }),
              ZadEziRuntimeFactory::FacadeRequiredMessage);
    EXPECT_EQ(Failure<Foundation::InvalidOperationError>([&] {
                  (void)ZadEziRuntimeFactory::CreateGuestLobby(&PlatformOptions, BenchRoom::GuestOptions("g"), {}, {},
                                                               {}, nullptr, nullptr, nullptr);
              }),
              ZadEziRuntimeFactory::FacadeRequiredMessage);
    // The platform is present in this call, so the missing options are the only possible reason
    // for the refusal.
    EXPECT_EQ(ParamName([&] {
                  (void)ZadEziRuntimeFactory::CreateHostLobby(nullptr, BenchRoom::HostOptions(), {}, {}, {}, {},
                                                              nullptr, &platform, nullptr);
              }),
              "platformOptions");
    EXPECT_EQ(ParamName([] { ZadEziRuntimeHandle handle(nullptr); }), "onlineRuntime");
    EXPECT_EQ(ParamName([] { ZadEziHandleLobbyRuntimeBinding binding(nullptr); }), "handle");
}

TEST(ZadEziRuntimeHandle, ALocalNetworkRuntimeListsOnlyHostAddresses) {
    AppRoom app;
    auto guest = app.AddGuest("guest");
    guest->IsLocalMultiplayer = true;
    struct Case {
        const char* Id;
        bool Discoverable;
    };
    const Case cases[] = {
        {"192.168.1.20:47741", true},
        {"192.168.1.20", true},
        {"192.168.1.20:47741/0123456789abcdef0123456789ABCDEF", true},
        {"0.0.0.0", false},
        {"224.1.1.1", false},
        {"192.168.1.20:47741/0123456789abcdef0123456789ABCDEF/x", false},
        {"192.168.1.20//0123456789abcdef0123456789ABCDEF", false},
        {"room-a", false},
        {"", false},
    };
    for (const auto& c : cases) {
        ZadEziRoomListing listing;
        listing.Id = c.Id;
        EXPECT_EQ(guest->IsDiscoverable(&listing), c.Discoverable) << c.Id;
    }
    // A missing listing is simply not discoverable; it is not an error.
    EXPECT_FALSE(guest->IsDiscoverable(nullptr));

    // Elsewhere the online rule decides: an address alone is no compatible room.
    guest->IsLocalMultiplayer = false;
    // With 1 of 4 seats taken the room is not full, so the refusal cannot be put down to a lack of
    // seats.
    ZadEziRoomListing listing;
    listing.Id = "192.168.1.20:47741";
    listing.Players = 1;
    listing.Capacity = 4;
    EXPECT_FALSE(guest->IsDiscoverable(&listing));
}

TEST(ZadEziRuntimeHandle, HostAndGuestReachARoomThroughTheLobbyBinding) {
    AppRoom app;
    auto host = app.AddHost("host");
    auto guest = app.AddGuest("guest");
    ZadEziHandleLobbyRuntimeBinding hostBinding(host.get());
    ZadEziHandleLobbyRuntimeBinding guestBinding(guest.get());
    app.Room.Bench.StartAll();

    ASSERT_TRUE(app.Connect(*host));
    // Set before the room is created, because the flag describes rooms created from then on.
    host->SetPublicRoom(true);
    EXPECT_TRUE(host->OnlineRuntime().PublicRoom);
    ZadEziControlEnqueueError error = ZadEziControlEnqueueError::None;
    ASSERT_TRUE(hostBinding.TryCreateGameRoom("store", "Store", error));
    ASSERT_TRUE(app.StepUntilInRoom(*host));
    EXPECT_EQ(hostBinding.SessionState(), Networking::ZadEzi::ZadEziTransportState::InRoom);
    ASSERT_TRUE(hostBinding.CurrentRoom().has_value());
    // Connect skips the log-in, so the account may be absent; the comparison below then encodes a
    // null account.
    const auto& hostAccount = hostBinding.Account();
    // The room carries the host's properties in the application's form.
    const auto& stored = app.Room.Directory->Rooms.at(hostBinding.CurrentRoom()->RoomId());
    ASSERT_EQ(stored.Players.size(), 1U);
    EXPECT_EQ(stored.Players[0].CustomProperties, ZadEziPlayerProperties::Encode(hostAccount ? &*hostAccount : nullptr));

    hostBinding.ActivateGameSessionFromCurrentRoom();
    // The host's session is brought to Ready before the guest even connects, so that the guest's
    // handshake later finds an authority to answer it.
    ASSERT_TRUE(app.Room.Bench.StepUntil([&] { return hostBinding.RouterState() == NetworkSessionState::Ready; }, 300));

    ASSERT_TRUE(app.Connect(*guest));
    ASSERT_TRUE(guestBinding.TryList("store", 0, error));
    ASSERT_TRUE(app.Room.Bench.StepUntil([&] { return guestBinding.DirectoryPage().has_value(); }, 60));
    ASSERT_EQ(guestBinding.DirectoryPage()->Rooms.size(), 1U);
    // A copy, because the id is still needed by the join and the status checks after the binding's
    // directory page may have changed.
    const auto listing = guestBinding.DirectoryPage()->Rooms.front();
    EXPECT_TRUE(guestBinding.IsDiscoverable(&listing));
    ASSERT_TRUE(guestBinding.TryJoinGameRoom(listing.Id, error));
    ASSERT_TRUE(app.StepUntilInRoom(*guest));
    EXPECT_TRUE(guestBinding.IsAuthorityPeerOnline());
    guestBinding.ActivateGameSessionFromCurrentRoom();
    ASSERT_TRUE(
        app.Room.Bench.StepUntil([&] { return guestBinding.RouterState() == NetworkSessionState::Ready; }, 600));
    EXPECT_FALSE(guestBinding.HasCompatibilityFailure());
    // A Ready session is not a started game; the two are reported separately.
    EXPECT_FALSE(guestBinding.ClientGameplayStarted());
    // The received count may reach the total but not pass it; the check also holds while both are
    // zero.
    EXPECT_GE(guestBinding.SnapshotTotalBytes(), guestBinding.SnapshotReceivedBytes());

    // The ready toggle is the room status 1, and back to 0.
    const auto guestStatus = [&] {
        for (const auto& player : app.Room.Directory->Rooms.at(listing.Id).Players) {
            if (player.PlayerId == "guest") {
                return player.CustomStatus;
            }
        }
        // A missing guest gives -1 and not 0, so the wait for status 0 below cannot pass because
        // the player has gone from the room.
        return -1;
    };
    ASSERT_TRUE(guestBinding.TrySetReady(true, error));
    // The status is read from the directory and not from the binding, so it proves that the change
    // reached the room.
    EXPECT_TRUE(app.Room.Bench.StepUntil([&] { return guestStatus() == ReadyPlayerStatus; }, 60));
    ASSERT_TRUE(guestBinding.TrySetReady(false, error));
    EXPECT_TRUE(app.Room.Bench.StepUntil([&] { return guestStatus() == 0; }, 60));

    std::string reason;
    // A guest cannot start the game; the reason was empty before the call, so its text must come
    // from the refusal.
    EXPECT_FALSE(guestBinding.TryStartGameplay("Store", reason));
    EXPECT_FALSE(reason.empty());
}

TEST(ZadEziRuntimeHandle, GracefulShutdownAlwaysStopsTheRuntimeAndReportsBothFailuresInOrder) {
    struct Case {
        const char* Name;
        bool HoldLeave;
        bool FailStop;
        const char* Expected;  // "" for success; the aggregate's inner errors follow it
    };
    const Case cases[] = {
        {"both succeed", false, false, ""},
        {"leave times out, clean stop", true, false, "Platform LeaveRoom did not finish before shutdown timeout."},
        {"stop fails", false, true, "runtime stop failed"},
        {"both fail", true, true, ZadEziRuntimeHandle::ShutdownFailedMessage},
    };
    // Each case needs a fresh room, since a shutdown that succeeds takes the guest out of it.
    for (const auto& c : cases) {
        GuestInRoom room;
        // Holding the facade's operations keeps the leave from finishing, so the one-second limit
        // runs out on the bench's steps.
        room.App.FacadeOf("guest").HoldOperations = c.HoldLeave;
        int stops = 0;
        // The stop reports its failure through a faulted task and not by throwing, and counts its
        // calls so that a skipped or repeated stop shows.
        const auto stop = [&, fail = c.FailStop]() -> Task<void> {
            ++stops;
            if (fail) {
                return Task<void>::FromException(Foundation::InvalidOperationError("runtime stop failed"));
            }
            return Foundation::Threading::CompletedTask();
        };
        // The leave needs a current dispatcher, and this one is run by the same bench that is
        // stepped below.
        Foundation::Threading::Dispatcher::Scope scope(room.App.Room.Bench.Dispatcher());
        auto shutdown = room.Guest->ShutdownGracefullyAsync(stop, 1.0);
        ASSERT_TRUE(room.App.Room.Bench.StepUntil([&] { return shutdown.IsCompleted(); }, 180)) << c.Name;
        // One stop in all four cases, including those in which the leave has already failed.
        EXPECT_EQ(stops, 1) << c.Name;
        if (std::string(c.Expected).empty()) {
            EXPECT_TRUE(shutdown.IsCompletedSuccessfully()) << c.Name;
            EXPECT_FALSE(room.Guest->Rooms().Current().has_value()) << c.Name;
            continue;
        }
        ASSERT_TRUE(shutdown.IsFaulted()) << c.Name;
        EXPECT_EQ(TaskFailure(shutdown), c.Expected) << c.Name;
        // In the "both fail" row the held leave gives the TimeoutError at index 0 and the stop
        // gives the InvalidOperationError at index 1. With a single failure the task carries that
        // error itself, with no aggregate around it.
        if (c.HoldLeave && c.FailStop) {
            try {
                std::rethrow_exception(shutdown.Error());
            } catch (const Foundation::AggregateError& aggregate) {
                ASSERT_EQ(aggregate.InnerErrors().size(), 2U);
                EXPECT_THROW(std::rethrow_exception(aggregate.InnerErrors()[0]), Foundation::TimeoutError);
                EXPECT_THROW(std::rethrow_exception(aggregate.InnerErrors()[1]), Foundation::InvalidOperationError);
            }
        }
    }
}

TEST(ZadEziRuntimeHandle, AShutdownRefusedUpFrontLeavesAndStopsNothing) {
    GuestInRoom room;
    Foundation::Threading::Dispatcher::Scope scope(room.App.Room.Bench.Dispatcher());
    int stops = 0;
    const auto stop = [&]() -> Task<void> {
        ++stops;
        return Foundation::Threading::CompletedTask();
    };
    // Zero is refused just like a negative value: the limit must be above zero.
    for (const double timeout : {0.0, -1.0}) {
        auto shutdown = room.Guest->ShutdownGracefullyAsync(stop, timeout);
        ASSERT_TRUE(shutdown.IsFaulted());
        EXPECT_EQ(ParamName([&] { std::rethrow_exception(shutdown.Error()); }), "timeout");
    }
    // The typed null picks the overload that takes the bridge, whose own argument check is meant
    // here.
    auto noBridge = room.Guest->ShutdownGracefullyAsync(static_cast<Pellowick::Runtime::GameRuntimeBehaviour*>(nullptr), 1.0);
    ASSERT_TRUE(noBridge.IsFaulted());
    EXPECT_EQ(ParamName([&] { std::rethrow_exception(noBridge.Error()); }), "behaviour");
    // Gives work that might have been queued by mistake a chance to run before the stop count and
    // the room are checked.
    room.App.Room.Bench.Step(10);
    EXPECT_EQ(stops, 0);
    EXPECT_TRUE(room.Guest->Rooms().Current().has_value());
}

// The engine bridge guards the room operations and stops the runtime at the end of a shutdown.
class ZadEziRuntimeHandleBridgeTest : public Engine::Testing::EngineTest {
protected:
    // Removes a bridge that the test left on the fixture's engine. Instance gives null when the
    // bridge was never made or is already destroyed, and then there is nothing to do.
    void TearDown() override {
        if (auto* bridge = Pellowick::Runtime::GameRuntimeBehaviour::Instance(_engine)) {
            bridge->Object().DestroyImmediate();
        }
    }
};

TEST_F(ZadEziRuntimeHandleBridgeTest, RoomOperationsAndShutdownRunOnlyOnTheBridgesThread) {
    GuestInRoom room;
    // Set only after the fixture room has been joined, since with an engine set and no bridge the
    // join itself would have been refused.
    room.Guest->BridgeEngine = &_engine;
    ZadEziControlEnqueueError error = ZadEziControlEnqueueError::None;
    EXPECT_EQ(Failure<Foundation::InvalidOperationError>([&] { room.Guest->TryJoinGameRoom("room-a", error); }),
              "The runtime bridge has not been created yet.");

    auto& bridge = Pellowick::Runtime::GameRuntimeBehaviour::EnsureInstance(_engine);
    // Filled on the other thread and read only after the join, which orders the two accesses; the
    // optional is needed because the task exists only once that thread has made the call.
    std::optional<Task<void>> elsewhere;
    std::thread other([&] { elsewhere = room.Guest->ShutdownGracefullyAsync(&bridge, 2.0); });
    other.join();
    ASSERT_TRUE(elsewhere->IsFaulted());
    EXPECT_THROW(std::rethrow_exception(elsewhere->Error()), Foundation::InvalidOperationError);
    // The refusal came before the leave, so the guest is still in the room and the second shutdown
    // has something to leave.
    EXPECT_TRUE(room.Guest->Rooms().Current().has_value());

    // Needed only from here on: the refused call faulted before it reached the leave, the step
    // that uses a dispatcher.
    Foundation::Threading::Dispatcher::Scope scope(room.App.Room.Bench.Dispatcher());
    auto shutdown = room.Guest->ShutdownGracefullyAsync(&bridge, 2.0);
    ASSERT_TRUE(room.App.Room.Bench.StepUntil([&] { return shutdown.IsCompleted(); }, 180));
    EXPECT_TRUE(shutdown.IsCompletedSuccessfully());
    EXPECT_FALSE(room.Guest->Rooms().Current().has_value());
    // The bridge object is still there after the shutdown; what must be gone is its runtime.
    EXPECT_FALSE(bridge.HasRuntime());
}

// The engine quits while the room is being left and destroys the bridge: the shutdown still ends (the leave's
// own failure), and the stop touches nothing of the bridge that went.
TEST_F(ZadEziRuntimeHandleBridgeTest, AShutdownWhoseBridgeIsDestroyedWhileLeavingEndsWithoutTouchingIt) {
    GuestInRoom room;
    room.Guest->BridgeEngine = &_engine;
    auto& bridge = Pellowick::Runtime::GameRuntimeBehaviour::EnsureInstance(_engine);
    // Keeps the leave pending, which opens the gap in which the bridge can be destroyed.
    room.App.FacadeOf("guest").HoldOperations = true;
    Foundation::Threading::Dispatcher::Scope scope(room.App.Room.Bench.Dispatcher());
    auto shutdown = room.Guest->ShutdownGracefullyAsync(&bridge, 1.0);
    // Proves that the shutdown is still waiting on the leave; otherwise the destruction below
    // would come too late to test anything.
    ASSERT_FALSE(shutdown.IsCompleted());
    // The reference must not be used after this point, so the next check asks the engine for the
    // instance.
    bridge.Object().DestroyImmediate();
    StepFrames(1);  // the engine lets go of the destroyed bridge
    ASSERT_EQ(Pellowick::Runtime::GameRuntimeBehaviour::Instance(_engine), nullptr);
    ASSERT_TRUE(room.App.Room.Bench.StepUntil([&] { return shutdown.IsCompleted(); }, 180));
    // The leave's error arrives alone and not inside an aggregate, so the stop on the vanished
    // bridge counts as no failure.
    EXPECT_EQ(TaskFailure(shutdown), "Platform LeaveRoom did not finish before shutdown timeout.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Runtime
