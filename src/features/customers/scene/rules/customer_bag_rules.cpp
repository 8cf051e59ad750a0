/*
 * Pure functions of a customer's state and of positions; nothing is kept between calls.
 */
#include "features/customers/scene/rules/customer_bag_rules.hpp"

#include <algorithm>

namespace Quorvane::Pellowick::Features::Customers::Client {

bool CustomerBagRules::RevealsFromPocket(const Shared::CustomerEntityStateDto& state) noexcept {
    return state.Phase != Shared::CustomerActivityPhase::Entering && !state.BrowsingOnly;
}

bool CustomerBagRules::MayStayWithCounter(const Shared::CustomerEntityStateDto& state) noexcept {
    return !state.IsInterrupted && state.Phase == Shared::CustomerActivityPhase::WaitingForCheckout &&
           state.QueueIndex == 0;
}

// The offsets are metres only if up and right are unit vectors: with feet at the origin, up +Y and
// right +X, the result is (-0.2, 0.8, 0).
glm::vec3 CustomerBagRules::PocketPoint(glm::vec3 feet, glm::vec3 up, glm::vec3 right) noexcept {
    return feet + up * PocketHeight - right * PocketSide;
}

glm::vec3 CustomerBagRules::UnfoldPoint(glm::vec3 pocket, glm::vec3 hand, float progress) noexcept {
    return pocket + (hand - pocket) * std::clamp(progress, 0.0f, 1.0f);
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
