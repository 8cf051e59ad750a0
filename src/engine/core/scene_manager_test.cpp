/*
 * Runs scene loads and unloads on an engine stepped by hand and checks the order of events, the
 * refusals, the failures and the component lookups. Requests take effect in the next Step, so a
 * test asks, steps once and then looks at the result. The fixture begins with one loaded, active
 * scene named "Main", which is why the counts start at 1. Probes write into the fixture's
 * _journal, where callback order can be compared with build and event entries.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/probe_components_for_tests.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

using Foundation::Threading::Dispatcher;
using Foundation::Threading::Task;
using Testing::EngineTest;
using Testing::Labels;
using Testing::Marker;
using Testing::Probe;

class SceneManagerTest : public EngineTest {
protected:
    // Loads `name` and steps one frame; the scene it loaded.
    Scene Load(const std::string& name) {
        auto load = _engine.Scenes().LoadAdditiveAsync(name);
        EXPECT_TRUE(load.has_value());
        _engine.Step(0.1);
        EXPECT_TRUE(load->IsCompletedSuccessfully());
        // EXPECT lets a test run on after a failure, so an unsuccessful load gives an invalid
        // handle instead of asking the task for a result.
        return load->IsCompletedSuccessfully() ? load->Result() : Scene();
    }
};

TEST_F(SceneManagerTest, LoadedEventRunsBeforeTheLoadTaskContinues) {
    _engine.Scenes().Register("Store", [this](Scene scene) {
        // Written while the builder runs. The probe's create and enable entries must come after
        // it, because components wait until the whole scene is built.
        _journal.push_back("build");
        scene.CreateObject("root").AddComponent<Probe>(_journal, "probe");
    });
    auto loaded = _engine.Scenes().Loaded().Subscribe([this](Scene scene) {
        // The suffix proves that IsLoaded is already true when handlers run.
        _journal.push_back("loaded " + scene.Name() + (scene.IsLoaded() ? " (is loaded)" : ""));
    });

    Task<void> flow;
    {
        Dispatcher::Scope scope(_engine.Dispatcher());
        // The engine and journal are passed as parameters, not captured: the lambda is a temporary
        // that ends with this statement, while the suspended coroutine keeps its parameters in its
        // own frame.
        flow = [](EngineInstance& engine, std::vector<std::string>& journal) -> Task<void> {
            auto load = engine.Scenes().LoadAdditiveAsync("Store");
            const Scene scene = co_await *load;
            journal.push_back("continued with " + scene.Name());
        }(_engine, _journal);
    }
    EXPECT_TRUE(_journal.empty());  // loads run in the next frame
    _engine.Step(0.1);

    // One Step covers the whole chain: build, component callbacks, event, and then the code
    // waiting on the task.
    EXPECT_EQ(_journal, (std::vector<std::string>{"build", "probe.create", "probe.enable", "loaded Store (is loaded)",
                                                  "continued with Store"}));
    EXPECT_TRUE(flow.IsCompletedSuccessfully());
    // "Main" and "Store".
    EXPECT_EQ(_engine.Scenes().LoadedCount(), 2u);
    EXPECT_EQ(_engine.Scenes().ActiveScene().Name(), "Main");  // loading does not switch the active scene
}

TEST_F(SceneManagerTest, UnknownSceneStartsNoLoad) {
    auto load = _engine.Scenes().LoadAdditiveAsync("Nowhere");
    EXPECT_FALSE(load.has_value());
    // The prefix is the area name that SceneManager passes to the log.
    EXPECT_TRUE(_logSink->Contains("[Engine] Scene \"Nowhere\" is not in the build list"));
    _engine.Step(0.1);
    EXPECT_EQ(_engine.Scenes().LoadedCount(), 1u);
    EXPECT_FALSE(_engine.Scenes().GetSceneByName("Nowhere").IsValid());
}

TEST_F(SceneManagerTest, PersistentObjectSurvivesUnloadingItsScene) {
    _engine.Scenes().Register("Gameplay", [this](Scene scene) {
        scene.CreateObject("keeper").AddComponent<Probe>(_journal, "keeper");
        scene.CreateObject("local").AddComponent<Probe>(_journal, "local");
    });
    const Scene gameplay = Load("Gameplay");
    // Made active so that the unload also has to hand the active role back to "Main".
    ASSERT_TRUE(_engine.Scenes().SetActiveScene(gameplay));
    // Roots follow creation order, so index 0 is the keeper and index 1 the local object. Both are
    // fetched before MarkPersistent takes the keeper out of this list.
    SceneObject& keeper = *gameplay.RootObjects()[0];
    // A weak handle, because it is read again after its target has been destroyed.
    ObjectRef<SceneObject> local = gameplay.RootObjects()[1];
    _engine.MarkPersistent(keeper);
    EXPECT_EQ(gameplay.RootCount(), 1u);
    EXPECT_TRUE(keeper.GetScene().IsPersistent());

    std::vector<std::string> events;
    auto unloaded =
        _engine.Scenes().Unloaded().Subscribe([&](Scene scene) { events.push_back("unloaded " + scene.Name()); });
    // Accepted because "Main" is loaded as well and would remain.
    auto unload = _engine.Scenes().UnloadAsync(gameplay);
    ASSERT_TRUE(unload.has_value());
    EXPECT_FALSE(_engine.Scenes().UnloadAsync(gameplay).has_value());  // already unloading
    unload->OnCompleted([&] { events.push_back("unload done"); });
    // Drops the create and enable entries from the load, leaving the unload's callbacks to be
    // compared alone.
    _journal.clear();
    _engine.Step(0.1);

    EXPECT_EQ(events, (std::vector<std::string>{"unloaded Gameplay", "unload done"}));
    // The keeper has no entries: it left the scene's roots before they were destroyed.
    EXPECT_EQ(_journal, (std::vector<std::string>{"local.disable", "local.destroy"}));
    EXPECT_FALSE(local);
    EXPECT_TRUE(keeper.IsAlive());
    // The manager has dropped the state by now, so the weak reference has expired.
    EXPECT_FALSE(gameplay.IsValid());
    EXPECT_EQ(_engine.Scenes().ActiveScene().Name(), "Main");
    // The local probe is gone, so the search has to reach the persistent scene to find one.
    EXPECT_EQ(_engine.FindFirstComponent<Probe>(), keeper.GetComponent<Probe>());

    // The last loaded scene and the persistent scene stay.
    EXPECT_FALSE(_engine.Scenes().UnloadAsync(_engine.Scenes().ActiveScene()).has_value());
    EXPECT_FALSE(_engine.Scenes().UnloadAsync(_engine.Scenes().PersistentScene()).has_value());
}

TEST_F(SceneManagerTest, ActiveSceneReceivesNewObjectsAndRefusesTheInvalid) {
    // An empty builder still makes a loaded scene, just one without roots.
    _engine.Scenes().Register("Second", [](Scene) {});
    const Scene second = Load("Second");
    std::vector<std::string> changes;
    auto changed = _engine.Scenes().ActiveSceneChanged().Subscribe(
        [&](Scene previous, Scene next) { changes.push_back(previous.Name() + ">" + next.Name()); });

    EXPECT_TRUE(_engine.Scenes().SetActiveScene(second));
    // Equality compares the number and the shared state, not the name.
    EXPECT_EQ(_engine.CreateObject("new").GetScene(), second);
    EXPECT_FALSE(_engine.Scenes().SetActiveScene(_engine.Scenes().PersistentScene()));
    EXPECT_FALSE(_engine.Scenes().SetActiveScene(Scene()));
    // One entry, since the refused calls raise nothing and loading "Second" left "Main" active.
    EXPECT_EQ(changes, (std::vector<std::string>{"Main>Second"}));
}

TEST_F(SceneManagerTest, FailedOrCancelledLoadsLeaveNoScene) {
    _engine.Scenes().Register("Broken", [](Scene scene) {
        // Created before the throw, so that the failed load has an object to remove.
        scene.CreateObject("half");
        throw Foundation::InvalidDataError("bad scene data");
    });
    auto broken = _engine.Scenes().LoadAdditiveAsync("Broken");
    Foundation::Threading::CancellationTokenSource cancel;
    // Uses the same failing builder on purpose: had it run, this task would be faulted instead of
    // cancelled.
    auto cancelled = _engine.Scenes().LoadAdditiveAsync("Broken", cancel.Token());
    // Cancelled after queueing but before the Step, which is when the token is read.
    cancel.Cancel();
    _engine.Step(0.1);

    ASSERT_TRUE(broken->IsFaulted());
    EXPECT_TRUE(Foundation::ErrorIs<Foundation::InvalidDataError>(broken->Error()));
    EXPECT_TRUE(_logSink->Contains("bad scene data"));
    EXPECT_TRUE(cancelled->IsCanceled());
    EXPECT_EQ(_engine.Scenes().LoadedCount(), 1u);
    // A failed load leaves its definition registered, so the name is still taken.
    EXPECT_THROW(_engine.Scenes().Register("Broken", [](Scene) {}), Foundation::ArgumentError);
}

// Roots A, B (inactive), C; A has an inactive child; C holds two markers.
void BuildLookupScene(Scene scene) {
    SceneObject& a = scene.CreateObject("A");
    a.AddComponent<Marker>("a");
    SceneObject& hidden = a.CreateChild("hidden");
    hidden.SetActive(false);
    hidden.AddComponent<Marker>("a/hidden");
    SceneObject& b = scene.CreateObject("B");
    b.SetActive(false);
    b.AddComponent<Marker>("b");
    // The one OtherMarker among six markers, which gives the derived-type searches a single match,
    // here below an inactive root.
    b.CreateChild("child").AddComponent<Testing::OtherMarker>("b/child");
    SceneObject& c = scene.CreateObject("C");
    c.AddComponent<Marker>("c1");
    c.AddComponent<Marker>("c2");
}

TEST_F(SceneManagerTest, ComponentLookups) {
    _engine.Scenes().Register("Lookup", BuildLookupScene);
    _engine.Scenes().Register("Other", [](Scene scene) { scene.CreateObject("O").AddComponent<Marker>("other"); });
    const Scene lookup = Load("Lookup");
    Load("Other");
    // Starts in "Main" and is then made persistent, so its marker must come last in an engine-wide
    // search even though "Main" was loaded first.
    SceneObject& keeper = _engine.CreateObject("keeper");  // in "Main", the active scene
    keeper.AddComponent<Marker>("persistent");
    _engine.MarkPersistent(keeper);
    SceneObject& a = *lookup.RootObjects()[0];

    // Queries are stored as callables and run in the loop below, where the text names the one that
    // failed.
    struct Case {
        const char* Query;
        std::function<std::vector<std::string>()> Run;
        std::vector<std::string> Expected;
    };
    const std::vector<Case> cases = {
        {"scene: every marker, inactive included, roots in order",
         [&] { return Labels(lookup.FindComponents<Marker>()); },
         {"a", "a/hidden", "b", "b/child", "c1", "c2"}},
        {"scene: derived types only",
         [&] { return Labels(lookup.FindComponents<Testing::OtherMarker>()); },
         {"b/child"}},
        {"scene: last one wins",
         [&] { return std::vector<std::string>{lookup.FindLastComponent<Marker>()->Label}; },
         {"c2"}},
        {"scene: first", [&] { return std::vector<std::string>{lookup.FindFirstComponent<Marker>()->Label}; }, {"a"}},
        {"object: active only", [&] { return Labels(a.GetComponentsInChildren<Marker>()); }, {"a"}},
        {"object: inactive included",
         [&] { return Labels(a.GetComponentsInChildren<Marker>(true)); },
         {"a", "a/hidden"}},
        {"engine: loaded scenes in order, then persistent",
         [&] { return Labels(_engine.FindComponents<Marker>()); },
         {"a", "a/hidden", "b", "b/child", "c1", "c2", "other", "persistent"}},
        {"engine: first", [&] { return std::vector<std::string>{_engine.FindFirstComponent<Marker>()->Label}; }, {"a"}},
        {"engine: first of a derived type",
         [&] { return std::vector<std::string>{_engine.FindFirstComponent<Testing::OtherMarker>()->Label}; },
         {"b/child"}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(testCase.Run(), testCase.Expected) << testCase.Query;
    }

    // The order becomes C, A, B, so the first marker is now c1 and the last is the one on B's
    // child.
    lookup.RootObjects()[2]->GetTransform().SetAsFirstSibling();  // C moves before A
    EXPECT_EQ(Labels(lookup.FindComponents<Marker>()),
              (std::vector<std::string>{"c1", "c2", "a", "a/hidden", "b", "b/child"}));
    EXPECT_EQ(lookup.FindLastComponent<Marker>()->Label, "b/child");
    EXPECT_EQ(_engine.FindFirstComponent<Marker>()->Label, "c1");
    EXPECT_EQ(lookup.RootAt(0), lookup.RootObjects()[0]);
    // There are three roots, so this asks for index 3, one past the last.
    EXPECT_EQ(lookup.RootAt(lookup.RootCount()), nullptr);
    // The same check for scenes: an index equal to the count gives an invalid handle.
    EXPECT_FALSE(_engine.Scenes().LoadedAt(_engine.Scenes().LoadedCount()).IsValid());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
