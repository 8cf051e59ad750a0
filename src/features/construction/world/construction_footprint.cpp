#include "features/construction/world/construction_footprint.hpp"

#include <cmath>

namespace Quorvane::Pellowick::Construction::World {

bool BuildingFootprint::Contains(Engine::Vec3 point, float margin) const {
    const float yaw = glm::radians(YawDegrees);
    const float dx = point.x - Center.x;
    const float dz = point.z - Center.z;
    // Into the box's frame: undo the turn about +Y (left-handed: +Z turns toward +X).
    const float localX = dx * std::cos(yaw) - dz * std::sin(yaw);
    const float localZ = dx * std::sin(yaw) + dz * std::cos(yaw);
    return std::abs(localX) <= HalfExtents.x + margin && std::abs(localZ) <= HalfExtents.z + margin;
}

std::optional<Engine::Vec3> ConstructionFootprintClearance::NearestFreePoint(Engine::Navigation::NavigationWorld& world,
                                                                             const BuildingFootprint& footprint,
                                                                             Engine::Vec3 from,
                                                                             Engine::Navigation::AreaMask areas) {
    world.UpdateObstacles();
    const auto nearest = world.FindNearest(from, SearchRadius, areas);
    if (!nearest || footprint.Contains(nearest->Position)) {
        return std::nullopt;
    }
    return nearest->Position;
}

int ConstructionFootprintClearance::ClearAgents(Engine::Navigation::NavigationWorld& world,
                                                std::span<const Engine::Navigation::AgentId> agents,
                                                const BuildingFootprint& footprint,
                                                Engine::Navigation::AreaMask areas) {
    int moved = 0;
    for (const auto agent : agents) {
        if (!world.HasAgent(agent) || !footprint.Contains(world.Position(agent))) {
            continue;
        }
        if (const auto free = NearestFreePoint(world, footprint, world.Position(agent), areas)) {
            if (world.Warp(agent, *free)) {
                ++moved;
            }
        }
    }
    return moved;
}

bool ConstructionFootprintClearance::ClearCharacter(Engine::Navigation::NavigationWorld& world,
                                                    Engine::Transform& character, const BuildingFootprint& footprint,
                                                    Engine::Navigation::AreaMask areas) {
    const Engine::Vec3 position = character.Position();
    if (!footprint.Contains(position)) {
        return false;
    }
    const auto free = NearestFreePoint(world, footprint, position, areas);
    if (!free) {
        return false;
    }
    character.SetPosition({free->x, position.y, free->z});
    return true;
}

}  // namespace Quorvane::Pellowick::Construction::World
