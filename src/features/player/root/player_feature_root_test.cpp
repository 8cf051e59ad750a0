/*
 * Drives PlayerFeatureRoot through a recording pose bridge and a test engine, from start-up
 * through remote players, input blocks, ticking and display culling to shutdown. The main fixture
 * gives the root its two templates and records its events as strings in _events, so tests can
 * compare the order of events as well as their content. It leaves Initialize to the tests, because
 * several look at the root before that call; the fixture for mobile controls initialises in SetUp.
 * Poses and removals arrive by raising the bridge's events, and time passes through Tick on the
 * root or StepFrames on the engine.
 */
#include "features/player/root/player_feature_root.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/canvas.hpp"
#include "core/foundation/errors.hpp"
#include "features/player/avatar/avatar_for_tests.hpp"
#include "features/player/avatar/first_person_motor.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/client/character_animation_presenter.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "features/player/visibility/local_body_visibility.hpp"
#include "features/player/input/input_system_player_input_source.hpp"
#include "features/player/input/mobile_player_controls.hpp"
#include "features/player/input/mobile_player_controls_template.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"
#include "presentation/settings/local_settings_data.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {
namespace {

using Engine::Vec3;
using Shared::PlayerPoseFrame;
using Shared::RemotePlayerPoseFrame;

// The local player template: controller, input source, motor, avatar and a "View" camera at eye height.
std::shared_ptr<const Engine::ObjectTemplate> LocalPlayerTemplate() {
    return std::make_shared<const Engine::ObjectTemplate>("LocalPlayerTemplate", [](Engine::SceneObject& root) {
        // A 1.8 high capsule centred at 0.9 has its bottom at 0.9 - 1.8 / 2 = 0, so the object's
        // origin is at the player's feet.
        root.AddComponent<Engine::Physics::CharacterController>(0.3f, 1.8f, Vec3(0, 0.9f, 0));
        root.AddComponent<InputSystemPlayerInputSource>();
        root.AddComponent<FirstPersonMotor>();
        root.AddComponent<LocalPlayerAvatar>();
        Engine::SceneObject& view = root.CreateChild("View");
        // The culling test places its bounds at this same height, 1.6, so they lie straight ahead
        // of the camera or straight behind it.
        view.GetTransform().SetLocalPosition({0.0f, 1.6f, 0.0f});
        view.AddComponent<Engine::Camera>();
    });
}

// The body template: a humanoid animator with a hips and head bone, one splittable skin and the presenter.
std::shared_ptr<const Engine::ObjectTemplate> PlayerBodyTemplate() {
    return std::make_shared<const Engine::ObjectTemplate>("PlayerBodyTemplate", [](Engine::SceneObject& root) {
        Engine::SceneObject& model = root.CreateChild("Model");
        auto& animator = model.AddComponent<Testing::Animator>();
        animator.SetController(Testing::BodyController());
        animator.SetIsHuman(true);
        Engine::SceneObject& hips = model.CreateChild("Hips");
        Engine::SceneObject& head = hips.CreateChild("Head");
        head.GetTransform().SetLocalPosition({0.0f, 1.6f, 0.0f});
        // The body split depends on this setup: a body with a presenter but no animator, bones or
        // skin makes Initialize throw, as the "Bare" template below shows.
        animator.SetBoneTransform(Testing::HumanBone::Hips, &hips);
        animator.SetBoneTransform(Testing::HumanBone::Head, &head);
        auto& skin = model.CreateChild("Skin").AddComponent<Engine::SkinnedMeshRenderer>();
        skin.SetSharedMesh(Testing::TwoTriangleSkin("Outfit"));
        // Order matters, because skin weights refer to bones by index: here 0 is the hips and 1 is
        // the head.
        skin.SetBones({&hips.GetTransform(), &head.GetTransform()});
        model.AddComponent<CharacterAnimationPresenter>();
        root.AddComponent<RemotePlayerPresenter>();
    });
}

// Varies what the tests compare (id, sequence, name and x) and keeps the rest of the pose fixed
// and finite, so a frame is refused for its id or sequence and not for its values.
RemotePlayerPoseFrame Frame(const std::string& id, std::uint32_t sequence, const std::string& name = "Ann",
                            float x = 0.0f) {
    return RemotePlayerPoseFrame(id, PlayerPoseFrame(sequence, x, 0.0f, 5.0f, 0.0f, 0.0f), name);
}

class PlayerFeatureRootTest : public Engine::Testing::EngineTest {
protected:
    Testing::RecordingPoseBridge _bridge;
    Engine::SceneObject* _rootObject = nullptr;
    PlayerFeatureRoot* _root = nullptr;
    std::vector<std::string> _events;
    // Declared after _events and so destroyed before it: the handles go while the vector their
    // handlers write to still exists.
    std::vector<Foundation::Subscription> _subscriptions;

