/*
 * Keeps the table of area names and path costs, where an area's place in the vector is its index.
 * Entries are appended and never removed or reordered here, so an index stays good once handed
 * out, and the constructor's two entries hold 0 and 1. Name, Cost and SetCost refuse an index
 * outside the table.
 */
#include "engine/navigation/navigation_settings.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine::Navigation {

namespace {

// isfinite is tested as well because a NaN compares false with everything and would pass the range
// test alone.
void RequireCost(float cost) {
    if (!std::isfinite(cost) || cost < 1.0f) {
        throw Foundation::ArgumentOutOfRangeError("cost", cost, "An area cost must be finite and at least 1.");
    }
}

}  // namespace

NavigationAreas::NavigationAreas() : _areas{{"Walkable", 1.0f}, {"Not Walkable", 1.0f}} {}

int NavigationAreas::Add(std::string name, float cost) {
    if (name.empty() || IndexOf(name) >= 0) {
        throw Foundation::ArgumentError("A navigation area needs a name of its own.", "name");
    }
    RequireCost(cost);
    // With the two built-in entries in place, 14 more fit. Each check comes before the push, so a
    // refused area leaves the table as it was.
    if (Count() == MaximumAreas) {
        throw Foundation::InvalidOperationError("All 16 navigation areas are in use.");
    }
    _areas.push_back({std::move(name), cost});
    return Count() - 1;
}

int NavigationAreas::IndexOf(std::string_view name) const noexcept {
    const auto found = std::find_if(_areas.begin(), _areas.end(), [name](const Area& area) { return area.Name == name; });
    return found == _areas.end() ? -1 : static_cast<int>(found - _areas.begin());
}

const std::string& NavigationAreas::Name(int area) const {
    if (!Contains(area)) {
        throw Foundation::ArgumentOutOfRangeError("area", area, "The navigation area is not defined.");
    }
    return _areas[static_cast<std::size_t>(area)].Name;
}

float NavigationAreas::Cost(int area) const {
    if (!Contains(area)) {
        throw Foundation::ArgumentOutOfRangeError("area", area, "The navigation area is not defined.");
    }
    return _areas[static_cast<std::size_t>(area)].Cost;
}

void NavigationAreas::SetCost(int area, float cost) {
    if (!Contains(area)) {
        throw Foundation::ArgumentOutOfRangeError("area", area, "The navigation area is not defined.");
    }
    RequireCost(cost);
    _areas[static_cast<std::size_t>(area)].Cost = cost;
}

}  // namespace Quorvane::Pellowick::Engine::Navigation
