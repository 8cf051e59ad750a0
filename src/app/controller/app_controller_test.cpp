// The start-up mode table, the application controller over real scenes, and the controller core against a
// scripted platform and a recording lobby view.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/controller/development_console_bootstrap.hpp"
#include "app/controller/game_application_controller.hpp"
#include "app/controller/game_application_mode.hpp"
#include "app/services/game_online_platform_factory.hpp"
#include "app/services/game_save_policies.hpp"
#include "core/foundation/errors.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "presentation/settings/local_settings_service.hpp"
#include "presentation/settings/local_settings_storage.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

using Mode = GameApplicationMode;

// Each row goes through Read first and has its Production flag set afterwards, the same two steps
// that GameApplicationController::BindScene takes with the flags it was given and the scene it
// binds. The switches alone therefore never decide whether the production mode is on offer.
TEST(GameApplicationModeTest, SwitchesSelectOneModeAndAPackagedBuildStaysProduction) {
    // One start: the command line, the kind of build, and whether the bound scene would hold a
    // production configuration.
    struct Case {
        std::vector<std::string> Arguments;
        bool DevelopmentBuild;
        bool ProductionScene;
        Mode Expected;
    };
    // The two rows with no arguments differ only in the scene: with a production scene the answer
    // is Production, without one it is None. Rows that expect Production although they carry
    // switches show that those switches ask for no mode of their own.
    const std::vector<Case> cases = {
        {{}, true, true, Mode::Production},
        {{"--pwk-profile=alice", "--pwk-frames=30"}, true, true, Mode::Production},
        {{"--pwk-offline"}, true, false, Mode::Offline},
        {{"--pwk-test-bench"}, true, false, Mode::TestBench},
        {{"--pwk-dev-guest"}, true, false, Mode::DevelopmentGuest},
        // The guest's player id and port do not also ask for the direct store.
        {{"--pwk-local-guest", "--pwk-player-id=guest-1", "--pwk-port=7777", "--pwk-guest-count=1"}, true, false,
         Mode::DevelopmentGuest},
        {{"--pwk-player-id=guest-1", "--pwk-port=7777"}, true, false, Mode::DirectStore},
        {{"--pwk-store"}, true, false, Mode::DirectStore},
        {{"--pwk-bot-guests=1", "--pwk-day-seconds=60"}, true, false, Mode::DirectStore},
        {{"--pwk-join=4000"}, true, false, Mode::DirectStore},
        // The lobby's day length keeps the lobby start, and so does the lobby pilot's screenshot folder.
        {{"--pwk-lobby-day-seconds=120"}, true, true, Mode::Production},
        {{"--pwk-lobby-pilot=1", "--pwk-lobby-pilot-plan=activities", "--pwk-input-pilot-screenshots=shots"}, true,
         true, Mode::Production},
        {{"--pwk-input-pilot=store-day", "--pwk-input-pilot-screenshots=shots"}, true, false, Mode::DirectStore},
        {{}, true, false, Mode::None},
        // A packaged build reads no development switch.
        {{"--pwk-store"}, false, true, Mode::Production},
        {{"--pwk-offline", "--pwk-dev-guest"}, false, true, Mode::Production},
    };
    for (const Case& row : cases) {
        GameStartupFlags flags = GameStartupSwitches::Read(row.Arguments, row.DevelopmentBuild);
        // Must come after Read, whose result it completes; the scene, not the command line,
        // supplies this flag.
        flags.Production = row.ProductionScene;
        EXPECT_EQ(GameApplicationModeSelector::Select(flags), row.Expected)
            << (row.Arguments.empty() ? std::string("(none)") : row.Arguments.front());
    }
    // Each pair asks for two different modes. ADD_FAILURE does not stop the test, so one accepted
    // pair is reported and the remaining pairs are still tried.
    for (const auto& both : std::vector<std::vector<std::string>>{{"--pwk-offline", "--pwk-dev-guest"},
                                                                   {"--pwk-test-bench", "--pwk-store"},
                                                                   {"--pwk-offline", "--pwk-join=4000"}}) {
        try {
            GameApplicationModeSelector::Select(GameStartupSwitches::Read(both, true));
            ADD_FAILURE() << both.front() << " with " << both.back() << " was accepted";
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_STREQ(error.what(), "Application startup modes are mutually exclusive.");
        }
    }
    // A packaged build's store is never prepared, opened early or piloted by a switch.
    EXPECT_EQ(GameStartupSwitches::WithoutDevelopmentSwitches(
                  {"--pwk-store", "--pwk-profile=a", "--pwk-bot=pricer", "--pwk-lobby-day-seconds=120",
                   "--pwk-input-pilot-screenshots=shots", "--pwk-prepared-store=business", "--pwk-activities",
                   "--pwk-special-event=special.halloween", "--pwk-day-shots=shots", "--pwk-lobby-pilot=1",
                   "--pwk-lobby-pilot-plan=first-hour", "--pwk-lobby-pilot-leave=3", "--pwk-panels-pilot",
                   "--pwk-frames=30"}),
              (std::vector<std::string>{"--pwk-profile=a", "--pwk-frames=30"}));
}

