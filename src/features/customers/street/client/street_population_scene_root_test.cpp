/*
 * Drives a StreetPopulationSceneRoot as a client would: commits in the wire format go into a
 * replica, the root turns them into figures under the street object, and raising the presentation
 * event stands for a frame. The fixture listens to the root before binding it, so a test can
 * decide what the replica already holds at Bind, which arrives as a snapshot, and what comes later
 * as a live event. Results are read back as walkers and figures. A raised frame does not step the
 * engine, so tests that expect an object to be gone also call StepFrames.
 */
#include "features/customers/street/client/street_population_scene_root.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/physics/collider.hpp"
#include "engine/core/scene_manager.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/customers/motion/client/customer_seasonal_look.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

namespace Wire = Shared::StreetPopulationWire;
using Engine::Vec3;
using Shared::StreetPedestrianState;

// Builds a pedestrian at the start of a straight 10 m path along +x, walking at 1 m/s towards
// corner 1. The number sets id, z and seed: Walker(2) is "pedestrian.2" at (0, 0, 2) with seed
// 102. Expected x values in the tests are therefore simply the seconds walked.
StreetPedestrianState Walker(int number, std::uint32_t revision = 1) {
    StreetPedestrianState state;
    state.Id = "pedestrian." + std::to_string(number);
    state.Revision = revision;
    state.VisualSeed = 100u + static_cast<std::uint64_t>(number);
    state.Position = {0.0f, 0.0f, static_cast<float>(number)};
    state.Path = {{0.0f, 0.0f, static_cast<float>(number)}, {10.0f, 0.0f, static_cast<float>(number)}};
    state.NextCorner = 1;
    state.Speed = 1.0f;
    return state;
}

std::string Event(const StreetPedestrianState& state, bool removed = false) {
    return Wire::Write(Shared::StreetPopulationCommit{removed, state});
}

// The seven street points are children of `street`, which is why seven children are left after
// Unbind. `settings` holds plain pointers to them, so a test can copy the settings and spoil one
// entry without touching the scene.
class StreetPopulationSceneRootTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto scene = _engine.Scenes().ActiveScene();
        street = &scene.CreateObject("Street");
        const auto point = [&](const char* name, Vec3 at) {
            auto& object = street->CreateChild(name);
            object.GetTransform().SetPosition(at);
            return &object;
        };
        settings.SpawnPoint = point("Spawn", {-5, 0, 0});
        settings.DespawnPoint = point("Despawn", {15, 0, 0});
        settings.Route = {point("A", {0, 0, 0}), point("B", {10, 0, 0})};
        settings.AdditionalRoutes = {{"back", {point("C", {0, 0, 5}), point("D", {5, 0, 5}), point("E", {10, 0, 5})}}};
        root = std::make_unique<StreetPopulationSceneRoot>(*street, settings);
        // Subscribing before Bind lets the list record the snapshot figures, which are presented
        // while Bind runs; the suffix tells them from figures of later events.
        subscriptions.push_back(root->StatePresented().Subscribe(
            [this](const StreetPedestrianState& state, Engine::SceneObject*, bool fromSnapshot) {
                presented.push_back(state.Id + (fromSnapshot ? "/snapshot" : ""));
            }));
        subscriptions.push_back(
            root->ViewRemoved().Subscribe([this](const std::string& id) { removed.push_back(id); }));
    }

    void Bind() { root->Bind(catalog, &presentation, replica); }

    // A game camera at (0, 1, -10) looking along +z at the street.
    Engine::Camera& AddCamera() {
        // The root is built in SetUp, before this camera exists, so tests follow with
        // LookForCameras.
        auto& object = _engine.Scenes().ActiveScene().CreateObject("Camera");
        object.GetTransform().SetPosition({0, 1, -10});
        return object.AddComponent<Engine::Camera>();
    }
    // A wall across the view at z = -5, drawn with a material of `queue` (none: no renderer).
    Engine::SceneObject& AddWall(std::optional<int> queue) {
        auto& wall = _engine.Scenes().ActiveScene().CreateObject("Wall");
        wall.GetTransform().SetPosition({0, 1, -5});
        // The line from the camera at (0, 1, -10) to (0, 0, 0) crosses z = -5 at y = 0.5, well
        // inside the wall. The collider is thus in the way each time, and the result turns on how
        // the wall is drawn.
        wall.AddComponent<Engine::Physics::BoxCollider>(Vec3(40, 20, 0.2f));
        if (queue) {
            wall.AddComponent<Engine::MeshRenderer>().SetSharedMaterial(Material(*queue));
        }
        return wall;
    }
    static std::shared_ptr<Engine::Material> Material(int queue) {
        auto material = std::make_shared<Engine::Material>(std::make_shared<Engine::Shader>("Unlit"));
        material->SetRenderQueue(queue);
        return material;
    }
    // The failed expectation does not end the test, so some position has to come back; (-1, -1,
    // -1) is one that no walker here reaches.
    Vec3 Shown(int number) {
        Engine::SceneObject* figure = nullptr;
        EXPECT_TRUE(root->TryGetCharacter("pedestrian." + std::to_string(number), figure));
        return figure ? figure->GetTransform().Position() : Vec3(-1.0f);
    }
    void Frames(int count, float seconds) {
        for (int i = 0; i < count; ++i) {
            presentation.Raise(seconds);
        }
    }

    Engine::SceneObject* street = nullptr;
    StreetPopulationSceneSettings settings;
    std::unique_ptr<StreetPopulationSceneRoot> root;
    std::shared_ptr<StandInStreetCharacterCatalog> catalog = std::make_shared<StandInStreetCharacterCatalog>();
    std::shared_ptr<StreetPopulationReplica> replica = std::make_shared<StreetPopulationReplica>();
    Foundation::Event<float> presentation;
    std::vector<Foundation::Subscription> subscriptions;
    std::vector<std::string> presented;
    std::vector<std::string> removed;
};

