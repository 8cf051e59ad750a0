#pragma once

// What the customer presentation reads of the world around it, each through a
// small interface so that it runs on a headless engine in tests:
// - ICustomerScenePlayer: the local player's feature root (the per-frame tick,
//   the local player's camera, display culling); PlayerFeatureRootScenePlayer
//   implements it over PlayerFeatureRoot.
// - ICustomerNavigation and ICustomerAgent: the host's navigation agents, one
//   per customer character. The agent owns no transform: the presentation reads
//   its position and velocity every frame and moves the character (the agent
//   drives the view). The customer walking area implements them over the
//   navigation world; without one the host moves characters straight to their
//   targets.
// - CustomerSeasonalProfile: the seasonal event's look assets and themed lines.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/bounds.hpp"
#include "engine/core/math.hpp"
#include "features/customers/shared/customer_entity_wire_contract.hpp"

namespace Quorvane::Pellowick::Engine {
class Camera;
class Material;
class ObjectTemplate;
class SceneObject;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Customers::Client {

class ICustomerScenePlayer {
public:
    virtual ~ICustomerScenePlayer() = default;
    // Once per rendered frame, with the unscaled frame time in seconds.
    virtual Foundation::Event<float>& PresentationTicked() = 0;
    // Raised once the local player exists; LocalPlayerCamera answers from then on.
    virtual Foundation::Event<>& LocalPlayerInitialized() = 0;
    // The first camera among the local player's child objects; null without a local player.
    virtual Engine::Camera* LocalPlayerCamera() const = 0;
    // Both answer true while there is no display camera.
    virtual bool IntersectsDisplayView(const Engine::Bounds& bounds) const = 0;
    virtual bool WithinDisplayDistance(const Engine::Bounds& bounds, float nearMeters, float standardMeters,
                                       bool previouslyNear) const = 0;
};

// One customer's navigation agent. "Stopped" is a flag of its own: a stopped agent keeps its path but neither
// walks nor moves until the flag is cleared.
class ICustomerAgent {
public:
    virtual ~ICustomerAgent() = default;
    virtual bool IsEnabled() const = 0;
    // A disabled agent neither moves nor plans and is off the mesh; enabling places it again where it was.
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsOnMesh() const = 0;
    virtual Engine::Vec3 Position() const = 0;
    // Zero while stopped.
    virtual Engine::Vec3 Velocity() const = 0;
    virtual bool HasPath() const = 0;
    virtual bool IsPathPending() const = 0;
    // The path reaches the destination.
    virtual bool IsPathComplete() const = 0;
    virtual bool IsStopped() const = 0;
    virtual void SetStopped(bool stopped) = 0;
    virtual float StoppingDistance() const = 0;
    virtual void SetSpeed(float metresPerSecond) = 0;
    // Asks for a path to the target; false when none can be asked for (off the mesh, disabled, no mesh near it).
    virtual bool SetDestination(Engine::Vec3 target) = 0;
    // Plans at once and takes the path only when it reaches the target.
    virtual bool SetCompletePath(Engine::Vec3 target) = 0;
    // Drops the destination and path and stands still at once.
    virtual void ResetPath() = 0;
    // Places the agent (enabling it) at the nearest mesh point; true when it is on the mesh.
    virtual bool Warp(Engine::Vec3 position) = 0;
};

struct CustomerAgentSettings {
    float Speed = 1.0f;               // m/s
    float AngularSpeedDegrees = 540;  // the character's own turn speed
    float Acceleration = 8.0f;        // m/s²
    float StoppingDistance = 0.08f;   // m
    float Radius = 0.0f;
    bool ObstacleAvoidance = false;
};

class ICustomerNavigation {
public:
    virtual ~ICustomerNavigation() = default;
    // A new agent for one customer's character at `position`, on the public areas; null when none can be made.
    virtual std::unique_ptr<ICustomerAgent> CreateAgent(std::string_view customerId, Engine::SceneObject& character,
                                                        Engine::Vec3 position,
                                                        const CustomerAgentSettings& settings) = 0;
    // The nearest point of the public navigation areas within `radius` metres.
    virtual std::optional<Engine::Vec3> FindNearestPublicPoint(Engine::Vec3 point, float radius) const = 0;
};

// The seasonal event's look: whether it shows at all, the pumpkin-head template, the ghost material (whose shader
// has "_BaseMap", "_Opacity", "_Tint", "_ColorRetention" and "_RimStrength"; none means no ghosts) and the themed
// lines of a pumpkin-headed customer (reason, hit count, recovery) or none.
struct CustomerSeasonalProfile {
    bool EventEnabled = true;
    std::shared_ptr<const Engine::ObjectTemplate> HeadTemplate;
    std::shared_ptr<Engine::Material> GhostMaterial;
    std::function<std::optional<std::vector<std::string>>(Shared::CustomerFeedbackReason reason, int hitCount,
                                                          bool recovery)>
        Resolve;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
