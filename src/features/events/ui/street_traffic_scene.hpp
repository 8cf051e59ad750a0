#pragma once

// The street cars in the scene on every device: each frame places every car from the traffic replica through
// StreetTrafficDisplay (lane, flight, wheel spin, blinking left indicators, the body rocking over the road).
// Bind with the scene's cars, Present once per rendered frame, Unbind when the scene goes.

#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/scene_object.hpp"
#include "features/events/client/street_traffic_display.hpp"
#include "features/events/client/traffic_replica.hpp"

namespace Quorvane::Pellowick::Features::Traffic::UI {

class StreetTrafficScene {
public:
    struct Car {
        Engine::SceneObject* Root = nullptr;
        Engine::SceneObject* Body = nullptr;  // under the root
        std::vector<Engine::SceneObject*> LeftIndicators;
        std::vector<Engine::SceneObject*> Wheels;  // at least one
        Client::StreetCarSetup Setup;
    };

    explicit StreetTrafficScene(std::vector<Car> cars) : _cars(std::move(cars)) {}
    ~StreetTrafficScene() { Unbind(); }
    StreetTrafficScene(const StreetTrafficScene&) = delete;
    StreetTrafficScene& operator=(const StreetTrafficScene&) = delete;

    // InvalidOperationError "Traffic visual references are missing.", "Traffic wheel reference is missing.",
    // "Invalid wheel radius." or a route error. Hides every car until the replica is ready.
    void Bind(std::shared_ptr<Client::TrafficReplica> replica);
    // Hides the cars and puts wheels and bodies back at rest.
    void Unbind();
    void Present(double deltaSeconds, bool ready);

    const Client::StreetTrafficDisplay* Display() const noexcept { return _display.get(); }

private:
    struct Rest {
        Engine::Vec3 BodyPosition;
        Engine::Quat BodyRotation;
        std::vector<Engine::Quat> Wheels;
    };

    std::vector<Car> _cars;
    std::vector<Rest> _rest;
    std::shared_ptr<Client::TrafficReplica> _replica;
    std::unique_ptr<Client::StreetTrafficDisplay> _display;
};

}  // namespace Quorvane::Pellowick::Features::Traffic::UI