TEST_F(StreetPopulationSceneRootTest, BindChecksTheStreetSettings) {
    struct Case {
        const char* Name;
        std::function<void(StreetPopulationSceneSettings&)> Change;
        std::string Error;
    };
    // Each case spoils one setting in a copy of the valid ones, so the message comes from that
    // check alone. The case with the missing point keeps all three entries of its route, which
    // separates the null check from the length check.
    const std::vector<Case> cases = {
        {"no spawn portal", [](auto& s) { s.SpawnPoint = nullptr; }, "Missing concealed street portals."},
        {"no despawn portal", [](auto& s) { s.DespawnPoint = nullptr; }, "Missing concealed street portals."},
        {"short route", [](auto& s) { s.Route.pop_back(); }, "Street routes must have explicit endpoints."},
        {"short extra route", [](auto& s) { s.AdditionalRoutes[0].Points.resize(1); },
         "Street routes must have explicit endpoints."},
        {"missing point", [](auto& s) { s.AdditionalRoutes[0].Points[1] = nullptr; }, "Missing street route point."},
    };
    for (const auto& c : cases) {
        auto changed = settings;
        c.Change(changed);
        // Built outside the try block: the constructor accepts faulty settings, and Bind is what
        // refuses them.
        StreetPopulationSceneRoot bad(*street, changed);
        try {
            bad.Bind(catalog, &presentation, replica);
            ADD_FAILURE() << c.Name;
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_EQ(std::string(error.what()), c.Error) << c.Name;
        }
    }
    EXPECT_THROW(root->Bind(nullptr, &presentation, replica), Foundation::ArgumentNullError);
    EXPECT_THROW(root->Bind(catalog, nullptr, replica), Foundation::ArgumentNullError);
    // Route 0 is `Route` and the additional ones follow, so index 1 is "back" and its reversed
    // corners run E, D, C. An index past the last gives an empty path instead of an error.
    EXPECT_EQ(root->RouteCount(), 2);
    EXPECT_EQ(root->MaximumPedestrians(), 6);
    EXPECT_EQ(root->CaptureRoute(1, true), (std::vector<Shared::StreetPoint>{{10, 0, 5}, {5, 0, 5}, {0, 0, 5}}));
    EXPECT_EQ(root->CaptureRoute(0, false), (std::vector<Shared::StreetPoint>{{0, 0, 0}, {10, 0, 0}}));
    EXPECT_TRUE(root->CaptureRoute(2, false).empty());
    street->GetTransform().SetPosition({1, 0, 0});
    EXPECT_EQ(root->TutorialWaitingPosition(), Vec3(17, 0, -29));
}

