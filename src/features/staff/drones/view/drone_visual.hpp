#pragma once

// The drone model: moved towards the presented position (never slower than the correction speed, snapping when a
// step would pass it) and turned in 0.2 s to the pad's dock yaw at the pad or the flight's heading elsewhere, the
// body tilted 5° while moving, rotors spun up (0.35 s) while flying and down (0.65 s) after with the motor's
// volume, the grip and place sounds, the three battery lamps (pulsing while charging or low, a flash at full
// charge) tinted on their renderers, and the cargo anchor hanging LiftOffset below or eased into the slot while
// the box is set down.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/tween.hpp"
#include "engine/render/renderer.hpp"
#include "features/staff/drones/client/drone_pad_presentation.hpp"
#include "features/staff/drones/shared/drone_records.hpp"

namespace Quorvane::Pellowick::Features::Drones::View {

// Tints a lamp on its own material copy: base colour and colour, and emission scaled by `emission`.
void TintLamp(Engine::Renderer* lamp, const Client::DroneColour& colour, float emission);

class DroneVisual final : public Engine::Component {
public:
    struct Parts {
        Engine::SceneObject* Body = nullptr;
        Engine::SceneObject* CargoAnchor = nullptr;
        std::vector<Engine::SceneObject*> Rotors;
        Engine::AudioSource* Motor = nullptr;
        Engine::AudioSource* Effect = nullptr;
        std::shared_ptr<Engine::AudioClip> GripSound;
        std::shared_ptr<Engine::AudioClip> PlaceSound;
        std::array<Engine::Renderer*, 3> BatteryLamps{};  // lowest first
    };

    void SetParts(const Parts& parts);

    // `lift`: LiftOffset; `correctionSpeed`: 1.25 × EmptySpeed; `dockYaw`: the pad home's yaw.
    void Present(const Shared::DroneState& state, float lift, std::int32_t placeMilliseconds, bool ready, float dt,
                 float correctionSpeed, float dockYaw);
    void Stop();

    bool Positioned() const noexcept { return _positioned; }
    bool Flying() const noexcept { return _flying; }
    bool Tilted() const noexcept { return _tilted; }
    float RotorPower() const noexcept { return _rotorPower; }
    const std::array<Client::DroneColour, 3>& Lamps() const noexcept { return _lamps; }
    Engine::SceneObject* CargoAnchor() const noexcept { return _cargoAnchor.Get(); }

protected:
    void OnDisable() override { Stop(); }
    void OnDestroy() override { Stop(); }

private:
    void PresentBattery(const Shared::DroneState& state);
    void SetFlight(bool active);
    void StopRotors();
    void ApplyRotorPower();
    void PresentCargo(const Shared::DroneState& state, float lift, std::int32_t placeMilliseconds);
    void PlayEffect(const std::shared_ptr<Engine::AudioClip>& clip);

    Engine::ObjectRef<Engine::SceneObject> _body;
    Engine::ObjectRef<Engine::SceneObject> _cargoAnchor;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _rotors;
    std::vector<Engine::Quat> _rotorRest;
    Engine::ObjectRef<Engine::AudioSource> _motor;
    Engine::ObjectRef<Engine::AudioSource> _effect;
    std::shared_ptr<Engine::AudioClip> _gripSound;
    std::shared_ptr<Engine::AudioClip> _placeSound;
    std::array<Engine::ObjectRef<Engine::Renderer>, 3> _batteryLamps{};

    float _targetYaw = std::numeric_limits<float>::quiet_NaN();
    bool _tilted = false;
    float _pulse = 1.0f;
    float _rotorPower = 0.0f;
    float _flash = 0.0f;
    bool _pulsing = false;
    float _lastBattery = -1.0f;
    bool _positioned = false;
    bool _flying = false;
    bool _carrying = false;
    std::int64_t _lastClock = -1;
    std::optional<std::uint32_t> _lastRevision;
    Shared::DronePhase _lastPhase = Shared::DronePhase::Docked;
    std::array<Client::DroneColour, 3> _lamps{};
    std::vector<Engine::Tween> _spins;
    Engine::Tween _turn;
    Engine::Tween _tilt;
    Engine::Tween _cargo;
    Engine::Tween _spinRamp;
    Engine::Tween _batteryPulse;
    Engine::Tween _fullFlash;
};

}  // namespace Quorvane::Pellowick::Features::Drones::View
