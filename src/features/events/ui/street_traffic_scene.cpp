/*
 * Moves the street cars' scene objects to the poses that StreetTrafficDisplay works out from the
 * traffic replica. Bind checks the cars, records the rest pose of wheels and bodies and creates
 * the display; Present then applies one pose per car, and Unbind restores the rest poses and hides
 * everything. The car list, the rest poses and the display's poses share one index order, so the
 * car list must not change while bound.
 */
#include "features/events/ui/street_traffic_scene.hpp"

#include <algorithm>
#include <cmath>

#include "core/foundation/errors.hpp"
#include "engine/core/transform.hpp"

namespace Quorvane::Pellowick::Features::Traffic::UI {

void StreetTrafficScene::Bind(std::shared_ptr<Client::TrafficReplica> replica) {
    // Comes first so that a rebind reads wheels and bodies at rest; otherwise a pose from
    // mid-drive would be recorded as the rest pose.
    Unbind();
    // Everything is gathered in locals and stored only after all checks and the display's
    // constructor have passed, so a throw leaves the scene unbound.
    std::vector<Client::StreetCarSetup> setups;
    std::vector<Rest> rest;
    for (auto& car : _cars) {
        if (!car.Root || !car.Body || car.Wheels.empty()) {
            throw Foundation::InvalidOperationError("Traffic visual references are missing.");
        }
        Rest pose{car.Body->GetTransform().LocalPosition(), car.Body->GetTransform().LocalRotation(), {}};
        for (auto* wheel : car.Wheels) {
            if (!wheel) {
                throw Foundation::InvalidOperationError("Traffic wheel reference is missing.");
            }
            pose.Wheels.push_back(wheel->GetTransform().LocalRotation());
        }
        setups.push_back(car.Setup);
        rest.push_back(std::move(pose));
    }
    _display = std::make_unique<Client::StreetTrafficDisplay>(std::move(setups));  // validates the routes
    _rest = std::move(rest);
    _replica = std::move(replica);
    // Not ready yet, so this first call hides the cars until a later Present says otherwise.
    Present(0.0, false);
}

void StreetTrafficScene::Unbind() {
    for (std::size_t i = 0; i < _cars.size(); ++i) {
        auto& car = _cars[i];
        if (car.Root) {
            car.Root->SetActive(false);
        }
        // Rest poses exist only after a completed Bind, which has checked these pointers. After a
        // failed one the list is empty and the unchecked references are not touched.
        if (i < _rest.size()) {
            for (std::size_t w = 0; w < car.Wheels.size(); ++w) {
                car.Wheels[w]->GetTransform().SetLocalRotation(_rest[i].Wheels[w]);
            }
            car.Body->GetTransform().SetLocalPositionAndRotation(_rest[i].BodyPosition, _rest[i].BodyRotation);
        }
        for (auto* lamp : car.LeftIndicators) {
            if (lamp) {
                lamp->SetActive(false);
            }
        }
    }
    _rest.clear();
    _display.reset();
    _replica.reset();
}

void StreetTrafficScene::Present(double deltaSeconds, bool ready) {
    if (!_display) {
        return;
    }
    const auto& poses = _display->Present(_replica.get(), deltaSeconds, ready);
    for (std::size_t i = 0; i < _cars.size(); ++i) {
        auto& car = _cars[i];
        const auto& pose = poses[i];
        car.Root->SetActive(pose.Visible);
        for (auto* lamp : car.LeftIndicators) {
            if (lamp) {
                lamp->SetActive(pose.Visible && pose.Indicators);
            }
        }
        // A hidden car keeps its last transform; it is placed again in the frame it reappears.
        if (!pose.Visible) {
            continue;
        }
        car.Root->GetTransform().SetPositionAndRotation({pose.Position[0], pose.Position[1], pose.Position[2]},
                                                        Engine::Euler({pose.EulerDegrees[0], pose.EulerDegrees[1],
                                                                       pose.EulerDegrees[2]}));
        for (std::size_t w = 0; w < car.Wheels.size(); ++w) {
            // The angle is applied to the stored rest rotation, not to the current one, so nothing
            // accumulates from frame to frame.
            car.Wheels[w]->GetTransform().SetLocalRotation(Engine::AngleAxis(pose.WheelDegrees, Engine::RightAxis()) *
                                                           _rest[i].Wheels[w]);
        }
        // Radians to degrees: 0.1 rad becomes about 5.73 degrees, applied with the opposite sign
        // below.
        const float pitchDegrees = pose.PitchRadians * 57.29578F;
        car.Body->GetTransform().SetLocalPositionAndRotation(
            _rest[i].BodyPosition + Engine::UpAxis() * pose.Lift,
            Engine::AngleAxis(-pitchDegrees, Engine::RightAxis()) * _rest[i].BodyRotation);
    }
}

}  // namespace Quorvane::Pellowick::Features::Traffic::UI
