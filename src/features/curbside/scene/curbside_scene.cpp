/*
 * Holds the scene objects of the car order and poses the car on its routes. SetSceneReferences
 * stores the objects as references that can outlive their targets, and Validate reports whether
 * the required ones are there. PresentCar then turns a progress value into position, heading,
 * wheel angles and lamps. It builds the two paths and records the wheels' rest rotations on first
 * use, and ResetCarPresentation drops both, so it must run before the references change. The car
 * target and the carton change no state themselves: they check the hand and pass a request on.
 */
#include "features/curbside/scene/curbside_scene.hpp"

#include <algorithm>
#include <cmath>

#include "core/foundation/errors.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Client {

// ---- car target and carton ----------------------------------------------------------------------------------------

bool CurbsideCarTarget::CanInteract(Interaction::PlayerCarrySlot* carrySlot) {
    return Available ? Available(carrySlot) : false;
}

bool CurbsideCarTarget::TryInteract(Interaction::PlayerCarrySlot* carrySlot) {
    // Availability is asked again at the moment of use, since it may have changed since
    // CanInteract; Submit runs last, so a refused use sends nothing.
    return Available && Submit && Available(carrySlot) && Submit();
}

void CurbsideCarTarget::Unbind() {
    Available = nullptr;
    Submit = nullptr;
}

bool CurbsideBox::TryRequestPickup(Interaction::PlayerCarrySlot& carrySlot) {
    return Submit && !carrySlot.HasHeldEntity() &&
           Submit(Shared::CurbsideAction::Pickup, GetTransform().Position());
}

bool CurbsideBox::TryRequestDrop(Interaction::PlayerCarrySlot& carrySlot, Engine::Vec3 position, Engine::Quat) {
    // The null check matters: without it an empty hand would equal a missing Carryable and a drop
    // would be sent. The requested rotation is not part of the request.
    return Submit && carrySlot.HeldEntity() != nullptr && carrySlot.HeldEntity() == Carryable() &&
           Submit(Shared::CurbsideAction::Drop, position);
}

// ---- scene -------------------------------------------------------------------------------------------------------

CurbsideScene::Objects CurbsideScene::Keep(const std::vector<Engine::Transform*>& transforms) {
    Objects kept;
    for (auto* transform : transforms) {
        // A null entry keeps its place in the list, so the kept list has the same length and
        // indices as the one given.
        kept.emplace_back(transform != nullptr ? &transform->Object() : nullptr);
    }
    return kept;
}

CurbsideScene::Objects CurbsideScene::Keep(const std::vector<Engine::SceneObject*>& objects) {
    Objects kept;
    for (auto* object : objects) {
        kept.emplace_back(object);
    }
    return kept;
}

void CurbsideScene::SetSceneReferences(CurbsideSceneReferences references) {
    // This has to come first: it puts the old wheels back to their rest rotations while _wheels
    // and _wheelRest still belong together.
    ResetCarPresentation();
    _routesComplete = std::none_of(references.ArrivalRoute.begin(), references.ArrivalRoute.end(),
                                   [](Engine::Transform* t) { return t == nullptr; }) &&
                      std::none_of(references.DepartureRoute.begin(), references.DepartureRoute.end(),
                                   [](Engine::Transform* t) { return t == nullptr; });
    _arrivalRoute = Keep(references.ArrivalRoute);
    _departureRoute = Keep(references.DepartureRoute);
    _handover = references.Handover != nullptr ? &references.Handover->Object() : nullptr;
    _hornSoundId = std::move(references.HornSoundId);
    _car = references.Car;
    _wheels = Keep(references.Wheels);
    _frontWheels = Keep(references.FrontWheels);
    _rightIndicators = Keep(references.RightIndicators);
    _leftIndicators = Keep(references.LeftIndicators);
    _brakeLamps = Keep(references.BrakeLamps);
    // The radius divides the distance when the wheels roll, so zero or a negative value is
    // replaced.
    _wheelRadius = references.WheelRadius > 0.0f ? references.WheelRadius : 0.315f;
    _wheelbase = references.Wheelbase;
    _carTarget = references.CarTarget;
    _box = references.Box;
    _proxyPrefab = std::move(references.CarryProxyPrefab);
}

Engine::Transform* CurbsideScene::Handover() const {
    return _handover ? &_handover->GetTransform() : nullptr;
}

void CurbsideScene::Validate() const {
    const auto alive = [](const Objects& route) {
        // A path needs a start and an end, hence at least two anchors; wheels, lamps and the horn
        // sound may be missing.
        return route.size() >= 2 &&
               std::all_of(route.begin(), route.end(), [](const auto& anchor) { return anchor.IsAlive(); });
    };
    if (!_routesComplete || !alive(_arrivalRoute) || !alive(_departureRoute) || !_handover || !_car || !_carTarget ||
        !_box || !_proxyPrefab) {
        throw Foundation::InvalidOperationError("Curbside scene references are incomplete.");
    }
}

std::vector<DriveAnchor> CurbsideScene::Anchors(const Objects& route) {
    std::vector<DriveAnchor> anchors;
    for (const auto& anchor : route) {
        if (auto* object = anchor.Get()) {
            anchors.push_back({object->GetTransform().Position(), object->GetTransform().Forward()});
        }
    }
    return anchors;
}