// A platform whose start and options can fail.
class ScriptedPlatform final : public Networking::Platform::IOnlinePlatformService {
public:
    // The three switches are read at the time of each call, so a test may flip them between two
    // controllers that share this platform.
    bool FailStart = false;
    bool FailOptions = false;
    bool SupportsInvitations = true;
    // The counts run on over all controllers that share the platform; a test that needs a count
    // for one controller sets it back to zero first.
    int Starts = 0;
    int Disposals = 0;

    Networking::Platform::OnlinePlatform Platform() const override { return {}; }
    Networking::Platform::OnlinePlatformCapabilities Capabilities() const override {
        Networking::Platform::OnlinePlatformCapabilities capabilities;
        capabilities.SupportsInvitations = SupportsInvitations;
        return capabilities;
    }
    const Networking::Platform::OnlineRuntimeProfile& Profile() const override { return _profile; }
    void Start() override {
        // Counted before the failure is thrown, so a start that fails still shows as an attempt.
        ++Starts;
        if (FailStart) throw std::runtime_error("no client");
    }
    void Pump() override {}
    // Both arguments are ignored and the same fixed options come back on every success, so a test
    // can vary only whether the call fails.
    Networking::Platform::OnlineRuntimeOptions CreateRuntimeOptions(bool, bool) override {
        if (FailOptions) throw std::runtime_error("no options");
        return Networking::Platform::OnlineRuntimeOptions("client", "token",
                                                          Networking::Platform::OnlineServiceRegion::China, false, 1,
                                                          false, false, true);
    }
    std::unique_ptr<Networking::ZadEzi::IOnlineRoomFacade> CreateRoomFacade() override { return nullptr; }
    // No invitation ever waits, so a join in these tests comes only from the view's own events.
    bool TryTakeInvitation(std::string&) override { return false; }
    std::string Invite(const std::string&) override { return {}; }
    void Dispose() override { ++Disposals; }

private:
    Networking::Platform::OnlineRuntimeProfile _profile = Services::GameOnlinePlatformFactory::ZadEziProfile(nullptr);
};

// Writes down what the controller shows.
class RecordingLobbyView final : public IZadEziLobbyView {
public:
    // One entry for each call, in call order, with a prefix that tells the kind of call. Tests
    // mostly compare the whole list, so an extra, missing or reordered call fails them; they clear
    // it to look at a single step.
    std::vector<std::string> Shown;
    void ShowLanding(const std::string& error) override { Shown.push_back("landing:" + error); }
    // The status follows the prefix directly, so a busy call with an empty status is written as a
    // bare "busy:".
    void SetBusy(bool busy, const std::string& status) override {
        Shown.push_back(std::string(busy ? "busy:" : "free:") + status);
    }
    // Only the invitation capability is written down; the first two arguments are dropped and no
    // test can check them here.
    void SetPlatformCapabilities(bool, const std::string&, bool invitations) override {
        Shown.push_back(std::string("invitations:") + (invitations ? "yes" : "no"));
    }
    void SetSignInState(bool, bool) override { Shown.push_back("sign-in"); }
    void EnableSignInCampaign() override { Shown.push_back("campaign"); }
    void SetLobbyCameraMotion(bool enabled) override { Shown.push_back(enabled ? "motion:on" : "motion:off"); }
    ZadEziLobbyViewEvents& Events() override { return _events; }

private:
    ZadEziLobbyViewEvents _events;
};

