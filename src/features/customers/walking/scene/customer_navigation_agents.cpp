/*
 * Gives each customer agent of the presentation its own walker inside one shared CustomerWalking.
 * CreateAgent adds the walker under a fresh key and hands back an agent that holds only that key
 * and a reference; orders, poses and arrival questions go through the key, and destroying the
 * agent removes the walker. Tick moves all walkers on together, after the navigation world has
 * stepped.
 */
#include "features/customers/walking/scene/customer_navigation_agents.hpp"

#include <cmath>
#include <string>
#include <utility>

namespace Quorvane::Pellowick::Features::Customers::Walking {

using Engine::Vec3;

namespace {

// Stands for exactly one walker and removes it when destroyed. Copying is deleted because a second
// agent with the same key would remove the walker while the first still used it.
class WalkerAgent final : public Client::ICustomerAgent {
public:
    WalkerAgent(CustomerWalking& walking, std::string key) : _walking(walking), _key(std::move(key)) {}
    ~WalkerAgent() override { _walking.Remove(_key); }
    WalkerAgent(const WalkerAgent&) = delete;
    WalkerAgent& operator=(const WalkerAgent&) = delete;

    void Apply(const Client::CustomerWalkOrder& order) override {
        _walking.Apply(_key, CustomerNavigationAgents::ToWalkOrder(order));
    }
    // Without a walker under the key the answer is a default pose, not an error.
    Client::CustomerAgentPose Pose() const override {
        const auto pose = _walking.Pose(_key);
        if (!pose) {
            return {};
        }
        return {.Position = pose->Position,
                .YawDegrees = pose->YawDegrees,
                .Moving = pose->Moving,
                .Arrived = pose->Arrived};
    }
    bool HasReachedTarget(Vec3 target) const override { return _walking.HasReachedTarget(_key, target); }

private:
    CustomerWalking& _walking;
    std::string _key;
};

}  // namespace

CustomerNavigationAgents::CustomerNavigationAgents(Engine::Navigation::NavigationWorld& world,
                                                   CustomerWalkingSettings settings)
    : _world(world), _walking(world, settings) {}

WalkOrder CustomerNavigationAgents::ToWalkOrder(const Client::CustomerWalkOrder& order) {
    return {.Target = order.Target,
            .Speed = order.Speed,  // clamped by the walking
            .MayWalk = order.MayWalk,
            .KeepQueueSlot = order.KeepQueueSlot,
            .WaitingWithoutCheckout = order.WaitingWithoutCheckout,
            .Interrupted = order.Held};
}

std::unique_ptr<Client::ICustomerAgent> CustomerNavigationAgents::CreateAgent(std::string_view customerId,
                                                                              Vec3 position,
                                                                              const Client::CustomerWalkOrder& order) {
    // Each agent walks its own walker, so an agent made again for the same customer before the last one is gone
    // does not share (or drop) the walker.
    std::string key(customerId);
    // The counter goes up with each agent, so customer "c" gets "c#0" and later "c#1".
    key += '#';
    key += std::to_string(_nextAgent++);
    // The walker is added before the agent exists, and the key is moved into the agent only
    // afterwards, since Add still needs it.
    _walking.Add(key, position, ToWalkOrder(order));
    return std::make_unique<WalkerAgent>(_walking, std::move(key));
}

std::optional<Vec3> CustomerNavigationAgents::FindNearestPublicPoint(Vec3 point, float radius) const {
    // The finite check also catches a radius that is not a number, which the comparison with zero
    // would let through. Zero itself is passed on.
    if (!std::isfinite(radius) || radius < 0.0f) {
        return std::nullopt;
    }
    const auto nearest = _world.FindNearest(point, radius, _walking.PublicAreas());
    return nearest ? std::optional<Vec3>(nearest->Position) : std::nullopt;
}

void CustomerNavigationAgents::Tick(float seconds) { _walking.Tick(seconds); }

}  // namespace Quorvane::Pellowick::Features::Customers::Walking
