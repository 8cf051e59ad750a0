#pragma once

// The road the delivery trucks drive, as the host's fleet authority sees it.
// The store-day session implements it over the truck scene and the street.

#include <string>

#include "features/orders/shared/delivery_fleet_records.hpp"

namespace Quorvane::Pellowick::Features::Orders::Server {

class IDeliveryTruckWorld {
public:
    virtual ~IDeliveryTruckWorld() = default;

    // The route and the road are available; while false the fleet neither moves nor lets a box be delivered
    // (until the delivery grace time has passed).
    virtual bool Ready() = 0;
    // Metres along the route from its start to the unloading stop.
    virtual float StopDistance() = 0;
    // Metres of the whole route, at least StopDistance and at most 1000.
    virtual float Length() = 0;
    // Free road in metres ahead of the truck up to the nearest road user it must not drive into; infinite when
    // nothing is ahead. A negative value counts as 0. Never asked for express trucks.
    virtual float Clearance(const Shared::DeliveryTruckState& truck) = 0;
    // After every movement of a truck: its distances before and after the step.
    virtual void Sweep(float before, float after, bool express) = 0;
    // Why the world is not ready, for the log (for example "no delivery truck scene"); empty when unknown.
    virtual std::string UnreadyReason() { return {}; }
};

}  // namespace Quorvane::Pellowick::Features::Orders::Server
