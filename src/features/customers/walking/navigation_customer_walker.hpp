#pragma once

// The movement and arrival side of the customer world on a navigation world:
// the host's customers walk as crowd agents (CustomerWalking) to the targets of
// their committed states, and the customer authority's optional world
// interfaces are answered from them and from the mesh:
// - ICustomerArrivalWorld: the customer's walker stands at that target;
// - ICustomerPositionWorld: where the walker stands, in whole millimetres;
// - ICustomerTravelWorld: the length of a complete public path;
// - ICustomerCheckoutReachabilityWorld: a complete public path exists;
// - ICustomerWaitingWalkWorld: a public point within the radius, chosen by the
//   seed, reachable from the origin by at most twice the radius of walking.
// The store-day session's shopping world forwards these interfaces to it.
//
// Feed it the committed customers (Apply with each customer commit the host's
// replica applies, Rebuild after a snapshot) and Tick it once per frame after
// the navigation world's step. A customer appears at its admission origin, else
// at SpawnPoint (by its visual seed); one restored beyond the entrance appears at
// its target. A departed customer walks out to ExitPoint and vanishes there
// (without an exit point at once). Movement: customers walk while entering, at
// the shelves, on the way to the checkout, while leaving, and while waiting
// without a station; one queued at a station keeps its queue slot; a browsing
// one stands; a knocked-down one is held.
//
// Runtime thread only; the navigation world must outlive it.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/navigation/navigation_surface.hpp"
#include "engine/navigation/navigation_world.hpp"
#include "features/customers/server/customer_shopping_world.hpp"
#include "features/customers/server/customer_world_point.hpp"
#include "features/customers/shared/customer_entity_records.hpp"
#include "features/customers/walking/customer_walking.hpp"

namespace Quorvane::Pellowick::Features::Customers::Walking {

class NavigationCustomerWalker final : public Server::ICustomerArrivalWorld,
                                       public Server::ICustomerPositionWorld,
                                       public Server::ICustomerTravelWorld,
                                       public Server::ICustomerCheckoutReachabilityWorld,
                                       public Server::ICustomerWaitingWalkWorld {
public:
    using State = Shared::CustomerEntityStateDto;
    using Point = Server::CustomerWorldPoint;

    // Attempts at a waiting-walk point before there is none.
    static constexpr int WaitingWalkAttempts = 8;

    explicit NavigationCustomerWalker(Navigation::NavigationWorld& world, CustomerWalkingSettings settings = {});
    // On the surface's world.
    explicit NavigationCustomerWalker(Navigation::NavigationSurface& surface, CustomerWalkingSettings settings = {});

    // Where a customer without an admission origin appears, by its visual seed; unset or none: at its target.
    std::function<std::optional<Point>(std::uint64_t visualSeed)> SpawnPoint;
    // Where departed customers walk out to; unset or none: they vanish at once.
    std::function<std::optional<Point>()> ExitPoint;

    // The walk a customer state asks for.
    static WalkOrder OrderOf(const State& state);
    static Vec3 ToVec3(const Point& point);
    static Point ToPoint(Vec3 position);

    // One applied customer commit: Reset lets every customer walk out, Entered places a customer, Updated gives
    // it its new state (placing one not seen yet), Departed lets it walk out.
    void Apply(const Shared::CustomerEntityCommitDto& commit);
    // The committed customers after a snapshot: the listed ones are placed or updated, the others walk out.
    void Rebuild(const std::vector<State>& active);
    // After the navigation world's step.
    void Tick(double seconds) { _walking.Tick(seconds); }

    CustomerWalking& Walking() noexcept { return _walking; }
    const CustomerWalking& Walking() const noexcept { return _walking; }

    bool HasCustomerArrived(std::string_view customerId, const Point& target) override;
    bool TryGetCustomerPosition(std::string_view customerId, Point& point) override;
    bool TryGetTravelDistanceMillimeters(const Point& from, const Point& to, std::int64_t& distance) override;
    bool CanReachCheckout(const Point& origin, const Point& destination) override;
    bool TryGetWaitingWalkPoint(const Point& origin, std::uint64_t seed, double radiusMeters, Point& point) override;

private:
    void Place(const State& state);
    std::optional<Vec3> Exit() const;

    Navigation::NavigationWorld& _world;
    CustomerWalking _walking;
    Navigation::NavigationPath _path;  // scratch, reused
};

}  // namespace Quorvane::Pellowick::Features::Customers::Walking