    // The base SetUp comes first because the lines after it use _engine. The templates must be set
    // before Initialize, which refuses to run without them.
    void SetUp() override {
        EngineTest::SetUp();
        Testing::BuildFloor(_engine);
        _rootObject = &_engine.CreateObject("Players");
        _root = &_rootObject->AddComponent<PlayerFeatureRoot>();
        _root->SetLocalPlayerTemplate(LocalPlayerTemplate());
        _root->SetPlayerBodyTemplate(PlayerBodyTemplate());
        // Subscribed before Initialize runs, because the local player's event is raised during
        // that call and a later subscriber would miss it.
        _subscriptions.push_back(_root->LocalPlayerInitialized().Subscribe(
            [this](LocalPlayerAvatar& avatar) { _events.push_back("local " + avatar.Object().Name()); }));
        _subscriptions.push_back(_root->RemotePlayerInitialized().Subscribe(
            [this](RemotePlayerPresenter& p) { _events.push_back("remote+ " + p.PlayerId()); }));
        _subscriptions.push_back(_root->RemotePlayerRemoving().Subscribe(
            [this](RemotePlayerPresenter& p) { _events.push_back("remote- " + p.PlayerId()); }));
        _subscriptions.push_back(_root->InteractionInputBlocked().Subscribe([this] { _events.push_back("blocked"); }));
    }

    // The local id is "p1", so a pose frame for "p1" counts as the player's own and the tests use
    // other ids for remote players.
    void Start() { _root->Initialize("p1", &_bridge, Vec3(0.0f), Engine::IdentityRotation()); }

    // Turns the bool and out-parameter lookup into a pointer that is null for an unknown id, so
    // one expression can check both presence and state.
    RemotePlayerPresenter* Remote(const std::string& id) const {
        RemotePlayerPresenter* presenter = nullptr;
        return _root->TryGetRemotePlayer(id, presenter) ? presenter : nullptr;
    }

    // Valid between Initialize and Shutdown; outside that span LocalPlayer() is null and this
    // would dereference it.
    FirstPersonMotor& Motor() const { return *_root->LocalPlayer()->Motor(); }
};

TEST_F(PlayerFeatureRootTest, InitializeRejectsBadCallsInOrder) {
    auto expectArgument = [&](std::string_view id, Shared::IPlayerPoseReplicationBridge* bridge,
                              const std::string& param) {
        try {
            _root->Initialize(id, bridge, Vec3(0.0f), Engine::IdentityRotation());
            FAIL() << param;
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_EQ(error.ParamName(), param);
        }
    };
    // Both arguments are bad here and the id is the one reported, which fixes the order of the
    // checks: id first, then bridge.
    expectArgument("", nullptr, "localPlayerId");
    // An id made of blanks counts as missing, just like an empty one.
    expectArgument(" \t", &_bridge, "localPlayerId");
    expectArgument("p1", nullptr, "replicationBridge");
    // Before Initialize the missing state is reported rather than the null argument. The same call
    // at the end of this test, on an initialised root, gives ArgumentNullError instead.
    EXPECT_THROW(_root->AttachMobileControls(nullptr), Foundation::InvalidOperationError);

    // With both templates missing the local one is named first. Putting it back moves the error on
    // to the remote one, so each failure points at the next thing to set.
    _root->SetLocalPlayerTemplate(nullptr);
    _root->SetPlayerBodyTemplate(nullptr);
    try {
        Start();
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_NE(std::string(error.what()).find("local player template"), std::string::npos);
    }
    _root->SetLocalPlayerTemplate(LocalPlayerTemplate());
    try {
        Start();
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_NE(std::string(error.what()).find("remote player template"), std::string::npos);
    }
    // The refused starts must leave no trace: a subscription left on the bridge would deliver
    // poses twice after the successful start below.
    EXPECT_FALSE(_root->IsInitialized());
    EXPECT_EQ(_bridge.RemotePoseReceived().SubscriberCount(), 0u);

    _root->SetPlayerBodyTemplate(PlayerBodyTemplate());
    Start();
    try {
        Start();
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "PlayerFeatureRoot is already initialized.");
    }
    EXPECT_THROW(_root->AttachMobileControls(nullptr), Foundation::ArgumentNullError);
}

