#pragma once

// The street of a host without a scene: fixed routes, straight paths and no camera. With no device showing the
// street every point is out of sight, so pedestrians spawn and leave as the routes allow (a scene's street world
// answers "concealed" only where no camera sees, and nothing while it has no camera at all, which would keep a
// headless street empty for good). The store-day session uses it when the host runs without a scene.

#include <cstdint>
#include <string>
#include <vector>

#include "features/customers/street/server/street_population_world.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

class HeadlessStreetPopulationWorld final : public IStreetPopulationWorld {
public:
    struct Settings {
        std::string HostId;
        std::int32_t MaximumPedestrians = 0;
        float SpawnIntervalSeconds = 4.0f;
        float WalkSpeed = 1.2f;
        // Each route's corners from first to last, world metres; routes with fewer than 2 points are never used.
        std::vector<std::vector<Shared::StreetPoint>> Routes;
    };

    explicit HeadlessStreetPopulationWorld(Settings settings) : _settings(std::move(settings)) {}

    std::string HostId() const override { return _settings.HostId; }
    std::int32_t MaximumPedestrians() const override { return _settings.MaximumPedestrians; }
    std::int32_t RouteCount() const override;
    float SpawnIntervalSeconds() const override { return _settings.SpawnIntervalSeconds; }
    float WalkSpeed() const override { return _settings.WalkSpeed; }
    bool TryBuildRoute(std::int32_t route, bool reverse, std::vector<Shared::StreetPoint>& path) override;
    // The straight walk from `from` to `to`.
    bool TryPath(const Shared::StreetPoint& from, const Shared::StreetPoint& to,
                 std::vector<Shared::StreetPoint>& path) override;
    // Always true: no camera of this host can see the street.
    bool IsConcealed(const Shared::StreetPoint&) override { return true; }

private:
    Settings _settings;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
