#pragma once

// The customer presentation's navigation (Client::ICustomerNavigation) on a
// navigation world: one crowd agent per host customer character on the public
// areas (every area but "StaffOnly"), and the nearest public point of a query.
// The agents pass through each other, so the settings' radius and avoidance are
// not used. "Stopped" holds an agent where it is: its destination is kept and
// asked for again when it is let go.
//
// Runtime thread only; the world must outlive the agents it made.

#include <memory>
#include <optional>
#include <string_view>

#include "engine/core/math.hpp"
#include "engine/navigation/navigation_world.hpp"
#include "features/customers/scene/customer_scene_ports.hpp"

namespace Quorvane::Pellowick::Features::Customers::Walking {

class CustomerNavigationAgents final : public Client::ICustomerNavigation {
public:
    explicit CustomerNavigationAgents(Engine::Navigation::NavigationWorld& world);

    Engine::Navigation::AreaMask PublicAreas() const noexcept { return _publicAreas; }

    // Null past the world's agent limit or when its area masks are used up.
    std::unique_ptr<Client::ICustomerAgent> CreateAgent(std::string_view customerId, Engine::SceneObject& character,
                                                        Engine::Vec3 position,
                                                        const Client::CustomerAgentSettings& settings) override;
    std::optional<Engine::Vec3> FindNearestPublicPoint(Engine::Vec3 point, float radius) const override;

private:
    Engine::Navigation::NavigationWorld& _world;
    Engine::Navigation::AreaMask _publicAreas;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Walking
