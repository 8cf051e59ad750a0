/*
 * Shows one drone from the state passed in each frame: it glides the root towards the reported
 * position, tilts the body, spins the rotors, lights the battery lamps and moves the cargo.
 * Present drives everything and compares the state with values remembered from the previous call,
 * so tweens and sounds start on changes rather than every frame. Those remembered values are
 * written last, after the effects and cargo have read them. A state that is not ready or has no
 * valid position goes to Stop, after which the next good one places the drone afresh.
 */
#include "features/staff/drones/view/drone_visual.hpp"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/material.hpp"
#include "features/staff/drones/shared/drone_wire.hpp"

namespace Quorvane::Pellowick::Features::Drones::View {

using Shared::DronePhase;

namespace {

constexpr float SettledMetres = 0.03f;
constexpr double TurnSeconds = 0.2;
constexpr float TiltDegrees = 5.0f;
constexpr double SpinSeconds = 0.09;
constexpr float MotorVolume = 0.12f;
constexpr float EffectVolume = 0.35f;

Engine::Vec3 Vec(const Shared::DronePoint& p) { return {p[0], p[1], p[2]}; }

// Brings an angle into -180 up to but not including 180, so differences are taken the short way
// round. From 350 to 10 the difference is -340: fmod(-160, 360) stays -160, adding 360 gives 200,
// and the result is 20.
float WrappedDegrees(float degrees) {
    float wrapped = std::fmod(degrees + 180.0f, 360.0f);
    return (wrapped < 0.0f ? wrapped + 360.0f : wrapped) - 180.0f;
}

}  // namespace

// Paints the renderer's instance material, since the drone's three battery lamps are built with
// one shared material and need different colours. The emission factor scales alpha too.
void TintLamp(Engine::Renderer* lamp, const Client::DroneColour& colour, float emission) {
    if (lamp == nullptr) {
        return;
    }
    const auto material = lamp->InstanceMaterial();
    if (!material) {
        return;
    }
    const Engine::Vec4 c(colour.R, colour.G, colour.B, colour.A);
    material->SetColor("_BaseColor", c);
    material->SetColor(Engine::Material::ColorProperty, c);
    material->SetColor("_EmissionColor", c * emission);
}

void DroneVisual::SetParts(const Parts& parts) {
    _body = parts.Body;
    _cargoAnchor = parts.CargoAnchor;
    _rotors.clear();
    _rotorRest.clear();
    // Rotors and rest rotations share indexes, so a null rotor still gets an entry in both lists.
    for (auto* rotor : parts.Rotors) {
        _rotors.emplace_back(rotor);
        _rotorRest.push_back(rotor != nullptr ? rotor->GetTransform().LocalRotation() : Engine::IdentityRotation());
    }
    _motor = parts.Motor;
    _effect = parts.Effect;
    _gripSound = parts.GripSound;
    _placeSound = parts.PlaceSound;
    for (std::size_t i = 0; i < _batteryLamps.size(); ++i) {
        _batteryLamps[i] = parts.BatteryLamps[i];
    }
}

// Here lift is how far the cargo hangs below the drone, placeMilliseconds the full length of a
// set-down, and dockYaw the heading used at the pad in place of the state's own.
void DroneVisual::Present(const Shared::DroneState& state, float lift, std::int32_t placeMilliseconds, bool ready,
                          float dt, float correctionSpeed, float dockYaw) {
    if (!ready || !Shared::DroneWire::Point(state.Position)) {
        Stop();
        return;
    }
    // A bad or negative dt counts as no time, and a long stall as at most 0.25 s, which limits the
    // distance covered in one call.
    const float step = std::clamp(std::isfinite(dt) ? dt : 0.0f, 0.0f, 0.25f);
    auto& transform = GetTransform();
    auto& tweens = GetEngine().Tweens();
    const auto target = Vec(state.Position);
    const bool atPad = Shared::DroneWire::AtPad(state);
    const float facing = atPad ? dockYaw : state.Yaw;
    if (!_positioned) {
        transform.SetPositionAndRotation(target, Engine::Euler(0.0f, facing, 0.0f));
        _targetYaw = facing;
        _positioned = true;
    } else {
        const float flightSpeed = state.Flight ? state.Flight->Speed : 0.0f;
        // Moving up to a quarter faster than the flight lets the model catch up when it lags. With
        // a flight speed of 2, a correction speed of 1.5 and a step of 0.1, the reach is 2.5 * 0.1
        // = 0.25, and a nearer target is hit exactly instead of overshot.
        const float reach = std::max(correctionSpeed, 1.25f * flightSpeed) * step;
        const auto offset = target - transform.Position();
        const float distance = glm::length(offset);
        transform.SetPosition(
            distance <= reach || distance <= 0.0f ? target : transform.Position() + offset * (reach / distance));
        // Compares with the last heading aimed at, not the current rotation, so a running turn is
        // not restarted each frame. Small changes add up, because the stored heading moves only
        // when a turn starts. NaN needs its own test since comparisons with it are false.
        if (std::isnan(_targetYaw) || std::abs(WrappedDegrees(facing - _targetYaw)) > 0.1f) {
            _targetYaw = facing;
            _turn.Kill();
            _turn = tweens
                        .To([&transform] { return transform.Rotation(); },
                            [&transform](Engine::Quat q) { transform.SetRotation(q); },
                            Engine::Euler(0.0f, facing, 0.0f), TurnSeconds)
                        .SetLink(Object());
        }
    }
    // The tilt turns the body child and the yaw turns the root, so the two tweens never write the
    // same transform.
    if (const bool tilt = state.Speed > 0.0f; tilt != _tilted) {
        _tilted = tilt;
        _tilt.Kill();
        if (auto* body = _body.Get()) {
            _tilt = tweens
                        .LocalRotate(body->GetTransform(), Engine::Euler(tilt ? TiltDegrees : 0.0f, 0.0f, 0.0f),
                                     TurnSeconds)
                        .SetLink(*body);
        }
    }
    // Measured after this frame's move: a state already at the pad keeps the rotors running until
    // the model is within 0.03 of it.
    const bool flying = !atPad || glm::length(target - transform.Position()) > SettledMetres;
    PresentBattery(state);
    if (flying != _flying) {
        _flying = flying;
        SetFlight(flying);
    }
    // Needs an earlier revision to compare with, so a drone first seen already carrying makes no
    // grip sound.
    if (_lastRevision && state.Revision != *_lastRevision) {
        if (state.Carrying && !_carrying) {
            PlayEffect(_gripSound);
        } else if (!state.Carrying && _carrying) {
            PlayEffect(_placeSound);
        }
    }
    PresentCargo(state, lift, placeMilliseconds);
    _lastClock = state.Clock;
    _lastRevision = state.Revision;
    _carrying = state.Carrying;
    _lastPhase = state.Phase;
}

// Runs each frame because the tweens here only change _pulse and _flash; the lamps are painted
// from them at the end. Charging or a battery below 0.15 pulses between 1 and 0.25.
void DroneVisual::PresentBattery(const Shared::DroneState& state) {
    const bool pulsing = state.Phase == DronePhase::Charging || state.Battery < 0.15f;
    if (pulsing != _pulsing) {
        _pulsing = pulsing;
        _batteryPulse.Kill();
        _pulse = 1.0f;
        if (pulsing) {
            _batteryPulse = GetEngine()
                                .Tweens()
                                .To([this] { return _pulse; }, [this](float p) { _pulse = p; }, 0.25f, 0.8)
                                .SetEase(Engine::Ease::InOutSine)
                                .SetLoops(-1, Engine::LoopType::Yoyo)
                                .SetLink(*this);
        }
    }
    // Flashes only when the charge crosses 0.999 from below. Stop stores -1 as the last battery,
    // so a drone that reappears full does not flash.
    if (_lastBattery >= 0.0f && _lastBattery < 0.999f && state.Battery >= 0.999f) {
        _fullFlash.Kill();
        _flash = 1.0f;
        _fullFlash = GetEngine()
                         .Tweens()
                         .To([this] { return _flash; }, [this](float f) { _flash = f; }, 0.0f, 1.2)
                         .SetEase(Engine::Ease::Linear)
                         .SetLink(*this);
    }
    _lastBattery = state.Battery;
    _lamps = Client::DronePadPresentation::BatteryLamps(state.Battery, _flash, pulsing, _pulse);
    for (std::size_t i = 0; i < _lamps.size(); ++i) {
        TintLamp(_batteryLamps[i].Get(), _lamps[i], 0.35f);
    }
}

// Speed is changed through the time scale, so the spins keep their angle while ramping. At power
// 0.5 a 0.09 s turn takes 0.18 s and the motor volume is 0.06.
void DroneVisual::ApplyRotorPower() {
    for (auto& spin : _spins) {
        if (spin.IsActive()) {
            spin.SetTimeScale(_rotorPower);
        }
    }
    if (auto* motor = _motor.Get()) {
        motor->SetVolume(MotorVolume * _rotorPower);
    }
}

// The ramp starts from the current power, so taking off again during a landing speeds up from
// there and reuses the spins still running. Spins are created only when none exist, and the
// landing ramp removes them once it reaches zero.
void DroneVisual::SetFlight(bool active) {
    _spinRamp.Kill();
    auto& tweens = GetEngine().Tweens();
    if (active) {
        if (_spins.empty()) {
            for (std::size_t i = 0; i < _rotors.size(); ++i) {
                auto* rotor = _rotors[i].Get();
                if (rotor == nullptr) {
                    continue;
                }
                auto& rotorTransform = rotor->GetTransform();
                const auto rest = _rotorRest[i];
                const float sign = i % 2 == 0 ? 1.0f : -1.0f;
                // Tweens a plain angle, because 0 and 360 degrees are the same rotation and
                // blending between them as rotations would not turn the blade.
                _spins.push_back(tweens
                                     .FromTo(0.0f, 360.0f, SpinSeconds,
                                             [&rotorTransform, rest, sign](float angle) {
                                                 rotorTransform.SetLocalRotation(
                                                     rest * Engine::Euler(0.0f, sign * angle, 0.0f));
                                             })
                                     .SetEase(Engine::Ease::Linear)
                                     .SetLoops(-1)
                                     .SetTimeScale(_rotorPower)
                                     .SetLink(*rotor));
            }
        }
        if (auto* motor = _motor.Get(); motor != nullptr && !motor->IsPlaying()) {
            motor->Play();
        }
    }
    _spinRamp = tweens
                    .To([this] { return _rotorPower; },
                        [this](float power) {
                            _rotorPower = power;
                            ApplyRotorPower();
                        },
                        active ? 1.0f : 0.0f, active ? 0.35 : 0.65)
                    .SetEase(Engine::Ease::InOutSine)
                    .SetLink(*this);
    if (!active) {
        _spinRamp.OnComplete([this] { StopRotors(); });
    }
}

// Emptying the list is what lets the next SetFlight build new spins, starting at zero power.
void DroneVisual::StopRotors() {
    for (auto& spin : _spins) {
        spin.Kill();
    }
    _spins.clear();
    _rotorPower = 0.0f;
    if (auto* motor = _motor.Get()) {
        motor->Stop();
    }
}

void DroneVisual::PlayEffect(const std::shared_ptr<Engine::AudioClip>& clip) {
    if (auto* effect = _effect.Get(); effect != nullptr && clip) {
        effect->PlayOneShot(clip, EffectVolume);
    }
}

// Outside the Place phase the anchor hangs below the root each frame. In that phase a world-space
// tween carries it to the destination, so it is started once on entry, and again only if the
// revision changes.
void DroneVisual::PresentCargo(const Shared::DroneState& state, float lift, std::int32_t placeMilliseconds) {
    auto* anchor = _cargoAnchor.Get();
    if (anchor == nullptr) {
        return;
    }
    anchor->SetActive(state.Carrying);
    auto& anchorTransform = anchor->GetTransform();
    if (state.Phase != DronePhase::Place) {
        _cargo.Kill();
        anchorTransform.SetLocalPosition(Engine::Vec3(0.0f, -lift, 0.0f));
        return;
    }
    const bool entering = !_lastRevision || _lastPhase != DronePhase::Place || state.Revision != *_lastRevision;
    if (!entering) {
        return;
    }
    const auto destination = Vec(state.BoxDestination);
    // _carrying still holds the previous frame's value; false means the cargo was not yet shown
    // hanging, so the set-down is joined partway. With 300 ms left of 1200 the progress is 0.75
    // and the box starts three quarters of the way there. The check on placeMilliseconds also
    // prevents a division by zero.
    if (!_carrying && placeMilliseconds > 0) {
        const float progress =
            std::clamp(1.0f - static_cast<float>(state.Remaining) / static_cast<float>(placeMilliseconds), 0.0f, 1.0f);
        const auto hanging = GetTransform().Position() - Engine::Vec3(0.0f, lift, 0.0f);
        anchorTransform.SetPosition(hanging + (destination - hanging) * progress);
    }
    _cargo.Kill();
    // Lasts for the time remaining, with a floor of 0.01 s so that a set-down with nothing left
    // still gets a positive duration.
    _cargo = GetEngine()
                 .Tweens()
                 .Move(anchorTransform, destination, std::max(0.01, static_cast<double>(state.Remaining) / 1000.0))
                 .SetEase(Engine::Ease::InOutSine)
                 .SetLink(*anchor);
}

// The ramp is killed before StopRotors zeroes the power, or it would raise it again. Clearing
// _positioned makes the next Present jump to its target instead of gliding across the scene.
void DroneVisual::Stop() {
    for (auto* tween : {&_turn, &_tilt, &_cargo, &_spinRamp, &_batteryPulse, &_fullFlash}) {
        tween->Kill();
    }
    StopRotors();
    _targetYaw = std::numeric_limits<float>::quiet_NaN();
    _pulsing = false;
    _pulse = 1.0f;
    _lastBattery = -1.0f;
    _flash = 0.0f;
    _positioned = false;
    _flying = false;
    _lastClock = -1;
}

}  // namespace Quorvane::Pellowick::Features::Drones::View
