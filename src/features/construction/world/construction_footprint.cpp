/*
 * Tests whether points lie in a turned building box on the ground and finds places outside it on
 * the navigation mesh. ClearAgents and ClearCharacter both filter with Contains, take a target
 * from NearestFreePoint, and differ only in how they move the subject. Nothing is kept between
 * calls; the navigation world, whose pending obstacles are applied during the search, holds the
 * state.
 */
#include "features/construction/world/construction_footprint.hpp"

#include <algorithm>
#include <cmath>

namespace Quorvane::Pellowick::Construction::World {

// Height is ignored and the border counts as inside. With half extents 1 by 0.5 and a yaw of 90, a
// point 0.8 along +Z becomes local (-0.8, 0) and is inside, though it would be outside the
// unturned box.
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
                                                                             Engine::Navigation::AreaMask areas,
                                                                             float margin) {
    // Must come before the query, or the mesh would still offer points where a newly placed
    // building stands.
    world.UpdateObstacles();
    // A negative margin would shrink the box and accept points inside it.
    margin = std::max(0.0F, margin);
    const auto nearest = world.FindNearest(from, SearchRadius, areas);
    // The usual case once the obstacle is carved: the nearest mesh point is already outside.
    if (nearest && !footprint.Contains(nearest->Position, margin)) {
        return nearest->Position;
    }
    // The probes search at the floor's height under `from` (a character's origin may stand above it).
    const float floor = nearest ? nearest->Position.y : from.y;
    // The mesh still runs under the footprint: step out of it across each side, from where `from` stands.
    const float yaw = glm::radians(footprint.YawDegrees);
    const float c = std::cos(yaw);
    const float s = std::sin(yaw);
    const float dx = from.x - footprint.Center.x;
    const float dz = from.z - footprint.Center.z;
    // Clamped to the box so that each probe starts beside its side even when the start lies beyond
    // a corner: with a half width of 1, a local X of 3 becomes 1.
    const float localX = std::clamp(dx * c - dz * s, -footprint.HalfExtents.x, footprint.HalfExtents.x);
    const float localZ = std::clamp(dx * s + dz * c, -footprint.HalfExtents.z, footprint.HalfExtents.z);
    // Half extent plus margin plus 0.1 puts the first probe outside the grown box: 1.1 for a half
    // extent of 1 without margin.
    const float outX = footprint.HalfExtents.x + margin + SideStep;
    const float outZ = footprint.HalfExtents.z + margin + SideStep;
    const float sides[4][2] = {{outX, localZ}, {-outX, localZ}, {localX, outZ}, {localX, -outZ}};
    std::optional<Engine::Vec3> best;
    float bestDistance = 0.0F;
    // A ring is 0.4 further out than the last, so 4.0 / 0.4 gives rings 0 to 10.
    const int rings = static_cast<int>(SearchRadius / (SideStep * 4.0F));
    // The search ends with the first ring that has a hit. Within a ring the candidate nearest to
    // the start wins; outer rings are not compared with it.
    for (int ring = 0; ring <= rings && !best; ++ring) {
        const float reach = static_cast<float>(ring) * SideStep * 4.0F;
        for (const auto& side : sides) {
            // Pushed further out by `reach` along the side's outward direction.
            const bool acrossX = std::abs(side[0]) > footprint.HalfExtents.x;
            // The other coordinate was clamped to the half extent, so only the two X sides exceed
            // it. The push keeps the sign of the side and leaves the position along the side
            // alone.
            const float x = side[0] + (acrossX ? std::copysign(reach, side[0]) : 0.0F);
            const float z = side[1] + (acrossX ? 0.0F : std::copysign(reach, side[1]));
            // The reverse of the turn in Contains: with a yaw of 90, local (1.1, 0) becomes the
            // world offset (0, -1.1).
            const Engine::Vec3 probe{footprint.Center.x + c * x + s * z, floor, footprint.Center.z - s * x + c * z};
            const auto point = world.FindNearest(probe, SideStep * 2.0F, areas);
            // The query reaches 0.2 around the probe, further than the 0.1 step, so it can land
            // back inside the box.
            if (!point || footprint.Contains(point->Position, margin)) {
                continue;
            }
            const float distance = glm::length(Engine::Vec2(point->Position.x - from.x, point->Position.z - from.z));
            if (!best || distance < bestDistance) {
                best = point->Position;
                bestDistance = distance;
            }
        }
    }
    return best;
}

// Agents the world doesn't know are skipped. One with no free point, or whose warp fails, stays
// where it is and is not counted.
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

// False covers both a character outside the box and one inside it with nowhere to go.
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
    // The mesh point's height is that of the floor, while the character's origin may be higher, so
    // only X and Z are taken.
    character.SetPosition({free->x, position.y, free->z});
    return true;
}

}  // namespace Quorvane::Pellowick::Construction::World