TEST_F(PlayerFeatureRootTest, InitializeBuildsTheAvatarWithItsSplitBody) {
    Engine::SceneObject& parent = _engine.CreateObject("Presentation");
    // Set before Start, since the avatar is created under this parent during Initialize. Without a
    // parent, objects go under the root's own object, as the remote player test checks.
    _root->SetPresentationParent(&parent.GetTransform());
    Start();
    ASSERT_TRUE(_root->IsInitialized());
    LocalPlayerAvatar* avatar = _root->LocalPlayer();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->Object().Name(), "LocalPlayer[p1]");
    EXPECT_EQ(avatar->Object().Parent(), &parent);
    EXPECT_TRUE(avatar->IsInitialized());
    ASSERT_NE(avatar->Body(), nullptr);
    EXPECT_EQ(avatar->Body()->Object().Name(), "PlayerBody");
    EXPECT_EQ(avatar->Body()->Object().Parent(), &avatar->Object());
    // The head layer was named for the split.
    EXPECT_GE(_engine.Layers().NameToLayer(LocalBodyVisibility::HeadLayerName), 0);
    EXPECT_NE(avatar->BodyVisibility(), nullptr);
    EXPECT_EQ(_events, std::vector<std::string>{"local LocalPlayer[p1]"});
    EXPECT_EQ(_root->PoseBridge(), &_bridge);

    RemotePlayerPresenter* body = nullptr;
    // The body lookup includes the local player, while the remote lookup does not. The failed
    // remote lookup must also reset its out parameter: body still points at the avatar's body
    // before that call and is null after it.
    EXPECT_TRUE(_root->TryGetPlayerBody("p1", body));
    EXPECT_EQ(body, avatar->Body());
    EXPECT_FALSE(_root->TryGetRemotePlayer("p1", body));
    EXPECT_EQ(body, nullptr);
}

