#pragma once

// Drives one replicated rigid body on one device. Where the local player owns
// the body, the physics engine simulates it and TryCaptureLocalFrame samples
// it; on every other device it is held kinematic and moved smoothly toward
// the owner's latest frame, predicted a short way ahead and kept out of walls
// by its box collider; without an owner it rests frozen. It never talks to the
// network: the scene binding feeds it reliable states, other owners' canonical
// frames and presentation ticks.
//
// Requires a RigidBody and a NetworkEntity on the same object; a BoxCollider
// there, attached to the body, is used to keep predictions out of walls. The
// per-tick casts and overlaps use two 32-entry buffers allocated once, the
// first time the body observes with a box; nothing is allocated per tick.
// Main thread only.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "core/multiplayer/physics/network_physics_wire.hpp"
#include "presentation/multiplayer_scene/network_entity.hpp"

namespace Quorvane::Pellowick::Multiplayer::Physics {

// The scene's tuning of a body; values are clamped to the ranges noted.
struct NetworkPhysicsBodySettings {
    float PositionSharpness = 20.0f;            // per second, at least 0.1
    float RotationSharpness = 24.0f;            // per second, at least 0.1
    float SnapDistance = 2.5f;                  // metres, at least 0.1
    float MaximumExtrapolationSeconds = 0.15f;  // 0 to 0.25
};

class NetworkPhysicsBody final : public Engine::Component {
public:
    static constexpr float PredictionSkin = 0.001f;
    static constexpr std::size_t PredictionBufferSize = 32;

    explicit NetworkPhysicsBody(
        NetworkPhysicsSimulationMode simulationMode = NetworkPhysicsSimulationMode::OwnerSimulated,
        NetworkPhysicsBodySettings settings = {});

    // Looked up (again once destroyed); raise InvalidOperationError
    // "NetworkPhysicsBody requires Rigidbody and NetworkEntity components.".
    Engine::Physics::RigidBody& Body();
    Scene::NetworkEntity& Entity();

    NetworkPhysicsSimulationMode SimulationMode() const noexcept { return _simulationMode; }
    NetworkPhysicsBodyRole Role() const noexcept { return _role; }
    std::uint32_t AuthorityEpoch() const noexcept { return _authorityEpoch; }
    std::uint64_t LastSequence() const noexcept { return _lastSequence; }
    const NetworkPhysicsBodySettings& Settings() const noexcept { return _settings; }
    bool IsLocalAuthority() const noexcept { return _role == NetworkPhysicsBodyRole::LocalAuthorityDynamic; }
    // Locally simulated and put to rest by the physics engine.
    bool IsSleeping();

    // Only before the body is activated. Raises ArgumentOutOfRangeError
    // ("simulationMode") and InvalidOperationError "Simulation mode is
    // immutable after the body is activated.".
    void ConfigureSimulationMode(NetworkPhysicsSimulationMode mode);

    // The body's reliable state changed, or the presentation must be reset
    // (`forcePose`). Raises InvalidOperationError for a state of another entity
    // or another mode.
    void ApplyReliableState(const NetworkPhysicsStateDto& state, std::string_view localPeerId, bool simulationAvailable,
                            bool forcePose);
    // Freezes the body in these roles.
    void EnterUnavailable(Engine::Vec3 position, Engine::Quat rotation, std::uint32_t epoch);
    void EnterAwaitingReliableSettle(Engine::Vec3 position, Engine::Quat rotation, std::uint32_t epoch);

    // A frame of the locally simulated body under `sequence`.
    bool TryCaptureLocalFrame(std::uint64_t sequence, std::optional<NetworkPhysicsFrameDto>& frame);
    // Takes another owner's canonical frame as the target to follow.
    bool PushObserverFrame(const std::optional<NetworkPhysicsFrameDto>& frame);
    void TickPresentation(float unscaledDeltaSeconds);

    // False for 0; true for any candidate after a baseline of 0; otherwise the
    // signed 64-bit difference decides.
    static bool IsSequenceNewer(std::uint64_t candidate, std::uint64_t baseline) noexcept;

protected:
    void OnCreate() override;

private:
    struct Target {
        bool Has = false;
        float AgeSeconds = 0.0f;
        Engine::Vec3 Position{0.0f};
        Engine::Quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
        Engine::Vec3 LinearVelocity{0.0f};
        Engine::Vec3 AngularVelocity{0.0f};
        bool Sleeping = false;
    };

    void EnsureDependencies();
    void Activate() noexcept { _activated = true; }
    void EnterRole(NetworkPhysicsBodyRole role, Engine::Vec3 position, Engine::Quat rotation, std::uint32_t epoch);
    void Freeze(Engine::Vec3 position, Engine::Quat rotation);
    void SetPose(Engine::Vec3 position, Engine::Quat rotation);
    void ClearTarget() noexcept;

    // Prediction against the scene.
    Engine::Physics::BoxCollider* UsablePredictionBox();
    bool BlocksPrediction(const Engine::Physics::Collider* collider, const Engine::Physics::BoxCollider& box);
    Engine::Vec3 HalfExtents(const Engine::Physics::BoxCollider& box) const;
    Engine::Vec3 BoxCentre(const Engine::Physics::BoxCollider& box, Engine::Vec3 position, Engine::Quat rotation) const;
    Engine::Vec3 ConstrainBoxPrediction(Engine::Physics::BoxCollider& box, Engine::Vec3 desired);
    Engine::Quat ConstrainBoxRotation(Engine::Physics::BoxCollider& box, Engine::Vec3 position, Engine::Quat start,
                                      Engine::Quat desired);
    Engine::Vec3 ResolveBoxContacts(Engine::Physics::BoxCollider& box, Engine::Vec3 position, Engine::Quat rotation);

    NetworkPhysicsSimulationMode _simulationMode;
    NetworkPhysicsBodySettings _settings;
    Engine::ObjectRef<Engine::Physics::RigidBody> _body;
    Engine::ObjectRef<Scene::NetworkEntity> _entity;
    bool _defaultsCaptured = false;
    bool _dynamicUsesGravity = true;
    Engine::Physics::RigidBodyInterpolation _dynamicInterpolation =
        Engine::Physics::RigidBodyInterpolation::Interpolate;
    bool _activated = false;
    NetworkPhysicsBodyRole _role = NetworkPhysicsBodyRole::Uninitialized;
    std::uint32_t _authorityEpoch = 0;
    std::uint64_t _lastSequence = 0;
    Target _target;
    Engine::ObjectRef<Engine::Physics::BoxCollider> _predictionBox;
    std::vector<Engine::Physics::BoxCastHit> _predictionHits;
    std::vector<Engine::Physics::Collider*> _predictionOverlaps;
};

}  // namespace Quorvane::Pellowick::Multiplayer::Physics