TEST_F(StreetPopulationSceneRootTest, OneFigurePerPedestrianFollowsTheReplica) {
    replica->Apply(Event(Walker(1)));
    Bind();
    EXPECT_EQ(presented, std::vector<std::string>{"pedestrian.1/snapshot"});
    replica->Apply(Event(Walker(2)));
    EXPECT_EQ(presented.back(), "pedestrian.2");
    ASSERT_EQ(root->WalkerCount(), 2u);
    EXPECT_EQ(root->ActivePedestrianCount(), 2);
    Engine::SceneObject* figure = nullptr;
    ASSERT_TRUE(root->TryGetCharacter("pedestrian.2", figure));
    EXPECT_EQ(figure->Name(), "Pedestrian[pedestrian.2]");
    EXPECT_EQ(figure->Parent(), street);
    ASSERT_NE(figure->FindChild("Visual"), nullptr);
    EXPECT_GT(figure->FindChild("Visual")->ChildCount(), 0u);
    EXPECT_EQ(figure->GetTransform().Position(), Vec3(0, 0, 2));

    // Frames walk the figures along their paths by the shared rule.
    Frames(5, 0.1f);
    EXPECT_NEAR(Shown(1).x, 0.5f, 1e-5f);
    EXPECT_TRUE(root->TryGetWalker("pedestrian.1")->Moving);

    // An event with the same revision changes nothing shown; a new revision is taken over.
    const auto count = presented.size();
    replica->Apply(Event(Walker(2, 2)));
    EXPECT_EQ(presented.size(), count + 1);
    EXPECT_EQ(root->TryGetWalker("pedestrian.2")->Age, 0.0f);

    // A removed pedestrian stands until out of sight, then its figure goes.
    auto& camera = AddCamera();
    // The camera has to be known before the removal, since without one a removed figure goes on
    // the next frame. It faces the walker at (0.5, 0, 1), so the figure has to stay for now.
    root->LookForCameras();
    // Fetched now because TryGetCharacter refuses a removed pedestrian, while TryGetWalker still
    // returns the walker until its view is gone.
    ASSERT_TRUE(root->TryGetCharacter("pedestrian.1", figure));
    Engine::ObjectRef<Engine::SceneObject> gone(figure);
    replica->Apply(Event(Walker(1), true));
    const auto at = root->TryGetWalker("pedestrian.1")->Root->GetTransform().Position();
    Frames(3, 0.1f);
    EXPECT_TRUE(root->TryGetWalker("pedestrian.1")->Removed);
    EXPECT_FALSE(root->TryGetWalker("pedestrian.1")->Moving);
    EXPECT_EQ(root->TryGetWalker("pedestrian.1")->Root->GetTransform().Position(), at);
    EXPECT_FALSE(root->TryGetCharacter("pedestrian.1", figure));
    camera.Object().GetTransform().SetEulerAngles({0, 180, 0});  // looks away
    // With the view turned to -z the figure is concealed, so this frame drops it and the engine
    // step completes the destruction that `gone` watches. Pedestrian 2 is out of view as well but
    // not removed, so it stays.
    Frames(1, 0.1f);
    StepFrames(1);
    EXPECT_EQ(removed, std::vector<std::string>{"pedestrian.1"});
    EXPECT_FALSE(gone);
    EXPECT_EQ(root->WalkerCount(), 1u);

    // Unbinding also takes down the figure that is still walking and reports it through
    // ViewRemoved.
    root->Unbind();
    StepFrames(1);
    EXPECT_EQ(removed, (std::vector<std::string>{"pedestrian.1", "pedestrian.2"}));
    EXPECT_EQ(street->ChildCount(), 7u);  // only the street points are left
    EXPECT_EQ(root->ActivePedestrianCount(), 0);
}

TEST_F(StreetPopulationSceneRootTest, PredictionRunsOneAndAHalfSecondsPastTheLastUpdate) {
    replica->Apply(Event(Walker(1)));
    Bind();
    const auto* animator = root->TryGetWalker("pedestrian.1")->Animator;
    ASSERT_NE(animator, nullptr);
    // The scene root places the figure itself; root motion from a clip would move it a second
    // time.
    EXPECT_FALSE(animator->ApplyRootMotion());
    EXPECT_EQ(animator->CullingMode(), Engine::Animation::AnimatorCullingMode::AlwaysAnimate);
    const auto isMoving = Engine::Animation::Animator::Hash("IsMoving");
    EXPECT_TRUE(animator->GetBool(isMoving));
    EXPECT_EQ(animator->GetFloat(Engine::Animation::Animator::Hash("MoveY")), 1.0f);
    // Twenty frames at speed 1 would reach x = 2, but prediction stops 1.5 s after the last
    // update, so the walker halts at 1.5 and the animator goes back to standing.
    Frames(20, 0.1f);  // 2 s without an update
    EXPECT_NEAR(Shown(1).x, 1.5f, 1e-4f);
    EXPECT_FALSE(root->TryGetWalker("pedestrian.1")->Moving);
    EXPECT_FALSE(animator->GetBool(isMoving));

    // A pose restarts the prediction without a jump; its correction is worked off at most at half the speed.
    Shared::StreetPopulationPose pose{{{"pedestrian.1", 1, {0.5f, 0.0f, 1.0f}, 1}}};
    // The pose puts the walker at x = 0.5 while the figure is shown at 1.5. The difference of 1.0
    // goes into Offset, so position plus offset is unchanged at this moment.
    root->ApplyPose(&pose);
    EXPECT_NEAR(Shown(1).x, 1.5f, 1e-4f);
    EXPECT_NEAR(root->TryGetWalker("pedestrian.1")->Offset.x, 1.0f, 1e-4f);
    float previous = Shown(1).x;
    for (int i = 0; i < 10; ++i) {
        Frames(1, 0.1f);
        // The smallest step is 0.1 - 0.05 = 0.05, so the figure slows down but does not walk
        // backwards. Ten frames are 1 s, still inside the prediction time, which is why the walker
        // is moving afterwards.
        const float step = Shown(1).x - previous;  // walk (+0.1) minus correction (at most 0.05)
        EXPECT_GE(step, 0.1f - 0.05f - 1e-4f);
        previous = Shown(1).x;
    }
    EXPECT_TRUE(root->TryGetWalker("pedestrian.1")->Moving);
    EXPECT_TRUE(animator->GetBool(isMoving));
}

TEST_F(StreetPopulationSceneRootTest, UnfitPosesAreIgnored) {
    // Revision 3 leaves room for an older one. The poses for this walker move x from 0 to 1, so
    // one taken by mistake would show in State.
    replica->Apply(Event(Walker(1, 3)));
    Bind();
    const auto before = root->TryGetWalker("pedestrian.1");
    using Pose = Shared::StreetPedestrianPose;
    // Each entry but the empty one has a single fault. The path has corners 0 and 1: 0 is the
    // start, already left behind, and 3 is out of range. The nine poses would each be valid alone,
    // which shows that an oversized message is dropped whole instead of being taken in part.
    std::vector<Shared::StreetPopulationPose> poses = {
        {{Pose{"pedestrian.1", 2, {1, 0, 1}, 1}}},                      // older revision
        {{Pose{"pedestrian.1", 3, {1, 0, 1}, 0}}},                      // next corner 0
        {{Pose{"pedestrian.1", 3, {1, 0, 1}, 3}}},                      // beyond the path
        {{Pose{"pedestrian.1", 3, {1, 0}, 1}}},                         // not a point
        {{Pose{"pedestrian.9", 3, {1, 0, 1}, 1}}},                      // unknown
        {{Pose{"customer.1", 3, {1, 0, 1}, 1}}},                        // not a pedestrian
        {std::vector<Pose>(9, Pose{"pedestrian.1", 3, {1, 0, 1}, 1})},  // too many
        {},
    };
    for (const auto& pose : poses) {
        root->ApplyPose(&pose);
        EXPECT_EQ(root->TryGetWalker("pedestrian.1")->State, before->State);
    }
    root->ApplyPose(nullptr);
    replica->Apply(Event(Walker(1), true));
    // Revision, corner and position are right this time; the pose is ignored because the
    // pedestrian has been removed.
    Shared::StreetPopulationPose late{{Pose{"pedestrian.1", 3, {1, 0, 1}, 1}}};
    root->ApplyPose(&late);
    EXPECT_EQ(root->TryGetWalker("pedestrian.1")->State, before->State);
}

TEST_F(StreetPopulationSceneRootTest, ConcealmentFollowsTheCamerasAndOpaqueWalls) {
    const Shared::StreetPoint point{0, 0, 0};
    EXPECT_FALSE(root->IsConcealed(point));  // no camera at all
    auto& camera = AddCamera();
    root->LookForCameras();
    EXPECT_FALSE(root->IsConcealed(point));
    EXPECT_TRUE(root->IsConcealed({0, 0, -20}));  // behind the camera
    EXPECT_TRUE(root->IsConcealed({0, 0, 300}));  // beyond the far plane
    EXPECT_TRUE(root->IsConcealed({300, 0, 0}));  // outside the view

    // Cameras that do not take part: disabled, not a game camera, not drawing layer 0.
    camera.SetEnabled(false);
    // A camera that is known but does not watch leaves the point concealed, unlike having no
    // camera at all, which answered false above.
    EXPECT_TRUE(root->IsConcealed(point));
    camera.SetEnabled(true);
    camera.SetKind(Engine::CameraKind::Preview);
    EXPECT_TRUE(root->IsConcealed(point));
    camera.SetKind(Engine::CameraKind::Game);
    camera.SetCullingMask(~1u);
    EXPECT_TRUE(root->IsConcealed(point));
    camera.SetCullingMask(~0u);

    // A collider alone does not hide a point: the wall also needs an enabled renderer with an
    // opaque material. Queue 2000 counts as opaque, 2500 does not.
    auto& opaque = AddWall(2000);
    EXPECT_TRUE(root->IsConcealed(point));
    opaque.GetComponent<Engine::MeshRenderer>()->SetEnabled(false);
    EXPECT_FALSE(root->IsConcealed(point));
    opaque.DestroyImmediate();
    auto& transparent = AddWall(2500);
    EXPECT_FALSE(root->IsConcealed(point));
    transparent.DestroyImmediate();

    // A bare collider hides through its portal occluder's renderer.
    auto& bare = AddWall(std::nullopt);
    EXPECT_FALSE(root->IsConcealed(point));
    auto& look = _engine.Scenes().ActiveScene().CreateObject("PortalLook");
    auto& renderer = look.AddComponent<Engine::MeshRenderer>();
    renderer.SetSharedMaterial(Material(2000));
    auto occluded = settings;
    occluded.PortalOccluders = {{bare.GetComponent<Engine::Physics::BoxCollider>(), &renderer}};
    // A second root, since occluders come in with the settings. It is built after the camera and
    // answers without Bind or a call to LookForCameras.
    StreetPopulationSceneRoot portal(*street, occluded);
    EXPECT_TRUE(portal.IsConcealed(point));
}

