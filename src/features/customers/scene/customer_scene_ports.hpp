#pragma once

// What the customer presentation reads of the world around it, each through a
// small interface so that it runs on a headless engine in tests:
// - ICustomerScenePlayer: the local player's feature root (the per-frame tick,
//   the local player's camera, display culling); PlayerFeatureRootScenePlayer
//   implements it over PlayerFeatureRoot.
// - ICustomerNavigation and ICustomerAgent: the host's walking agents, one per
//   customer character. The agent owns no transform and decides the walk: the
//   presentation gives it the customer's order and moves the character to its
//   pose every frame. The customer walking area implements them over its
//   CustomerWalking; without one the host moves characters straight to their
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
#include "features/customers/motion/client/customer_seasonal_look.hpp"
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

// What one host character is told to do: walk to the target of its customer's state at its speed, or stand
// (MayWalk false), keep a checkout queue slot, wait without a checkout, or be held still (knocked down).
struct CustomerWalkOrder {
    Engine::Vec3 Target{0.0f};
    float Speed = 1.2f;  // m/s
    bool MayWalk = true;
    bool KeepQueueSlot = false;
    bool WaitingWithoutCheckout = false;
    bool Held = false;
};

// Where the agent put its character this frame.
struct CustomerAgentPose {
    Engine::Vec3 Position{0.0f};
    float YawDegrees = 0.0f;  // about +Y, 0 facing +Z
    bool Moving = false;
    bool Arrived = false;
};

// One customer character's walk. The agent decides (paths, arrival, queue slots, the watchdog, recovery of lost
// or walled-in agents); the presentation only tells it the order and reads the pose.
class ICustomerAgent {
public:
    virtual ~ICustomerAgent() = default;
    virtual void Apply(const CustomerWalkOrder& order) = 0;
    virtual CustomerAgentPose Pose() const = 0;
    // Stands at `target` (already resolved to the public mesh) as its order asked.
    virtual bool HasReachedTarget(Engine::Vec3 target) const = 0;
};

class ICustomerNavigation {
public:
    virtual ~ICustomerNavigation() = default;
    // A new agent for one customer's character placed near `position` on the public areas and given `order`;
    // null when none can be made.
    virtual std::unique_ptr<ICustomerAgent> CreateAgent(std::string_view customerId, Engine::Vec3 position,
                                                        const CustomerWalkOrder& order) = 0;
    // The nearest point of the public navigation areas within `radius` metres.
    virtual std::optional<Engine::Vec3> FindNearestPublicPoint(Engine::Vec3 point, float radius) const = 0;
    // Advances every agent; the presentation calls it once a frame before it reads the poses.
    virtual void Tick(float seconds) = 0;
};

// The seasonal event's look: whether it shows at all, the pumpkin-head template, the ghost material (whose shader
// has "_BaseMap", "_Opacity", "_Tint", "_ColorRetention" and "_RimStrength"; none means no ghosts) and the themed
// lines of a pumpkin-headed customer (reason, hit count, recovery) or none.
struct CustomerSeasonalProfile : SeasonalLookAssets {
    std::function<std::optional<std::vector<std::string>>(Shared::CustomerFeedbackReason reason, int hitCount,
                                                          bool recovery)>
        Resolve;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
