/*
 * Decides each presented frame whether someone is close enough and in sight, and turns the hinge
 * along an eased swing towards the open or closed angle. Present first advances the running swing
 * and then chooses the next one, so a new swing starts moving on the following call. The open flag
 * tells where the door is heading, not that it has arrived. Every swing starts from the current
 * angle, which lets the door reverse halfway without a jump.
 */
#include "features/construction/world/service_door_view.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/physics/physics_world.hpp"

namespace Quorvane::Pellowick::Construction::World {
namespace {

constexpr float OpenMargin = 0.2F;
constexpr float SightHeight = 1.0F;
constexpr double MinimumSwingSeconds = 0.02;
constexpr Engine::Physics::LayerMask FirstLayer = 1u;

}  // namespace

Engine::Transform* ServiceDoorView::Hinge() const {
    auto* hinge = _hinge.Get();
    return hinge ? &hinge->GetTransform() : nullptr;
}

void ServiceDoorView::Present(std::span<const Engine::Vec3> eligiblePositions, double deltaTime) {
    if (!IsActiveAndEnabled() || !Hinge()) {
        return;
    }
    const double step = std::max(deltaTime, 0.0);
    AdvanceSwing(step);
    const float scaleZ = std::max(std::abs(GetTransform().LossyScale().z), 0.01F);
    // Someone approaching at the budget speed needs the door open on arrival, so the reach covers
    // the distance run during a swing. Those metres are divided by the scale to fit the door's
    // frame: with the default settings, scale 1 and the hinge 0.5 off centre, 1 + 0.32 * 12 + 0.35
    // = 5.19, which beats 1.8.
    const float reach = std::max(_proximityHalfSize.z, 2.0F * std::abs(Hinge()->LocalPosition().x) +
                                                           (_duration * ApproachSpeedBudget + ActorClearance) / scaleZ);
    for (const Engine::Vec3& position : eligiblePositions) {
        if (IsEligible(position, reach)) {
            _emptySeconds = 0.0;
            if (!_isOpen) {
                SwingTo(true);
            }
            return;
        }
    }
    _emptySeconds += step;
    if (_isOpen && _emptySeconds >= _closeDelay) {
        SwingTo(false);
    }
}

bool ServiceDoorView::IsEligible(Engine::Vec3 position, float reach) const {
    // The wider box while open keeps an actor standing on the edge from making the door flap: the
    // default 1.1 sideways becomes 1.3.
    const float margin = _isOpen ? OpenMargin : 0.0F;
    const Engine::Vec3 local = GetTransform().InverseTransformPoint(position);
    if (std::abs(local.x) > _proximityHalfSize.x + margin || std::abs(local.z) > reach + margin || local.y < -0.5F ||
        local.y > _proximityHalfSize.y) {
        return false;
    }
    const Engine::Vec3 from = position + Engine::Vec3(0.0F, SightHeight, 0.0F);
    const Engine::Vec3 to = GetTransform().Position() + Engine::Vec3(0.0F, SightHeight, 0.0F);
    const Engine::Vec3 line = to - from;
    const float distance = glm::length(line);
    // Actor and door coincide, so nothing can stand between them, and the division below would
    // have no direction to give.
    if (distance <= 1e-4F) {
        return true;
    }
    std::array<Engine::Physics::RaycastHit, 1> hits{};
    return GetEngine().Physics().Raycast(from, line / distance, distance, hits, FirstLayer) == 0;
}

void ServiceDoorView::SwingTo(bool open) {
    _isOpen = open;
    _swingFrom = _angle;
    _swingTo = open ? _openAngle : 0.0F;
    // A partial swing takes its share of the duration: from 45 back to 0 with an open angle of 90
    // takes 0.16 s instead of 0.32 s. The minimum keeps AdvanceSwing from dividing by zero.
    _swingSeconds = std::max(
        static_cast<double>(_duration) * std::abs(_swingTo - _swingFrom) / std::max(std::abs(_openAngle), 0.01F),
        MinimumSwingSeconds);
    _swingElapsed = 0.0;
    _swinging = true;
}

void ServiceDoorView::AdvanceSwing(double deltaTime) {
    if (!_swinging) {
        return;
    }
    _swingElapsed = std::min(_swingElapsed + deltaTime, _swingSeconds);
    const double t = _swingElapsed / _swingSeconds;
    // A quarter of the way through the time, only about 0.146 of the turn is done, or 13 of 90
    // degrees; at half time it is exactly half.
    const double eased = -(std::cos(t * 3.14159265358979323846) - 1.0) / 2.0;  // sine in and out
    ApplyAngle(static_cast<float>(_swingFrom + (_swingTo - _swingFrom) * eased));
    if (_swingElapsed >= _swingSeconds) {
        _swinging = false;
    }
}

void ServiceDoorView::ApplyAngle(float angle) {
    _angle = angle;
    if (auto* hinge = Hinge()) {
        // The swing is multiplied on the right, so it turns about the hinge's own vertical axis in
        // its closed pose.
        hinge->SetLocalRotation(Engine::Euler(_closedEulerAngles) * Engine::AngleAxis(angle, Engine::Vec3(0, 1, 0)));
    }
}

void ServiceDoorView::ResetPresentation() {
    _swinging = false;
    ApplyAngle(0.0F);
    _isOpen = false;
    _emptySeconds = 0.0;
}

void ServiceDoorView::OnDisable() { ResetPresentation(); }

void ServiceDoorView::OnDestroy() { ResetPresentation(); }

}  // namespace Quorvane::Pellowick::Construction::World
