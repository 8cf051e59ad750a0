/*
 * Exercises the module in an engine world with a floor, two spawn objects and a recording bridge:
 * binding, the order of Attach's checks, ticks and pauses, clean-up after a failed attach, and the
 * pose sequence across a re-attach. The fixture leaves the module uninitialised, so a test decides
 * itself when to call Run and can try the states before it. Error texts are compared where several
 * checks throw the same type, since the type alone would not show which one refused. The spawn
 * index test needs no engine and calls the static function directly.
 */
#include "features/player/replication/player_gameplay_runtime_module.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "features/player/replication/player_root_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Player::Replication {
namespace {

using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimeTickContext;
using Foundation::Threading::CancellationToken;

// Returns the text of the Error that the call throws, or a marker when it throws nothing, so that
// a failed comparison shows what happened. An exception of an unrelated type is not caught here
// and fails the test.
template <class Error>
std::string MessageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& error) {
        return error.what();
    }
    return "<no error>";
}

class PlayerGameplayRuntimeModuleTest : public Engine::Testing::EngineTest {
protected:
    // Shared with the module, so a test can still read the recorded poses and the listener counts
    // through its own pointer.
    std::shared_ptr<Client::Testing::RecordingPoseBridge> _bridge =
        std::make_shared<Client::Testing::RecordingPoseBridge>();
    PlayerGameplayRuntimeModule _module;
    PlayerGameplayRuntimeModule::SpawnPoints _spawns;

    void SetUp() override {
        EngineTest::SetUp();
        Client::Testing::BuildFloor(_engine);
        auto& a = _engine.CreateObject("SpawnA");
        // The spawns differ in x (1 and 4), so the player's position tells which one was used.
        a.GetTransform().SetPosition({1.0f, 0.0f, 0.0f});
        auto& b = _engine.CreateObject("SpawnB");
        b.GetTransform().SetPosition({4.0f, 0.0f, 0.0f});
        _spawns = {&a, &b};
    }

    // A failed ASSERT returns only from this helper; the calling test goes on after it.
    void Run() {
        ASSERT_TRUE(_module.InitializeAsync(CancellationToken::None()).IsCompletedSuccessfully());
        ASSERT_TRUE(_module.StartAsync(CancellationToken::None()).IsCompletedSuccessfully());
    }
};

TEST_F(PlayerGameplayRuntimeModuleTest, DeclaresItsIdPhaseAndDependency) {
    EXPECT_EQ(_module.ModuleId(), "presentation.player");
    EXPECT_EQ(_module.TickPhases(), Foundation::Lifecycle::RuntimePhaseMask::Presentation);
    EXPECT_EQ(_module.Dependencies(), std::vector<std::string>{"runtime.multiplayer-router"});
}

// The refused calls come first, so the Bind that then succeeds also shows that they left nothing
// behind.
TEST_F(PlayerGameplayRuntimeModuleTest, BindOnceBeforeShutdown) {
    EXPECT_THROW(_module.Bind(" ", _bridge), Foundation::ArgumentError);
    EXPECT_THROW(_module.Bind("p1", nullptr), Foundation::ArgumentNullError);
    EXPECT_FALSE(_module.IsBound());
    _module.Bind("p1", _bridge);  // before the runtime starts
    EXPECT_TRUE(_module.IsBound());
    EXPECT_EQ(MessageOf<Foundation::InvalidOperationError>([&] { _module.Bind("p2", _bridge); }),
              "Player integration is already bound.");

    // A second module, because the first is already bound. It is initialised but not started:
    // stopping it is enough to make Bind refuse, and the state check answers before the one for an
    // existing binding.
    PlayerGameplayRuntimeModule stopped;
    ASSERT_TRUE(stopped.InitializeAsync(CancellationToken::None()).IsCompletedSuccessfully());
    stopped.Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
    EXPECT_EQ(MessageOf<Foundation::InvalidOperationError>([&] { stopped.Bind("p1", _bridge); }),
              "Cannot bind Player integration after runtime shutdown or fault.");
}

