#pragma once

// The input of one navmesh build, gathered from a scene: the colliders as
// world-space triangles with a Recast area each, and the modifier volumes as
// convex prisms. Walkable shapes come first so that a blocking shape rasterised
// over a floor keeps its own area (Recast merges spans toward the later one).

#include <vector>

#include "engine/core/scene.hpp"
#include "engine/navigation/navigation_settings.hpp"

namespace Quorvane::Pellowick::Engine::Navigation::Detail {

// Recast area ids: 0 blocks, area index i (other than NotWalkableArea) is i + 1.
unsigned char ToRecastArea(int area) noexcept;
// The area index of a Recast area id; -1 for the blocking id.
int FromRecastArea(unsigned char id) noexcept;

struct GatheredShape {
    int FirstTriangle = 0;
    int TriangleCount = 0;
    float MinX = 0.0f, MinZ = 0.0f, MaxX = 0.0f, MaxZ = 0.0f;
    float MinY = 0.0f, MaxY = 0.0f;
    // A box with its faces on the world axes: solid over its x-z rectangle from
    // MinY to MaxY, with Area on top; rasterised without its triangles.
    bool AxisAlignedBox = false;
    unsigned char Area = 0;
};

struct GatheredVolume {
    std::vector<float> Outline;  // convex polygon, (x, y, z) per corner
    float MinY = 0.0f, MaxY = 0.0f;
    float MinX = 0.0f, MinZ = 0.0f, MaxX = 0.0f, MaxZ = 0.0f;
    unsigned char Area = 0;
};

struct GatheredGeometry {
    std::vector<float> Vertices;  // (x, y, z) per vertex
    std::vector<int> Triangles;   // three vertex indices per triangle
    std::vector<unsigned char> TriangleAreas;
    std::vector<GatheredShape> Shapes;  // walkable shapes first, each group in scene order
    std::vector<GatheredVolume> Volumes;  // scene order
    int ColliderCount = 0;
};

// Raises InvalidOperationError when the scene is gone or a modifier names an
// area `areas` does not define. With `reach`, only colliders reaching into its
// x-z extent are gathered.
GatheredGeometry GatherGeometry(const Scene& scene, const NavigationProfile& profile, const NavigationAreas& areas,
                                const Engine::Bounds* reach = nullptr);

}  // namespace Quorvane::Pellowick::Engine::Navigation::Detail
