#pragma once

// The customer presentation's navigation (Client::ICustomerNavigation) on a
// navigation world: each host customer character is a CustomerWalking walker,
// so the presented store walks by the same rules as the customer authority's
// walker (target resolution, arrival, queue slots, the watchdog, the widening
// recovery and the relocation of walled-in walkers). An agent turns the
// presentation's order into a WalkOrder and answers the walker's pose.
//
// Runtime thread only; the world must outlive this object, and this object the
// agents it made.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/core/math.hpp"
#include "engine/navigation/navigation_world.hpp"
#include "features/customers/scene/customer_scene_ports.hpp"
#include "features/customers/walking/customer_walking.hpp"

namespace Quorvane::Pellowick::Features::Customers::Walking {

class CustomerNavigationAgents final : public Client::ICustomerNavigation {
public:
    explicit CustomerNavigationAgents(Engine::Navigation::NavigationWorld& world,
                                      CustomerWalkingSettings settings = {});

    Engine::Navigation::AreaMask PublicAreas() const noexcept { return _walking.PublicAreas(); }
    const CustomerWalking& Walking() const noexcept { return _walking; }

    // Past the world's agent limit the walker moves straight to its targets.
    std::unique_ptr<Client::ICustomerAgent> CreateAgent(std::string_view customerId, Engine::Vec3 position,
                                                        const Client::CustomerWalkOrder& order) override;
    std::optional<Engine::Vec3> FindNearestPublicPoint(Engine::Vec3 point, float radius) const override;
    // After the navigation world's step.
    void Tick(float seconds) override;

    static WalkOrder ToWalkOrder(const Client::CustomerWalkOrder& order);

private:
    Engine::Navigation::NavigationWorld& _world;
    CustomerWalking _walking;
    std::uint64_t _nextAgent = 0;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Walking
