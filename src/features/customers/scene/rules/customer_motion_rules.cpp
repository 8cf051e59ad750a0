/*
 * Computes customer movement without touching the engine: phase to permission, floats to wire
 * integers, and step and turn sizes per frame. The rule classes are stateless functions of their
 * arguments; only CustomerPendingMotion keeps state, holding the latest received pose per customer
 * until the caller applies or erases it.
 */
#include "features/customers/scene/rules/customer_motion_rules.hpp"

#include <algorithm>
#include <cmath>

namespace Quorvane::Pellowick::Features::Customers::Client {

using Shared::CustomerActivityPhase;

CustomerMovement CustomerMotionRules::Movement(const Shared::CustomerEntityStateDto& state) noexcept {
    CustomerMovement movement;
    switch (state.Phase) {
        case CustomerActivityPhase::Entering:
        case CustomerActivityPhase::GoingToShelf:
        case CustomerActivityPhase::InspectingShelf:
        case CustomerActivityPhase::TakingProduct:
        case CustomerActivityPhase::GoingToCheckout:
        case CustomerActivityPhase::Leaving:
            movement.MayWalk = true;
            break;
        // A negative queue index alone is not enough to walk: with a station already assigned, all
        // three flags stay false and the customer stands.
        case CustomerActivityPhase::WaitingForCheckout:
            movement.WaitsWithoutCheckout = state.QueueIndex < 0 && state.CheckoutStationId.empty();
            movement.MayWalk = movement.WaitsWithoutCheckout;
            movement.KeepsQueueSlot = state.QueueIndex >= 0;
            break;
        default:
            break;
    }
    return movement;
}

std::int32_t CustomerMotionRules::ToMillimeters(float metres) noexcept {
    const float scaled = metres * 1000.0f;
    // Tested after scaling, so a finite input that overflows also gives 0, while 1e9 m stays
    // finite and is clamped to the limit.
    if (!std::isfinite(scaled)) {
        return 0;
    }
    constexpr auto limit = static_cast<float>(Shared::CustomerMotionWire::MaximumCoordinate);
    // Clamping comes before the cast, because converting an out-of-range float to an integer is
    // undefined. nearbyint rounds halves to even in the default rounding mode.
    return static_cast<std::int32_t>(std::nearbyint(std::clamp(scaled, -limit, limit)));
}

std::uint16_t CustomerMotionRules::ToYawHundredths(float degrees) noexcept {
    if (!std::isfinite(degrees)) {
        return 0;
    }
    // Floor handles negative yaws too: -90 gives -90 + 360 = 270. A tiny negative yaw can round up
    // to exactly 360, which the modulo below turns into 0.
    float wrapped = degrees - std::floor(degrees / 360.0f) * 360.0f;
    wrapped = std::clamp(wrapped, 0.0f, 360.0f);
    const auto hundredths = static_cast<std::int32_t>(std::nearbyint(wrapped * 100.0f));
    return static_cast<std::uint16_t>(hundredths % Shared::CustomerMotionWire::YawLimit);
}

float CustomerMotionRules::GuestStep(float distance, float speed, float deltaSeconds) noexcept {
    const float closing = std::clamp(deltaSeconds / GuestCatchUpSeconds, 0.0f, 1.0f) * distance;
    const float cap = std::max(GuestSpeedFactor * speed, GuestLeastSpeedCap) * deltaSeconds;
    return std::min(closing, cap);
}

float CustomerMotionRules::TurnFraction(float angleDegrees, float maxTurnDegrees) noexcept {
    // Written as a negation so that NaN also takes this branch and never reaches the division.
    if (!(angleDegrees > 0.0f)) {
        return 1.0f;
    }
    return std::min(1.0f, maxTurnDegrees / angleDegrees);
}

float CustomerMotionRules::TurnAngle(float dot) noexcept {
    const float magnitude = std::abs(dot);
    if (magnitude > SameRotationDot) {
        return 0.0f;
    }
    // The dot product is the cosine of half the angle, hence the factor 2. Its sign is dropped
    // because q and -q are the same rotation.
    return 2.0f * std::acos(std::min(magnitude, 1.0f)) * 57.29577951308232f;
}

void CustomerPendingMotion::Receive(std::uint32_t revision, std::span<const Shared::CustomerMotionPose> poses) {
    for (const auto& pose : poses) {
        auto found = _entries.find(pose.Id);
        if (found == _entries.end() && _entries.size() >= Shared::CustomerMotionWire::MaximumPending) {
            auto lowest = _entries.begin();
            for (auto at = _entries.begin(); at != _entries.end(); ++at) {
                if (at->second.Revision < lowest->second.Revision) {
                    lowest = at;
                }
            }
            _entries.erase(lowest);
        }
        // Replaces a known customer's pose without comparing revisions, so the last one received
        // wins.
        _entries.insert_or_assign(pose.Id, Pending{revision, pose});
    }
}

void CustomerPendingMotion::Erase(std::string_view id) {
    const auto found = _entries.find(id);
    if (found != _entries.end()) {
        _entries.erase(found);
    }
}

bool CustomerRetiringRules::ShouldDrop(bool guest, const CustomerRetiringClock& clock, float exitDistance,
                                       bool concealed) noexcept {
    // Silence and exit distance are strict while stall and lifetime include their limit: exactly
    // 10 s of silence keeps the character, exactly 30 s of stalling drops it.
    return (guest && clock.Seconds > GuestSilenceSeconds) || clock.Stalled >= StallSeconds ||
           clock.Lifetime >= LifetimeSeconds || (exitDistance < ExitReachMeters && concealed);
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
