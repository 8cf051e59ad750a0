#pragma once

// The engine-free rules of how shown customers move: when a customer may walk
// or keeps a queue slot, how the host turns a character pose into a motion
// pose (whole millimetres and hundredths of a degree, halves to even), how far
// a guest's character closes on the latest pose in one frame, how far a
// character turns by itself, the bounded table of received poses waiting to be
// applied, and when a retiring character is given up.

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "core/foundation/text.hpp"
#include "features/customers/motion/shared/customer_motion_wire.hpp"
#include "features/customers/shared/customer_entity_records.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

// Where a state lets its customer stand or walk.
struct CustomerMovement {
    bool MayWalk = false;
    bool KeepsQueueSlot = false;        // waits in a checkout queue slot
    bool WaitsWithoutCheckout = false;  // waits for a checkout without a station
};

class CustomerMotionRules {
public:
    static constexpr float GuestCatchUpSeconds = 0.18f;
    static constexpr float GuestSpeedFactor = 3.0f;
    static constexpr float GuestLeastSpeedCap = 0.5f;  // m/s
    static constexpr float SameRotationDot = 0.999999f;
    static constexpr float FacingLeastSquared = 0.001f;  // m², horizontal

    CustomerMotionRules() = delete;

    // Walking in Entering, GoingToShelf, InspectingShelf, TakingProduct, GoingToCheckout and Leaving, and in
    // WaitingForCheckout only without a station and a queue place; a queue slot in WaitingForCheckout with a
    // place of 0 or more; standing in Browsing.
    static CustomerMovement Movement(const Shared::CustomerEntityStateDto& state) noexcept;

    // Metres to whole millimetres: metres x 1,000 in single precision, rounded half to even.
    static std::int32_t ToMillimeters(float metres) noexcept;
    // A yaw in degrees to hundredths in 0..35999: brought into [0, 360), clamped, x 100, rounded half to even,
    // modulo 36,000 (so 360 degrees is sent as 0).
    static std::uint16_t ToYawHundredths(float degrees) noexcept;

    // How far a guest character moves toward a pose `distance` metres away in `deltaSeconds` at walk speed
    // `speed`: dt / 0.18 of the gap (at most all of it), capped at max(3 x speed, 0.5 m/s) x dt.
    static float GuestStep(float distance, float speed, float deltaSeconds) noexcept;

    // The fraction of a turn of `angleDegrees` that `maxTurnDegrees` covers, for a spherical interpolation:
    // min(1, max / angle); 1 for no angle.
    static float TurnFraction(float angleDegrees, float maxTurnDegrees) noexcept;
    // The angle between two unit quaternions from their dot product, 2 acos(min(|dot|, 1)) in degrees; 0 when the
    // rotations count as equal (|dot| above 0.999999).
    static float TurnAngle(float dot) noexcept;
};

// Received poses waiting to be applied, at most CustomerMotionWire::MaximumPending entries: a pose for a new
// customer at the limit evicts the entry of the lowest revision (the first met on a tie, in id order).
class CustomerPendingMotion {
public:
    struct Pending {
        std::uint32_t Revision = 0;
        Shared::CustomerMotionPose Pose;
    };
    using Map = std::map<std::string, Pending, Foundation::Text::Utf16OrdinalLess>;

    void Receive(std::uint32_t revision, std::span<const Shared::CustomerMotionPose> poses);
    void Clear() noexcept { _entries.clear(); }
    void Erase(std::string_view id);
    std::size_t Count() const noexcept { return _entries.size(); }
    Map& Entries() noexcept { return _entries; }
    const Map& Entries() const noexcept { return _entries; }

private:
    Map _entries;
};

// Why a retiring character is given up this frame.
struct CustomerRetiringClock {
    float Seconds = 0.0f;  // since the last retiring pose (guests)
    float Lifetime = 0.0f;
    float Stalled = 0.0f;  // since the last 0.1 m of progress
};

class CustomerRetiringRules {
public:
    static constexpr float ProgressMeters = 0.1f;
    static constexpr float GuestSilenceSeconds = 10.0f;
    static constexpr float StallSeconds = 30.0f;
    static constexpr float LifetimeSeconds = 120.0f;
    static constexpr float ExitReachMeters = 0.3f;

    CustomerRetiringRules() = delete;

    // Dropped on a guest after 10 s without a retiring pose, after 30 s without progress, after 120 s in all,
    // or once it stands within 0.3 m of the exit where no camera sees it.
    static bool ShouldDrop(bool guest, const CustomerRetiringClock& clock, float exitDistance, bool concealed) noexcept;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
