#pragma once

// The host's customers walking on the store's navigation mesh without drawn
// figures: one crowd agent per customer of the host's customer replica
// (NavigationCustomerWalker), walked to the target of its committed state
// and ticked every frame after the navigation step. As the scene's customer
// presentation it answers the customer authority: spawn, entry and exit
// points, where a customer stands and whether it reached its target. Host
// only; the navigation surface must outlive the component. Main thread only.

#include <memory>
#include <optional>
#include <string_view>

#include "core/foundation/event.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/navigation/navigation_surface.hpp"
#include "features/customers/client/customer_entity_replica.hpp"
#include "features/customers/walking/navigation_customer_walker.hpp"
#include "session/store_day/world/shopping_scene_ports.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

struct StoreRoomCustomerPoints {
    Engine::Vec3 Spawn{0.0f};  // on the street; also where customers leave
    Engine::Vec3 Entry{0.0f};  // inside the entrance
};

class StoreRoomCustomerWalking final : public Engine::Component, public StoreDay::IShoppingCustomerPresentation {
public:
    ~StoreRoomCustomerWalking() override;

    // Starts walking the replica's customers (placing the ones it lists now). Bind once.
    void Bind(Engine::Navigation::NavigationSurface& surface, StoreRoomCustomerPoints points,
              std::shared_ptr<Features::Customers::Client::CustomerEntityReplica> replica);
    void Unbind();
    const Features::Customers::Walking::NavigationCustomerWalker* Walker() const noexcept { return _walker.get(); }

    bool TryGetSpawnPoint(Engine::Vec3& point) override;
    bool TryGetStreetSpawnPoint(Engine::Vec3& point) override;
    bool TryGetEntryPoint(Engine::Vec3& point) override;
    bool TryGetExitPoint(Engine::Vec3& point) override;
    bool HasReachedTarget(std::string_view customerId, Engine::Vec3 target) override;
    bool TryGetPosition(std::string_view customerId, Engine::Vec3& position) override;
    std::optional<Features::Customers::Shared::CustomerMotionPose> CaptureMotion(std::string_view customerId) override;
    bool CaptureMotionInto(std::string_view customerId, Features::Customers::Shared::CustomerMotionPose& pose) override;

protected:
    void OnDestroy() override { Unbind(); }

private:
    StoreRoomCustomerPoints _points;
    std::shared_ptr<Features::Customers::Client::CustomerEntityReplica> _replica;
    std::unique_ptr<Features::Customers::Walking::NavigationCustomerWalker> _walker;
    Foundation::Subscription _changed;
    Foundation::Subscription _snapshot;
    Foundation::Subscription _frame;
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