// Gives each test a fresh platform, view and bridge. Within one test every controller built from
// Options() shares that platform and view, so their counters and recorded calls add up until the
// test resets them.
class ApplicationControllerTest : public Engine::Testing::EngineTest {
protected:
    std::shared_ptr<ScriptedPlatform> _platform = std::make_shared<ScriptedPlatform>();
    std::shared_ptr<RecordingLobbyView> _view = std::make_shared<RecordingLobbyView>();
    // Options hands out this object's address, so it has to stay alive as long as the controllers
    // that a test builds.
    Pellowick::Runtime::ProjectRuntimeSettings _runtimeSettings;
    Pellowick::Runtime::GameRuntimeBehaviour* _bridge = nullptr;

    // Registers the two names that Load opens. The bridge gets an empty audio catalogue: the tests
    // need its playback only because GameApplicationController's constructor refuses a null one,
    // and none of them plays a sound.
    void SetUp() override {
        _engine.Scenes().Register("Lobby", [](Engine::Scene) {});
        _engine.Scenes().Register("Store", [](Engine::Scene) {});
        EngineTest::SetUp();
        _bridge = &Pellowick::Runtime::GameRuntimeBehaviour::EnsureInstance(_engine);
        _bridge->InitializeAudio(std::make_shared<const Audio::AudioCatalog>(std::vector<Audio::AudioCatalog::Entry>{}));
    }

    // Loads beside the scenes already open, so calling it twice with "Lobby" gives two separate
    // scenes. The single stepped frame lets the load finish before its result is read.
    Engine::Scene Load(const char* name) {
        auto loading = _engine.Scenes().LoadAdditiveAsync(name);
        StepFrames(1);
        return loading->Result();
    }

    // Wraps the shared platform in new online services on each call. RuntimeBridge is left unset:
    // tests that construct ZadEziApplicationController themselves fill it in, while those that go
    // through the bootstrap pass the bridge to Bind, directly or through the application.
    ZadEziApplicationControllerOptions Options() {
        Services::GameOnlineServicesParts parts;
        parts.Platform = _platform;
        parts.Saves = std::make_shared<Services::ZadEziSavePolicy>();
        parts.DisplayName = "ZadEzi";
        ZadEziApplicationControllerOptions options;
        options.Online = std::make_shared<Services::GameOnlineServices>(std::move(parts));
        options.RuntimeSettings = &_runtimeSettings;
        options.UiRootReady = [] { return true; };
        options.ShowLobbyView = [this] { return _view; };
        options.LogError = [this](const std::string& line) { _journal.push_back(line); };
        return options;
    }
};

