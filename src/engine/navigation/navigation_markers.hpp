#pragma once

// Scene components a navmesh build reads beside the colliders.
//
// NavigationModifier gives the colliders of its object (and, unless switched
// off, of the objects below it that have no modifier of their own) an area, or
// leaves them out of the build. A floor is made walkable with a modifier of area
// WalkableArea that does not apply to its children.
//
// NavigationModifierVolume gives every walkable cell inside a box (in its
// object's frame, scaled and turned with it) an area; "StaffOnly" rooms are
// marked this way. Later volumes in scene order win where volumes overlap; area
// NotWalkableArea removes the cells.
//
// Both are read when a world builds; changing them later changes nothing until
// the next build. Only active and enabled components count.

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine::Navigation {

class NavigationModifier final : public Component {
public:
    // Raises ArgumentOutOfRangeError ("area") outside 0 to 15.
    explicit NavigationModifier(int area = 0, bool appliesToChildren = true);

    int Area() const noexcept { return _area; }
    void SetArea(int area);
    bool AppliesToChildren() const noexcept { return _appliesToChildren; }
    void SetAppliesToChildren(bool applies) noexcept { _appliesToChildren = applies; }
    // The colliders it covers are left out of builds altogether.
    bool IgnoreFromBuild() const noexcept { return _ignore; }
    void SetIgnoreFromBuild(bool ignore) noexcept { _ignore = ignore; }

private:
    int _area;
    bool _appliesToChildren;
    bool _ignore = false;
};

class NavigationModifierVolume final : public Component {
public:
    // Raise ArgumentOutOfRangeError ("area") outside 0 to 15, ("size") for a
    // size that is not finite and positive on every axis.
    explicit NavigationModifierVolume(Vec3 size = Vec3(1.0f), Vec3 center = Vec3(0.0f), int area = 0);

    Vec3 Size() const noexcept { return _size; }
    void SetSize(Vec3 size);
    Vec3 Center() const noexcept { return _center; }
    void SetCenter(Vec3 center) noexcept { _center = center; }
    int Area() const noexcept { return _area; }
    void SetArea(int area);

private:
    Vec3 _size;
    Vec3 _center;
    int _area;
};

}  // namespace Quorvane::Pellowick::Engine::Navigation