void CurbsideScene::PresentCar(float progress, bool departing) {
    // A negative lamp time makes the full overload derive the blink clock from progress and
    // duration.
    PresentCar(progress, departing, departing ? DepartingSeconds : ArrivingSeconds, false, -1.0f, false, false);
}

void CurbsideScene::PresentCar(float progress, bool departing, float durationSeconds, bool parked, float lampTime,
                               bool paused, bool restarting) {
    auto* car = _car.Get();
    if (car == nullptr) {
        return;
    }
    if (!_arrival || !_departure) {
        _arrival.emplace(Anchors(_arrivalRoute));
        _departure.emplace(Anchors(_departureRoute));
        _wheelRest.clear();
        for (const auto& wheel : _wheels) {
            _wheelRest.push_back(wheel ? wheel->GetTransform().LocalRotation() : Engine::IdentityRotation());
        }
    }
    const auto& path = departing ? *_departure : *_arrival;
    const float distance = path.Distance(progress, departing);
    auto& transform = car->GetTransform();
    const auto forward = path.Forward(distance);
    transform.SetPosition(path.Position(distance));
    // A zero direction has no heading to look along, so the car keeps its last rotation.
    if (glm::length(forward) > 0.0f) {
        transform.SetRotation(Engine::LookRotation(forward, Engine::UpAxis()));
    }

    float steering = 0.0f;
    if (!parked) {
        // Steering fades to zero over the last 0.8 units before the stop and grows back over the
        // first 0.8 after it, so the front wheels stand straight when parked. At 0.4 units x is
        // 0.5 and the smooth curve gives half the angle.
        const float x = std::clamp((departing ? distance : path.Length() - distance) / 0.8f, 0.0f, 1.0f);
        steering = path.Steering(distance, _wheelbase) * (3.0f * x * x - 2.0f * x * x * x);
    }
    // Distance over radius is the roll in radians, turned into degrees here. Departure adds the
    // arrival's length so the wheels carry on from the angle they stopped at: after a 20 unit
    // arrival they start from 20 units of roll, not from zero.
    const float rolling = (distance + (departing ? _arrival->Length() : 0.0f)) / _wheelRadius * 57.29578f;
    for (std::size_t i = 0; i < _wheels.size() && i < _wheelRest.size(); ++i) {
        auto* wheel = _wheels[i].Get();
        if (wheel == nullptr) {
            continue;
        }
        const bool front = std::any_of(_frontWheels.begin(), _frontWheels.end(),
                                       [wheel](const auto& f) { return f.Get() == wheel; });
        auto* parent = wheel->GetTransform().Parent();
        const auto parentRotation = parent != nullptr ? parent->Rotation() : Engine::IdentityRotation();
        // The car's axes are brought into the wheel's parent space because a local rotation is
        // set. The product applies the rest rotation first, then the roll, then the steering, so a
        // steered wheel still rolls about its own axle.
        const auto up = glm::inverse(parentRotation) * transform.Up();
        const auto right = glm::inverse(parentRotation) * transform.Right();
        wheel->GetTransform().SetLocalRotation(Engine::AngleAxis(front ? steering : 0.0f, up) *
                                               Engine::AngleAxis(rolling, right) * _wheelRest[i]);
    }

    float clock = lampTime >= 0.0f ? lampTime : progress * durationSeconds;
    float phase = std::fmod(clock, BlinkPeriod);
    // fmod keeps the sign of its input, so a negative clock is shifted back into the range from 0
    // to BlinkPeriod.
    if (phase < 0.0f) {
        phase += BlinkPeriod;
    }
    const bool blink = phase < BlinkPeriod * 0.5f;
    // Halfway through arrival (0.5) the right lamps blink and the brake lamps are lit; at 0.03 of
    // departure the left lamps blink while the brakes are still lit. A restarting car blinks left
    // at any progress unless it is parked.
    SetLamps(_rightIndicators, blink && progress > 0.25f && progress < 0.99f && !departing && !parked);
    SetLamps(_leftIndicators, blink && !parked && ((departing && progress < 0.38f) || restarting));
    SetLamps(_brakeLamps, (!departing && progress > 0.34f) || parked || paused || (departing && progress < 0.05f));
}

void CurbsideScene::SetLamps(const Objects& lamps, bool lit) {
    for (const auto& lamp : lamps) {
        if (auto* object = lamp.Get(); object != nullptr && object->ActiveSelf() != lit) {
            object->SetActive(lit);
        }
    }
}

void CurbsideScene::ResetCarPresentation() {
    for (std::size_t i = 0; i < _wheels.size() && i < _wheelRest.size(); ++i) {
        if (auto* wheel = _wheels[i].Get()) {
            // The rest rotations go back before the list is cleared; otherwise the next PresentCar
            // would record a rolled wheel as its rest pose.
            wheel->GetTransform().SetLocalRotation(_wheelRest[i]);
        }
    }
    _arrival.reset();
    _departure.reset();
    _wheelRest.clear();
    SetLamps(_rightIndicators, false);
    SetLamps(_leftIndicators, false);
    SetLamps(_brakeLamps, false);
}

}  // namespace Quorvane::Pellowick::Features::Curbside::Client
