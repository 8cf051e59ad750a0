#include "features/staff/drones/view/drone_visual.hpp"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "features/staff/drones/shared/drone_wire.hpp"

namespace Quorvane::Pellowick::Features::Drones::View {

using Shared::DronePhase;

namespace {

constexpr float SettledMetres = 0.03f;
constexpr float FlashSeconds = 1.2f;

Engine::Vec3 Vec(const Shared::DronePoint& p) { return {p[0], p[1], p[2]}; }

}  // namespace

void DroneVisual::Present(const Shared::DroneState& state, float lift, std::int32_t placeMilliseconds, bool ready,
                          float dt, float correctionSpeed, float dockYaw) {
    if (!ready || !Shared::DroneWire::Point(state.Position)) {
        Stop();
        return;
    }
    const float step = std::clamp(std::isfinite(dt) ? dt : 0.0f, 0.0f, 0.25f);
    auto& transform = GetTransform();
    const auto target = Vec(state.Position);
    const bool atPad = Shared::DroneWire::AtPad(state);
    const float facing = atPad ? dockYaw : state.Yaw;
    if (!_positioned) {
        transform.SetPositionAndRotation(target, Engine::Euler(0.0f, facing, 0.0f));
        _positioned = true;
    } else {
        const float flightSpeed = state.Flight ? state.Flight->Speed : 0.0f;
        const float reach = std::max(correctionSpeed, 1.25f * flightSpeed) * step;
        const auto offset = target - transform.Position();
        const float distance = glm::length(offset);
        const auto next =
            distance <= reach || distance <= 0.0f ? target : transform.Position() + offset * (reach / distance);
        transform.SetPositionAndRotation(next, Engine::Euler(0.0f, facing, 0.0f));
    }
    _flying = !atPad || glm::length(target - transform.Position()) > SettledMetres;

    const bool pulsing = state.Phase == DronePhase::Charging || state.Battery < 0.15f;
    if (_lastBattery >= 0.0f && _lastBattery < 0.999f && state.Battery >= 0.999f) {
        _flash = 1.0f;
    } else {
        _flash = std::max(0.0f, _flash - step / FlashSeconds);
    }
    _lastBattery = state.Battery;
    _lamps = Client::DronePadPresentation::BatteryLamps(state.Battery, _flash, pulsing, 1.0f);

    if (auto* anchor = _cargoAnchor.Get()) {
        anchor->SetActive(state.Carrying);
        if (state.Phase == DronePhase::Place && placeMilliseconds > 0) {
            const float progress = std::clamp(
                1.0f - static_cast<float>(state.Remaining) / static_cast<float>(placeMilliseconds), 0.0f, 1.0f);
            const auto hanging = transform.Position() - Engine::Vec3(0.0f, lift, 0.0f);
            anchor->GetTransform().SetPosition(hanging + (Vec(state.BoxDestination) - hanging) * progress);
        } else {
            anchor->GetTransform().SetLocalPosition(Engine::Vec3(0.0f, -lift, 0.0f));
        }
    }
}

void DroneVisual::Stop() {
    _positioned = false;
    _flying = false;
    _lastBattery = -1.0f;
    _flash = 0.0f;
}

}  // namespace Quorvane::Pellowick::Features::Drones::View
