#pragma once

// What the counter asks of the customer presentation: each customer's
// shopping bag and right hand. The customer scene root implements
// ICheckoutCustomerViews; a bag is a component that implements
// ICheckoutShoppingBag. The counter claims the front customer's bag, parks it
// on the counter, pours the new items out of it and packs the scanned ones
// into it, and releases it back to the customer's hand.

#include <functional>
#include <string_view>

#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine {
class Component;
class Transform;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Customers::Client {

class ICheckoutShoppingBag {
public:
    virtual ~ICheckoutShoppingBag() = default;
    // Held by this counter.
    virtual bool IsOwnedBy(const Engine::Component& counter) const = 0;
    virtual void Claim(Engine::Component& counter) = 0;
    // Back to the customer's hand.
    virtual void Release(Engine::Component& counter) = 0;
    virtual void Park(Engine::Vec3 position, Engine::Quat rotation) = 0;
    // Turns the bag over at the pour point, runs `releaseStep` at the moment of pouring, then parks it.
    virtual void Pour(std::function<void()> releaseStep, Engine::Vec3 pourPosition, Engine::Quat pourRotation,
                      Engine::Vec3 parkPosition) = 0;
    // Not moving: items may be dropped out of it or packed into it.
    virtual bool Ready() const = 0;
    virtual Engine::Vec3 Mouth() const = 0;
    // A small bounce when an item lands in it.
    virtual void Pulse() = 0;
};

class ICheckoutCustomerViews {
public:
    virtual ~ICheckoutCustomerViews() = default;
    // A component implementing ICheckoutShoppingBag, or null.
    virtual Engine::Component* TryGetShoppingBag(std::string_view customerId) = 0;
    virtual Engine::Transform* TryGetRightHand(std::string_view customerId) = 0;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
