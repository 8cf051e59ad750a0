/*
 * Answers route questions from the fixed settings alone, so a given index and direction yield the
 * same corners each time.
 */
#include "features/customers/street/server/headless_street_world.hpp"

#include <algorithm>

namespace Quorvane::Pellowick::Features::Customers::Server {

namespace Wire = Shared::StreetPopulationWire;

// MaximumRoute is the highest usable index, hence the + 1; configured routes beyond it are not
// offered.
std::int32_t HeadlessStreetPopulationWorld::RouteCount() const {
    return static_cast<std::int32_t>(
        std::min<std::size_t>(_settings.Routes.size(), static_cast<std::size_t>(Wire::MaximumRoute) + 1));
}

bool HeadlessStreetPopulationWorld::TryBuildRoute(std::int32_t route, bool reverse,
                                                  std::vector<Shared::StreetPoint>& path) {
    // Cleared first, so a refused route leaves no corners of an earlier call behind.
    path.clear();
    if (route < 0 || route >= RouteCount()) {
        return false;
    }
    const auto& points = _settings.Routes[static_cast<std::size_t>(route)];
    if (points.size() < 2 || points.size() > static_cast<std::size_t>(Wire::MaximumCorners)) {
        return false;
    }
    path = points;
    if (reverse) {
        std::reverse(path.begin(), path.end());
    }
    return true;
}

bool HeadlessStreetPopulationWorld::TryPath(const Shared::StreetPoint& from, const Shared::StreetPoint& to,
                                            std::vector<Shared::StreetPoint>& path) {
    // Filled even when a point lacks three coordinates, so callers must go by the result.
    path = {from, to};
    return from.size() == 3 && to.size() == 3;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