// Follows one application from a scene without a configuration, through a production start and a
// gameplay scene, to the release of its mode. The steps build on each other, so the scope counts
// further down include the scenes bound earlier.
TEST_F(ApplicationControllerTest, AFirstSceneWithoutConfigurationWaitsForTheNextThatHoldsOne) {
    GameApplicationController application(_bridge, _bridge->AudioPlayback());
    Engine::Scene first = _engine.Scenes().ActiveScene();
    application.BindScene(first);
    // The second bind finds the scene's handle among the scopes and returns, which is why the
    // count stays at one.
    application.BindScene(first);
    EXPECT_EQ(application.ScopeCount(), 1u);
    EXPECT_EQ(application.Mode(), Mode::None);
    // With no mode chosen, StartAsync returns before it marks the application as started;
    // otherwise the call after the lobby is bound would do nothing.
    EXPECT_TRUE(application.StartAsync().IsCompletedSuccessfully());

    Engine::Scene lobby = Load("Lobby");
    auto& bootstrap = lobby.CreateObject("Application").AddComponent<ZadEziApplicationBootstrap>();
    bootstrap.Configuration = Options();
    // Set before any controller exists, so the value has to be kept and shown once the lobby
    // starts; it is the last entry expected in the view below.
    bootstrap.SetLobbyCameraMotion(false);
    // No mode was chosen by the first scene, so this bind makes the lobby the initial scene in its
    // place. That is what lets unbinding the lobby release the mode at the end.
    application.BindScene(lobby);
    EXPECT_EQ(application.Mode(), Mode::Production);
    EXPECT_TRUE(application.StartAsync().IsCompletedSuccessfully());
    ASSERT_NE(bootstrap.Controller(), nullptr);
    EXPECT_EQ(ZadEziApplicationBootstrap::Instance(), &bootstrap);
    EXPECT_EQ(_platform->Starts, 1);
    EXPECT_EQ(_view->Shown, (std::vector<std::string>{"landing:", "invitations:yes", "sign-in", "campaign",
                                                      "motion:off"}));
    EXPECT_NE(application.GetSceneEffects(lobby), nullptr);

    // The controller's announcement that the gameplay scene goes reaches the application through the
    // configuration: the scene's scope is unbound before the scene is.
    // Its development console is bound with the application's recording mode while the scene's scope lives.
    Engine::Scene store = Load("Store");
    auto& console = store.CreateObject("[Development Console]").AddComponent<DevelopmentConsoleBootstrap>();
    application.BindScene(store);
    EXPECT_EQ(console.Recording(), &application.Recording());
    // Three scopes at this point: the first scene, the lobby and the store. The unloading
    // announcement below takes one away and leaves two.
    const auto scopes = application.ScopeCount();
    std::vector<std::string> announced;
    auto loaded = bootstrap.GameplaySceneLoaded.Subscribe([&](Engine::Scene scene) { announced.push_back(scene.Name()); });
    bootstrap.Controller()->GameplaySceneLoaded.Raise(store);
    // Reaches UnbindScene through the subscription made at start. The store is not the initial
    // scene, so only its scope goes and the production mode stays.
    bootstrap.Controller()->GameplaySceneUnloading.Raise(store);
    EXPECT_EQ(announced, std::vector<std::string>{"Store"});
    EXPECT_EQ(application.ScopeCount(), scopes - 1);
    EXPECT_EQ(console.Recording(), nullptr);
    EXPECT_THROW(application.GetSceneEffects(store), Foundation::InvalidOperationError);

    // A second configuration once a mode is chosen is refused; unbinding the initial scene releases the mode.
    Engine::Scene later = Load("Lobby");
    later.CreateObject("Another").AddComponent<ZadEziApplicationBootstrap>();
    try {
        // Refused before a scope is made for the scene, so the attempt leaves nothing to undo.
        application.BindScene(later);
        ADD_FAILURE() << "a second production configuration was accepted";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), GameApplicationController::AlreadySelectedMessage);
    }
    // The lobby is the initial scene, so its production configuration is released along with its
    // scope: the controller goes and the platform is disposed once.
    application.UnbindScene(lobby);
    EXPECT_EQ(application.Mode(), Mode::None);
    EXPECT_EQ(bootstrap.Controller(), nullptr);
    EXPECT_EQ(_platform->Disposals, 1);
    EXPECT_THROW(application.GetSceneEffects(lobby), Foundation::InvalidOperationError);
    application.Dispose();
}

// The engine destroys what a shutdown waits on behalf of (the engine quits, the first scene goes): the production
// configuration while its controller shuts down, or the application controller while the production mode does.
// Each shutdown then ends, touching nothing of what is gone.
TEST_F(ApplicationControllerTest, ShutdownsWhoseOwnersAreDestroyedMidwayEndWithoutTouchingThem) {
    // Each round builds its own application and lobby, starts the shutdown, and destroys one of
    // the two owners while the shutdown is still waiting.
    for (const bool destroyApplication : {false, true}) {
        SCOPED_TRACE(destroyApplication ? "application destroyed" : "configuration destroyed");
        auto application = std::make_unique<GameApplicationController>(_bridge, _bridge->AudioPlayback());
        Engine::Scene lobby = Load("Lobby");
        auto& holder = lobby.CreateObject("Application");
        auto& bootstrap = holder.AddComponent<ZadEziApplicationBootstrap>();
        bootstrap.Configuration = Options();
        application->BindScene(lobby);
        ASSERT_TRUE(application->StartAsync().IsCompletedSuccessfully());
        ASSERT_NE(bootstrap.Controller(), nullptr);
        // A lobby operation still running holds the controller's shutdown.
        Foundation::Threading::TaskCompletionSource<void> entry;
        bootstrap.Controller()->TrackLobbyOperation(entry.GetTask());
        const auto shutdown = application->ShutdownAsync();
        // Proves that the shutdown really waits on the tracked operation. If it had already ended,
        // the destruction below would not fall in the middle of it and the test would show
        // nothing.
        ASSERT_FALSE(shutdown.IsCompleted());

        if (destroyApplication) {
            // The destructor marks the controller as gone before it disposes, and the waiting
            // shutdown reads that mark when it resumes.
            application.reset();
        } else {
            holder.DestroyImmediate();
        }
        StepFrames(1);
        // Ends the tracked operation only now, after the owner is gone, so that the shutdown
        // resumes without it. The frames stepped next give the resumed steps time to run.
        entry.TrySetResult();
        StepFrames(2);
        EXPECT_TRUE(shutdown.IsCompleted());
        // Cleans up whichever owner survived: the application when the configuration was
        // destroyed, the configuration's object when the application was.
        if (application) {
            application->Dispose();
        } else {
            holder.DestroyImmediate();
        }
        StepFrames(1);
    }
}

