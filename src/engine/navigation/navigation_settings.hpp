#pragma once

// The records a navigation world is made and built with: its named areas, its
// run-time limits and fixed step, and the profile of one navmesh build.
//
// Areas are numbered 0 to 15. Area 0 "Walkable" and area 1 "Not Walkable" are
// built in; a build gives every collider the profile's default area unless a
// NavigationModifier says otherwise, and area 1 never becomes mesh. An area mask
// has bit i set for area i; bits 16 to 31 are ignored.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/bounds.hpp"

namespace Quorvane::Pellowick::Engine::Navigation {

using AreaMask = std::uint32_t;
inline constexpr AreaMask AllAreas = 0xFFFFFFFFu;
inline constexpr int WalkableArea = 0;
inline constexpr int NotWalkableArea = 1;
inline constexpr int MaximumAreas = 16;

inline constexpr AreaMask AreaBit(int area) noexcept {
    return area >= 0 && area < MaximumAreas ? AreaMask{1} << area : AreaMask{0};
}

// Names and path costs of the areas, by index.
class NavigationAreas {
public:
    // "Walkable" (cost 1) and "Not Walkable" (cost 1).
    NavigationAreas();

    // Appends an area and returns its index. Raises ArgumentError ("name") for an
    // empty or taken name, ArgumentOutOfRangeError ("cost") unless finite and at
    // least 1, InvalidOperationError when all 16 areas are in use.
    int Add(std::string name, float cost = 1.0f);
    // The index of the area with that name (exact match), or -1.
    int IndexOf(std::string_view name) const noexcept;
    int Count() const noexcept { return static_cast<int>(_areas.size()); }
    bool Contains(int area) const noexcept { return area >= 0 && area < Count(); }
    // Raise ArgumentOutOfRangeError ("area") for an index that is not defined.
    const std::string& Name(int area) const;
    float Cost(int area) const;
    void SetCost(int area, float cost);

private:
    struct Area {
        std::string Name;
        float Cost = 1.0f;
    };
    std::vector<Area> _areas;
};

struct NavigationSettings {
    NavigationAreas Areas;
    // Agents and obstacles move in steps of this length (seconds); Step runs at
    // most MaximumSubSteps of them per call and drops the rest of the time.
    double FixedTimeStep = 1.0 / 60.0;
    int MaximumSubSteps = 8;
    // Agents alive at once (enabled or not).
    int MaxAgents = 256;
    // Obstacles alive at once, and the carving pieces they may use together: an
    // obstacle is carved in pieces of at most one tile, so a large one uses several.
    int MaxObstacles = 256;
    int MaxObstaclePieces = 2048;
    // Threads a build rasterises and makes tiles on (the calling one among
    // them); 0 takes the machine's hardware threads, at most 8. The mesh is the
    // same whatever the count.
    int BuildThreads = 0;
};

// What one build covers and how finely. Distances in metres, angles in degrees.
struct NavigationProfile {
    // The world-space box whose colliders make the mesh; the mesh never leaves it.
    Engine::Bounds Volume{{0.0f, 1.0f, -5.0f}, {52.0f, 2.0f, 38.0f}};
    // The object layers whose colliders count.
    std::uint32_t GeometryLayers = 1u;
    // The area of a collider without a NavigationModifier.
    int DefaultArea = NotWalkableArea;
    // Horizontal cell size; cells are half as high.
    float VoxelSize = 0.08f;
    // Tile side in cells (16 to 255); obstacles rebuild whole tiles.
    int TileSize = 64;
    // The agent the mesh is built for: it keeps AgentRadius from walls and
    // blocking colliders, needs AgentHeight of headroom, steps up AgentMaxClimb and
    // walks slopes up to AgentMaxSlope.
    float AgentRadius = 0.25f;
    float AgentHeight = 1.8f;
    float AgentMaxClimb = 0.3f;
    float AgentMaxSlope = 45.0f;
};

}  // namespace Quorvane::Pellowick::Engine::Navigation