// Each step mends the condition that the call before it was refused for, so that the next check in
// the sequence is the one to answer.
TEST_F(PlayerGameplayRuntimeModuleTest, AttachChecksInOrder) {
    auto& root = Testing::CreatePlayerRoot(_engine);
    EXPECT_EQ(MessageOf<Foundation::InvalidOperationError>([&] { _module.Attach(&root, _spawns, {}); }),
              "Attach the Player scene only while the runtime is running.");
    Run();
    EXPECT_EQ(MessageOf<Foundation::InvalidOperationError>([&] { _module.Attach(&root, _spawns, {}); }),
              "Bind the Player integration before attaching a scene.");
    _module.Bind("b", _bridge);
    EXPECT_THROW(_module.Attach(nullptr, _spawns, {}), Foundation::ArgumentNullError);
    EXPECT_EQ(MessageOf<Foundation::ArgumentError>([&] { _module.Attach(&root, {}, {}); }),
              "At least one Player spawn point is required.");
    // "b" sorts second among a, b: spawn 1, which is gone.
    auto missing = _spawns;
    missing[1] = nullptr;
    EXPECT_EQ(MessageOf<Foundation::InvalidOperationError>([&] { _module.Attach(&root, missing, {"a"}); }),
              "Player spawn point 1 is missing.");
    EXPECT_FALSE(root.IsInitialized());

    // A root that cannot initialise is detached again and the error passes on.
    auto& bare = _engine.CreateObject("Bare").AddComponent<Client::PlayerFeatureRoot>();
    // With an empty room the roster is just "b", which gives index 0 and the existing SpawnA. The
    // module's own checks therefore pass, and the error comes from the root.
    EXPECT_THROW(_module.Attach(&bare, _spawns, {}), Foundation::InvalidOperationError);
    EXPECT_EQ(_module.AttachedRoot(), nullptr);

    // The roster a, b puts "b" at place 1, hence SpawnB and the x of 4 below.
    _module.Attach(&root, _spawns, {"a"});
    EXPECT_TRUE(_module.IsAttached());
    EXPECT_EQ(root.LocalPlayerId(), "b");
    EXPECT_EQ(root.PoseBridge(), _bridge.get());
    EXPECT_FLOAT_EQ(root.LocalPlayer()->Object().GetTransform().Position().x, 4.0f);
    EXPECT_EQ(MessageOf<Foundation::InvalidOperationError>([&] { _module.Attach(&root, _spawns, {}); }),
              "A Player scene is already attached.");
}

// Follows one root through its life: attached while paused, resumed, kept when another root is
// named, and shut down by Stop.
TEST_F(PlayerGameplayRuntimeModuleTest, TicksPausesAndDetachesTheRoot) {
    auto& root = Testing::CreatePlayerRoot(_engine);
    std::vector<float> ticks;
    auto ticked = root.PresentationTicked().Subscribe([&](float delta) { ticks.push_back(delta); });
    Run();
    _module.Bind("p1", _bridge);
    _module.OnApplicationSuspending();  // before Attach: the root gets the flag on attaching
    _module.Attach(&root, _spawns, {});
    const RuntimeTickContext context(1, 0, 0.25, 1.0, false, 0.0);
    _module.Tick(RuntimePhase::Presentation, context);
    EXPECT_TRUE(ticks.empty());  // the root is paused
    _module.OnApplicationResumed();
    _module.Tick(RuntimePhase::Presentation, context);
    // 0.25 is exact in both double and float, so the narrowing in OnTick leaves it unchanged and
    // an exact comparison holds. The single entry also shows that the paused tick is not made up
    // for later.
    EXPECT_EQ(ticks, std::vector<float>{0.25f});

    auto& other = Testing::CreatePlayerRoot(_engine, "Other");
    _module.Detach(&other);  // not the attached root: nothing
    EXPECT_TRUE(_module.IsAttached());
    // Stop shuts the root down but does not clear the binding; the id and the bridge are dropped
    // by Dispose.
    _module.Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
    EXPECT_FALSE(_module.IsAttached());
    EXPECT_FALSE(root.IsInitialized());
    _module.Dispose();
    EXPECT_FALSE(_module.IsBound());
    EXPECT_EQ(_module.LocalPlayerId(), "");
}

