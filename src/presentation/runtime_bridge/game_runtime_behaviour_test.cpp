/*
 * Exercises one GameRuntimeBehaviour inside a stepped test engine. The fixture creates the bridge,
 * and the tests install compositions whose single module can be held open during start-up or
 * shutdown, or made to fail a tick. Module and application calls land in two journals, so a test
 * can compare the exact order of lifecycle steps. Frames advance only through StepFrames or
 * engine.Step, and a start or shutdown with no open gate is expected to complete within the call
 * itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "core/foundation/lifecycle/runtime_module_base.hpp"
#include "core/foundation/threading/dispatcher.hpp"
#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"

namespace Quorvane::Pellowick::Runtime {
namespace {

using Foundation::Lifecycle::RuntimeModuleBase;
using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimePhaseMask;
using Foundation::Lifecycle::RuntimeStopReason;
using Foundation::Lifecycle::RuntimeTickContext;
using Foundation::Threading::CancellationToken;
using Foundation::Threading::CancellationTokenSource;
using Foundation::Threading::Task;
using Foundation::Threading::TaskCompletionSource;

using Journal = std::vector<std::string>;

// A feature module whose initialisation and shutdown can be held open, and whose tick can fail.
class ControlledModule final : public RuntimeModuleBase {
public:
    explicit ControlledModule(Journal& journal)
        : RuntimeModuleBase("test.controlled", RuntimePhaseMask::Presentation), _journal(journal) {}

    // An empty gate lets its phase finish at once. This one has to be emplaced before the start;
    // ShutdownGate is first read at shutdown, so it can still be set on a running module.
    std::optional<TaskCompletionSource<void>> InitializeGate;
    std::optional<TaskCompletionSource<void>> ShutdownGate;
    bool FailTick = false;
    int Ticks = 0;

protected:
    Task<void> OnInitializeAsync(CancellationToken token) override {
        _journal.push_back("init");
        if (InitializeGate) {
            auto gate = *InitializeGate;
            // Cancelling the token completes the gate as cancelled, which ends the wait below with
            // a cancellation instead of leaving it hanging. The Try form tolerates a gate the test
            // has already completed. The registration is a local of the coroutine, so it lasts as
            // long as the wait.
            auto registration = token.Register([gate]() mutable { gate.TrySetCanceled(); });
            co_await gate.GetTask();
        }
    }
    void OnTick(RuntimePhase, const RuntimeTickContext&) override {
        // Counted before the failure is raised, so a failing tick shows up in the total: one good
        // frame and one failing frame give 2.
        ++Ticks;
        if (FailTick) {
            throw Foundation::InvalidOperationError("The controlled module failed its tick.");
        }
    }
    void OnStop(RuntimeStopReason reason) override {
        _journal.push_back("stop(" + Foundation::Lifecycle::ToString(reason) + ")");
    }
    Task<void> OnShutdownAsync(CancellationToken) override {
        _journal.push_back("shutdown");
        if (ShutdownGate) {
            co_await ShutdownGate->GetTask();
        }
    }
    void OnDispose() override { _journal.push_back("dispose"); }

private:
    // Held by reference, so the journal has to outlive the module, including its "dispose" entry.
    Journal& _journal;
};

// Records scene, start, pause and dispose calls in the journal but keeps ticks apart, so stepping
// frames does not disturb a journal comparison. Start and shutdown complete immediately.
class FakeApplication final : public IGameApplicationController, public IGameApplicationPause {
public:
    explicit FakeApplication(Journal& journal) : _journal(journal) {}

    // One entry per Tick call, holding the scaled time that was passed in.
    std::vector<float> Ticks;

    void BindScene(Engine::Scene scene) override { _journal.push_back("bind " + scene.Name()); }
    void UnbindScene(Engine::Scene scene) override { _journal.push_back("unbind " + scene.Name()); }
    Task<void> StartAsync() override {
        _journal.push_back("start");
        return Foundation::Threading::CompletedTask();
    }
    Task<void> ShutdownAsync() override { return Foundation::Threading::CompletedTask(); }
    void Tick(float scaledDeltaTime) override { Ticks.push_back(scaledDeltaTime); }
    VisualEffects::VisualEffectPlayer* GetSceneEffects(Engine::Scene) override { return nullptr; }
    void Dispose() override { _journal.push_back("app disposed"); }
    void ApplicationPause(bool paused) override { _journal.push_back(paused ? "app paused" : "app resumed"); }

private:
    Journal& _journal;
};

// The kernel's clock follows the engine's stepped real time.
class EngineClock final : public Foundation::Scheduling::IMonotonicClock {
public:
    explicit EngineClock(const Engine::EngineTime& time) : _time(time) {}
    double ElapsedSeconds() const override { return _time.RealtimeSinceStartup(); }

private:
    const Engine::EngineTime& _time;
};

// Owns the bridge's surroundings for each test. Module and application entries go to separate
// journals, so a module sequence such as init, stop, shutdown, dispose can be compared whole even
// when an application is installed.
class GameRuntimeBehaviourTest : public Engine::Testing::EngineTest {
protected:
    Journal _modules;
    Journal _appJournal;
    GameRuntimeBehaviour* _bridge = nullptr;

    void SetUp() override {
        // Registered with an empty builder and not loaded here; a test that needs the scene loads
        // it by name.
        _engine.Scenes().Register("StorePrototype", [](Engine::Scene) {});
        EngineTest::SetUp();
        _bridge = &GameRuntimeBehaviour::EnsureInstance(_engine);
    }

    // The bridge goes while the journals it writes to are still here.
    void TearDown() override {
        // Looked up again rather than taken from _bridge, so a bridge that is already gone is
        // skipped instead of being reached through a stale pointer.
        if (auto* bridge = GameRuntimeBehaviour::Instance(_engine)) {
            bridge->Object().DestroyImmediate();
        }
    }

    // Builds a host composition around at most one module; null gives an empty module list. Its
    // clock reads the engine's time, so kernel time moves with the stepped frames and not with the
    // wall clock.
    std::shared_ptr<RuntimeComposition> MakeHost(std::shared_ptr<ControlledModule> module = nullptr) {
        auto options = std::make_shared<RuntimeLaunchOptions>(
            RuntimeLaunchOptions::CreateHost("host", "host-client", "0.1.0", "1", "content-hash"));
        RuntimeCompositionFactory::ModuleList modules;
        if (module) {
            modules.push_back(std::move(module));
        }
        return std::make_shared<RuntimeComposition>(RuntimeCompositionFactory::CreateHost(
            options, nullptr, {}, {}, std::make_shared<EngineClock>(_engine.Time()), nullptr, std::nullopt,
            modules));
    }

    std::shared_ptr<ControlledModule> MakeModule() { return std::make_shared<ControlledModule>(_modules); }

    // Installs and starts a runtime whose start-up completes at once.
    std::shared_ptr<ControlledModule> StartRuntime() {
        auto module = MakeModule();
        auto start = _bridge->InstallAndStartAsync(MakeHost(module));
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(start.IsCompletedSuccessfully());
        EXPECT_TRUE(_bridge->IsStarted());
        return module;
    }
};

TEST_F(GameRuntimeBehaviourTest, TheFirstBridgeWinsAndSurvivesSceneLoads) {
    EXPECT_EQ(_bridge->Object().Name(), "[GameRuntime]");
    EXPECT_TRUE(_bridge->Object().GetScene().IsPersistent());
    EXPECT_EQ(GameRuntimeBehaviour::Instance(_engine), _bridge);
    EXPECT_EQ(&GameRuntimeBehaviour::EnsureInstance(_engine), _bridge);
    StartRuntime();

    // The builder puts a second bridge into the scene, under the same root name, while the first
    // already runs a runtime.
    _engine.Scenes().Register("Later", [](Engine::Scene scene) {
        scene.CreateObject("[GameRuntime]").AddComponent<GameRuntimeBehaviour>();
    });
    auto later = _engine.Scenes().LoadAdditiveAsync("Later");
    StepFrames(2);
    ASSERT_TRUE(later->IsCompletedSuccessfully());
    EXPECT_TRUE(later->Result().FindComponents<GameRuntimeBehaviour>().empty()) << "the second bridge is gone";
    EXPECT_EQ(GameRuntimeBehaviour::Instance(_engine), _bridge);
    // The duplicate's removal must not take the first bridge's registration or its running
    // composition with it.
    EXPECT_TRUE(_bridge->HasRuntime());
    EXPECT_TRUE(_bridge->IsStarted());

    // The bridge's object sits in the persistent scene, so unloading Main leaves it registered.
    auto unload = _engine.Scenes().UnloadAsync(_engine.Scenes().GetSceneByName("Main"));
    StepFrames(1);
    EXPECT_EQ(GameRuntimeBehaviour::Instance(_engine), _bridge);
}

TEST_F(GameRuntimeBehaviourTest, LifecycleOperationsRefuseOtherThreadsAndBadArguments) {
    // Bridges are looked up per engine: this temporary engine has none, so the check fails even
    // though the fixture's engine has one.
    EXPECT_THROW(GameRuntimeBehaviour::EnsureEngineMainThread(Engine::EngineInstance(
                     Engine::Testing::TestOptions(std::make_shared<Engine::CapturingLogSink>()))),
                 Foundation::InvalidOperationError);
    bool refused = false;
    std::thread other([&] {
        try {
            GameRuntimeBehaviour::EnsureEngineMainThread(_engine);
        } catch (const Foundation::InvalidOperationError&) {
            refused = true;
        }
        // The refusal has to come back as a faulted task. An exception leaving the thread function
        // would terminate the process. The flag ends up true only if both operations refused, and
        // join() orders its writes before the read below.
        auto task = _bridge->InstallAndStartAsync(MakeHost());
        refused = refused && task.IsFaulted();
    });
    other.join();
    EXPECT_TRUE(refused);

    // The argument error travels in the task, so the call itself returns normally.
    EXPECT_TRUE(Foundation::ErrorIs<Foundation::ArgumentNullError>(_bridge->InstallAndStartAsync(nullptr).Error()));
    StartRuntime();
    auto second = _bridge->InstallAndStartAsync(MakeHost());
    ASSERT_TRUE(second.IsFaulted());
    EXPECT_THROW(second.Result(), Foundation::InvalidOperationError);
    EXPECT_FALSE(_logSink->Contains("already installed")) << "refusals are not logged";

    // These two are synchronous and throw directly, unlike the task-returning operations above. No
    // application has been installed at this point.
    EXPECT_THROW(_bridge->BindLoadedScenes(), Foundation::InvalidOperationError);
    EXPECT_THROW(_bridge->InstallApplication(nullptr), Foundation::ArgumentNullError);
    // A null catalog is accepted and still counts as initialisation, so the second call is
    // refused.
    _bridge->InitializeAudio(nullptr);
    EXPECT_THROW(_bridge->InitializeAudio(nullptr), Foundation::InvalidOperationError);
}

TEST_F(GameRuntimeBehaviourTest, StartedRuntimeIsTickedEachFrameWithThePresentationAfterIt) {
    auto application = std::make_shared<FakeApplication>(_appJournal);
    _bridge->InstallApplication(application);
    auto module = StartRuntime();
    // Only the presentation sees the scale: a 0.1 s frame reaches the application as 0.1 * 0.5 =
    // 0.05, while the module is still ticked once in each of the 3 frames.
    _engine.Time().SetTimeScale(0.5);
    StepFrames(3, 0.1);
    EXPECT_EQ(module->Ticks, 3);
    ASSERT_EQ(application->Ticks.size(), 3u);
    EXPECT_FLOAT_EQ(application->Ticks.back(), 0.05f);
}

TEST_F(GameRuntimeBehaviourTest, TwoConcurrentShutdownsRunOneCleanup) {
    auto module = StartRuntime();
    // Holds the first shutdown open inside the module, so that the second call arrives while it is
    // still in progress.
    module->ShutdownGate.emplace();
    auto first = _bridge->ShutdownRuntimeAsync(RuntimeStopReason::Requested);
    auto second = _bridge->ShutdownRuntimeAsync(RuntimeStopReason::ApplicationQuit);
    EXPECT_FALSE(first.IsCompleted());
    EXPECT_FALSE(second.IsCompleted());
    // The runtime stops counting as started as soon as the shutdown begins, although the module
    // has not finished its part.
    EXPECT_FALSE(_bridge->IsStarted());
    // Completing the gate finishes both tasks without a frame being stepped.
    module->ShutdownGate->SetResult();
    EXPECT_TRUE(first.IsCompletedSuccessfully());
    EXPECT_TRUE(second.IsCompletedSuccessfully());
    EXPECT_FALSE(_bridge->HasRuntime());
    // Each step appears once and the stop carries Requested, so the second caller's
    // ApplicationQuit was dropped.
    EXPECT_EQ(_modules, (Journal{"init", "stop(Requested)", "shutdown", "dispose"}));
    // With nothing installed, a further shutdown is an immediate success.
    EXPECT_TRUE(_bridge->ShutdownRuntimeAsync(RuntimeStopReason::Requested).IsCompletedSuccessfully());
}

TEST_F(GameRuntimeBehaviourTest, ShutdownDuringStartupCancelsItWithoutARuntimeError) {
    auto module = MakeModule();
    module->InitializeGate.emplace();
    // While the module waits in its initialisation the composition is already installed but not
    // started, hence HasRuntime true and IsStarted false after two frames.
    auto start = _bridge->InstallAndStartAsync(MakeHost(module));
    StepFrames(2);
    EXPECT_FALSE(start.IsCompleted());
    EXPECT_TRUE(_bridge->HasRuntime());
    EXPECT_FALSE(_bridge->IsStarted());

    auto shutdown = _bridge->ShutdownRuntimeAsync(RuntimeStopReason::Requested);
    // The shutdown cancels the start's token, which cancels the gate, so both tasks are complete
    // by the time the call returns.
    EXPECT_TRUE(start.IsCanceled());
    EXPECT_TRUE(shutdown.IsCompletedSuccessfully());
    EXPECT_FALSE(_bridge->HasRuntime());
    EXPECT_EQ(_bridge->RuntimeException(), nullptr);
    EXPECT_EQ(_logSink->Count(Engine::LogLevel::Exception), 0u);
    // Only the ends are compared; what the module records between them when its start-up is cut
    // short is left open.
    EXPECT_EQ(_modules.front(), "init");
    EXPECT_EQ(_modules.back(), "dispose");
}

TEST_F(GameRuntimeBehaviourTest, CallerCancellationIsNotARuntimeErrorButAFailedStartIs) {
    auto module = MakeModule();
    module->InitializeGate.emplace();
    CancellationTokenSource caller;
    auto start = _bridge->InstallAndStartAsync(MakeHost(module), caller.Token());
    // Cancel runs the callback the module registered, so the start has already ended as cancelled
    // when it returns.
    caller.Cancel();
    EXPECT_TRUE(start.IsCanceled());
    EXPECT_EQ(_bridge->RuntimeException(), nullptr);
    EXPECT_FALSE(_bridge->HasRuntime());

    auto failing = MakeModule();
    failing->InitializeGate.emplace();
    auto failed = _bridge->InstallAndStartAsync(MakeHost(failing));
    // The exception resumes the waiting initialisation and fails the start, which is recorded,
    // unlike the cancellation above.
    failing->InitializeGate->SetException(std::make_exception_ptr(Foundation::IoError("no disk")));
    EXPECT_TRUE(failed.IsFaulted());
    EXPECT_NE(_bridge->RuntimeException(), nullptr);
    EXPECT_FALSE(_bridge->HasRuntime());
    // The count covers both starts: a total of 1 means the failure was logged once and the earlier
    // cancellation not at all.
    EXPECT_EQ(_logSink->Count(Engine::LogLevel::Exception), 1u);
}

TEST_F(GameRuntimeBehaviourTest, RuntimeThatFinishesStartingWhilePausedStartsPaused) {
    _bridge->InstallApplication(std::make_shared<FakeApplication>(_appJournal));
    auto module = MakeModule();
    module->InitializeGate.emplace();
    auto composition = MakeHost(module);
    auto start = _bridge->InstallAndStartAsync(composition);
    // The pause arrives while start-up is still held, before the runtime counts as started, so the
    // bridge has to carry it over to the kernel once the start completes. The application is told
    // straight away.
    _engine.App().NotifyPause(true);
    EXPECT_EQ(_appJournal.back(), "app paused");
    {
        Foundation::Threading::Dispatcher::Scope scope(_engine.Dispatcher());
        // Start-up is completed and pending work drained by hand under the engine's dispatcher, so
        // the start finishes without stepping a frame while paused.
        module->InitializeGate->SetResult();
        _engine.Dispatcher().RunPending();
    }
    ASSERT_TRUE(start.IsCompletedSuccessfully());
    EXPECT_TRUE(_bridge->IsStarted());
    EXPECT_TRUE(composition->Kernel()->IsPaused());
    _engine.App().NotifyPause(false);
    EXPECT_FALSE(composition->Kernel()->IsPaused());
    // No frame was stepped before this one, so the single tick shows that the kernel runs again
    // after the resume.
    StepFrames(1);
    EXPECT_EQ(module->Ticks, 1);
}

TEST_F(GameRuntimeBehaviourTest, AModuleFailingItsTickStopsTheRuntimeAndThePresentationGoesOn) {
    auto application = std::make_shared<FakeApplication>(_appJournal);
    _bridge->InstallApplication(application);
    auto module = StartRuntime();
    StepFrames(1);
    module->FailTick = true;
    // The failing frame does the whole cleanup: after it the runtime is neither started nor
    // installed, and the error is kept.
    StepFrames(1);
    EXPECT_FALSE(_bridge->IsStarted());
    EXPECT_FALSE(_bridge->HasRuntime());
    ASSERT_NE(_bridge->RuntimeException(), nullptr);
    EXPECT_EQ(module->Ticks, 2);
    StepFrames(2);
    EXPECT_EQ(module->Ticks, 2) << "the kernel is no longer ticked";
    // One good frame, the failing frame and two later ones make 4, so the application was ticked
    // even in the frame whose kernel tick failed.
    EXPECT_EQ(application->Ticks.size(), 4u) << "the presentation never stops";
    EXPECT_EQ(_modules.back(), "dispose");
}

TEST_F(GameRuntimeBehaviourTest, PresentationGoesOnWhenTheModuleHostLeftRunningElsewhere) {
    auto application = std::make_shared<FakeApplication>(_appJournal);
    _bridge->InstallApplication(application);
    StartRuntime();
    _bridge->Composition()->Kernel()->Stop(RuntimeStopReason::Requested);  // not through the bridge
    StepFrames(3);
    // The bridge tracks its own start and does not notice a stop made directly on the kernel. The
    // composition therefore stays installed until the bridge's own shutdown, which must still
    // complete.
    EXPECT_TRUE(_bridge->IsStarted());
    EXPECT_EQ(application->Ticks.size(), 3u);
    EXPECT_TRUE(_bridge->ShutdownRuntimeAsync(RuntimeStopReason::Requested).IsCompletedSuccessfully());
}

TEST_F(GameRuntimeBehaviourTest, InstallingAfterQuitIsRefused) {
    std::optional<Task<void>> lateInstall;
    // Tries to install from inside the quit notification. The optional is declared before the
    // subscription, so it outlives the handler that writes to it.
    auto subscription = _engine.App().Quitting().Subscribe([&] { lateInstall = _bridge->InstallAndStartAsync(MakeHost()); });
    auto module = StartRuntime();
    _engine.App().Quit();
    ASSERT_TRUE(lateInstall.has_value());
    ASSERT_TRUE(lateInstall->IsFaulted());
    try {
        // Result() rethrows the stored error; reaching FAIL means that the install was not
        // refused.
        lateInstall->Result();
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "The application is quitting.");
    }
    // The test calls no shutdown itself: quitting alone takes the running module through the full
    // sequence, with its own stop reason.
    EXPECT_EQ(_modules, (Journal{"init", "stop(ApplicationQuit)", "shutdown", "dispose"}));
}

TEST_F(GameRuntimeBehaviourTest, TenRuntimesInARowInOneProcess) {
    for (int round = 0; round < 10; ++round) {
        // Each round uses a new module, so its count starts at zero and five frames give exactly 5
        // ticks.
        auto module = MakeModule();
        auto start = _bridge->InstallAndStartAsync(MakeHost(module));
        StepFrames(5, 1.0 / 60.0);
        ASSERT_TRUE(start.IsCompletedSuccessfully()) << round;
        EXPECT_EQ(module->Ticks, 5);
        auto shutdown = _bridge->ShutdownRuntimeAsync(RuntimeStopReason::Requested);
        StepFrames(1);
        ASSERT_TRUE(shutdown.IsCompletedSuccessfully()) << round;
        EXPECT_FALSE(_bridge->HasRuntime());
        // Only the local pointer may remain. The start and shutdown tasks are still alive here, so
        // they must not keep the module alive either.
        EXPECT_EQ(module.use_count(), 1) << "the composition let go of its modules";
    }
    // Checked after all rounds, so an error recorded in any of them and kept would show here.
    EXPECT_EQ(_bridge->RuntimeException(), nullptr);
}

TEST_F(GameRuntimeBehaviourTest, ScenesAreBoundStartTheApplicationAndTheirMusic) {
    auto music = std::make_shared<Engine::AudioClip>("store", 60.0);
    auto catalog = std::make_shared<Audio::AudioCatalog>(
        std::vector<Audio::AudioCatalog::Entry>{{"music.store", music}},
        std::vector<Audio::AudioCatalog::SceneMusic>{{"StorePrototype", "music.store"}});
    _bridge->InitializeAudio(catalog);
    auto load = _engine.Scenes().LoadAdditiveAsync("StorePrototype");
    StepFrames(1);
    EXPECT_EQ(_bridge->Audio()->CurrentMusic(), music) << "a load before the application only informs the audio";
    EXPECT_TRUE(_bridge->Audio()->IsMusicPlaying());
    EXPECT_EQ(_bridge->Audio()->Root()->Parent(), &_bridge->Object());

    _bridge->InstallApplication(std::make_shared<FakeApplication>(_appJournal));
    _bridge->BindLoadedScenes();
    // Scenes loaded before the application was installed are handled now, in load order.
    // StartAsync is called after each bind, so an application has to expect more than one call.
    EXPECT_EQ(_appJournal, (Journal{"bind Main", "start", "bind StorePrototype", "start"}));
    auto unload = _engine.Scenes().UnloadAsync(load->Result());
    StepFrames(1);
    EXPECT_EQ(_appJournal.back(), "unbind StorePrototype");
}

// The router's playback relay: received sounds and the host's broadcast.
template <class Router>
concept AudioRelayAvailable = requires(Router& router, const Audio::AudioPlaybackRequest& request) {
    // These expressions are only checked for validity and never run, so the concept is simply
    // false for a router without one of these members.
    router.ClientAudioReceived();
    router.Broadcast(request);
    router.CanExchangeEphemeral();
};

template <class Router>
requires AudioRelayAvailable<Router>
void ExpectHostBroadcastPlaysOnTheHostsOwnAudio(Engine::EngineInstance& engine, GameRuntimeBehaviour& bridge,
                                               const std::shared_ptr<RuntimeComposition>& composition) {
    // Overload resolution prefers this constrained version when the router has the relay;
    // otherwise the unconstrained one below skips the test. Router has to stay a template
    // parameter, so that this body is not instantiated for a router lacking the members.
    auto router = std::static_pointer_cast<Router>(composition->Router());
    router->BeginHostSession("host");
    // Ready on both sides: the host's client and its authority peer.
    for (int frame = 0; frame < 600 && !router->CanExchangeEphemeral(); ++frame) {
        // Waits at most 600 frames of 1/60 s, 10 seconds of engine time, so a session that does
        // not become ready fails the assertion below instead of looping forever.
        engine.Step(1.0 / 60.0);
    }
    ASSERT_EQ(router->SessionState(), Networking::Multiplayer::NetworkSessionState::Ready);
    const auto result = router->Broadcast(Audio::AudioPlaybackRequest::Sfx2D("ui.click", 0.7f));
    ASSERT_TRUE(result.AllAccepted()) << result.Error;
    const Engine::AudioSource& sfx = *bridge.Audio()->Sfx2DOutput();
    for (int frame = 0; frame < 30 && sfx.OneShots().empty(); ++frame) {
        // Steps until the first sound appears, for at most half a second of engine time. Exactly
        // one is then expected, so a sound played twice in that frame would fail.
        engine.Step(1.0 / 60.0);
    }
    ASSERT_EQ(sfx.OneShots().size(), 1u);
    EXPECT_FLOAT_EQ(sfx.OneShots()[0].VolumeScale, 0.7f);
}

template <class Router>
void ExpectHostBroadcastPlaysOnTheHostsOwnAudio(Engine::EngineInstance&, GameRuntimeBehaviour&,
                                               const std::shared_ptr<RuntimeComposition>&) {
    GTEST_SKIP() << "The session router does not relay sounds yet.";
}

TEST_F(GameRuntimeBehaviourTest, HostBroadcastSoundIsPlayedByTheHostsOwnAudioManager) {
    auto click = std::make_shared<Engine::AudioClip>("click", 0.2);
    _bridge->InitializeAudio(std::make_shared<Audio::AudioCatalog>(
        std::vector<Audio::AudioCatalog::Entry>{{"ui.click", click}}));
    // No feature module is needed: the sound has to travel through the composition's router alone.
    auto composition = MakeHost();
    auto start = _bridge->InstallAndStartAsync(composition);
    StepFrames(1);
    ASSERT_TRUE(start.IsCompletedSuccessfully());
    // The router type is named explicitly because it cannot be deduced from the arguments. The
    // call comes last, since a skip or fatal failure inside the helper returns only from the
    // helper.
    ExpectHostBroadcastPlaysOnTheHostsOwnAudio<Networking::Multiplayer::MultiplayerSessionRouter>(_engine, *_bridge,
                                                                                                 composition);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime
