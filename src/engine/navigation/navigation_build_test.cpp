/*
 * Builds navigation meshes from physics colliders and checks what becomes walkable, how paths,
 * nearest-point queries and rays respect area masks, and what refused builds and cleared worlds
 * leave behind. The fixture's tests share one store layout but build the mesh in the test body, so
 * the unbuilt state can be tested too. The geometry tests set up small scenes of their own, with a
 * new engine for each collider case. The last test drives a world through the surface component
 * and the engine's frames. Transforms have to reach physics before a build, through SyncTransforms
 * or the surface's own Build.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/navigation/navigation_markers.hpp"
#include "engine/navigation/navigation_surface.hpp"
#include "engine/navigation/navigation_test_store_for_tests.hpp"
#include "engine/navigation/navigation_world.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"

namespace Quorvane::Pellowick::Engine::Navigation {
namespace {

using Testing::BuildTestStore;
using Testing::TestStore;

// The area is added before the world is constructed from these settings, so that SetUp can look up
// its index when it makes the store.
NavigationSettings StoreSettings() {
    NavigationSettings settings;
    settings.Areas.Add("StaffOnly");
    return settings;
}

// Points every 5 cm along the path's corners.
std::vector<Vec3> Walk(const NavigationPath& path) {
    std::vector<Vec3> points;
    // Adding 1 to i rather than subtracting 1 from size() keeps an empty path from wrapping round
    // to a huge count. A path of no corners or one gives no points.
    for (std::size_t i = 0; i + 1 < path.Corners.size(); ++i) {
        const Vec3 a = path.Corners[i];
        const Vec3 b = path.Corners[i + 1];
        // At least one step, so two corners at the same place do not lead to a division by 0.
        // Rounding down makes the spacing slightly wider than 5 cm at times: 1.02 m gives 20 steps
        // of 5.1 cm and 21 points.
        const int steps = std::max(1, static_cast<int>(glm::length(b - a) / 0.05f));
        for (int s = 0; s <= steps; ++s) {
            points.push_back(a + (b - a) * (static_cast<float>(s) / static_cast<float>(steps)));
        }
    }
    return points;
}

// Inside the box's footprint by more than a voxel (area edges snap to cells).
bool InsideFootprint(const Engine::Bounds& box, Vec3 point) {
    // Taken off all four sides: a box from x = 2 to x = 5 counts from 2.1 to 4.9. Height is not
    // looked at, so a path on the floor counts whatever the box's vertical range.
    constexpr float margin = 0.1f;
    return point.x > box.Min().x + margin && point.x < box.Max().x - margin && point.z > box.Min().z + margin &&
           point.z < box.Max().z - margin;
}

class NavigationBuildTest : public Engine::Testing::EngineTest {
protected:
    NavigationWorld _world{StoreSettings()};
    TestStore _store;

    void SetUp() override {
        // The base class goes first, because the store is made in its engine. The world needs no
        // engine until a build, so it can be a plain member.
        EngineTest::SetUp();
        _store = BuildTestStore(_engine, _world.Areas().IndexOf("StaffOnly"));
        // The tests call the world's Build directly, so the new colliders' transforms are brought
        // up to date here.
        _engine.Physics().SyncTransforms();
    }

    Scene Active() { return _engine.Scenes().ActiveScene(); }

    void BuildStore() { _world.Build(Active(), _store.Profile); }

    // No mesh of any area within 5 cm. The small radius keeps a neighbouring stretch of floor from
    // answering for the point, and AllAreas makes it mean blocked for everyone.
    bool Blocked(Vec3 point) { return !_world.FindNearest(point, 0.05f, AllAreas).has_value(); }
};

TEST_F(NavigationBuildTest, TheStoreBuildsFromItsCollidersAndStaffOnlyKeepsCustomersOut) {
    // Built directly rather than through BuildStore, which throws the report away.
    const NavigationBuildReport report = _world.Build(Active(), _store.Profile);
    EXPECT_EQ(report.Colliders, 17);
    EXPECT_EQ(report.Volumes, 1);
    EXPECT_GT(report.Polygons, 0);
    ASSERT_TRUE(_world.IsBuilt());

    // Floors are mesh; walls, shelves and the counter are not; the floor under them is gone.
    const auto street = _world.FindNearest(_store.WestPortal, 0.2f, AllAreas);
    ASSERT_TRUE(street.has_value());
    EXPECT_EQ(street->Area, WalkableArea);
    EXPECT_GE(street->Position.y, -1e-3f);
    // The mesh height is rounded to voxels, so the floor at 0 may come out up to half a voxel
    // high.
    EXPECT_LE(street->Position.y, _store.Profile.VoxelSize * 0.5f + 1e-3f);
    EXPECT_TRUE(Blocked({-3.0f, 0.0f, 6.0f}));   // under shelf A
    EXPECT_TRUE(Blocked({-5.75f, 0.0f, 1.3f}));  // under the counter
    EXPECT_TRUE(Blocked({-3.0f, 1.8f, 6.0f}));   // on top of shelf A
    EXPECT_TRUE(Blocked({-8.2f, 3.0f, 6.0f}));   // on top of the west wall

    const auto backRoom = _world.FindNearest(_store.BackRoom, 0.2f, AllAreas);
    ASSERT_TRUE(backRoom.has_value());
    EXPECT_EQ(backRoom->Area, _store.StaffOnlyArea);

    // From the store's east aisle to the side strip: employees cut through the back room,
    // customers go out by the front door and never set foot in the staff area.
    NavigationPath employee;
    // Both searches run between the same two points and differ in the mask alone, so the gap
    // between under 8 m and over 25 m comes from the staff area being closed.
    ASSERT_EQ(_world.FindPath(_store.EastAisleBack, _store.SideStripAtBackDoor, AllAreas, employee),
              PathStatus::Complete);
    NavigationPath customer;
    ASSERT_EQ(_world.FindPath(_store.EastAisleBack, _store.SideStripAtBackDoor, _store.CustomerAreas, customer),
              PathStatus::Complete);
    EXPECT_LT(employee.Length, 8.0f);
    EXPECT_GT(customer.Length, 25.0f);
    bool employeeInStaffArea = false;
    // Points along the path are tested rather than its corners, because a straight stretch can
    // cross the volume with no corner inside it.
    for (const Vec3 point : Walk(employee)) {
        employeeInStaffArea = employeeInStaffArea || InsideFootprint(_store.StaffVolume, point);
    }
    EXPECT_TRUE(employeeInStaffArea);
    for (const Vec3 point : Walk(customer)) {
        ASSERT_FALSE(InsideFootprint(_store.StaffVolume, point)) << point.x << ", " << point.z;
    }
    bool throughDoor = false;
    for (const Vec3 point : Walk(customer)) {
        // The doorway is a window of x from -1 to 1 and z from -0.5 to 0.1. It is 0.6 m deep, so
        // points about 5 cm apart cannot step over it.
        throughDoor = throughDoor || (std::abs(point.x) < 1.0f && std::abs(point.z + 0.2f) < 0.3f);
    }
    EXPECT_TRUE(throughDoor);

    // Into the back room itself: employees only.
    NavigationPath path;
    EXPECT_EQ(_world.FindPath(_store.Door, _store.BackRoom, AllAreas, path), PathStatus::Complete);
    // The path still holds the employees' result from the search before, so the empty corner list
    // afterwards shows that a failed search clears it.
    EXPECT_EQ(_world.FindPath(_store.Door, _store.BackRoom, _store.CustomerAreas, path), PathStatus::Invalid);
    EXPECT_TRUE(path.Corners.empty());
    EXPECT_FALSE(_world.FindNearest(_store.BackRoom, 0.3f, _store.CustomerAreas).has_value());
}

TEST_F(NavigationBuildTest, PathsRunFromPortalToPortalWithCornersAndLength) {
    BuildStore();
    NavigationPath path;
    ASSERT_EQ(_world.FindPath(_store.WestPortal, _store.EastPortal, _store.CustomerAreas, path), PathStatus::Complete);
    ASSERT_GE(path.Corners.size(), 2u);
    EXPECT_NEAR(path.Corners.front().x, _store.WestPortal.x, 0.01f);
    EXPECT_NEAR(path.Corners.back().x, _store.EastPortal.x, 0.01f);
    EXPECT_NEAR(path.Length, 26.0f, 0.1f);

    // Into the store past the shelves: corners bend round a shelf end.
    ASSERT_EQ(_world.FindPath(_store.WestPortal, _store.MiddleAisleBack, _store.CustomerAreas, path),
              PathStatus::Complete);
    EXPECT_GT(path.Corners.size(), 2u);
    // Adds up the straight stretches between corners, to show that Length belongs to the corners
    // returned and is not the distance between the ends.
    float length = 0.0f;
    for (std::size_t i = 1; i < path.Corners.size(); ++i) {
        length += glm::length(path.Corners[i] - path.Corners[i - 1]);
    }
    EXPECT_NEAR(path.Length, length, 1e-3f);

    // An end far off the mesh gives no path; an end a little off snaps to it.
    EXPECT_EQ(_world.FindPath(_store.WestPortal, {0.0f, 0.0f, 40.0f}, AllAreas, path), PathStatus::Invalid);
    EXPECT_EQ(_world.FindPath(_store.WestPortal, {0.0f, 0.0f, -6.0f}, AllAreas, path), PathStatus::Complete);
}

TEST_F(NavigationBuildTest, APointPushedOffTheMeshIsRecoveredWithinThirtyCentimetres) {
    BuildStore();
    const auto recovered = _world.FindNearest(_store.BesideShelf, 0.3f, _store.CustomerAreas);
    ASSERT_TRUE(recovered.has_value());
    // The radius is a hard limit on how far the answer may lie from the point, not just a size for
    // the search box.
    EXPECT_LE(recovered->Distance, 0.3f);
    EXPECT_LT(recovered->Position.x, _store.BesideShelf.x);  // back out toward the aisle
    // Nothing within 5 cm proves that the point really is off the mesh, so the find above was a
    // recovery.
    EXPECT_FALSE(_world.FindNearest(_store.BesideShelf, 0.05f, _store.CustomerAreas).has_value());
    EXPECT_FALSE(_world.FindNearest(_store.InsideShelf, 0.3f, _store.CustomerAreas).has_value());
    // Off the street's edge and above the floor.
    EXPECT_TRUE(_world.FindNearest({0.0f, 0.0f, -5.9f}, 0.3f, AllAreas).has_value());
    // Height counts toward the radius: 0.25 m above the floor is within 0.3 m, while 0.6 m in the
    // next check is not.
    EXPECT_TRUE(_world.FindNearest({0.0f, 0.25f, -3.0f}, 0.3f, AllAreas).has_value());
    EXPECT_FALSE(_world.FindNearest({0.0f, 0.6f, -3.0f}, 0.3f, AllAreas).has_value());
}

TEST_F(NavigationBuildTest, RaysStopAtWallsAndAtTheStaffAreaForCustomers) {
    BuildStore();
    NavigationRaycastHit hit;
    // A ray that meets nothing returns false but still fills in the distance, here the whole 3 m
    // from z = 5 to z = 8.
    EXPECT_FALSE(_world.Raycast({-6.0f, 0.0f, 5.0f}, {-6.0f, 0.0f, 8.0f}, AllAreas, hit));
    EXPECT_NEAR(hit.Distance, 3.0f, 0.05f);

    // Across shelf A: stopped at its face (less the agent radius).
    ASSERT_TRUE(_world.Raycast({-6.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 6.0f}, AllAreas, hit));
    // The mesh ends one agent radius before the shelf's face at x = -3.5, so the ray stops there.
    // The normal points back toward the start, in -x.
    EXPECT_NEAR(hit.Position.x, -3.5f - _store.Profile.AgentRadius, 0.2f);
    EXPECT_NEAR(hit.Normal.x, -1.0f, 0.01f);

    // Through the back room's doorway: open to employees, an edge for customers.
    const Vec3 inStore{5.75f, 0.0f, 11.0f};
    const Vec3 inBackRoom{5.75f, 0.0f, 14.0f};
    EXPECT_FALSE(_world.Raycast(inStore, inBackRoom, AllAreas, hit));
    // The same ray as above: with the customers' mask, polygons that exist but are not allowed
    // stop it like a wall, near the volume's lower z side.
    ASSERT_TRUE(_world.Raycast(inStore, inBackRoom, _store.CustomerAreas, hit));
    EXPECT_LT(hit.Position.z, _store.StaffVolume.Min().z + 0.1f);

    // A start off the mesh is a hit where it is.
    ASSERT_TRUE(_world.Raycast(_store.InsideShelf, _store.WestAisleBack, AllAreas, hit));
    EXPECT_EQ(hit.Distance, 0.0f);
}

TEST_F(NavigationBuildTest, BuildRefusesBadProfilesAndKeepsTheMeshItHas) {
    BuildStore();
    // Change takes lambdas without captures, which convert to plain function pointers. Each one
    // spoils a single setting, so the message expected belongs to that setting.
    struct Case {
        const char* Name;
        void (*Change)(NavigationProfile&);
        const char* Message;
    };
    const Case cases[] = {
        {"empty volume", [](NavigationProfile& p) { p.Volume.Extents = Vec3(0.0f, 2.0f, 12.0f); },
         "Navigation volume is empty or inverted."},
        {"inverted volume", [](NavigationProfile& p) { p.Volume = Engine::Bounds::FromMinMax({5, 0, 5}, {-5, 2, -5}); },
         "Navigation volume is empty or inverted."},
        {"flat volume", [](NavigationProfile& p) { p.Volume.Extents.y = 0.0f; },
         "Navigation volume is empty or inverted."},
        {"volume not finite",
         [](NavigationProfile& p) { p.Volume.Center.x = std::numeric_limits<float>::quiet_NaN(); },
         "Navigation volume is empty or inverted."},
        {"volume too large", [](NavigationProfile& p) { p.Volume.Extents = Vec3(1000.0f, 2.0f, 1000.0f); },
         "Navigation volume needs more tiles than one mesh holds; use larger tiles or voxels."},
        {"voxel 0", [](NavigationProfile& p) { p.VoxelSize = 0.0f; },
         "Navigation voxel size must lie between 0.01 and 1."},
        {"tile 8", [](NavigationProfile& p) { p.TileSize = 8; },
         "Navigation tile size must lie between 16 and 255 cells."},
        {"agent radius 0", [](NavigationProfile& p) { p.AgentRadius = 0.0f; },
         "Navigation agent settings must be positive (climb and slope may be 0; slope at most 90)."},
        {"unknown default area", [](NavigationProfile& p) { p.DefaultArea = 9; },
         "Navigation default area is not defined."},
    };
    for (const Case& c : cases) {
        // A fresh copy of the good profile, so that one case's change does not reach the next.
        NavigationProfile profile = _store.Profile;
        c.Change(profile);
        try {
            _world.Build(Active(), profile);
            // Records the failure and goes on, so the remaining cases still run. An exception of
            // another kind is not caught here and fails the test.
            ADD_FAILURE() << c.Name << ": built";
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_EQ(error.ParamName(), "profile") << c.Name;
            EXPECT_EQ(std::string(error.what()), c.Message) << c.Name;
        }
    }
    // Nothing has been built since the first BuildStore succeeded, so a complete path here shows
    // that the refusals left the old mesh in use. The profile must be the old one as well.
    NavigationPath path;
    EXPECT_EQ(_world.FindPath(_store.WestPortal, _store.EastPortal, AllAreas, path), PathStatus::Complete);
    EXPECT_EQ(_world.Profile().Volume, _store.Profile.Volume);

    // A modifier naming an area the world does not have refuses the build too.
    Testing::AddTestBox(_engine, "Odd", {0.0f, -0.05f, -3.0f}, {1.0f, 0.1f, 1.0f}).AddComponent<NavigationModifier>(7);
    // The box was added after SetUp synchronised, so it has to be done again for the build to find
    // it.
    _engine.Physics().SyncTransforms();
    // The profile is good and the fault lies in the scene, so the exception is of another type
    // than in the cases above.
    EXPECT_THROW(_world.Build(Active(), _store.Profile), Foundation::InvalidOperationError);
    EXPECT_TRUE(_world.IsBuilt());
}

TEST_F(NavigationBuildTest, AnUnbuiltOrClearedWorldAnswersNothing) {
    NavigationPath path;
    NavigationRaycastHit hit;
    EXPECT_FALSE(_world.IsBuilt());
    EXPECT_FALSE(_world.FindNearest(_store.WestPortal, 1.0f, AllAreas).has_value());
    EXPECT_EQ(_world.FindPath(_store.WestPortal, _store.EastPortal, AllAreas, path), PathStatus::Invalid);
    // Without a mesh the start is off it, which counts as a hit, just as for a ray that starts
    // inside a shelf.
    EXPECT_TRUE(_world.Raycast(_store.WestPortal, _store.EastPortal, AllAreas, hit));
    BuildStore();
    _world.Clear();
    EXPECT_FALSE(_world.IsBuilt());
    EXPECT_FALSE(_world.FindNearest(_store.WestPortal, 1.0f, AllAreas).has_value());
    // Has no expectation of its own: a step on a cleared world simply must not throw or crash.
    _world.Step(1.0);
}

// Which colliders make or block the mesh: a 1 x 2 x 1 m box on the street (or
// a floor patch beside it), varied one way at a time.
TEST(NavigationGeometryTest, OnlyActiveStaticSolidCollidersOnTheProfileLayersCount) {
    struct Case {
        const char* Name;
        void (*Setup)(SceneObject& box);
        bool Blocks;
    };
    // The same box is altered by Setup before the build. The first case is the yardstick:
    // unaltered it blocks, so each false below is due to the alteration.
    const Case cases[] = {
        {"plain box", [](SceneObject&) {}, true},
        {"trigger", [](SceneObject& box) { box.GetComponent<Physics::Collider>()->SetIsTrigger(true); }, false},
        {"disabled collider", [](SceneObject& box) { box.GetComponent<Physics::Collider>()->SetEnabled(false); }, false},
        {"inactive object", [](SceneObject& box) { box.SetActive(false); }, false},
        {"other layer", [](SceneObject& box) { box.SetLayer(3); }, false},
        {"moving body", [](SceneObject& box) { box.AddComponent<Physics::RigidBody>(); }, false},
        {"kinematic body",
         [](SceneObject& box) { box.AddComponent<Physics::RigidBody>().SetIsKinematic(true); }, true},
        {"ignored", [](SceneObject& box) { box.AddComponent<NavigationModifier>().SetIgnoreFromBuild(true); }, false},
        {"ignored by a parent",
         [](SceneObject& box) {
             SceneObject& parent = box.GetEngine().CreateObject("Parent");
             parent.AddComponent<NavigationModifier>().SetIgnoreFromBuild(true);
             box.GetTransform().SetParent(&parent.GetTransform());
         },
         false},
        {"parent modifier for itself only",
         [](SceneObject& box) {
             SceneObject& parent = box.GetEngine().CreateObject("Parent");
             // The second argument is false, so the ignore flag stays with the parent and its
             // child still blocks, unlike in the case before.
             parent.AddComponent<NavigationModifier>(WalkableArea, false).SetIgnoreFromBuild(true);
             box.GetTransform().SetParent(&parent.GetTransform());
         },
         true},
        {"sphere", [](SceneObject& box) {
             // The box collider has to be gone before the build, or it would block the floor
             // whatever the new shape does.
             box.GetComponent<Physics::Collider>()->DestroyImmediate();
             // Centred at y = 1, the sphere reaches down only to 0.4 and does not touch the floor;
             // it blocks by leaving too little room beneath it.
             box.AddComponent<Physics::SphereCollider>(0.6f);
         }, true},
        {"capsule", [](SceneObject& box) {
             box.GetComponent<Physics::Collider>()->DestroyImmediate();
             box.AddComponent<Physics::CapsuleCollider>(0.3f, 2.0f);
         }, true},
        {"character controller", [](SceneObject& box) {
             // The controller must be the only shape left, so that open floor here shows that
             // characters do not cut holes in the mesh.
             box.GetComponent<Physics::Collider>()->DestroyImmediate();
             box.AddComponent<Physics::CharacterController>(0.5f, 2.0f, Vec3(0.0f));
         }, false},
        {"outside the volume", [](SceneObject& box) { box.GetTransform().SetPosition({0.0f, 30.0f, -3.0f}); }, false},
    };
    for (const Case& c : cases) {
        // A new engine for each case, so no collider, layer or parent is carried over.
        EngineInstance engine(Engine::Testing::TestOptions());
        engine.Scenes().Register("Main", [](Scene) {});
        engine.Start("Main");
        // Centred at -0.05 and 0.1 high, the street has its top at y = 0. The box on it is centred
        // at 1 and 2 high, so it stands on the street from 0 to 2.
        Testing::AddTestBox(engine, "Street", {0.0f, -0.05f, -3.0f}, {28.0f, 0.1f, 5.6f}, true);
        SceneObject& box = Testing::AddTestBox(engine, "Box", {0.0f, 1.0f, -3.0f}, {1.0f, 2.0f, 1.0f});
        c.Setup(box);
        engine.Physics().SyncTransforms();
        NavigationWorld world;
        NavigationProfile profile;
        profile.Volume = Engine::Bounds{{0.0f, 1.0f, -3.0f}, {15.0f, 2.0f, 4.0f}};
        world.Build(engine.Scenes().ActiveScene(), profile);
        EXPECT_EQ(!world.FindNearest({0.0f, 0.0f, -3.0f}, 0.05f, AllAreas).has_value(), c.Blocks) << c.Name;
        // A control point well away from the box. Without it, a build that produced no mesh at all
        // would pass the cases that expect blocking.
        EXPECT_TRUE(world.FindNearest({-6.0f, 0.0f, -3.0f}, 0.05f, AllAreas).has_value()) << c.Name;
    }
}

TEST(NavigationGeometryTest, WalkableMarksFollowModifiersAndSlopes) {
    EngineInstance engine(Engine::Testing::TestOptions());
    engine.Scenes().Register("Main", [](Scene) {});
    engine.Start("Main");
    // A floor without a modifier is not walkable under the default profile.
    Testing::AddTestBox(engine, "Plain", {-5.0f, -0.05f, 0.0f}, {3.0f, 0.1f, 3.0f});
    // A walkable parent that applies to its children; one that does not.
    SceneObject& group = engine.CreateObject("Group");
    group.AddComponent<NavigationModifier>(WalkableArea, true);
    Testing::AddTestBox(engine, "Child", {0.0f, -0.05f, 0.0f}, {3.0f, 0.1f, 3.0f})
        .GetTransform()
        .SetParent(&group.GetTransform());
    // Marked walkable for itself, but not for its child, which is an otherwise equal floor at z =
    // 0.
    SceneObject& alone = Testing::AddTestBox(engine, "Alone", {5.0f, -0.05f, 5.0f}, {3.0f, 0.1f, 3.0f}, true);
    Testing::AddTestBox(engine, "AloneChild", {5.0f, -0.05f, 0.0f}, {3.0f, 0.1f, 3.0f})
        .GetTransform()
        .SetParent(&alone.GetTransform());
    // Ramps marked walkable at 30 and 60 degrees.
    const auto ramp = [&](const char* name, float x, float degrees) {
        SceneObject& object = Testing::AddTestBox(engine, name, {x, 0.5f, -6.0f}, {3.0f, 0.1f, 3.0f}, true);
        object.GetTransform().SetRotation(Euler(degrees, 0.0f, 0.0f));
    };
    ramp("Gentle", -4.0f, 30.0f);
    ramp("Steep", 4.0f, 60.0f);
    engine.Physics().SyncTransforms();
    NavigationWorld world;
    NavigationProfile profile;
    profile.Volume = Engine::Bounds{{0.0f, 1.0f, 0.0f}, {10.0f, 3.0f, 10.0f}};
    world.Build(engine.Scenes().ActiveScene(), profile);
    const auto walkable = [&](Vec3 p, float radius = 0.1f) { return world.FindNearest(p, radius, AllAreas).has_value(); };
    EXPECT_FALSE(walkable({-5.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(walkable({0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(walkable({5.0f, 0.0f, 5.0f}));
    EXPECT_FALSE(walkable({5.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(walkable({-4.0f, 0.5f, -6.0f}, 0.3f));
    // The surface is 0.1 m from the probe, well within 0.5 m, so finding nothing is due to the
    // slope and not to the distance.
    EXPECT_FALSE(walkable({4.0f, 0.5f, -6.0f}, 0.5f));
}

TEST(NavigationSurfaceTest, TheSurfaceBuildsItsSceneAndWalksAgentsInTheFrame) {
    EngineInstance engine(Engine::Testing::TestOptions());
    engine.Scenes().Register("Main", [](Scene) {});
    engine.Start("Main");
    NavigationSettings settings;
    settings.Areas.Add("StaffOnly");
    SceneObject& holder = engine.CreateObject("Navigation");
    NavigationSurface& surface = holder.AddComponent<NavigationSurface>(settings);
    // The index comes from the surface's own world, since the store's areas must match the world
    // that builds from them.
    const TestStore store = BuildTestStore(engine, surface.World().Areas().IndexOf("StaffOnly"));
    surface.Profile() = store.Profile;
    EXPECT_EQ(NavigationSurface::Find(engine.Scenes().ActiveScene()), &surface);

    EXPECT_GT(surface.Build().Polygons, 0);  // synchronises the transforms itself
    NavigationWorld& world = surface.World();
    const auto agent = world.AddAgent(store.WestPortal, AgentParams{.Speed = 2.0f});
    ASSERT_TRUE(agent.has_value());
    ASSERT_TRUE(world.SetDestination(*agent, store.EastPortal));
    for (int frame = 0; frame < 30; ++frame) {
        engine.Step(0.1);
    }
    // 30 frames of 0.1 s at speed 2 make 6 m, far short of the 26 m to the east portal, so no
    // slowing for arrival comes in. The 0.5 m allows for getting up to speed.
    EXPECT_NEAR(world.Position(*agent).x, store.WestPortal.x + 6.0f, 0.5f);

    // An inactive surface must stop stepping its world. The position is compared exactly, because
    // even a small step would move an agent that still has a destination.
    holder.SetActive(false);
    const Vec3 parked = world.Position(*agent);
    engine.Step(1.0);
    EXPECT_EQ(world.Position(*agent), parked);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Navigation