TEST_F(ApplicationControllerTest, ADevelopmentModeStartsItsLauncherAndOneWithoutALauncherFails) {
    // Counts its disposals in an integer owned by the test, so the count can still be read after
    // the session itself is gone.
    struct Session final : IGameDevelopmentSession {
        int* Disposed;
        explicit Session(int* disposed) : Disposed(disposed) {}
        void Dispose() override { ++*Disposed; }
    };
    int disposed = 0;
    GameApplicationOptions options;
    options.Development.DirectStore = true;
    // The launcher awaits nothing, so the start is already complete when StartAsync returns and
    // the session can be checked at once.
    options.Launchers[Mode::DirectStore] = [&disposed](Pellowick::Runtime::GameRuntimeBehaviour&)
        -> Foundation::Threading::Task<std::shared_ptr<IGameDevelopmentSession>> {
        co_return std::make_shared<Session>(&disposed);
    };
    {
        // The constructor takes the options by value, so the changes made to them further down do
        // not reach this application.
        GameApplicationController application(_bridge, _bridge->AudioPlayback(), options);
        application.BindScene(_engine.Scenes().ActiveScene());
        EXPECT_EQ(application.Mode(), Mode::DirectStore);
        EXPECT_TRUE(application.StartAsync().IsCompletedSuccessfully());
        EXPECT_NE(application.DevelopmentSession(), nullptr);
        application.Dispose();
        // Dispose releases the session once; the destructor at the end of the block calls Dispose
        // again and returns early.
        EXPECT_EQ(disposed, 1);
        // A first shutdown request after disposal has nothing left to wait for and gives a
        // completed task.
        EXPECT_TRUE(application.ShutdownAsync().IsCompletedSuccessfully());
    }
    // Cleared before Offline is set, because leaving DirectStore on as well would ask for two
    // modes at once. The launcher table still holds only the direct store's entry, so the offline
    // start finds none.
    options.Development = {};
    options.Development.Offline = true;
    GameApplicationController offline(_bridge, _bridge->AudioPlayback(), options);
    offline.BindScene(_engine.Scenes().ActiveScene());
    const auto start = offline.StartAsync();
    // The failure arrives in the task, not as an exception from the call. The failed start has
    // also disposed the application, which is why no scope is left.
    EXPECT_TRUE(start.IsFaulted());
    EXPECT_EQ(offline.ScopeCount(), 0u);
}

