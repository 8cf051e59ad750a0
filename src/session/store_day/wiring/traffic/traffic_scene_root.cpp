/*
 * Stores a street's cars and crossings and builds the view that draws those cars.
 */
#include "session/store_day/wiring/traffic/traffic_scene_root.hpp"

#include <utility>

namespace Quorvane::Pellowick::Session::StoreDay {

void StreetTrafficSceneRoot::Configure(std::vector<Car> cars, std::optional<Crosswalks> crosswalks) {
    // The old view goes before the cars it was built from are replaced.
    _view.reset();
    _cars = std::move(cars);
    _crosswalks = std::move(crosswalks);
    // Built from the stored cars, because the parameter has been moved from.
    _view = std::make_unique<Features::Traffic::UI::StreetTrafficScene>(_cars);
}

std::vector<Features::Traffic::Shared::TrafficRoute> StreetTrafficSceneRoot::Routes() const {
    std::vector<Features::Traffic::Shared::TrafficRoute> routes;
    routes.reserve(_cars.size());
    for (const auto& car : _cars) {
        routes.push_back(car.Setup.Route);
    }
    return routes;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
