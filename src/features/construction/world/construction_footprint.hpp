#pragma once

// The ground box of a placed building, and moving what stands inside one out of it: navigation agents to the
// nearest free point of the mesh (once the building's obstacle is carved in), and characters likewise.

#include <optional>
#include <span>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/transform.hpp"
#include "engine/navigation/navigation_world.hpp"

namespace Quorvane::Pellowick::Construction::World {

struct BuildingFootprint {
    std::string InstanceId;
    Engine::Vec3 Center{0.0F};       // world, on the ground
    Engine::Vec3 HalfExtents{0.0F};  // x across, z deep; y half the height
    float YawDegrees = 0.0F;

    // Whether the point lies inside the box on the ground plane, grown by `margin`.
    bool Contains(Engine::Vec3 point, float margin = 0.0F) const;
};

struct ConstructionFootprintClearance {
    static constexpr float SearchRadius = 4.0F;
    // How far past a side the probes for free mesh start, and the radius they search.
    static constexpr float SideStep = 0.1F;

    // The nearest mesh point of the areas outside the footprint grown by `margin`, with pending obstacle changes
    // applied first. Where the mesh under the footprint is not carved (yet), the points just beyond each of its
    // sides are tried, the nearest to `from` first; none when no side has mesh within SearchRadius.
    static std::optional<Engine::Vec3> NearestFreePoint(Engine::Navigation::NavigationWorld& world,
                                                        const BuildingFootprint& footprint, Engine::Vec3 from,
                                                        Engine::Navigation::AreaMask areas, float margin = 0.0F);
    // Warps every agent standing inside the footprint (or off the mesh inside it) to its nearest free point;
    // the number moved.
    static int ClearAgents(Engine::Navigation::NavigationWorld& world,
                           std::span<const Engine::Navigation::AgentId> agents, const BuildingFootprint& footprint,
                           Engine::Navigation::AreaMask areas = Engine::Navigation::AllAreas);
    // Moves a character standing inside the footprint to its nearest free point (its height kept); true when moved.
    static bool ClearCharacter(Engine::Navigation::NavigationWorld& world, Engine::Transform& character,
                               const BuildingFootprint& footprint,
                               Engine::Navigation::AreaMask areas = Engine::Navigation::AllAreas);
};

}  // namespace Quorvane::Pellowick::Construction::World