// Covers three reasons in the order the controller meets them: a missing room type, runtime
// options that cannot be made, and a platform that fails to start. The first two never reach the
// platform's Start.
TEST_F(ApplicationControllerTest, TheLobbyShowsWhyItCannotStart) {
    // Expected is the complete list of view calls, and Starts is how often the platform was
    // started.
    struct Case {
        std::string RoomType;
        bool FailOptions;
        bool FailStart;
        std::vector<std::string> Expected;
        int Starts;
    };
    const std::vector<Case> cases = {
        {"", false, false, {"landing:请配置非空的房间类型。", "busy:需要完成启动配置"}, 0},
        {"pellowick-v1", true, false, {"landing:ZadEzi 配置缺失。", "busy:需要完成启动配置"}, 0},
    };
    for (const Case& row : cases) {
        _view->Shown.clear();
        _platform->FailOptions = row.FailOptions;
        // The platform is shared by the rows, so its count is set back for each; the view's list
        // is cleared for the same reason.
        _platform->Starts = 0;
        auto options = Options();
        options.RuntimeBridge = _bridge;
        options.RoomType = row.RoomType;
        ZadEziApplicationController controller(options);
        controller.Start();
        EXPECT_EQ(_view->Shown, row.Expected) << row.RoomType;
        EXPECT_EQ(_platform->Starts, row.Starts);
    }
    _view->Shown.clear();
    _platform->FailOptions = false;
    // Options succeed again, so this time the start gets as far as the platform and fails there.
    _platform->FailStart = true;
    auto options = Options();
    options.RuntimeBridge = _bridge;
    ZadEziApplicationController controller(options);
    controller.Start();
    ASSERT_EQ(_view->Shown.size(), 3u);
    // Only the beginning of the message is compared, which leaves room for text after it.
    EXPECT_TRUE(_view->Shown[1].starts_with("landing:ZadEzi 初始化失败，请检查客户端登录后重新打开游戏。"));
    EXPECT_EQ(_view->Shown[2], "busy:");
}

// Drives the controller through the view's events, as a player would: requests with an operation,
// without one, during a transition, and after shutdown.
TEST_F(ApplicationControllerTest, RequestsReachTheirOperationsUntilShutdown) {
    auto options = Options();
    options.RuntimeBridge = _bridge;
    ZadEziApplicationController controller(options);
    std::vector<std::string> calls;
    // Only JoinRoom is filled in; CreateRoom stays empty on purpose for the ignored request below.
    controller.Operations().JoinRoom = [&calls](const std::string& code) { calls.push_back("join " + code); };
    int settings = 0;
    auto subscription = controller.SettingsRequested.Subscribe([&settings] { ++settings; });
    controller.Start();
    auto& events = _view->Events();
    events.JoinRequested.Raise("ABC123");
    events.CreateRequested.Raise();  // no operation yet: ignored
    events.SettingsRequested.Raise();
    // While a transition runs, the settings request is dropped, not kept for later: two requests
    // are raised and the count ends at one, even after the transition is over.
    controller.SetTransitionInProgress(true);
    events.SettingsRequested.Raise();
    controller.SetTransitionInProgress(false);
    // Cleared here so that the list below holds only what the exit request shows.
    _view->Shown.clear();
    events.ExitRequested.Raise();  // no session: back to the landing page
    EXPECT_EQ(calls, std::vector<std::string>{"join ABC123"});
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(_view->Shown, std::vector<std::string>{"landing:"});

    controller.SessionMode = GameSessionMode::LocalMultiplayer;
    // The platform still reports that it supports invitations, so the answer comes from the local
    // session mode.
    EXPECT_FALSE(controller.SupportsInvitations());
    const auto shutdown = controller.ShutdownAsync();
    EXPECT_TRUE(shutdown.IsCompletedSuccessfully());
    // The view outlives the shutdown and can still raise events, but none may reach an operation
    // any more, so the count of calls stays at one.
    events.JoinRequested.Raise("LATER1");
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_THROW(controller.Start(), Foundation::ObjectDisposedError);
    controller.Dispose();
    // Checked after both a shutdown and a Dispose: together they dispose the platform once, not
    // twice.
    EXPECT_EQ(_platform->Disposals, 1);
    EXPECT_TRUE(controller.ShutdownAsync().IsCompletedSuccessfully());
}

