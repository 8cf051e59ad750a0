#pragma once

// A small store for navigation tests and benchmarks, built from box colliders
// in an engine's active scene (floor tops at y = 0, walls 3 m high):
//
//   z 16.4 +--------------+
//          | back room    |          the back room (x 3.6..8.4) is "StaffOnly";
//   z 12.4 +----  --------+  door    its doorway into the store is at x 5..6.5,
//          |   A      B   |  ->      its back door opens east onto a public side
//          |   |      |   |  side    strip (x 8.4..10.4) that runs to the street
//          |   |      |   |  strip
//          | [counter]    |
//   z 0    +----- door ---+          the store door is at x -1..1
//   street (x -14..14, z -6..-0.4), its two portals at the ends
//
// Shelves A and B (x -3.5..-2.5 and 2.5..3.5, z 2..10) leave a back passage
// (z 10..12) and a front passage (z 0..2) between the aisles.

#include <string>

#include "engine/core/engine_instance.hpp"
#include "engine/core/math.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/navigation/navigation_markers.hpp"
#include "engine/navigation/navigation_settings.hpp"
#include "engine/physics/collider.hpp"

namespace Quorvane::Pellowick::Engine::Navigation::Testing {

struct TestStore {
    int StaffOnlyArea = -1;
    AreaMask CustomerAreas = AllAreas;  // every area but "StaffOnly"
    NavigationProfile Profile;
    Engine::Bounds StaffVolume;

    Vec3 WestPortal{-13.0f, 0.0f, -3.0f};
    Vec3 EastPortal{13.0f, 0.0f, -3.0f};
    Vec3 Door{0.0f, 0.0f, -0.2f};
    Vec3 WestAisleBack{-6.0f, 0.0f, 9.0f};
    Vec3 MiddleAisleBack{0.0f, 0.0f, 9.0f};
    Vec3 EastAisleBack{7.0f, 0.0f, 11.0f};
    Vec3 BackRoom{6.0f, 0.0f, 15.0f};
    Vec3 SideStripAtBackDoor{9.4f, 0.0f, 13.75f};
    // The back passage between shelf A's end and the back wall, as an obstacle.
    Vec3 BackPassageBlockCentre{-3.0f, 1.0f, 11.0f};
    Vec3 BackPassageBlockHalf{0.6f, 1.0f, 1.3f};
    // Beside shelf A's west face: clear of the shelf but inside the agent radius band.
    Vec3 BesideShelf{-3.7f, 0.0f, 6.0f};
    Vec3 InsideShelf{-3.0f, 0.0f, 6.0f};
};

inline SceneObject& AddTestBox(EngineInstance& engine, const std::string& name, Vec3 centre, Vec3 size,
                               bool walkable = false) {
    SceneObject& object = engine.CreateObject(name);
    object.GetTransform().SetPosition(centre);
    object.AddComponent<Physics::BoxCollider>(size);
    if (walkable) {
        object.AddComponent<NavigationModifier>(WalkableArea, false);
    }
    return object;
}

// Adds the store to the engine's active scene. `staffOnlyArea` is the index of
// the "StaffOnly" area of the world the store is built with.
inline TestStore BuildTestStore(EngineInstance& engine, int staffOnlyArea) {
    TestStore store;
    store.StaffOnlyArea = staffOnlyArea;
    store.CustomerAreas = AllAreas & ~AreaBit(staffOnlyArea);
    store.Profile.Volume = Engine::Bounds{{0.0f, 1.0f, 5.0f}, {15.0f, 2.0f, 12.0f}};

    const auto floor = [&](const std::string& name, Vec3 min, Vec3 max) {
        AddTestBox(engine, name, {(min.x + max.x) * 0.5f, -0.05f, (min.z + max.z) * 0.5f},
                   {max.x - min.x, 0.1f, max.z - min.z}, true);
    };
    const auto wall = [&](const std::string& name, Vec3 min, Vec3 max) {
        AddTestBox(engine, name, (min + max) * 0.5f, max - min);
    };
    floor("Street", {-14.0f, 0.0f, -6.0f}, {14.0f, 0.0f, -0.4f});
    floor("StoreFloor", {-8.4f, 0.0f, -0.4f}, {8.4f, 0.0f, 12.4f});
    floor("BackRoomFloor", {3.6f, 0.0f, 12.0f}, {8.4f, 0.0f, 16.4f});
    floor("SideStrip", {8.4f, 0.0f, -6.0f}, {10.4f, 0.0f, 16.4f});

    wall("FrontWallWest", {-8.4f, 0.0f, -0.4f}, {-1.0f, 3.0f, 0.0f});
    wall("FrontWallEast", {1.0f, 0.0f, -0.4f}, {8.4f, 3.0f, 0.0f});
    wall("DoorLintel", {-1.0f, 2.3f, -0.4f}, {1.0f, 3.0f, 0.0f});
    wall("WestWall", {-8.4f, 0.0f, -0.4f}, {-8.0f, 3.0f, 12.4f});
    wall("EastWall", {8.0f, 0.0f, -0.4f}, {8.4f, 3.0f, 13.0f});
    wall("BackRoomEastWall", {8.0f, 0.0f, 14.5f}, {8.4f, 3.0f, 16.4f});
    wall("BackWallWest", {-8.4f, 0.0f, 12.0f}, {5.0f, 3.0f, 12.4f});
    wall("BackWallEast", {6.5f, 0.0f, 12.0f}, {8.4f, 3.0f, 12.4f});
    wall("BackRoomWestWall", {3.6f, 0.0f, 12.0f}, {4.0f, 3.0f, 16.4f});
    wall("BackRoomBackWall", {3.6f, 0.0f, 16.0f}, {8.4f, 3.0f, 16.4f});

    wall("ShelfA", {-3.5f, 0.0f, 2.0f}, {-2.5f, 1.8f, 10.0f});
    wall("ShelfB", {2.5f, 0.0f, 2.0f}, {3.5f, 1.8f, 10.0f});
    wall("Counter", {-7.0f, 0.0f, 1.0f}, {-4.5f, 1.0f, 1.6f});

    store.StaffVolume = Engine::Bounds::FromMinMax({3.6f, -0.5f, 11.8f}, {8.8f, 2.5f, 16.5f});
    SceneObject& staff = engine.CreateObject("StaffNavigation");
    staff.GetTransform().SetPosition(store.StaffVolume.Center);
    staff.AddComponent<NavigationModifierVolume>(store.StaffVolume.Size(), Vec3(0.0f), staffOnlyArea);
    return store;
}

}  // namespace Quorvane::Pellowick::Engine::Navigation::Testing
