/*
 * Keeps at most one box registered in a navigation world and remembers the pose it was registered
 * with. Add picks the world and takes that snapshot, Refresh compares the object's present pose
 * with it, and Remove gives the obstacle back to the world that holds it. The optional obstacle id
 * is the shared state: Add overwrites it, so an existing obstacle has to be removed first.
 */
#include "features/construction/world/navigation_box_obstacle.hpp"

#include <cmath>

#include "engine/core/scene_object.hpp"
#include "engine/navigation/navigation_surface.hpp"

namespace Quorvane::Pellowick::Construction::World {
namespace {

constexpr float MinimumHalfExtent = 0.01F;

// Takes the short way round the circle, since WorldYaw jumps between 180 and -180: for 179 and
// -179 the remainder is 358 and the result 2.
float YawDifference(float a, float b) {
    const float difference = std::fmod(std::abs(a - b), 360.0F);
    return std::min(difference, 360.0F - difference);
}

}  // namespace

NavigationBoxObstacle::NavigationBoxObstacle(Engine::Vec3 center, Engine::Vec3 size) : _center(center), _size(size) {}

void NavigationBoxObstacle::SetShape(Engine::Vec3 center, Engine::Vec3 size) {
    _center = center;
    _size = size;
    if (_obstacle) {
        Remove();
        Add();
    }
}

void NavigationBoxObstacle::SetWorld(Engine::Navigation::NavigationWorld* world) {
    const bool carving = _obstacle.has_value();
    // Must come before the new world is stored: LiveWorld chooses by _explicitWorld, and would
    // otherwise look for the old obstacle in the wrong place.
    Remove();
    _explicitWorld = world;
    if (carving || IsActiveAndEnabled()) {
        Add();
    }
}

Engine::Vec3 NavigationBoxObstacle::WorldCenter() const { return GetTransform().TransformPoint(_center); }

Engine::Vec3 NavigationBoxObstacle::WorldHalfExtents() const {
    const Engine::Vec3 scale = GetTransform().LossyScale();
    // A mirrored scale would give negative extents, hence the absolute value; a flat size (1, 3,
    // 0) at scale 1 becomes (0.5, 1.5, 0.01).
    const Engine::Vec3 half = glm::abs(_size * scale) * 0.5F;
    return glm::max(half, Engine::Vec3(MinimumHalfExtent));
}

float NavigationBoxObstacle::WorldYaw() const {
    const Engine::Vec3 forward = GetTransform().TransformDirection(Engine::Vec3(0.0F, 0.0F, 1.0F));
    return glm::degrees(std::atan2(forward.x, forward.z));
}

Engine::Navigation::NavigationWorld* NavigationBoxObstacle::ResolveWorld() {
    _surface = nullptr;
    if (_explicitWorld) {
        return _explicitWorld;
    }
    auto* surface = Engine::Navigation::NavigationSurface::Find(Object().GetScene());
    _surface = surface;
    return surface ? &surface->World() : nullptr;
}

Engine::Navigation::NavigationWorld* NavigationBoxObstacle::LiveWorld() const {
    if (_explicitWorld) {
        return _world;
    }
    auto* surface = _surface.Get();
    return surface ? &surface->World() : nullptr;
}

void NavigationBoxObstacle::Add() {
    _world = ResolveWorld();
    if (!_world) {
        return;
    }
    _carvedCenter = WorldCenter();
    _carvedHalfExtents = WorldHalfExtents();
    _carvedYaw = WorldYaw();
    _obstacle = _world->AddBoxObstacle(_carvedCenter, _carvedHalfExtents, _carvedYaw);
}

void NavigationBoxObstacle::Remove() {
    // A surface destroyed first took its obstacles with it.
    if (auto* world = LiveWorld(); _obstacle && world) {
        world->RemoveObstacle(*_obstacle);
    }
    _obstacle.reset();
    _world = nullptr;
}

void NavigationBoxObstacle::Refresh() {
    if (!IsActiveAndEnabled()) {
        return;
    }
    if (!_obstacle) {
        Add();
        return;
    }
    const Engine::Vec3 center = WorldCenter();
    const Engine::Vec3 half = WorldHalfExtents();
    const float yaw = WorldYaw();
    // Measured from the carved pose, not the last call, so slow drift adds up: with threshold
    // 0.01, steps of 0.004 move the obstacle on the third.
    if (glm::length(center - _carvedCenter) <= _moveThreshold && glm::length(half - _carvedHalfExtents) <= 1e-4F &&
        YawDifference(yaw, _carvedYaw) <= 0.01F) {
        return;
    }
    auto* world = LiveWorld();
    if (!world) {
        // The id died with its surface; dropping it lets the next Refresh look up a world again
        // through Add.
        _obstacle.reset();
        return;
    }
    // A refused move leaves the snapshot as it was, so the next Refresh tries again.
    if (world->MoveBoxObstacle(*_obstacle, center, half, yaw)) {
        _carvedCenter = center;
        _carvedHalfExtents = half;
        _carvedYaw = yaw;
    }
}

void NavigationBoxObstacle::OnEnable() { Add(); }

void NavigationBoxObstacle::OnDisable() { Remove(); }

}  // namespace Quorvane::Pellowick::Construction::World