// The device's lobby camera motion setting reaches the lobby view through the production configuration: the
// saved value when the lobby starts, then every flip of the setting at once, until the configuration goes.
TEST_F(ApplicationControllerTest, TheLobbyMotionSettingStopsAndResumesTheLobbyCameraAsItChanges) {
    Settings::KeyValueSettingsStorage storage(_engine.KeyValues());
    const auto ignore = [](const Settings::LocalSettingsData&) {};
    {
        // A separate service writes the value and goes away, so the one created below can only
        // know it from the storage.
        Settings::LocalSettingsService earlier(&storage, ignore);
        earlier.Set(Settings::SettingKey::LobbyMotion, 0.0f);
        earlier.Save();
    }
    auto settings = std::make_shared<Settings::LocalSettingsService>(&storage, ignore);
    auto& holder = _engine.Scenes().ActiveScene().CreateObject("Application");
    auto& bootstrap = holder.AddComponent<ZadEziApplicationBootstrap>();
    bootstrap.Configuration = Options();
    // Given before Bind, so that the saved value is at hand when the lobby starts and is the last
    // thing shown.
    bootstrap.FollowLobbyMotion(settings);
    bootstrap.Bind(*_bridge);
    ASSERT_FALSE(_view->Shown.empty());
    EXPECT_EQ(_view->Shown.back(), "motion:off");

    _view->Shown.clear();
    settings->Set(Settings::SettingKey::LobbyMotion, 1.0f);
    // No frame is stepped between the change and the check: the view has to be told within the
    // call to Set.
    EXPECT_EQ(_view->Shown, std::vector<std::string>{"motion:on"});
    settings->Set(Settings::SettingKey::LobbyMotion, 0.0f);
    EXPECT_EQ(_view->Shown, (std::vector<std::string>{"motion:on", "motion:off"}));

    // Destroy takes effect with the next frame, so one is stepped before the setting is changed
    // again.
    holder.Destroy();
    StepFrames(1);
    _view->Shown.clear();
    settings->Set(Settings::SettingKey::LobbyMotion, 1.0f);
    EXPECT_TRUE(_view->Shown.empty());
    // The settings service lives on in this test, so a subscription left behind would still be
    // listed here even if it no longer reached the view.
    EXPECT_FALSE(settings->Changed().HasSubscribers());
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller

namespace Quorvane::Pellowick::App::Controller {
namespace {

// The application's recording mode reads the engine's touches every frame: three fingers held still for 2 s
// leave it; two fingers and the mouse do not count as three touches, and a lifted finger ends the hold.
TEST_F(ApplicationControllerTest, ThreeTouchesHeldStillForTwoSecondsLeaveRecordingMode) {
    // No scene is bound, so Tick has no scope or production controller to serve and only the
    // recording mode's gesture is at work.
    GameApplicationController application(_bridge, _bridge->AudioPlayback());
    auto& recording = application.Recording();
    EXPECT_FALSE(recording.IsActive());
    std::vector<bool> changes;
    auto changed = recording.Changed().Subscribe([&](bool active) { changes.push_back(active); });
    // Queues the change for the next stepped frame. The height is fixed, so the pointers differ
    // only in id and horizontal place.
    const auto press = [&](std::int32_t id, Engine::PointerPhase phase, float x) {
        _engine.Input().QueuePointer({id, phase, Engine::PointerButton::Left, {x, 300.0F}});
    };
    // Frames of 0.1 s, the application ticked after each, as the engine bridge does.
    const auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            StepFrames(1);
            application.Tick(0.1F);
        }
    };
    recording.SetActive(true);
    press(Engine::MousePointerId, Engine::PointerPhase::Down, 50.0F);
    press(0, Engine::PointerPhase::Down, 100.0F);
    press(1, Engine::PointerPhase::Down, 200.0F);
    // 25 frames make 2.5 s, longer than the hold needs, so only the number of touches can keep the
    // mode active here.
    run(25);
    EXPECT_TRUE(recording.IsActive()) << "the mouse counted as a touch";

    press(2, Engine::PointerPhase::Down, 300.0F);
    // Three fingers for 1.0 s, half of the hold. One finger is then replaced within the same
    // frame, so the count is three again although the set of fingers has changed.
    run(10);
    press(2, Engine::PointerPhase::Up, 300.0F);
    press(3, Engine::PointerPhase::Down, 300.0F);
    // 1.5 s with the new finger. Counted from the first three it would be 2.5 s and the mode would
    // have ended, so still being active shows that the hold began again.
    run(15);
    EXPECT_TRUE(recording.IsActive()) << "a replaced finger kept the hold";
    // Brings the new hold to 2.3 s, past the 2 s limit.
    run(8);
    EXPECT_FALSE(recording.IsActive());
    // One change for entering and one for leaving; ticks after the exit add no further entry.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    application.Dispose();
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller
