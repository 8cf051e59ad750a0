/*
 * Runs AssistedInteractionSelector against box colliders in a test engine, with expected hit
 * points that follow from box positions and sizes. The tests build a scene with MakeTarget and
 * MakeCollider, then call the fixture's Select, which looks from Eye along +z, and check the
 * returned target and often SelectedPoint. An assist angle of 0 isolates the direct ray; a larger
 * one lets the cone take part when the ray finds nothing usable. One selector serves a whole test,
 * so its selected point carries over between calls. Scenes change step by step within a test, so
 * the order of the steps matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/core/scene_object.hpp"
#include "features/interaction/targets/assisted_interaction_selector.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/interaction/targets/interaction_test_actions_for_tests.hpp"
#include "features/interaction/targets/interaction_volume_raycaster.hpp"

namespace Quorvane::Pellowick::Features::Interaction {
namespace {

using Engine::Vec3;
using Engine::Physics::BoxCollider;
using Engine::Physics::LayerMask;
using Testing::FakeAction;
using Testing::FakeVolume;

// Start of the view ray and the height AtAngle uses, so a box centred at x 0, y 1 lies squarely on
// the ray.
constexpr Vec3 Eye{0.0f, 1.0f, 0.0f};
constexpr float RayLength = 5.0f;
constexpr float Tiny = 0.01f;

// A point `degrees` to the right of the view ray (straight ahead along +z) at depth z.
Vec3 AtAngle(float degrees, float z) { return {z * std::tan(glm::radians(degrees)), Eye.y, z}; }

// Plain pointers to what MakeTarget built; they own nothing and dangle once the object is
// destroyed.
struct Placed {
    Engine::SceneObject* Object = nullptr;
    InteractionTarget* Target = nullptr;
    // Setting Can to false makes the target unusable while its collider stays in the scene.
    FakeAction* Action = nullptr;
    // Null unless a volume was asked for. Tests fill its Volumes and Body lists to say which
    // colliders belong to the target.
    FakeVolume* Volume = nullptr;
    BoxCollider* Collider = nullptr;
};

class AssistedSelectionTest : public Engine::Testing::EngineTest {
protected:
    Engine::Physics::PhysicsWorld* _physics = nullptr;
    std::unique_ptr<AssistedInteractionSelector> _selector;

    void SetUp() override {
        // The base class goes first: the physics world handed to the selector comes from the
        // engine.
        EngineTest::SetUp();
        _physics = &_engine.Physics();
        _selector = std::make_unique<AssistedInteractionSelector>(*_physics);
    }

    // A usable target with a solid box; with a volume component when asked.
    Placed MakeTarget(const std::string& id, Vec3 position, Vec3 size = Vec3(Tiny), bool volume = false,
                      float maxDistance = 4.0f, int layer = 0) {
        Placed placed;
        auto& object = _engine.CreateObject(id);
        // Kept inactive while it is put together, so the target is enabled only once its id and
        // reach are set.
        object.SetActive(false);
        object.SetLayer(layer);
        object.GetTransform().SetPosition(position);
        placed.Object = &object;
        placed.Collider = &object.AddComponent<BoxCollider>(size);
        // Added before the target, whose OnCreate looks for the action once. Without an action or
        // a carryable, CanInteract would be false and the cone would never pick it.
        placed.Action = &object.AddComponent<FakeAction>();
        if (volume) {
            placed.Volume = &object.AddComponent<FakeVolume>();
        }
        placed.Target = &object.AddComponent<InteractionTarget>();
        placed.Target->SetSceneValues(id, "", "", maxDistance);
        object.SetActive(true);
        return placed;
    }

    // The position is in world space even below a parent: "Volume" at z 2 under a box at z 3 is
    // expected to be entered at z 1.5, its own front face.
    BoxCollider& MakeCollider(const std::string& name, Vec3 position, Vec3 size, bool trigger = false,
                              Engine::SceneObject* parent = nullptr) {
        auto& object = parent != nullptr ? parent->CreateChild(name) : _engine.CreateObject(name);
        object.GetTransform().SetPosition(position);
        auto& collider = object.AddComponent<BoxCollider>(size);
        collider.SetIsTrigger(trigger);
        return collider;
    }

    // Passes no carry slot, so usability rests on FakeAction alone. By default the cone is 10
    // degrees and a rival must score more than 0.5 better than the current target.
    InteractionTarget* Select(InteractionTarget* current = nullptr, float assistAngle = 10.0f,
                              float switchMargin = 0.5f, LayerMask mask = Engine::Physics::AllLayers,
                              const Engine::Transform* ignoredRoot = nullptr, const InteractionReach& reach = {},
                              const InteractionTargetFilter& allow = {}) {
        // Brings the physics world up to date with objects moved, reparented or switched since the
        // last call; the queries could otherwise see old positions.
        _physics->SyncTransforms();
        return _selector->Select({Eye, Vec3(0.0f, 0.0f, 1.0f)}, RayLength, mask, ignoredRoot, nullptr, current,
                                 assistAngle, switchMargin, reach, allow);
    }
};

// The default tolerance suits direct hits on a box face. Cone selections report a sample point on
// the box, not its centre, so those checks pass 0.02.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(AssistedSelectionTest, TheDirectRaySelectsTheNearestTargetWithinItsReach) {
    auto near = MakeTarget("near", Vec3(0.0f, 1.0f, 2.0f), Vec3(0.5f), false, 1.0f);
    auto far = MakeTarget("far", Vec3(0.0f, 1.0f, 3.0f), Vec3(0.5f));

    // The near box is hit at 1.75 m, beyond its 1 m reach; it still hides the far one, and no
    // sample of it is within reach either.
    EXPECT_EQ(Select(nullptr, 0.0f), nullptr);
    EXPECT_EQ(Select(nullptr, 10.0f), nullptr);

    // Exactly the distance to the near box's front face: centre 2 minus half of 0.5 is 1.75.
    auto reach = [](const InteractionTarget&) { return 1.75f; };
    EXPECT_EQ(Select(nullptr, 0.0f, 0.5f, Engine::Physics::AllLayers, nullptr, reach), near.Target)
        << "the reach function replaces MaxDistance; the limit is inclusive";
    ExpectNear(_selector->SelectedPoint(), Vec3(0.0f, 1.0f, 1.75f));

    // Deactivating the object takes its collider out of the ray's way, unlike disabling only the
    // target component further down.
    near.Object->SetActive(false);
    EXPECT_EQ(Select(nullptr, 0.0f), far.Target);
    ExpectNear(_selector->SelectedPoint(), Vec3(0.0f, 1.0f, 2.75f));

    near.Object->SetActive(true);
    near.Target->SetEnabled(false);
    EXPECT_EQ(Select(nullptr, 0.0f), nullptr) << "a disabled target's collider still hides what is behind";
}

TEST_F(AssistedSelectionTest, TriggersSelectAndHideOnlyAsOwnedInteractionVolumes) {
    auto box = MakeTarget("box", Vec3(0.0f, 1.0f, 3.0f), Vec3(0.4f), true);

    // A stray trigger in front neither selects nor hides.
    auto& stray = MakeCollider("Stray", Vec3(0.0f, 1.0f, 1.0f), Vec3(2.0f, 2.0f, 0.2f), true);
    EXPECT_EQ(Select(nullptr, 0.0f), box.Target);

    // The box's own volume selects it where the ray enters the volume.
    auto& volume = MakeCollider("Volume", Vec3(0.0f, 1.0f, 2.0f), Vec3(1.0f), true, box.Object);
    // Volume spans z 1.5 to 2.5 and is a child of the box, yet parentage alone does not make it
    // count: the hit stays on the solid face at 2.8 until it is listed in Volumes.
    EXPECT_EQ(Select(nullptr, 0.0f), box.Target) << "an unowned trigger of its own is ignored";
    ExpectNear(_selector->SelectedPoint(), Vec3(0.0f, 1.0f, 2.8f));
    box.Volume->Volumes.push_back(&volume);
    EXPECT_EQ(Select(nullptr, 0.0f), box.Target);
    ExpectNear(_selector->SelectedPoint(), Vec3(0.0f, 1.0f, 1.5f));

    // Another target's owned volume hides the box, also from the cone.
    auto lane = MakeTarget("lane", Vec3(3.0f, 1.0f, 1.0f), Vec3(0.2f), true);
    // Lane sits about 72 degrees off the ray, outside the cone, so it matters only as the owner of
    // the slab. The slab is 2 m wide at 1 m, which covers the whole 10-degree cone.
    lane.Volume->Volumes.push_back(&stray);
    stray.Object().GetTransform().SetParent(&lane.Object->GetTransform());
    lane.Action->Can = false;
    EXPECT_EQ(Select(nullptr, 0.0f), nullptr);
    EXPECT_EQ(Select(nullptr, 10.0f), nullptr);
}

TEST_F(AssistedSelectionTest, SolidBlockersHideUnlessTheyAreTheTargetsOwnBodyOrIgnored) {
    auto shelf = MakeTarget("shelf", Vec3(0.0f, 1.0f, 3.0f), Vec3(0.4f), true);
    // Reaches 1.5 m to each side at 2 m depth, so it covers the cone as well as the ray.
    auto& wall = MakeCollider("Wall", Vec3(0.0f, 1.0f, 2.0f), Vec3(3.0f, 3.0f, 0.1f));
    EXPECT_EQ(Select(nullptr, 0.0f), nullptr);
    EXPECT_EQ(Select(nullptr, 10.0f), nullptr) << "no sample is visible";

    shelf.Volume->Body.push_back(&wall);
    EXPECT_EQ(Select(nullptr, 0.0f), shelf.Target) << "its own body on another object never hides it";
    ExpectNear(_selector->SelectedPoint(), Vec3(0.0f, 1.0f, 2.8f));
    shelf.Volume->Body.clear();

    // The player's own body is ignored below the given root.
    auto& player = _engine.CreateObject("Player");
    // Reparenting must leave the wall where it stands: the second query, without the ignored root,
    // still expects it to hide the shelf.
    wall.Object().GetTransform().SetParent(&player.GetTransform());
    EXPECT_EQ(Select(nullptr, 0.0f, 0.5f, Engine::Physics::AllLayers, &player.GetTransform()), shelf.Target);
    EXPECT_EQ(Select(nullptr, 0.0f), nullptr);
}

TEST_F(AssistedSelectionTest, TheLayerMaskFiltersTargetsAndBlockers) {
    auto box = MakeTarget("box", Vec3(0.0f, 1.0f, 3.0f), Vec3(0.4f), false, 4.0f, 3);
    auto& wall = MakeCollider("Wall", Vec3(0.0f, 1.0f, 2.0f), Vec3(3.0f, 3.0f, 0.1f));
    wall.Object().SetLayer(5);
    const LayerMask targets = 1u << 3;
    EXPECT_EQ(Select(nullptr, 10.0f, 0.5f, targets), box.Target) << "a blocker outside the mask hides nothing";
    EXPECT_EQ(Select(nullptr, 10.0f, 0.5f, targets | (1u << 5)), nullptr);
    // The inverted mask keeps the wall's layer but drops the box's, so there is no target left to
    // select.
    EXPECT_EQ(Select(nullptr, 10.0f, 0.5f, ~targets), nullptr);
}

TEST_F(AssistedSelectionTest, TheConeScoresByAngleFirstAndDistanceSecond) {
    // At 3 m this box reaches in to about 3.9 degrees, so a 5-degree cone takes it and a 3-degree
    // cone does not.
    auto off = MakeTarget("off", AtAngle(4.0f, 3.0f));
    EXPECT_EQ(Select(nullptr, 5.0f), off.Target);
    ExpectNear(_selector->SelectedPoint(), AtAngle(4.0f, 3.0f), 0.02f);
    EXPECT_EQ(Select(nullptr, 3.0f), nullptr) << "outside the cone";
    // Read after the failed 3-degree query, because only a call without a cone promises to leave
    // the point alone.
    const Vec3 before = _selector->SelectedPoint();
    EXPECT_EQ(Select(nullptr, 0.0f), nullptr) << "no cone: only the direct ray";
    EXPECT_EQ(_selector->SelectedPoint(), before) << "left unchanged";
    off.Object->SetActive(false);

    // 2 degrees far away beats 3 degrees close by.
    auto farTwo = MakeTarget("a.far", AtAngle(2.0f, 3.5f), Vec3(Tiny * 3.5f));
    auto nearThree = MakeTarget("c.near", AtAngle(-3.0f, 1.0f));
    EXPECT_EQ(Select(), farTwo.Target);
    nearThree.Object->SetActive(false);
    // A box scaled with its distance looks the same: 0.02 degrees worse but 2.5 m nearer wins by
    // the distance term (0.1 x 2.5 / 5).
    auto nearTwo = MakeTarget("b.near", AtAngle(-2.02f, 1.0f));
    EXPECT_EQ(Select(), nearTwo.Target);
}

TEST_F(AssistedSelectionTest, EqualScoresGoToTheOrdinalFirstIdWhateverTheQueryOrder) {
    // The two boxes mirror each other about the ray, which makes their scores equal. Swapping the
    // creation order shows that the id decides, not the order in which physics returns them.
    for (bool leftFirst : {true, false}) {
        auto& root = _engine.CreateObject("Round");
        const char* leftId = "shelf.b";
        const char* rightId = "Shelf.z";  // upper case sorts before lower case
        Placed first = MakeTarget(leftFirst ? leftId : rightId, AtAngle(leftFirst ? -3.0f : 3.0f, 2.0f));
        Placed second = MakeTarget(leftFirst ? rightId : leftId, AtAngle(leftFirst ? 3.0f : -3.0f, 2.0f));
        const Placed& right = leftFirst ? second : first;
        EXPECT_EQ(Select(), right.Target) << "left first: " << leftFirst;
        const Placed& left = leftFirst ? first : second;
        // The margin of -1 counts as 0, so the left target is kept only because the right one is
        // not strictly better; its id alone would lose.
        EXPECT_EQ(Select(left.Target, 10.0f, -1.0f), left.Target) << "a current target keeps an exact tie";
        // Both go before the next round, which reuses the same ids and positions.
        first.Object->DestroyImmediate();
        second.Object->DestroyImmediate();
        root.DestroyImmediate();
    }
}

TEST_F(AssistedSelectionTest, TheCurrentTargetKeepsTheSelectionWithinTheSwitchMargin) {
    auto current = MakeTarget("current", AtAngle(3.0f, 3.0f));
    auto slightlyBetter = MakeTarget("slightly-better", AtAngle(-2.7f, 3.0f));
    EXPECT_EQ(Select(nullptr), slightlyBetter.Target);
    EXPECT_EQ(Select(current.Target), current.Target) << "0.3 better is not enough";
    ExpectNear(_selector->SelectedPoint(), AtAngle(3.0f, 3.0f), 0.02f);
    EXPECT_EQ(Select(current.Target, 10.0f, -1.0f), slightlyBetter.Target) << "a negative margin counts as 0";

    slightlyBetter.Object->SetActive(false);
    // 3 - 2.3 is 0.7, above the 0.5 margin, whereas the earlier rival gained only 3 - 2.7 = 0.3.
    auto muchBetter = MakeTarget("much-better", AtAngle(-2.3f, 3.0f));
    EXPECT_EQ(Select(current.Target), muchBetter.Target) << "0.7 better takes over";

    current.Action->Can = false;
    // With both rivals inactive, the current target is the only candidate, so null shows that
    // being current does not bypass the usability check.
    muchBetter.Object->SetActive(false);
    EXPECT_EQ(Select(current.Target), nullptr) << "an unusable current target is not kept";
    current.Action->Can = true;

    // The direct ray is tested before the cone, so the switch margin plays no part here.
    auto underRay = MakeTarget("under-ray", Vec3(0.0f, 1.0f, 3.5f), Vec3(0.1f));
    EXPECT_EQ(Select(current.Target), underRay.Target) << "a target under the ray wins at once";
}

TEST_F(AssistedSelectionTest, UnusableAndFilteredCandidatesAreSkipped) {
    auto ahead = MakeTarget("ahead", Vec3(0.0f, 1.0f, 3.5f), Vec3(0.1f));
    auto aside = MakeTarget("aside", AtAngle(2.0f, 2.0f));
    ahead.Action->Can = false;
    EXPECT_EQ(Select(), aside.Target) << "an unusable target under the ray gives way to the cone";

    // Lets through every target except aside. Ahead is still unusable, so nothing remains.
    auto onlyAside = [&](const InteractionTarget& target) { return &target != aside.Target; };
    EXPECT_EQ(Select(nullptr, 10.0f, 0.5f, Engine::Physics::AllLayers, nullptr, {}, onlyAside), nullptr);
    aside.Action->Can = false;
    EXPECT_EQ(Select(), nullptr);
}

TEST_F(AssistedSelectionTest, FullQueryBuffersFallBackToEveryResult) {
    // 70 stray triggers along the ray fill the 64-hit buffer before the target is reached.
    for (int i = 0; i < 70; ++i) {
        // The slabs run from z 0.5 to 2.57, all in front of the target's face at 3.45. No target
        // owns them, so they may fill the buffer but must not hide anything.
        MakeCollider("Slab" + std::to_string(i), Vec3(0.0f, 1.0f, 0.5f + 0.03f * static_cast<float>(i)),
                     Vec3(0.5f, 0.5f, 0.01f), true);
    }
    auto ahead = MakeTarget("ahead", Vec3(0.0f, 1.0f, 3.5f), Vec3(0.1f));
    EXPECT_EQ(Select(nullptr, 0.0f), ahead.Target);

    // 130 stray triggers around the ray fill the 128-collider cone query (which ones the
    // buffer keeps is the broad phase's order, so this runs the fallback rather than proving it).
    ahead.Object->SetActive(false);
    for (int i = 0; i < 130; ++i) {
        // At 6 degrees to the left the motes lie inside the 10-degree cone but off the line to
        // aside, which is 5 degrees to the right.
        MakeCollider("Mote" + std::to_string(i), AtAngle(-6.0f, 0.5f + 0.02f * static_cast<float>(i)), Vec3(Tiny),
                     true);
    }
    // About 3.91 m from the eye, just within the default reach of 4 m.
    auto aside = MakeTarget("aside", AtAngle(5.0f, 3.9f));
    EXPECT_EQ(Select(), aside.Target);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Interaction
