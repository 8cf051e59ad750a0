#pragma once

// The street's cars and crossings as a component of the gameplay scene, so the running store finds them under the
// scene's roots. A scene builder adds it beside the street it built (StoreStreetScene) and configures it with the
// cars and crossings; the traffic wiring binds its cars to the traffic replica and builds the road from their
// routes. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/component.hpp"
#include "features/events/client/street_traffic_display.hpp"
#include "features/events/shared/traffic_records.hpp"
#include "features/events/ui/street_traffic_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StreetTrafficSceneRoot final : public Engine::Component {
public:
    using Car = Features::Traffic::UI::StreetTrafficScene::Car;
    using Crosswalks = Features::Traffic::Client::StreetCrosswalks;

    StreetTrafficSceneRoot() = default;

    // The cars (one per lane, car i on route i) and the crossings (none: cars never stop for people).
    void Configure(std::vector<Car> cars, std::optional<Crosswalks> crosswalks);

    // The cars' routes in order.
    std::vector<Features::Traffic::Shared::TrafficRoute> Routes() const;
    const std::optional<Crosswalks>& CrosswalkAreas() const noexcept { return _crosswalks; }
    // The cars' view; null before Configure.
    Features::Traffic::UI::StreetTrafficScene* View() const noexcept { return _view.get(); }

private:
    std::vector<Car> _cars;
    std::optional<Crosswalks> _crosswalks;
    std::unique_ptr<Features::Traffic::UI::StreetTrafficScene> _view;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
