#pragma once

// The engine-free rules of a customer's shopping bag: when it leaves the
// pocket, when it must be back in the customer's hand, when its renderers are
// forced off, and where it travels while it unfolds.

#include <glm/glm.hpp>

#include "features/customers/shared/customer_entity_records.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

class CustomerBagRules {
public:
    static constexpr float UnfoldSeconds = 0.45f;
    static constexpr float UnfoldedProgress = 0.999f;
    static constexpr float PocketHeight = 0.8f;  // above the feet
    static constexpr float PocketSide = 0.2f;    // to the character's left
    static constexpr float GripTowardFinger = 0.7f;
    static constexpr float PourSeconds = 0.45f + 0.22f + 0.3f + 0.32f;
    // In the bag model's own space: the handle and the mouth above the bottom.
    static glm::vec3 HandleGrip() noexcept { return {0.0f, 0.497f, 0.0f}; }
    static glm::vec3 MouthPoint() noexcept { return {0.0f, 0.38f, 0.0f}; }

    CustomerBagRules() = delete;

    // The bag leaves the pocket once the customer has entered (not for a customer who only browses).
    static bool RevealsFromPocket(const Shared::CustomerEntityStateDto& state) noexcept;
    // Only an uninterrupted customer waiting at the head of a queue may leave its bag with the counter; every
    // other state puts the bag back in the hand.
    static bool MayStayWithCounter(const Shared::CustomerEntityStateDto& state) noexcept;
    // An unclaimed bag disappears with its customer; a claimed one is always drawn.
    static bool RenderersForcedOff(bool claimed, bool customerVisible) noexcept { return !claimed && !customerVisible; }

    // The pocket: 0.8 m above the character's feet and 0.2 m to its left.
    static glm::vec3 PocketPoint(glm::vec3 feet, glm::vec3 up, glm::vec3 right) noexcept;
    // The model's position while unfolding: from the pocket to the hand by the clamped progress.
    static glm::vec3 UnfoldPoint(glm::vec3 pocket, glm::vec3 hand, float progress) noexcept;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
