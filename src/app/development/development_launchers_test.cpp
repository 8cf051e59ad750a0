// The development launchers on the real store: an offline host started through the controller's launcher of the
// Offline mode reaches gameplay, and an interactive guest joins it over 127.0.0.1.

#include "app/development/development_launchers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/serialization/persistence_json_codec.hpp"
#include "content/persistence/storage/atomic_local_save_store.hpp"
#include "content/persistence/storage/save_repository.hpp"
#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/key_value_store.hpp"
#include "engine/core/log.hpp"
#include "presentation/audio/audio_catalog.hpp"
#include "session/store_day/checkpoint/store_checkpoint_documents_for_tests.hpp"

namespace Quorvane::Pellowick::App::Development {
namespace {

// A headless engine with its runtime bridge.
struct DevelopmentEngine {
    // Owns the engine; Bridge below is a borrowed pointer into it, so code that uses the bridge
    // must finish while this struct is alive.
    std::unique_ptr<Engine::EngineInstance> Instance;
    Pellowick::Runtime::GameRuntimeBehaviour* Bridge = nullptr;

    DevelopmentEngine() {
        Engine::EngineOptions options;
        options.LogSink = std::make_shared<Engine::StreamLogSink>(std::cerr);
        // Kept in memory so that the host's and the guest's engines share no stored values with
        // each other or with an earlier run.
        options.KeyValueStore = std::make_unique<Engine::MemoryKeyValueStore>();
        options.WorkerThreads = 1;
        Instance = std::make_unique<Engine::EngineInstance>(std::move(options));
        // The scene has to be registered before Start names it. Its builder is empty because the
        // launchers bring their own store scene.
        Instance->Scenes().Register("Store", [](Engine::Scene) {});
        Instance->Start("Store");
        Bridge = &Pellowick::Runtime::GameRuntimeBehaviour::EnsureInstance(*Instance);
    }
};

// Steps every engine until `done` or about `seconds` of real time have passed.
bool PumpEngines(const std::vector<DevelopmentEngine*>& engines, const std::function<bool()>& done, double seconds) {
    // The condition is tested before the deadline, so one that already holds steps nothing and
    // still succeeds when time is up.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        // Engine time runs ahead of real time: a round advances each engine by 16.7 ms but sleeps
        // for about 4 ms, so 30 real seconds can cover up to about 125 engine seconds.
        for (auto* engine : engines) engine->Instance->Step(1.0 / 60.0);
        // Gives worker threads and the localhost connection real time to make progress between
        // steps.
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    return true;
}

// Gives a test its own save folder, log and save protection. The callbacks made by Settings()
// capture this fixture, so launchers must not outlive it; the tests keep them as locals or dispose
// of them.
struct LauncherFixture : ::testing::Test {
    std::filesystem::path Folder;
    std::vector<std::string> Lines;
    std::vector<std::string> Prepared;  // the devices whose scenes the window's hook saw
    // Created once per fixture and shared by every Settings() call, so a save the test seals
    // itself can be opened by the launcher it starts afterwards.
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> Protection =
        Persistence::Testing::RandomProtection();