TEST_F(StreetPopulationSceneRootTest, AdmittedFiguresAreHandedOverOnlyWhenRemovedWithTheirSeed) {
    replica->Apply(Event(Walker(1)));
    Bind();
    Engine::SceneObject* figure = nullptr;
    // Seed 101 is Walker(1)'s own, so this refusal comes from the missing removal and the next one
    // from the seed. A refused call leaves the walker in place for another try.
    EXPECT_FALSE(root->TryTakeAdmittedCharacter("pedestrian.1", 101, figure));  // still on the street
    replica->Apply(Event(Walker(1), true));
    EXPECT_FALSE(root->TryTakeAdmittedCharacter("pedestrian.1", 102, figure));  // wrong seed
    EXPECT_EQ(root->WalkerCount(), 1u);
    // No frame may run between the removal and this call: the test has no camera, so the next
    // frame would drop the figure. Listeners hear of the handover as a removal, though the figure
    // lives on.
    ASSERT_TRUE(root->TryTakeAdmittedCharacter("pedestrian.1", 101, figure));
    ASSERT_NE(figure, nullptr);
    Engine::ObjectRef<Engine::SceneObject> kept(figure);
    EXPECT_EQ(root->WalkerCount(), 0u);
    EXPECT_EQ(removed, std::vector<std::string>{"pedestrian.1"});
    root->Unbind();
    StepFrames(1);
    EXPECT_TRUE(kept);  // the customer presentation owns it now
}

TEST_F(StreetPopulationSceneRootTest, WithoutAnyCameraARemovedFigureGoesOnTheNextFrame) {
    replica->Apply(Event(Walker(1)));
    Bind();
    Engine::SceneObject* figure = nullptr;
    ASSERT_TRUE(root->TryGetCharacter("pedestrian.1", figure));
    Engine::ObjectRef<Engine::SceneObject> gone(figure);
    replica->Apply(Event(Walker(1), true));
    EXPECT_EQ(root->WalkerCount(), 1u) << "the customer presentation may still take it this frame";
    // Without a camera IsConcealed answers false, so waiting for concealment would keep the figure
    // standing for good. Having no camera is therefore a case of its own.
    Frames(1, 0.1f);
    StepFrames(1);
    EXPECT_EQ(root->WalkerCount(), 0u) << "a device nobody watches keeps no standing figures";
    EXPECT_EQ(removed, std::vector<std::string>{"pedestrian.1"});
    EXPECT_FALSE(gone);
}

TEST_F(StreetPopulationSceneRootTest, TalkingAndInterruptedWalkersStandStill) {
    replica->Apply(Event(Walker(1)));
    auto down = Walker(2);
    down.Interrupted = true;
    down.Hit = 3;
    replica->Apply(Event(down));
    Bind();
    EXPECT_FALSE(root->TryGetWalker("pedestrian.2")->Moving);
    // Seen from (0, 0, 1) the target lies along +z, at a right angle to the path's +x, so facing
    // the speaker and facing the way can be told apart.
    root->ConversationLookTarget = [](std::string_view id) -> std::optional<Vec3> {
        return id == "pedestrian.1" ? std::optional(Vec3(0, 0, 10)) : std::nullopt;
    };
    Frames(10, 0.1f);
    EXPECT_EQ(Shown(1), Vec3(0, 0, 1));
    // Talking uses up no prediction time: the age is still zero after a second of frames.
    EXPECT_EQ(root->TryGetWalker("pedestrian.1")->Age, 0.0f);
    EXPECT_FALSE(root->TryGetWalker("pedestrian.1")->Moving);
    Engine::SceneObject* figure = nullptr;
    ASSERT_TRUE(root->TryGetCharacter("pedestrian.1", figure));
    EXPECT_NEAR(Engine::Angle(figure->GetTransform().Rotation(), Engine::LookRotation({0, 0, 1})), 0.0f, 0.1f);
    EXPECT_EQ(Shown(2), Vec3(0, 0, 2));

    // Walking again, the figure turns towards its way (+x) by at most 360 degrees a second.
    root->ConversationLookTarget = nullptr;
    // One frame turns 360 * 0.1 = 36 of the 90 degrees. The remaining 54 need two more frames, so
    // the five that follow are enough to finish the turn.
    Frames(1, 0.1f);
    EXPECT_NEAR(Engine::Angle(figure->GetTransform().Rotation(), Engine::LookRotation({0, 0, 1})), 36.0f, 0.5f);
    Frames(5, 0.1f);
    EXPECT_NEAR(Engine::Angle(figure->GetTransform().Rotation(), Engine::LookRotation({1, 0, 0})), 0.0f, 0.1f);
    // An interrupted walker is not handed over as a customer.
    replica->Apply(Event(down, true));
    // The seed is right and the pedestrian removed, so the interruption is what refuses the
    // handover. Its figure also stays through the tick of zero seconds that follows.
    EXPECT_FALSE(root->TryTakeAdmittedCharacter("pedestrian.2", down.VisualSeed, figure));
    root->Tick(0.0f);
    EXPECT_EQ(root->WalkerCount(), 2u);
}

