/*
 * Exercises the engine from outside, through its public interface, and checks what a host program
 * relies on: separation between instances, start-up order, frame slots, time, pausing, closing,
 * quitting and real-time pacing. Tests that look at construction, teardown or several engines
 * build their own; the others use the fixture's started engine and its log sink. Time moves by the
 * deltas handed to Step, so limits of many seconds are checked without waiting, with exact sums.
 * Quit behaves in two ways the tests depend on: outside a frame it takes effect at once, inside
 * one it waits for the frame's end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/headless_runner.hpp"
#include "engine/core/probe_components_for_tests.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

using Testing::EngineTest;
using Testing::Marker;
using Testing::Probe;

// A peer with default options: its own data folders, file-backed key-value store and log.
struct Peer {
    // The data folders stay unset, so the engine makes its own, which keeps two peers' stores
    // apart. The loader captures the marker by value because the scene manager keeps it after the
    // constructor's argument may be gone.
    explicit Peer(const std::string& marker) {
        EngineOptions options;
        options.LogSink = Log;
        Engine = std::make_unique<EngineInstance>(std::move(options));
        Engine->Scenes().Register("Store",
                                  [marker](Scene scene) { scene.CreateObject("root").AddComponent<Marker>(marker); });
        Engine->Start("Store");
    }
    // Initialised before the constructor body runs, which hands it to the engine. Sharing
    // ownership lets a test read the log whatever state the engine is in.
    std::shared_ptr<CapturingLogSink> Log = std::make_shared<CapturingLogSink>();
    std::unique_ptr<EngineInstance> Engine;
};

TEST(EngineInstances, TwoEnginesStepSideBySideWithoutSharingAnything) {
    Peer host("host");
    Peer guest("guest");
    EngineInstance& a = *host.Engine;
    EngineInstance& b = *guest.Engine;
    EXPECT_NE(a.App().PersistentDataFolder(), b.App().PersistentDataFolder());

    a.KeyValues().SetString("Pellowick.DeviceSettings.v1", "{\"host\":true}");
    a.KeyValues().Save();
    a.Log().Info("LAN", "host only");
    a.CreateObject("extra").AddComponent<Marker>("host extra");
    // Still false after the guest's frames: posted work waits in its own engine's dispatcher until
    // that engine steps.
    bool posted = false;
    a.Dispatcher().Post([&] { posted = true; });
    // Due 0.2 s from now on the host's clock, which has not moved yet.
    auto delay = a.DelayAsync(0.2);

    // The guest passes 0.3 s, more than the host's delay of 0.2 s, so a clock shared by the two
    // would have completed it.
    for (int i = 0; i < 3; ++i) {
        b.Step(0.1);
    }
    EXPECT_FALSE(posted);
    EXPECT_FALSE(delay.IsCompleted());
    EXPECT_EQ(a.Time().FrameCount(), 0);
    // One frame of 0.25 s is enough for both: it runs the posted call and passes the 0.2 s mark.
    a.Step(0.25);
    EXPECT_TRUE(posted);
    EXPECT_TRUE(delay.IsCompleted());

    EXPECT_EQ(b.Time().FrameCount(), 3);
    // Engine order within the scene: the loader's root was created by Start, the extra object
    // after it.
    EXPECT_EQ(Testing::Labels(a.FindComponents<Marker>()), (std::vector<std::string>{"host", "host extra"}));
    EXPECT_EQ(Testing::Labels(b.FindComponents<Marker>()), (std::vector<std::string>{"guest"}));
    EXPECT_FALSE(b.KeyValues().HasKey("Pellowick.DeviceSettings.v1"));
    EXPECT_TRUE(host.Log->Contains("[LAN] host only"));
    EXPECT_FALSE(guest.Log->Contains("host only"));

    // A rebuilt peer reads the same folder's store; the other peer still sees nothing.
    EngineOptions again;
    // The host engine made this folder and removes it when destroyed. The rebuilt engine is
    // declared last, so it goes first and does not lose the folder while using it.
    again.PersistentDataFolder = a.App().PersistentDataFolder();
    again.TemporaryDataFolder = a.App().TemporaryDataFolder();
    again.LogSink = host.Log;
    EngineInstance rebuilt(std::move(again));
    // The value is there because the host called Save earlier; the store can be read without
    // starting the engine.
    EXPECT_EQ(rebuilt.KeyValues().GetString("Pellowick.DeviceSettings.v1"), "{\"host\":true}");
}

// The folder a program gives the engine outlives it, and so does what was set in its store, whether the engine
// quit or only stopped its frames; an engine that changed nothing leaves the file as it was (byte for byte).
TEST(EngineInstances, AGivenPersistentFolderKeepsTheStoreHoweverTheEngineEnds) {
    // mkdtemp writes the chosen name over the X characters, so it needs a writable string rather
    // than a literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "pwk-engine-XXXXXX").string();
    const std::filesystem::path folder = ::mkdtemp(pattern.data());
    const auto file = folder / "key-values.json";
    // Opens the file anew on each call, so it sees what is on disk now; binary mode keeps the
    // comparison byte for byte.
    const auto text = [&file] {
        std::ifstream stream(file, std::ios::binary);
        std::ostringstream read;
        read << stream.rdbuf();
        return read.str();
    };
    // Each call builds and starts another engine on the same folder, standing for one run of the
    // program.
    const auto engineOn = [&folder] {
        EngineOptions options;
        options.PersistentDataFolder = folder;
        options.LogSink = std::make_shared<CapturingLogSink>();
        auto engine = std::make_unique<EngineInstance>(std::move(options));
        engine->Scenes().Register("Store", [](Scene scene) { scene.CreateObject("root"); });
        engine->Start("Store");
        return engine;
    };
    for (const bool quits : {true, false}) {
        SCOPED_TRACE(quits ? "quits" : "frames stopped");
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // an engine opens it. Opening also truncates, which drops the value the previous pass
        // stored.
        std::ofstream(file, std::ios::binary) << "{ \"kept\": 1 }";
        {
            // The inner block destroys the engine before the file is read, so a write made during
            // teardown would show too.
            auto unchanged = engineOn();
            EXPECT_EQ(unchanged->KeyValues().GetInt("kept"), 1);
            if (quits) unchanged->App().Quit();
        }
        EXPECT_EQ(text(), "{ \"kept\": 1 }");
        {
            auto changing = engineOn();
            // In the pass that does not quit, nothing here calls Save or Quit, so the value has to
            // reach the disk by the time the engine is gone. The passes store different numbers, 2
            // and 3, so one cannot succeed on the other's value.
            changing->KeyValues().SetInt("set", quits ? 2 : 3);
            if (quits) changing->App().Quit();
        }
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << "a given folder is not the engine's to remove";
        // A further engine on the same folder reads the value back; it lives until the end of this
        // statement.
        EXPECT_EQ(engineOn()->KeyValues().GetInt("set"), quits ? 2 : 3);
    }
    std::filesystem::remove_all(folder);
}

TEST(EngineInstances, StartLoadsTheFirstSceneThenRunsStartupHooksOnce) {
    // Declared before the engine, and so destroyed after it: the probe still writes its disable
    // and destroy entries here while the engine is torn down.
    std::vector<std::string> journal;
    auto sink = std::make_shared<CapturingLogSink>();
    EngineInstance engine(Testing::TestOptions(sink));
    engine.Scenes().Register("Bootstrap",
                             [&](Scene scene) { scene.CreateObject("entry").AddComponent<Probe>(journal, "entry"); });
    // Counting the probes from inside the hook shows that the scene's objects already exist when
    // hooks run.
    engine.AddStartupHook(
        [&] { journal.push_back("hook sees " + std::to_string(engine.FindComponents<Probe>().size()) + " probe"); });
    EXPECT_THROW(engine.Step(0.1), Foundation::InvalidOperationError);
    // The refused start leaves the engine unstarted and its hook unused: the next Start succeeds
    // and the journal holds a single hook entry.
    EXPECT_THROW(engine.Start("Missing"), Foundation::ArgumentError);

    engine.Start("Bootstrap");
    EXPECT_EQ(journal, (std::vector<std::string>{"entry.create", "entry.enable", "hook sees 1 probe"}));
    EXPECT_EQ(engine.Scenes().ActiveScene().Name(), "Bootstrap");
    EXPECT_TRUE(engine.App().IsPlaying());
    EXPECT_THROW(engine.Start("Bootstrap"), Foundation::InvalidOperationError);
    EXPECT_THROW(engine.AddStartupHook([] {}), Foundation::InvalidOperationError);
    EXPECT_THROW(engine.Step(-1.0), Foundation::ArgumentOutOfRangeError);
}

TEST_F(EngineTest, FramesRunTheSlotsInOrderAndSurviveFailingHandlers) {
    std::vector<std::string> order;
    std::vector<Foundation::Subscription> subscriptions;
    // Subscribes from the last slot to the first, so the expected order can come only from the
    // slots and not from the order of subscription.
    for (int i = static_cast<int>(FrameSlotCount) - 1; i >= 0; --i) {
        const auto slot = static_cast<FrameSlot>(i);
        subscriptions.push_back(_engine.Frame().Subscribe(slot, [&order, slot] { order.push_back(ToString(slot)); }));
    }
    // Fails in the middle of the frame. The slots after Kernel must still run, and the error must
    // end up in the log instead of leaving Step.
    subscriptions.push_back(
        _engine.Frame().Subscribe(FrameSlot::Kernel, [] { throw Foundation::InvalidOperationError("tick failed"); }));
    _engine.Step(0.1);
    EXPECT_EQ(order, (std::vector<std::string>{"Input", "SceneOperations", "MainThreadQueue", "ApplicationIngress",
                                               "Kernel", "ApplicationPresentation", "Tweens", "Navigation", "Animation",
                                               "Physics", "TransformSync", "DeferredDestroy", "Render"}));
    EXPECT_TRUE(_logSink->Contains("[Engine] tick failed"));
    // The cast holds only while the fixture's engine runs on the headless backend.
    EXPECT_EQ(static_cast<HeadlessBackend&>(_engine.Backend()).RenderedFrames(), 1);
}

TEST_F(EngineTest, TimeFollowsTheSteppedFrames) {
    _engine.Step(0.25);
    _engine.Time().SetTimeScale(0.5);
    // At scale 0.5 this frame adds 0.5 s unscaled but 0.25 s scaled. With the first frame's 0.25 s
    // the totals are 0.75 and 0.5.
    _engine.Step(0.5);
    const EngineTime& time = _engine.Time();
    EXPECT_EQ(time.FrameCount(), 2);
    EXPECT_DOUBLE_EQ(time.UnscaledDeltaTime(), 0.5);
    EXPECT_DOUBLE_EQ(time.DeltaTime(), 0.25);
    EXPECT_DOUBLE_EQ(time.UnscaledTime(), 0.75);
    EXPECT_DOUBLE_EQ(time.Time(), 0.5);
    EXPECT_DOUBLE_EQ(time.RealtimeSinceStartup(), 0.75);
    // UTC follows unscaled time: the 0.75 s stepped appear as 750 ms on top of the fixed start,
    // whatever the time scale.
    EXPECT_EQ(time.UtcNowMilliseconds(), 1'700'000'000'750);
    EXPECT_THROW(_engine.Time().SetTimeScale(-1.0), Foundation::ArgumentOutOfRangeError);
}

TEST_F(EngineTest, PauseAndFocusStopFramesButNotRealTime) {
    std::vector<std::string> events;
    auto paused = _engine.App().Paused().Subscribe([&](bool value) { events.push_back(value ? "pause" : "resume"); });
    auto focus =
        _engine.App().FocusChanged().Subscribe([&](bool value) { events.push_back(value ? "focus" : "blur"); });

    _engine.App().NotifyPause(true);
    // Repeating the current state raises no event, so the list below holds a single "pause".
    _engine.App().NotifyPause(true);
    EXPECT_FALSE(_engine.Step(1.0));
    _engine.App().NotifyPause(false);
    _engine.App().NotifyFocus(false);
    EXPECT_FALSE(_engine.Step(1.0));
    _engine.App().SetRunInBackground(true);
    // The engine is still unfocused here; running in the background is what lets the frame
    // through.
    EXPECT_TRUE(_engine.Step(1.0));

    EXPECT_EQ(events, (std::vector<std::string>{"pause", "resume", "blur"}));
    EXPECT_EQ(_engine.Time().FrameCount(), 1);
    // Three steps of 1 s count in full although two of them ran no frame.
    EXPECT_DOUBLE_EQ(_engine.Time().RealtimeSinceStartup(), 3.0);

    // A minimised window is told once each way, and its frames go on.
    std::vector<bool> minimized;
    auto shown = _engine.App().MinimizedChanged().Subscribe([&](bool value) { minimized.push_back(value); });
    _engine.App().NotifyMinimized(true);
    _engine.App().NotifyMinimized(true);
    EXPECT_TRUE(_engine.App().IsMinimized());
    EXPECT_TRUE(_engine.Step(1.0));
    _engine.App().NotifyMinimized(false);
    EXPECT_EQ(minimized, (std::vector<bool>{true, false}));
}

TEST_F(EngineTest, QuitAtTheEndOfTheFrameSavesAndDestroysEverything) {
    // The fixture's journal is used because the fixture's engine, whose probes write to it,
    // outlives this body's locals.
    auto& journal = _journal;
    SceneObject& keeper = _engine.CreateObject("keeper");
    keeper.AddComponent<Probe>(journal, "keeper");
    // In the persistent scene the object is out of reach of scene unloading, so its destruction
    // below shows that quitting clears that scene too.
    _engine.MarkPersistent(keeper);
    _engine.KeyValues().SetInt("ZadEzi.SignIn.22974.Opened", 1);
    auto quitting = _engine.App().Quitting().Subscribe([&] { journal.push_back("quitting"); });
    auto kernel = _engine.Frame().Subscribe(FrameSlot::Kernel, [&] {
        // Asked for inside a frame, the quit only takes effect after the last slot: Render still
        // runs, then the Quitting event, then the objects are destroyed.
        _engine.App().Quit();
        journal.push_back("frame goes on");
    });
    auto render = _engine.Frame().Subscribe(FrameSlot::Render, [&] { journal.push_back("render"); });

    // True because the frame itself ran; the next step returns false since the engine has quit by
    // then.
    EXPECT_TRUE(_engine.Step(0.1));
    EXPECT_EQ(journal, (std::vector<std::string>{"keeper.create", "keeper.enable", "frame goes on", "render",
                                                 "quitting", "keeper.disable", "keeper.destroy"}));
    EXPECT_FALSE(_engine.App().IsPlaying());
    EXPECT_FALSE(_engine.Step(0.1));
    auto& store = static_cast<MemoryKeyValueStore&>(_engine.KeyValues());
    // Quitting saves once, and the step refused afterwards does not save again.
    EXPECT_EQ(store.SaveCount(), 1);
    EXPECT_EQ(std::get<std::int32_t>(store.SavedValues().at("ZadEzi.SignIn.22974.Opened")), 1);
}

TEST_F(EngineTest, ACloseRequestWaitsForItsHandlerWhileFramesRunAndASecondOneQuitsAtOnce) {
    // Without a handler a close is a quit.
    {
        EngineInstance plain(Testing::TestOptions(std::make_shared<CapturingLogSink>()));
        plain.Scenes().Register("Main", [](Scene) {});
        plain.Start("Main");
        // No frame is running, so the quit is complete when the call returns and needs no Step.
        plain.App().RequestClose();
        EXPECT_TRUE(plain.App().IsCloseRequested());
        EXPECT_FALSE(plain.App().IsPlaying());
    }
    int asked = 0;
    _engine.App().SetCloseHandler([&asked] { ++asked; });
    _engine.App().RequestClose();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(_engine.App().IsCloseRequested());
    EXPECT_FALSE(_engine.App().IsQuitRequested());
    EXPECT_TRUE(_engine.Step(0.1));  // the handler's work goes on in frames
    _engine.App().RequestClose();    // asked again while closing: the user insists
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(_engine.App().IsPlaying());
}

TEST_F(EngineTest, ACloseItsHandlerNeverEndsQuitsOnceItsLimitHasPassed) {
    int asked = 0;
    _engine.App().SetCloseHandler([&asked] { ++asked; });
    _engine.App().SetCloseLimitSeconds(25.0);
    // These 10 s pass before the request and must not count: the limit runs from the request, not
    // from the start of the engine.
    EXPECT_TRUE(_engine.Step(10.0));
    _engine.App().RequestClose();
    EXPECT_TRUE(_engine.Step(12.0));
    EXPECT_TRUE(_engine.Step(12.0));  // 24 s into the close: the handler's work still runs
    EXPECT_TRUE(_engine.App().IsPlaying());
    EXPECT_FALSE(_engine.Step(1.0));  // 25 s: the engine quits without it
    EXPECT_FALSE(_engine.App().IsPlaying());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(_logSink->Contains("The close took over 25 s"));
}

TEST_F(EngineTest, AHeldCloseWaitsForThePlayerAndAWithdrawnOneAsksTheHandlerAgain) {
    int asked = 0;
    _engine.App().SetCloseHandler([&asked] { ++asked; });
    _engine.App().SetCloseLimitSeconds(25.0);
    _engine.App().RequestClose();
    // Uses up 10 s of the limit before the hold, so the later steps can tell a restarted limit
    // from a resumed one.
    EXPECT_TRUE(_engine.Step(10.0));
    _engine.App().HoldCloseLimit(true);  // a question to the player: no limit meanwhile
    EXPECT_TRUE(_engine.Step(60.0));
    _engine.App().HoldCloseLimit(false);  // answered: the whole limit again from now
    // A resumed limit would stand at 10 + 24 = 34 s and have ended the engine; a restarted one
    // stands at 24 s, just under 25.
    EXPECT_TRUE(_engine.Step(24.0));
    EXPECT_TRUE(_engine.App().IsPlaying());
    _engine.App().WithdrawClose();  // the player stayed
    EXPECT_FALSE(_engine.App().IsCloseRequested());
    // Longer than the whole limit, which shows that withdrawing the close also stops its
    // countdown.
    EXPECT_TRUE(_engine.Step(30.0));
    _engine.App().RequestClose();  // a new close asks the handler, it does not quit at once
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(_engine.App().IsPlaying());
    // One step that reaches the limit exactly is enough: the engine quits and the frame does not
    // run.
    EXPECT_FALSE(_engine.Step(25.0));
}

TEST_F(EngineTest, FailedSaveOnQuitIsLogged) {
    // The next save fails with this text. The quit must finish all the same, with the failure only
    // logged.
    static_cast<MemoryKeyValueStore&>(_engine.KeyValues()).InjectSaveFault("disk full");
    _engine.App().Quit();
    EXPECT_TRUE(_logSink->Contains("[Engine] disk full"));
    EXPECT_FALSE(_engine.App().IsPlaying());
}

TEST(EngineInstances, ApplicationBasicsComeFromTheOptions) {
    EngineOptions options = Testing::TestOptions(std::make_shared<CapturingLogSink>());
    options.Arguments = {"--pwk-local-guest", "--pwk-port=47800", "--pwk-player-id=guest-2"};
    options.Build = {true, false};
    // The path is handed back as given, even though no such folder exists; the persistent and
    // temporary folders, by contrast, are created.
    options.DataFolder = "/nonexistent/pellowick-data";
    EngineInstance engine(std::move(options));
    const Application& app = engine.App();
    EXPECT_TRUE(app.Build().DevelopmentEnvironment);
    EXPECT_FALSE(app.Build().DebugBuild);
    EXPECT_TRUE(app.HasArgument("--pwk-local-guest"));
    // The name is passed with its equals sign, and what follows it is the value. A name that is
    // not among the arguments gives nullopt, not an empty string.
    EXPECT_EQ(app.ArgumentValue("--pwk-port="), "47800");
    EXPECT_EQ(app.ArgumentValue("--pwk-guest-count="), std::nullopt);
    EXPECT_EQ(app.DataFolder(), "/nonexistent/pellowick-data");
    EXPECT_TRUE(std::filesystem::is_directory(app.PersistentDataFolder()));
    EXPECT_TRUE(std::filesystem::is_directory(app.TemporaryDataFolder()));
    EXPECT_FALSE(app.IsMobilePlatform());
}

TEST_F(EngineTest, RealtimeRunnerStepsMeasuredFramesUntilQuit) {
    auto kernel = _engine.Frame().Subscribe(FrameSlot::Kernel, [this] {
        if (_engine.Time().FrameCount() == 5) {
            _engine.App().Quit();
        }
    });
    // Runs on the real clock at 1000 frames a second and returns once the fifth frame has quit the
    // engine, so the test takes little time.
    RunRealtime(_engine, 1000.0);
    EXPECT_EQ(_engine.Time().FrameCount(), 5);
    EXPECT_GT(_engine.Time().RealtimeSinceStartup(), 0.0);
    // The rate is checked first: zero is refused even though this engine has already quit.
    EXPECT_THROW(RunRealtime(_engine, 0.0), Foundation::ArgumentOutOfRangeError);
}

// On a clock of the test's own: the rate read after each frame paces the next one (a rate left at the platform's
// default runs at 60, one below 1 at 1), each frame's delta is the time since the one before, and a slow frame is
// followed at once, not by a burst that catches up.
TEST_F(EngineTest, RealtimeRunnerPacesEachFrameByTheRateReadAfterIt) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point now{};
    // The moment the runner last woke. Sleeps are measured from here, so each entry covers the
    // frame's own work as well as the wait after it.
    Clock::time_point woke = now;
    std::vector<double> sleeps;  // seconds from one wake-up to the next asked
    const RealtimeClock clock{[&now] { return now; },
                              [&](Clock::time_point until) {
                                  sleeps.push_back(std::chrono::duration<double>(until - woke).count());
                                  // Sleeping moves the clock to the deadline, but one already
                                  // passed must not turn it back.
                                  now = std::max(now, until);
                                  woke = now;
                              }};
    // One rate per frame, read after it. The last three cover the special cases: -1 and NaN pace
    // at 60, 0.5 is raised to 1.
    const std::vector<double> rates = {30.0, 30.0, 90.0, 90.0, -1.0, 0.5, std::nan("")};
    std::vector<double> deltas;
    auto kernel = _engine.Frame().Subscribe(FrameSlot::Kernel, [&] {
        deltas.push_back(_engine.Time().UnscaledDeltaTime());
        // Moves the clock inside frame 3, as if its work took 100 ms, far over the 1/90 s its rate
        // allows.
        if (_engine.Time().FrameCount() == 3) now += std::chrono::milliseconds(100);  // a slow frame
        // Quits in frame 7, the last with a rate. An eighth read would make at() throw.
        if (_engine.Time().FrameCount() == static_cast<std::int64_t>(rates.size())) _engine.App().Quit();
    });
    std::size_t read = 0;
    RunRealtime(_engine, [&] { return rates.at(read++); }, {}, clock);

    // Frame 3 shows 0.1 because its work had already overrun 1/90 s, so the runner asks to wake at
    // the present moment. Frame 4 then gets its full 1/90 s, with no shortened wait to make up for
    // the delay.
    const std::vector<double> paced = {1.0 / 30, 1.0 / 30, 0.1, 1.0 / 90, 1.0 / 60, 1.0, 1.0 / 60};
    // The same list moved on by one: each frame measures the interval that ended as it began. The
    // first has no frame before it and gets 0.
    const std::vector<double> measured = {0.0, 1.0 / 30, 1.0 / 30, 0.1, 1.0 / 90, 1.0 / 60, 1.0};
    // Asserted rather than expected, since the loop below indexes both lists by the expected
    // sizes.
    ASSERT_EQ(sleeps.size(), paced.size());
    ASSERT_EQ(deltas.size(), measured.size());
    for (std::size_t i = 0; i < paced.size(); ++i) {
        // The clock counts whole ticks, so an interval such as 1/30 s is rounded and needs a
        // tolerance.
        EXPECT_NEAR(sleeps[i], paced[i], 1e-6) << "frame " << i + 1;
        EXPECT_NEAR(deltas[i], measured[i], 1e-6) << "frame " << i + 1;
    }
    EXPECT_THROW(RunRealtime(_engine, std::function<double()>()), Foundation::ArgumentNullError);
}

// Runs the same two frames with and without a display. Only the canvas updates, 2 against 0, may
// differ; the frame count stays at 2.
TEST(EngineInstances, AProgramWithNoDisplayUpdatesNoCanvas) {
    for (const bool display : {true, false}) {
        auto engine = Testing::StartedEngine(display);
        int updates = 0;
        auto counted = engine->Ui().WillRenderCanvases().Subscribe([&updates] { ++updates; });
        engine->Step(0.1);
        engine->Step(0.1);
        EXPECT_EQ(engine->HasDisplay(), display);
        EXPECT_EQ(updates, display ? 2 : 0) << (display ? "with" : "without") << " a display";
        EXPECT_EQ(engine->Time().FrameCount(), 2);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
