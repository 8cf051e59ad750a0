/*
 * Validates areas and volume sizes on construction and in the setters, so a marker never takes on
 * a value that fails these checks.
 */
#include "engine/navigation/navigation_markers.hpp"

#include <cmath>

#include "core/foundation/errors.hpp"
#include "engine/navigation/navigation_settings.hpp"

namespace Quorvane::Pellowick::Engine::Navigation {

namespace {

// Hands the value back so the check can sit inside a member initializer.
int RequireArea(int area) {
    if (area < 0 || area >= MaximumAreas) {
        // The text spells out the range, so it must change together with MaximumAreas.
        throw Foundation::ArgumentOutOfRangeError("area", area, "A navigation area lies between 0 and 15.");
    }
    return area;
}

Vec3 RequireSize(Vec3 size) {
    for (int axis = 0; axis < 3; ++axis) {
        // NaN and positive infinity would both pass the sign test alone; (2, 0, 2) throws at axis
        // 1.
        if (!std::isfinite(size[axis]) || size[axis] <= 0.0f) {
            throw Foundation::ArgumentOutOfRangeError("size", "A modifier volume's size must be finite and positive.");
        }
    }
    return size;
}

}  // namespace

NavigationModifier::NavigationModifier(int area, bool appliesToChildren)
    : _area(RequireArea(area)), _appliesToChildren(appliesToChildren) {}

void NavigationModifier::SetArea(int area) { _area = RequireArea(area); }

NavigationModifierVolume::NavigationModifierVolume(Vec3 size, Vec3 center, int area)
    : _size(RequireSize(size)), _center(center), _area(RequireArea(area)) {}

// The check runs before the assignment, so a throw keeps the old size.
void NavigationModifierVolume::SetSize(Vec3 size) { _size = RequireSize(size); }

void NavigationModifierVolume::SetArea(int area) { _area = RequireArea(area); }

}  // namespace Quorvane::Pellowick::Engine::Navigation