TEST_F(PlayerFeatureRootTest, RemotePresentersFollowPosesAndRemovals) {
    _bridge.RemotePoseReceived().Raise(Frame("p2", 1));  // before Initialize: ignored
    Start();
    _events.clear();
    _bridge.RemotePoseReceived().Raise(Frame("p1", 1));  // own id
    // A NaN coordinate makes the pose invalid. It has to be dropped before a presenter is made, so
    // "p3" does not even appear in the count.
    PlayerPoseFrame broken(1, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f, 0.0f);
    _bridge.RemotePoseReceived().Raise(RemotePlayerPoseFrame("p3", broken, "Bad"));
    EXPECT_EQ(_root->RemotePlayerCount(), 0u);

    // Three frames give one presenter and one "remote+" event. Sequence 5 creates it, 6 updates
    // pose and name, and 4 is older than 6, so neither its pose nor its name "Old" is taken.
    _bridge.RemotePoseReceived().Raise(Frame("p2", 5, "Ann"));
    _bridge.RemotePoseReceived().Raise(Frame("p2", 6, "Bea", 0.5f));
    _bridge.RemotePoseReceived().Raise(Frame("p2", 4, "Old"));  // rejected: older sequence
    ASSERT_EQ(_root->RemotePlayerCount(), 1u);
    RemotePlayerPresenter* p2 = Remote("p2");
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(p2->Object().Name(), "RemotePlayer[p2]");
    EXPECT_EQ(p2->Object().Parent(), _rootObject);
    EXPECT_EQ(p2->LastSequence(), 6u);
    EXPECT_EQ(p2->DisplayName(), "Bea");
    EXPECT_EQ(_events, std::vector<std::string>{"remote+ p2"});

    _bridge.RemotePoseReceived().Raise(Frame("p0", 1, "Cy", 2.0f));
    std::vector<Vec3> positions;
    _root->AppendPresentedPlayerPositions(positions);
    ASSERT_EQ(positions.size(), 3u);  // local, then "p0" and "p2" in id order
    // Positions are those on display, not the newest received. "p0" stands at its first pose, x
    // 2.0; "p2" has received x 0.5, but no tick has run since, so it still stands at 0.0 from its
    // first pose.
    EXPECT_FLOAT_EQ(positions[1].x, 2.0f);
    EXPECT_FLOAT_EQ(positions[2].x, 0.0f);

    _events.clear();
    // An empty id and an unknown id are ignored without an event; the removal of "p2" alone is
    // recorded.
    _bridge.RemotePlayerRemoved().Raise("");
    _bridge.RemotePlayerRemoved().Raise("p9");
    _bridge.RemotePlayerRemoved().Raise("p2");
    EXPECT_EQ(_events, std::vector<std::string>{"remote- p2"});
    EXPECT_EQ(_root->RemotePlayerCount(), 1u);
    EXPECT_EQ(Remote("p2"), nullptr);
    // The lookup forgets the player at once, but the scene object is checked after a frame has
    // passed, when its destruction has taken effect.
    StepFrames(1);
    EXPECT_EQ(_rootObject->FindChild("RemotePlayer[p2]"), nullptr);

    // A player that comes back gets a new presenter.
    _bridge.RemotePoseReceived().Raise(Frame("p2", 1));
    // Sequence 1 is accepted although the old presenter had reached 6, because the last sequence
    // belongs to the presenter and went away with it.
    EXPECT_NE(Remote("p2"), nullptr);
    EXPECT_EQ(_events.back(), "remote+ p2");
}

TEST_F(PlayerFeatureRootTest, InputBlocksMergeIntoOneState) {
    struct Case {
        const char* Name;
        // std::function lets the table hold both member function pointers, called with the root as
        // first argument, and the lambda used for pausing.
        std::function<void(PlayerFeatureRoot&, bool)> Set;
        bool FilmingAllowed;
        bool SeatedView;
    };
    const std::vector<Case> cases = {
        {"gameplay", &PlayerFeatureRoot::SetGameplayInputBlocked, false, false},
        {"ui", &PlayerFeatureRoot::SetUiInputBlocked, false, false},
        {"application", &PlayerFeatureRoot::SetApplicationInputBlocked, false, false},
        {"filming", &PlayerFeatureRoot::SetFilmingInputBlocked, true, false},
        {"knockdown", &PlayerFeatureRoot::SetKnockdownInputBlocked, false, false},
        {"seated", &PlayerFeatureRoot::SetSeatedInputBlocked, false, true},
        {"paused", [](PlayerFeatureRoot& root, bool on) { root.SetApplicationPaused(on); }, false, false},
    };
    Start();
    EXPECT_FALSE(_root->IsInteractionInputBlocked());
    EXPECT_TRUE(_root->CanControlFilmingCamera());
    EXPECT_FALSE(_root->CanRotateSeatedView());
    // One block is set at a time and cleared before the next, so a result can be traced to a
    // single source. Whichever source is set, the motor pauses and interaction stops; filming
    // camera and seated view differ by source.
    for (const Case& c : cases) {
        c.Set(*_root, true);
        EXPECT_TRUE(_root->IsInteractionInputBlocked()) << c.Name;
        EXPECT_TRUE(Motor().IsPaused()) << c.Name;
        EXPECT_EQ(_root->CanControlFilmingCamera(), c.FilmingAllowed) << c.Name;
        EXPECT_EQ(_root->CanRotateSeatedView(), c.SeatedView) << c.Name;
        c.Set(*_root, false);
        EXPECT_FALSE(_root->IsInteractionInputBlocked()) << c.Name;
        EXPECT_FALSE(Motor().IsPaused()) << c.Name;
    }
    // Seated view only while nothing else stops the player; the filming block does not.
    _root->SetSeatedInputBlocked(true);
    // Seated plus filming keeps the seated view. Adding knockdown takes it away, even though the
    // seated block is still set.
    _root->SetFilmingInputBlocked(true);
    EXPECT_TRUE(_root->CanRotateSeatedView());
    _root->SetKnockdownInputBlocked(true);
    EXPECT_FALSE(_root->CanRotateSeatedView());
    EXPECT_TRUE(_root->IsSeated());
    EXPECT_TRUE(_root->IsKnockedDown());
}

TEST_F(PlayerFeatureRootTest, EveryRefreshWhileBlockedRaisesInteractionInputBlocked) {
    _root->SetUiInputBlocked(true);  // also before Initialize
    EXPECT_EQ(_events, std::vector<std::string>{"blocked"});
    Start();
    _events.clear();
    // The event follows refreshes, not changes of the merged state. With the UI block still set,
    // knockdown on raises "blocked" and knockdown off raises it again. Clearing the UI block
    // leaves nothing blocked and raises nothing, hence two events.
    _root->SetKnockdownInputBlocked(true);
    _root->SetKnockdownInputBlocked(false);
    _root->SetUiInputBlocked(false);
    EXPECT_EQ(_events, (std::vector<std::string>{"blocked", "blocked"}));
    EXPECT_FALSE(Motor().IsPaused());
}

TEST_F(PlayerFeatureRootTest, TickPresentsEveryoneAndEndsWithPresentationTicked) {
    std::vector<float> ticks;
    auto ticked = _root->PresentationTicked().Subscribe([&](float dt) {
        ticks.push_back(dt);
        _events.push_back("ticked");
    });
    // A tick before Initialize must not reach the presentation subscribers.
    _root->Tick(0.1f);  // not initialised
    EXPECT_TRUE(ticks.empty());

    Start();
    _bridge.RemotePoseReceived().Raise(Frame("p2", 1));
    // Cleared after the start and the remote join, so what is recorded from here on comes from the
    // tick under test.
    _bridge.Poses.clear();
    _events.clear();
    _bridge.OnSubmit = [&](const PlayerPoseFrame&) { _events.push_back("pose"); };
    _root->Tick(0.5f);
    // The local pose is sent before PresentationTicked, so its subscribers run after the avatar
    // has finished its step.
    EXPECT_EQ(_events, (std::vector<std::string>{"pose", "ticked"}));
    EXPECT_EQ(ticks, std::vector<float>{0.5f});
    EXPECT_TRUE(_root->HasDisplayCamera());

    // Only the UI block set: the avatar still ticks (and sends), the paused motor moves nothing.
    _root->SetUiInputBlocked(true);
    const Vec3 before = _root->LocalPlayer()->GetTransform().Position();
    _root->Tick(0.5f);
    EXPECT_EQ(ticks.size(), 2u);
    EXPECT_EQ(_root->LocalPlayer()->GetTransform().Position(), before);
    _root->SetUiInputBlocked(false);

    // Pausing stops the whole tick, unlike the UI block above, which still let it through. The
    // count therefore stays at 2.
    _root->SetApplicationPaused(true);
    _root->Tick(0.5f);
    EXPECT_EQ(ticks.size(), 2u);
    _root->SetApplicationPaused(false);
    // The step arrives as 0.25, so the 0.5 passed while paused is dropped rather than added to the
    // next tick.
    _root->Tick(0.25f);
    EXPECT_EQ(ticks.back(), 0.25f);
}

// A presenter that throws in the frame is logged; the presenters bound after it still draw that frame.
TEST_F(PlayerFeatureRootTest, AThrowingPresenterIsLoggedAndTheOthersStillRun) {
    Start();
    std::vector<std::string> ran;
    auto first = _root->PresentationTicked().Subscribe([&](float) { ran.push_back("first"); });
    auto thrower = _root->PresentationTicked().Subscribe(
        [&](float) { throw Foundation::InvalidOperationError("The view has no template."); });
    auto after = _root->PresentationTicked().Subscribe([&](float) { ran.push_back("after"); });
    // Counted relative to the value before, so earlier log entries do not matter. Two ticks add
    // two entries, which shows that the thrower stays subscribed after its first failure.
    const auto before = _logSink->Count(Engine::LogLevel::Exception);
    EXPECT_NO_THROW(_root->Tick(0.1f));
    EXPECT_NO_THROW(_root->Tick(0.1f));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "after", "first", "after"}));
    EXPECT_EQ(_logSink->Count(Engine::LogLevel::Exception), before + 2);
}

TEST_F(PlayerFeatureRootTest, ResumingRestartsRemoteInterpolationFromTheNewestPose) {
    Start();
    for (std::uint32_t sequence = 1; sequence <= 3; ++sequence) {
        _bridge.RemotePoseReceived().Raise(Frame("p2", sequence, "Ann", 0.1f * static_cast<float>(sequence)));
    }
    ASSERT_GT(Remote("p2")->BufferedPoseCount(), 1u);
    _root->SetApplicationPaused(true);
    // Pausing alone leaves the buffer as it was; it shrinks to a single pose on resuming, so
    // movement from before the pause is not played back afterwards.
    EXPECT_GT(Remote("p2")->BufferedPoseCount(), 1u);
    _root->SetApplicationPaused(false);
    EXPECT_EQ(Remote("p2")->BufferedPoseCount(), 1u);
}

TEST_F(PlayerFeatureRootTest, DisplayCullingFollowsTierHysteresisAndOverride) {
    Start();
    // A box of zero size at eye height, so its distance from the camera is simply z and its sign
    // tells front from back.
    auto at = [](float z) { return Engine::Bounds{Vec3(0.0f, 1.6f, z), Vec3(0.0f)}; };
    EXPECT_FALSE(_root->HasDisplayCamera());
    // Without a camera there is nothing to measure from, so even 1000 counts as within; objects
    // stay shown until a tick has found a camera.
    EXPECT_TRUE(_root->WithinDisplayDistance(at(1000.0f), 10.0f, 20.0f, false));  // no camera yet
    // A tick of zero length picks up the camera without moving time on. The test repeats this
    // after changing the tier or the camera.
    _root->Tick(0.0f);
    ASSERT_TRUE(_root->HasDisplayCamera());
    EXPECT_TRUE(_root->IntersectsDisplayView(at(5.0f)));
    EXPECT_FALSE(_root->IntersectsDisplayView(at(-5.0f)));

    struct Case {
        std::int32_t Tier;
        float Distance;
        bool PreviouslyNear;
        bool Within;
    };
    // Tier 0 uses the first limit, 10, and tier 1 the second, 20. Something already near gets
    // about a tenth more: 10.9 stays and 11.1 goes, 21.9 stays and 22.1 goes. Something not yet
    // near must meet the plain limit, so 10.5 is out at tier 0. The gap stops objects at the edge
    // from flickering.
    for (const Case& c : {Case{0, 10.9f, true, true}, Case{0, 11.1f, true, false}, Case{0, 10.5f, false, false},
                          Case{1, 21.9f, true, true}, Case{1, 22.1f, true, false}, Case{1, 19.9f, false, true}}) {
        _root->SetDisplayDistanceTier(c.Tier);
        _root->Tick(0.0f);
        EXPECT_EQ(_root->WithinDisplayDistance(at(c.Distance), 10.0f, 20.0f, c.PreviouslyNear), c.Within)
            << c.Tier << " " << c.Distance;
    }

    // Tier 2 turns culling off: a box behind the camera and one at 1000 both pass.
    _root->SetDisplayDistanceTier(2);
    _root->Tick(0.0f);
    EXPECT_TRUE(_root->IntersectsDisplayView(at(-5.0f)));
    EXPECT_TRUE(_root->WithinDisplayDistance(at(1000.0f), 10.0f, 20.0f, false));

    // An override camera looking back replaces the player's camera.
    _root->SetDisplayDistanceTier(1);
    Engine::SceneObject& filming = _engine.CreateObject("Filming");
    // Half a turn about the vertical axis makes this camera look along negative z, so the two view
    // results swap compared with the player's camera.
    filming.GetTransform().SetRotation(Engine::Euler(0.0f, 180.0f, 0.0f));
    _root->SetPresentationCameraOverride(&filming.AddComponent<Engine::Camera>());
    _root->Tick(0.0f);
    EXPECT_TRUE(_root->IntersectsDisplayView(at(-5.0f)));
    EXPECT_FALSE(_root->IntersectsDisplayView(at(5.0f)));
    // A disabled override does not hand back to the player's camera. There is then no display
    // camera, and the box at 5, culled a moment ago, passes again.
    filming.GetComponent<Engine::Camera>()->SetEnabled(false);
    _root->Tick(0.0f);
    EXPECT_FALSE(_root->HasDisplayCamera());
    EXPECT_TRUE(_root->IntersectsDisplayView(at(5.0f)));
}

TEST_F(PlayerFeatureRootTest, ShutdownClearsEverythingButTheLastingSettings) {
    Start();
    _bridge.RemotePoseReceived().Raise(Frame("p2", 1));
    _bridge.RemotePoseReceived().Raise(Frame("p3", 1));
    // One block of each kind: the application block outlives Shutdown, while the seated block
    // belongs to the session and is cleared.
    _root->SetApplicationInputBlocked(true);
    _root->SetSeatedInputBlocked(true);
    Settings::LocalSettingsData settings;
    settings.JoystickType = 2;
    settings.DisplayDistance = 0;
    _root->ApplyDeviceSettings(settings);
    // Kept because LocalPlayer() is null after Shutdown. The pointer may be read until StepFrames
    // below, when the scene objects go away.
    LocalPlayerAvatar* avatar = _root->LocalPlayer();
    _events.clear();

    _root->Shutdown();
    // Remote players still present get their removal event during Shutdown, so listeners can let
    // go of the presenters as they would after a normal removal.
    EXPECT_EQ(_events, (std::vector<std::string>{"remote- p2", "remote- p3"}));
    EXPECT_FALSE(_root->IsInitialized());
    EXPECT_EQ(_root->LocalPlayer(), nullptr);
    EXPECT_FALSE(avatar->IsInitialized());
    EXPECT_EQ(_root->RemotePlayerCount(), 0u);
    EXPECT_EQ(_root->PoseBridge(), nullptr);
    EXPECT_EQ(_bridge.RemotePoseReceived().SubscriberCount(), 0u);
    EXPECT_EQ(_bridge.RemotePlayerRemoved().SubscriberCount(), 0u);
    EXPECT_FALSE(_root->IsSeated());
    EXPECT_TRUE(_root->IsInteractionInputBlocked());  // the application block stays
    EXPECT_EQ(_root->JoystickType(), 2);
    EXPECT_EQ(_root->DisplayDistanceTier(), 0);
    StepFrames(1);
    EXPECT_EQ(_rootObject->ChildCount(), 0u);

    _root->Shutdown();  // again: nothing
    // The block that survived has to be lifted by its owner. After that the same root and bridge
    // can be initialised again.
    _root->SetApplicationInputBlocked(false);
    Start();
    EXPECT_TRUE(_root->IsInitialized());
    EXPECT_EQ(_events.back(), "local LocalPlayer[p1]");
}