// A figure of one drawn part under a humanoid animator whose head bone is the "Head" child.
class HumanoidStreetCatalog final : public IStreetCharacterCatalog {
public:
    // The seed is ignored, so the figures are built alike and differ only by the seasonal look put
    // on them.
    void BuildCharacter(std::uint64_t, Engine::SceneObject& visual) override {
        auto& animator = visual.AddComponent<Engine::Animation::Animator>();
        animator.SetIsHuman(true);
        auto& head = visual.CreateChild("Head");
        head.GetTransform().SetLocalPosition({0.0f, 1.6f, 0.0f});
        animator.SetBoneTransform(Engine::Animation::HumanBone::Head, &head);
        visual.CreateChild("Body").AddComponent<Engine::MeshRenderer>().SetSharedMaterial(Clothes);
    }
    std::shared_ptr<const Engine::Animation::AnimatorController> LocomotionController() const override {
        return nullptr;
    }
    // One material shared by the figures of this catalog, so a test can compare pointers to see
    // that a figure has its own clothes back.
    std::shared_ptr<Engine::Material> Clothes =
        std::make_shared<Engine::Material>(std::make_shared<Engine::Shader>("Pellowick/Lit"), "Clothes");
};

// The first visual seed from 1 up whose look roll lies in [from, to).
std::uint64_t SeedRolling(int from, int to) {
    // The search has no upper limit: the range must contain a value that SeasonalRoll can give, or
    // it does not end. `to` is left out, so (0, 30) and (30, 50) do not overlap.
    for (std::uint64_t seed = 1;; ++seed) {
        const int roll = CustomerSeasonalLookRule::SeasonalRoll(seed);
        if (roll >= from && roll < to) {
            return seed;
        }
    }
}