    void SetUp() override {
        // Only the name is made here. The folder appears when a launcher or a test first writes
        // below it.
        Folder = std::filesystem::temp_directory_path() /
                 ("pwk-development-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    }
    // remove_all accepts a missing folder, which matters for a test whose launcher stops before
    // saving anything.
    void TearDown() override { std::filesystem::remove_all(Folder); }

    DevelopmentLaunchSettings Settings() {
        DevelopmentLaunchSettings settings;
        settings.DataDirectory = PWK_SOURCE_DATA_DIR;
        settings.PersistentDirectory = Folder;
        // One seat matches the --pwk-guest-count=1 that the guest passes, and the day length below
        // is the same for host and guest because both take it from here.
        settings.HostGuestSeats = 1;
        settings.DaySeconds = 60;
        settings.SaveProtection = Protection;
        // Log lines and errors go into the same list, so Logged() finds a line whichever way it
        // was reported.
        settings.Log = [this](const std::string& line) { Lines.push_back(line); };
        settings.LogError = settings.Log;
        settings.PrepareScene = [this](Session::StoreRoom::StoreRoomMotion& motion, Session::StoreScene::StoreScene&,
                                       Session::StoreRoom::StoreRoomDevice& device) {
            // Records who was prepared and in what order; " scripted" is added when the motion
            // uses the scene's own player, giving entries such as "host scripted".
            Prepared.push_back(device.Settings().PlayerId + (motion.ScriptedPlayer ? " scripted" : ""));
        };
        return settings;
    }
    bool Logged(const std::string& line) const { return std::find(Lines.begin(), Lines.end(), line) != Lines.end(); }
};

TEST_F(LauncherFixture, OfflineHostReachesGameplayAndAGuestJoinsIt) {
    // The application shell in the Offline start-up mode starts the registered launcher as its session.
    DevelopmentEngine host;
    // Audio is initialised first because the controller's constructor takes the bridge's playback.
    // An empty catalog is enough for that.
    host.Bridge->InitializeAudio(
        std::make_shared<const Audio::AudioCatalog>(std::vector<Audio::AudioCatalog::Entry>{}));
    Controller::GameApplicationOptions options;
    options.Development.Offline = true;
    // Must come before the options are moved into the controller, which finds its launchers there.
    RegisterDevelopmentLaunchers(options, Settings());
    auto application = std::make_shared<Controller::GameApplicationController>(
        host.Bridge, host.Bridge->AudioPlayback(), std::move(options));
    host.Bridge->InstallApplication(application);
    host.Bridge->BindLoadedScenes();
    ASSERT_EQ(application->Mode(), Controller::GameApplicationMode::Offline);
    // The session appears some steps after the scenes are bound. If it never does, the runtime's
    // exception is printed with the failure.
    ASSERT_TRUE(PumpEngines(
        {&host}, [&] { return application->DevelopmentSession() != nullptr; }, 30.0))
        << Foundation::ErrorMessage(host.Bridge->RuntimeException());
    // The controller hands out the session by its interface. The pointer is borrowed and is not
    // used after application->Dispose().
    auto* offline = dynamic_cast<OfflineDevelopmentBootstrap*>(application->DevelopmentSession());
    ASSERT_NE(offline, nullptr);
    EXPECT_TRUE(Logged(OfflineDevelopmentBootstrap::StartedLine));
    ASSERT_TRUE(PumpEngines(
        {&host}, [&] { return offline->IsGameplayReady(); }, 30.0));
    EXPECT_TRUE(Logged(OfflineDevelopmentBootstrap::ReadyLine));
    ASSERT_NE(offline->Device(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(Folder / "OfflineDevelopment")) << "the host's save folder";
    // Started once: a second start does nothing.
    auto again = offline->StartAsync();
    // No engine is stepped in between, so the second call must have completed by itself.
    EXPECT_TRUE(again.IsCompleted());

    DevelopmentEngine guestEngine;
    auto guestSettings = Settings();
    // HostPort stays 0, so the host picks a free port, and the guest can learn it only from Port()
    // once the host has started.
    guestSettings.Arguments =
        std::vector<std::string>{"--pwk-local-guest", "--pwk-player-id=guest-1",
                                 "--pwk-port=" + std::to_string(offline->Port()), "--pwk-guest-count=1"};
    InteractiveWindowsGuestBootstrap guest(guestEngine.Bridge, guestSettings);
    auto joining = guest.StartAsync();
    // Both engines are stepped from here on: the guest cannot connect unless the host runs to
    // answer it.
    ASSERT_TRUE(PumpEngines(
        {&host, &guestEngine}, [&] { return joining.IsCompleted(); }, 30.0));
    // Raises the start's failure, if there was one; IsCompleted alone is also true for a failed
    // task.
    joining.Result();
    EXPECT_TRUE(Logged("[InteractiveGuest] guest-1 connecting to 127.0.0.1:" + std::to_string(offline->Port()) + "."));
    ASSERT_TRUE(PumpEngines(
        {&host, &guestEngine}, [&] { return guest.IsGameplayReady(); }, 45.0));
    EXPECT_TRUE(Logged("[InteractiveGuest] guest-1 is ready for keyboard and mouse input."));
    EXPECT_EQ(guest.RoomPlayers(), (std::vector<std::string>{"host", "guest-1"}));
    // One entry per launcher, host first, shows that the hook ran once for each and that both used
    // the scripted player.
    EXPECT_EQ(Prepared, (std::vector<std::string>{"host scripted", "guest-1 scripted"}));

    // Leaving: each player's personal progress is made safe first.
    for (Pellowick::Runtime::IGamePersonalDepartureParticipant* leaving :
         std::vector<Pellowick::Runtime::IGamePersonalDepartureParticipant*>{offline, &guest}) {
        auto departure = leaving->PreparePersonalDepartureAsync({});
        ASSERT_TRUE(departure.IsCompleted());
        EXPECT_NO_THROW(departure.Result());
    }

    // Disposal lets each runtime go; the stores are released once they stopped.
    guest.Dispose();
    application->Dispose();
    // Dispose only begins the shutdown. The runtimes leave their bridges during later steps, so
    // both engines keep running until then.
    ASSERT_TRUE(PumpEngines(
        {&host, &guestEngine}, [&] { return !host.Bridge->HasRuntime() && !guestEngine.Bridge->HasRuntime(); }, 30.0));
}

TEST_F(LauncherFixture, GuestRefusesABadCommandLineAndAnyLauncherABridgeInUse) {
    DevelopmentEngine engine;
    auto settings = Settings();
    // The other arguments are those the joining test starts with, which leaves port 80 as the
    // reason for the refusal.
    settings.Arguments = std::vector<std::string>{"--pwk-local-guest", "--pwk-player-id=guest-1", "--pwk-port=80",
                                                  "--pwk-guest-count=1"};
    InteractiveWindowsGuestBootstrap guest(engine.Bridge, settings);
    try {
        // Result() is read without stepping the engine, so the refusal has to arrive during
        // StartAsync itself.
        guest.StartAsync().Result();
        ADD_FAILURE() << "a bad command line started";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), InteractiveWindowsGuestBootstrap::InvalidCommandLineMessage);
    }
    EXPECT_TRUE(guest.IsDisposed());
    // A failed start has disposed the launcher, so a further call raises ObjectDisposedError
    // instead of completing at once as a repeated start does.
    EXPECT_THROW(guest.StartAsync().Result(), Foundation::ObjectDisposedError);
    EXPECT_FALSE(engine.Bridge->HasRuntime());
    EXPECT_THROW(OfflineDevelopmentBootstrap(nullptr, Settings()), Foundation::ArgumentNullError);
}

TEST_F(LauncherFixture, AnIncompatibleOfflineSaveIsKeptAndTheStartEndsWithTheTip) {
    namespace Checkpoint = Session::StoreDay::Testing;
    const auto saves = Folder / OfflineSaveFolder;
    std::filesystem::create_directories(saves);
    // Uses the fixture's protection, the same one Settings() passes on, so the launcher can unseal
    // this save and gets as far as its sections.
    auto codec = std::make_shared<const Persistence::Serialization::PersistenceJsonCodec>(64, Protection);
    Persistence::Storage::SaveRepository repository(std::make_shared<Persistence::Storage::AtomicLocalSaveStore>(saves),
                                                    codec);
    auto document = Checkpoint::StoreSections{}.Document(OfflineStoreSlot, "host");
    // Adds a Tutorial section with schema 3, which this build does not read. The warning expected
    // below names it as section 150, schema 3.
    Checkpoint::AddSection(document, Session::StoreDay::StoreCheckpointSections::Tutorial, 3, "{}");
    repository.Save(OfflineStoreSlot, document);
    const auto file = saves / (std::string(OfflineStoreSlot) + ".save");
    // The raw bytes are taken before the launcher runs, so that even a rewrite with equal content
    // would show up in the last check.
    const auto before = Persistence::Testing::ReadFile(file);

    DevelopmentEngine engine;
    OfflineDevelopmentBootstrap offline(engine.Bridge, Settings());
    auto started = offline.StartAsync();
    ASSERT_TRUE(PumpEngines(
        {&engine}, [&] { return started.IsCompleted(); }, 30.0));
    // The start completes without an error here, unlike the bad command line, yet the launcher is
    // disposed and no runtime is left.
    EXPECT_NO_THROW(started.Result());
    EXPECT_TRUE(offline.IsDisposed());
    EXPECT_FALSE(engine.Bridge->HasRuntime());
    EXPECT_TRUE(
        Logged("[OfflineDevelopment] 此Pellowick存档版本与当前游戏不兼容，原进度已保留。 Section 150, schema 3."));
    EXPECT_EQ(Persistence::Testing::ReadFile(file), before);
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Development
