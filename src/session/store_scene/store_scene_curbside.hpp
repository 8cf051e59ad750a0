#pragma once

// The curbside car's kerb in front of the store: a set-down lane along the road's near edge with the car's bay
// east of the entrance, the car (our flat-shaded saloon with wheels, indicators and brake lamps, the "汽车订单"
// target) that drives in along the set-down lane from the west, stops in the bay and drives on east, the handover
// point on the store's own pavement where the carton stands at the car and the packed units of a failed order
// come back in rows of three boxes, and the order carton (hidden until an order has one). The store day binds its
// CurbsideScene. The set-down lane lies clear of the eastbound lane (more than 3 m from it, so neither the lane
// cars nor the trucks nor the car itself wait for each other) and north of the kerb line (z -19.3); the car still
// stops for people on a crossing.

#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/scene.hpp"
#include "features/curbside/scene/curbside_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

struct StoreSceneCurbside {
    // The car's stop in the bay, the set-down lane it comes and goes along, and where it appears and leaves.
    static constexpr float StopX = 6.0F;
    static constexpr float StopZ = -17.95F;
    static constexpr float LaneZ = StopZ;
    static constexpr float StartX = -40.0F;
    static constexpr float EndX = 40.0F;
    // The bay along the kerb (x from its west end to its east end) and how far it reaches into the pavement.
    static constexpr float BayWestX = -1.0F;
    static constexpr float BayEastX = 11.0F;
    static constexpr float BayInnerZ = -16.2F;
    // The handover point, on the walkable pavement beside the bay; the returned boxes' rows start here going east.
    static constexpr Engine::Vec3 HandoverPosition{4.6F, 0.0F, -14.5F};
    static constexpr float CarReach = 4.0F;

    // The routes' points (each anchor faces east, along the kerb): the arrival's last is the stop, the departure's
    // first.
    static std::vector<Engine::Vec3> ArrivalRoute();
    static std::vector<Engine::Vec3> DepartureRoute();

    // "[Curbside]" with its configured, validated CurbsideScene.
    static Features::Curbside::Client::CurbsideScene& Build(Engine::Scene scene);
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
