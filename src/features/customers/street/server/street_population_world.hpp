#pragma once

// What the host's street simulation knows of the scene; the store-day session implements it over the street
// scene. Paths are lists of world points in metres.

#include <cstdint>
#include <string>
#include <vector>

#include "features/customers/street/shared/street_population_wire.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

class IStreetPopulationWorld {
public:
    virtual ~IStreetPopulationWorld() = default;

    // The host player's id: pose pulses and packets are accepted only under it.
    virtual std::string HostId() const = 0;
    // The wanted number of pedestrians; never more than 16 are spawned.
    virtual std::int32_t MaximumPedestrians() const = 0;
    // Routes are 0 to RouteCount - 1; 0 stops the simulation.
    virtual std::int32_t RouteCount() const = 0;
    // Seconds to wait after each committed spawn.
    virtual float SpawnIntervalSeconds() const = 0;
    // Base walking speed, metres per second.
    virtual float WalkSpeed() const = 0;
    // The corners of a route from first to last point (reversed when asked); false when none can be built.
    // A path of more than 128 points must be refused.
    virtual bool TryBuildRoute(std::int32_t route, bool reverse, std::vector<Shared::StreetPoint>& path) = 0;
    // A walkable path of at most 128 points from `from` to at or near `to`; false when there is none.
    virtual bool TryPath(const Shared::StreetPoint& from, const Shared::StreetPoint& to,
                         std::vector<Shared::StreetPoint>& path) = 0;
    // True when no camera of the host's device could see a pedestrian standing at the point.
    virtual bool IsConcealed(const Shared::StreetPoint& point) = 0;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