TEST_F(StreetPopulationSceneRootTest, PassersByWearTheSeasonalLookTheirSeedRolls) {
    auto humanoids = std::make_shared<HumanoidStreetCatalog>();
    catalog.reset();
    root->Bind(humanoids, &presentation, replica);
    // Pumpkin heads for rolls 0 to 29, ghosts for 30 to 49 (with a ghost material), nobody else.
    const std::uint64_t seeds[] = {SeedRolling(0, 30), SeedRolling(30, 50), SeedRolling(50, 100)};
    for (int i = 0; i < 3; ++i) {
        auto state = Walker(i + 1);
        state.VisualSeed = seeds[i];
        replica->Apply(Event(state));
    }
    // The variants below copy this profile and change one thing each. A copy shares the
    // HeadTemplate pointer, so noGhosts counts as the same head and otherHead as a new one.
    auto ghostly = std::make_shared<SeasonalLookAssets>();
    ghostly->HeadTemplate = std::make_shared<Engine::ObjectTemplate>("pumpkin", [](Engine::SceneObject&) {});
    ghostly->GhostMaterial =
        std::make_shared<Engine::Material>(std::make_shared<Engine::Shader>("Pellowick/Ghost"), "Ghost");
    auto noGhosts = std::make_shared<SeasonalLookAssets>(*ghostly);
    noGhosts->GhostMaterial = nullptr;
    auto disabled = std::make_shared<SeasonalLookAssets>(*ghostly);
    disabled->EventEnabled = false;
    auto otherHead = std::make_shared<SeasonalLookAssets>(*ghostly);
    otherHead->HeadTemplate = std::make_shared<Engine::ObjectTemplate>("pumpkin.2", [](Engine::SceneObject&) {});

    enum Look { None, Pumpkin, Ghost };
    struct Case {
        const char* Name;
        std::shared_ptr<const SeasonalLookAssets> Profile;
        bool Active;
        Look Looks[3];
    };
    // The order matters: the same three walkers go through the cases in turn, so each case also
    // checks the change from the one before. The ghost of the first case has to get its clothes
    // back in the second, and the pumpkin has to come off in the third.
    const Case cases[] = {
        {"the event's looks show", ghostly, true, {Pumpkin, Ghost, None}},
        {"a profile without a ghost material", noGhosts, true, {Pumpkin, None, None}},
        {"the looks not showing yet", ghostly, false, {None, None, None}},
        {"the profile's event switched off", disabled, true, {None, None, None}},
        {"another head template", otherHead, true, {Pumpkin, Ghost, None}},
        {"no profile", nullptr, true, {None, None, None}},
    };
    const Engine::ObjectTemplate* lastHead = nullptr;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        // The last two arguments are the widths of neighbouring bands: a roll of 35 falls past the
        // first 30 and into the next 20, while 50 lies beyond both.
        root->SetSeasonalAppearance(test.Profile, test.Active, 30, 20);
        for (int i = 0; i < 3; ++i) {
            const auto walker = root->TryGetWalker("pedestrian." + std::to_string(i + 1));
            ASSERT_TRUE(walker.has_value());
            EXPECT_EQ(walker->Pumpkin != nullptr, test.Looks[i] == Pumpkin) << "walker " << i + 1;
            EXPECT_EQ(walker->Ghost != nullptr, test.Looks[i] == Ghost) << "walker " << i + 1;
            auto* body = walker->Root->GetComponentInChildren<Engine::MeshRenderer>(true);
            ASSERT_NE(body, nullptr);
            const auto& material = body->SharedMaterials().at(0);
            EXPECT_EQ(material->GetShader()->Name(), test.Looks[i] == Ghost ? "Pellowick/Ghost" : "Pellowick/Lit");
            if (test.Looks[i] == Ghost) {
                EXPECT_EQ(walker->Ghost->Template(), test.Profile->GhostMaterial);
                EXPECT_EQ(body->Shadows(), Engine::ShadowMode::Off);
            } else {
                EXPECT_EQ(material, humanoids->Clothes) << "the plain figure has its own clothes back";
            }
            if (test.Looks[i] == Pumpkin) {
                ASSERT_NE(walker->Pumpkin->Pumpkin(), nullptr);
                EXPECT_TRUE(walker->Pumpkin->IsVisible());
                // The two cases before "another head template" show no pumpkin, so lastHead still
                // holds the first template there and the check runs. For noGhosts the pointer is
                // the same and the check is skipped.
                if (lastHead != nullptr && lastHead != test.Profile->HeadTemplate.get()) {
                    EXPECT_EQ(walker->Pumpkin->Pumpkin()->Name().find("pumpkin.2"), 0u)
                        << "a new template puts on a new head: " << walker->Pumpkin->Pumpkin()->Name();
                }
                lastHead = test.Profile->HeadTemplate.get();
            }
        }
    }
    // The frames keep the looks as set; a passer-by admitted as a customer takes its head along.
    root->SetSeasonalAppearance(ghostly, true, 30, 20);
    Frames(3, 0.1f);
    StepFrames(1);  // the looks taken off are gone
    auto pumpkin = root->TryGetWalker("pedestrian.1");
    ASSERT_TRUE(pumpkin && pumpkin->Pumpkin != nullptr);
    // Kept to compare with the component on the figure handed over: the same head must go along,
    // not a newly built one.
    auto* head = pumpkin->Pumpkin;
    auto state = Walker(1);
    state.VisualSeed = seeds[0];
    // The removal repeats the rolled seed, not the 101 that Walker fills in, because the handover
    // checks the seed.
    replica->Apply(Event(state, true));
    Engine::SceneObject* figure = nullptr;
    ASSERT_TRUE(root->TryTakeAdmittedCharacter("pedestrian.1", seeds[0], figure));
    EXPECT_EQ(figure->GetComponent<CustomerPumpkinHead>(), head);
    // Unbinding puts the looks away with the figures and forgets the event.
    root->Unbind();
    EXPECT_FALSE(root->SeasonalActive());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
