#pragma once

// The road in front of the store and what drives on it: "Street" (the two-lane road along x with its pavements and
// zebra crossings, StoreStreetScene) with one car per lane under "Street Traffic" and their StreetTrafficSceneRoot,
// which the running store's traffic binds to the traffic replica; "[Delivery Trucks]" with the DeliveryTruckScene
// whose road the fleet drives: in along the eastbound lane, a stop in front of the delivery area, then on east out
// of sight. None of it is walkable or part of the navigation mesh (the mesh ends at the store's own pavement, z -14).
// Coordinates are the shell's (the road's centre line at z -23, the kerb at z -19).

#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"
#include "features/events/scene/store_street_scene.hpp"
#include "features/orders/scene/delivery_truck_scene.hpp"
#include "session/store_day/wiring/traffic/traffic_scene_root.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

class StoreSceneTraffic {
public:
    // The eastbound lane the trucks share with the cars, and where they unload: in front of the delivery area.
    static constexpr float TruckLaneZ = -21.0F;
    static constexpr float TruckStopX = -8.5F;
    static constexpr float TruckStartX = -40.0F;
    static constexpr float TruckEndX = 40.0F;
    // The truck template's wheels, below its root.
    static constexpr const char* WheelPaths[] = {"WheelFrontLeft", "WheelFrontRight", "WheelRearLeft",
                                                 "WheelRearRight"};

    static std::unique_ptr<StoreSceneTraffic> Build(Engine::Scene scene);

    StoreSceneTraffic(const StoreSceneTraffic&) = delete;
    StoreSceneTraffic& operator=(const StoreSceneTraffic&) = delete;
    ~StoreSceneTraffic();

    // The trucks' road, from where they appear to where they leave; the stop is point StopIndex.
    static std::vector<Engine::Vec3> TruckRoute();
    static constexpr int TruckStopIndex = 2;

    Features::Traffic::Scene::StoreStreetScene Street;
    StoreDay::StreetTrafficSceneRoot* Cars = nullptr;
    Features::Orders::Client::Scene::DeliveryTruckScene* Trucks = nullptr;
    Engine::SceneObject* ParkedTruck = nullptr;  // the template's stand-in, hidden while the trucks are bound

private:
    StoreSceneTraffic() = default;
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
