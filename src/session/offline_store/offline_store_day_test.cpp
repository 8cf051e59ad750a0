#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/crypto/random.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "online/rooms/platform/local_session_facade.hpp"
#include "online/rooms/platform/prepared_account.hpp"
#include "online/runtime/online_runtime_factory.hpp"
#include "online/runtime/testing/online_room_bench_for_tests.hpp"
#include "session/store_bots/store_bot_driver.hpp"
#include "session/store_room/store_room_content.hpp"
#include "session/store_room/store_room_device.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Features::StoreDay::Shared::StoreDayPhase;
using StoreBots::StoreBotDriver;
using StoreBots::StoreBotDriverOptions;
using Networking::ZadEzi::ZadEziControlEnqueueError;

constexpr double FrameSeconds = 0.05;

// A save directory of its own, removed afterwards.
struct ScratchDirectory {
    std::filesystem::path Path =
        std::filesystem::temp_directory_path() / ("pellowick-offline-store-" + Crypto::NewGuidHex());
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
};

TEST(OfflineStore, OneOfflineHostPlaysAStoreDayToItsSettlement) {
    ScratchDirectory saves;
    const auto content = LoadStoreRoomContent(PWK_OFFLINE_STORE_DATA_DIR, 60);
    Engine::EngineInstance engine(Engine::Testing::TestOptions());
    engine.Scenes().Register("Store", [](Engine::Scene) {});
    engine.Start("Store");
    const auto scene = BuildStoreRoomScene(engine.Scenes().ActiveScene(), content);

    // The player's prepared account, and the offline facade over it as the room transport.
    Runtime::Online::Testing::InMemoryPlatform platform(StoreRoomHostPlayerId);
    Networking::Platform::PreparedApplicationAccount account(&platform);
    ASSERT_TRUE(account.PrepareAsync().IsCompletedSuccessfully());

    StoreRoomSettings settings;
    settings.GuestCount = 0;
    settings.SaveDirectory = saves.Path;
    settings.SaveProtection = Persistence::Testing::RandomProtection();
    // The opener here has no player in the scene to walk to the boss's phone with.
    settings.BossCalls = false;
    StoreRoomDevice device(content, settings);
    Runtime::Testing::RuntimeTestBench bench(Runtime::Testing::BenchNetwork::Loopback, FrameSeconds);
    auto transport = Runtime::Online::OnlineRuntimeFactory::CreateTransport(
        Runtime::Online::Testing::RoomPlatformOptions(),
        std::make_unique<Networking::Platform::LocalSessionFacade>(&account), bench.Clock());
    // The driver reports a listening port when there is one; this transport is never started.
    auto unused =
        Networking::Development::LocalhostDevelopmentWireTransport::CreateHost(StoreRoomHostPlayerId, 0, bench.Clock());
    bool finished = false;
    StoreBotDriverOptions options;
    options.GuestCount = 0;
    options.Bots = {"pricer", "opener", "cashier", "voter"};
    options.CashierPosition = CashierStandPoint(*scene);
    auto driver = std::make_shared<StoreBotDriver>(options, unused, device, [&finished] { finished = true; });
    auto composition = device.Compose(transport, bench.Clock(), {driver});
    device.BindScene(engine, engine.Scenes().ActiveScene(), MotionOf(*scene));
    driver->Bind(*composition);
    Runtime::Online::OnlineRuntimeHandle handle(composition, transport, bench.Clock(),
                                                std::make_shared<Networking::Protocol::JsonWireCodec>());
    bench.AddKernel("host", composition->Kernel());
    bench.StartAll();
    // Each frame the scene (the customers walking on its navigation mesh) and then the runtime.
    const auto stepUntil = [&](const std::function<bool()>& condition, double seconds) {
        for (double elapsed = 0.0; elapsed < seconds; elapsed += FrameSeconds) {
            if (condition()) {
                return true;
            }
            engine.Step(FrameSeconds);
            bench.Step();
        }
        return condition();
    };

    // The room of one: the offline facade's room, activated as the store's authority.
    ZadEziControlEnqueueError error = ZadEziControlEnqueueError::None;
    ASSERT_TRUE(handle.Session().TryConnect(error));
    ASSERT_TRUE(stepUntil([&] { return !handle.Session().LocalPlayerId().empty(); }, 1.0));
    ASSERT_TRUE(handle.TryCreateGameRoom("store", "Offline", error));
    ASSERT_TRUE(stepUntil([&] { return handle.Rooms().IsInRoom(); }, 1.0));
    const auto room = *handle.Rooms().Current();
    EXPECT_EQ(room.MaxPlayerCount(), 1);
    ASSERT_EQ(room.RoomId().size(), 6U + 32U);
    EXPECT_EQ(room.RoomId().rfind("local-", 0), 0U);
    EXPECT_EQ(room.RoomId().find_first_not_of("0123456789abcdef", 6), std::string::npos);
    handle.ActivateGameSessionFromCurrentRoom();

    // Priced, opened, served and settled by the scripted players; the vote starts day 2 and the checkpoint is kept.
    ASSERT_TRUE(stepUntil([&] { return driver->Succeeded(); }, 400.0)) << driver->FinalLine();
    EXPECT_TRUE(finished);
    const auto day = device.Store()->Replica()->Capture();
    EXPECT_EQ(day.DayNumber, 2);
    EXPECT_EQ(day.Phase, StoreDayPhase::Preparation);
    ASSERT_TRUE(day.LastSettlement.has_value());
    EXPECT_EQ(day.LastSettlement->DayNumber, 1);
    EXPECT_GE(day.LastSettlement->PaidCustomers, 1);
    const auto sales = device.Store()->CustomerReplica()->CaptureSales();
    EXPECT_EQ(sales.GrossRevenueCents, day.LastSettlement->RevenueCents);
    EXPECT_EQ(transport->State(), Networking::Transport::WireTransportState::Running);
    EXPECT_FALSE(std::filesystem::is_empty(saves.Path));

    // A checkpoint may still be written on its worker, in real time, which the bench's shutdown does not wait for.
    for (int waited = 0; waited < 500 && device.IsCheckpointWriting(); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    bench.ShutdownAll();
    device.Shutdown();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
