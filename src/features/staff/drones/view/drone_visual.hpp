#pragma once

// The drone model: moved towards the presented position (never slower than the correction speed, snapping when a
// step would pass it), facing the pad's dock yaw at the pad and the flight's heading elsewhere, flying while away
// from the pad, the three battery lamps, and the cargo anchor hanging LiftOffset below or moving into the slot
// while the box is set down.

#include <array>
#include <cstdint>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "features/staff/drones/client/drone_pad_presentation.hpp"
#include "features/staff/drones/shared/drone_records.hpp"

namespace Quorvane::Pellowick::Features::Drones::View {

class DroneVisual final : public Engine::Component {
public:
    void SetParts(Engine::SceneObject* cargoAnchor) { _cargoAnchor = cargoAnchor; }

    // `lift`: LiftOffset; `correctionSpeed`: 1.25 × EmptySpeed; `dockYaw`: the pad home's yaw.
    void Present(const Shared::DroneState& state, float lift, std::int32_t placeMilliseconds, bool ready, float dt,
                 float correctionSpeed, float dockYaw);
    void Stop();

    bool Positioned() const noexcept { return _positioned; }
    bool Flying() const noexcept { return _flying; }
    const std::array<Client::DroneColour, 3>& Lamps() const noexcept { return _lamps; }

protected:
    void OnDisable() override { Stop(); }

private:
    Engine::ObjectRef<Engine::SceneObject> _cargoAnchor;
    bool _positioned = false;
    bool _flying = false;
    float _lastBattery = -1.0f;
    float _flash = 0.0f;
    std::array<Client::DroneColour, 3> _lamps{};
};

}  // namespace Quorvane::Pellowick::Features::Drones::View