// Shows that a failed attach takes back the root's listeners and children, and that the same root
// can then be attached with a proper body.
TEST_F(PlayerGameplayRuntimeModuleTest, AFailedAttachShutsThePartInitialisedRootDown) {
    auto& root = Testing::CreatePlayerRoot(_engine);
    // A body that cannot be split for the first-person camera fails after the root subscribed and made the avatar.
    root.SetPlayerBodyTemplate(std::make_shared<const Engine::ObjectTemplate>(
        "Bare", [](Engine::SceneObject& body) { body.AddComponent<Client::RemotePlayerPresenter>(); }));
    Run();
    _module.Bind("p1", _bridge);
    EXPECT_THROW(_module.Attach(&root, _spawns, {}), Foundation::ArgumentError);
    EXPECT_EQ(_module.AttachedRoot(), nullptr);
    EXPECT_EQ(root.PoseBridge(), nullptr);
    // A listener left behind here would make the count after the retry 2 instead of 1.
    EXPECT_EQ(_bridge->RemotePoseReceived().SubscriberCount(), 0u);
    EXPECT_EQ(_bridge->RemotePlayerRemoved().SubscriberCount(), 0u);
    StepFrames(1);
    EXPECT_EQ(root.Object().ChildCount(), 0u);

    root.SetPlayerBodyTemplate(Testing::PlayerBodyTemplate());
    _module.Attach(&root, _spawns, {});
    EXPECT_TRUE(_module.IsAttached());
    EXPECT_EQ(_bridge->RemotePoseReceived().SubscriberCount(), 1u);
    StepFrames(1);
    EXPECT_EQ(root.Object().ChildCount(), 1u);  // one local player
}

// The bridge outlives both attachments, so their poses land in one list, in which the sequence
// must rise by one from entry to entry, with no restart where the second attachment begins.
TEST_F(PlayerGameplayRuntimeModuleTest, ReattachingTheSceneGoesOnWithThePoseSequence) {
    auto& root = Testing::CreatePlayerRoot(_engine);
    Run();
    _module.Bind("p1", _bridge);
    const RuntimeTickContext context(1, 0, 0.1, 1.0, false, 0.0);
    _module.Attach(&root, _spawns, {});
    for (int frame = 0; frame < 5; ++frame) {
        _module.Tick(RuntimePhase::Presentation, context);
    }
    const auto lastBefore = _bridge->Poses.back().Sequence;
    // Guards the premise: five ticks must have brought the sequence to at least 5, or the
    // comparison across the re-attach would show little.
    ASSERT_GE(lastBefore, 5u);

    _module.Detach();
    _module.Attach(&root, _spawns, {});
    _module.Tick(RuntimePhase::Presentation, context);
    const auto& poses = _bridge->Poses;
    for (std::size_t i = 1; i < poses.size(); ++i) {
        EXPECT_EQ(poses[i].Sequence, poses[i - 1].Sequence + 1) << i;
    }
    // With a last sequence of 5 before the detach, the final one must be 7 or more. As the steps
    // are all 1, at least two poses were recorded after that point.
    EXPECT_GT(poses.back().Sequence, lastBefore + 1);
}

// The blank entry and the second "a" drop out, which leaves a, b plus the local id where it is
// missing. "b" is at place 1, so 1 % 2 = 1; with five points "c" keeps its place, 2 % 5 = 2.
TEST(PlayerSpawnIndexTest, SortedRosterModuloSpawnCount) {
    const std::vector<std::string> room{"b", "a", "", "a"};
    EXPECT_EQ(PlayerGameplayRuntimeModule::ResolveSpawnIndex("c", room, 2), 0);  // a, b, c: 2 % 2
    EXPECT_EQ(PlayerGameplayRuntimeModule::ResolveSpawnIndex("b", room, 2), 1);
    EXPECT_EQ(PlayerGameplayRuntimeModule::ResolveSpawnIndex("a", room, 1), 0);
    EXPECT_EQ(PlayerGameplayRuntimeModule::ResolveSpawnIndex("c", room, 5), 2);
    EXPECT_EQ(PlayerGameplayRuntimeModule::ResolveSpawnIndex("B", room, 5), 0);  // ordinal: upper case first
    EXPECT_THROW(PlayerGameplayRuntimeModule::ResolveSpawnIndex(" ", room, 2), Foundation::ArgumentError);
    // A count of 0 has to be refused before the modulo, which would otherwise divide by zero.
    EXPECT_THROW(PlayerGameplayRuntimeModule::ResolveSpawnIndex("a", room, 0), Foundation::ArgumentOutOfRangeError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Player::Replication