TEST_F(PlayerFeatureRootTest, ShutdownClearsAnInitializationThatFailedPartWay) {
    // This body has the presenter but nothing to split, so Initialize passes its argument and
    // template checks and fails later, while it is building the avatar.
    _root->SetPlayerBodyTemplate(std::make_shared<const Engine::ObjectTemplate>(
        "Bare", [](Engine::SceneObject& root) { root.AddComponent<RemotePlayerPresenter>(); }));
    EXPECT_THROW(Start(), Foundation::ArgumentError);  // the body cannot be split
    EXPECT_FALSE(_root->IsInitialized());
    // Shutdown has to clean up although IsInitialized is false here, so that flag alone cannot
    // decide whether there is work. Otherwise the half-built avatar would remain under the root.
    _root->Shutdown();
    EXPECT_EQ(_bridge.RemotePoseReceived().SubscriberCount(), 0u);
    StepFrames(1);
    EXPECT_EQ(_rootObject->ChildCount(), 0u);
    _root->SetPlayerBodyTemplate(PlayerBodyTemplate());
    Start();
    EXPECT_TRUE(_root->IsInitialized());
}

class PlayerFeatureRootControlsTest : public Ui::Testing::UiRootTest {
protected:
    Testing::RecordingPoseBridge _bridge;
    // Named differently from the other fixture's member because _root here is the UI root from the
    // base class.
    PlayerFeatureRoot* _players = nullptr;

    void SetUp() override {
        UiRootTest::SetUp();
        // The catalog has to be given to the UI root before a test can show MobilePlayerControls
        // from it.
        Initialize({std::make_shared<Ui::UiViewCatalog>(
            "Player", std::vector<Ui::UiViewCatalog::Entry>{{MobilePlayerControlsTemplate()}})});
        _players = &_engine.CreateObject("Players").AddComponent<PlayerFeatureRoot>();
        _players->SetLocalPlayerTemplate(LocalPlayerTemplate());
        _players->SetPlayerBodyTemplate(PlayerBodyTemplate());
        _players->Initialize("p1", &_bridge, Vec3(0.0f), Engine::IdentityRotation());
    }
};

TEST_F(PlayerFeatureRootControlsTest, AttachReplaysThePresentationAndBlocksDisableTheControls) {
    // These calls come before any controls are attached, so the root must remember them and apply
    // them on attaching.
    _players->SetDropControlVisible(true);
    _players->SetSecondaryInteractionControl(true, "Throw");
    _players->SetUiInputBlocked(true);
    auto& controls = _root->Show<MobilePlayerControls>();
    StepFrames(1);
    _players->AttachMobileControls(&controls);
    EXPECT_EQ(_players->BoundMobileControls(), &controls);
    // Attaching also registers the joystick with the avatar's input source, once.
    EXPECT_EQ(_players->LocalPlayer()->InputSource()->MobileMoveControlCount(), 1u);
    EXPECT_TRUE(controls.DropControl()->ActiveSelf());
    EXPECT_TRUE(controls.SecondaryControl()->ActiveSelf());
    auto* group = controls.Object().GetComponent<Engine::CanvasGroup>();
    ASSERT_NE(group, nullptr);
    // The UI block set before attaching already applies: the group's interactable flag is off,
    // although the drop and secondary controls are active.
    EXPECT_FALSE(group->Interactable());

    _players->SetUiInputBlocked(false);
    EXPECT_TRUE(group->Interactable());
    _players->SetDropControlVisible(false);
    EXPECT_FALSE(controls.DropControl()->ActiveSelf());

    // Shutdown must drop the bound controls, since the view belongs to the UI root and has a
    // lifetime of its own.
    _players->Shutdown();
    EXPECT_EQ(_players->BoundMobileControls(), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Player::Client
