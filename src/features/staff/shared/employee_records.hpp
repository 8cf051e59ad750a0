/*
 * Defines the plain value types that hold, compare and serialise the state of the staff.
 * EmployeeState is the centre: both EmployeeSnapshot and EmployeeStoreSave carry a list of it,
 * next to the trial usage and the next number. The records own their text and lists, so a copy is
 * independent of its source. They do not check themselves when filled; the IsDefined overloads and
 * EmployeePoint::IsValid are there for callers to apply.
 */
#pragma once

// The employee feature's records: the roster (one EmployeeState per employee), the player request, the trial
// usage, the save body and the work ledger. Members are written under their own names in declaration order;
// missing members keep the defaults; text and list members refuse null.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Employees::Shared {

namespace Mapping = Networking::Protocol::Mapping;

// Numbering starts at 1, so a value-initialised role is 0 and counts as undefined. The numbers
// matter beyond the names: EmployeeCouponTrialRules::Supports accepts 1 to 4, which leaves Picker
// out.
enum class EmployeeRole : std::int32_t { Cashier = 1, Restocker = 2, Cleaner = 3, Security = 4, Picker = 5 };

enum class EmployeeAction : std::int32_t { Hire = 1, Pause = 2, Resume = 3, Dismiss = 4, Rename = 5, Train = 6 };

// Zero is a real value here, unlike in the role and action enums, so a default activity is already
// defined.
enum class EmployeeActivity : std::int32_t {
    Idle = 0,
    WalkingToStation = 1,
    Cashier = 2,
    WaitingForPlayer = 3,
    WalkingToBox = 4,
    WalkingToShelf = 5,
    Restocking = 6,
    ReturningBox = 7,
    WalkingToBin = 8,
    Paused = 9,
    Blocked = 10,
    WalkingToLitter = 11,
    Cleaning = 12,
    WalkingToOrder = 13,
    PickingOrder = 14,
    DeliveringOrder = 15,
    WalkingToSecondBox = 16,
};

enum class EmployeeTrialMode : std::int32_t { None = 0, Hire = 1, Overlay = 2 };

// Any number can be cast to the enum, so this tests the number itself: 5 passes, 0 and 6 do not.
// The bounds are written out and must move when a value is added.
constexpr bool IsDefined(EmployeeRole role) noexcept {
    return static_cast<std::int32_t>(role) >= 1 && static_cast<std::int32_t>(role) <= 5;
}
constexpr bool IsDefined(EmployeeAction action) noexcept {
    return static_cast<std::int32_t>(action) >= 1 && static_cast<std::int32_t>(action) <= 6;
}
// Starts at 0 because Idle is a valid activity; 16 passes and 17 does not.
constexpr bool IsDefined(EmployeeActivity activity) noexcept {
    return static_cast<std::int32_t>(activity) >= 0 && static_cast<std::int32_t>(activity) <= 16;
}

// A world position or direction in metres.
struct EmployeePoint {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;

    // Every coordinate finite with an absolute value strictly below 10,000.
    bool IsValid() const noexcept {
        // Stricter than the pose check: a coordinate of exactly 10,000 passes there and fails
        // here.
        const auto ok = [](float v) { return std::isfinite(v) && std::fabs(v) < 10000.0f; };
        return ok(X) && ok(Y) && ok(Z);
    }
    // Straight-line distance with height included: from (0, 0, 0) to (3, 0, 4) it is the root of 9
    // + 16, which is 5. It does not follow a route, and a NaN coordinate makes the result NaN.
    static float Distance(const EmployeePoint& a, const EmployeePoint& b) noexcept {
        const float dx = a.X - b.X;
        const float dy = a.Y - b.Y;
        const float dz = a.Z - b.Z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    // Compares floats exactly, with no tolerance; a point holding NaN is not even equal to itself.
    friend bool operator==(const EmployeePoint&, const EmployeePoint&) = default;
};

// Command 260: one management request from a player.
struct EmployeeRequest {
    std::string RequestId;
    // Stays 0 until set, which IsDefined rejects; the same goes for Role.
    EmployeeAction Action{};
    EmployeeRole Role{};
    std::string EmployeeId;
    std::string Name;
    std::int32_t ExpectedLevel = 0;
    std::int64_t ExpectedPriceCents = 0;

    friend bool operator==(const EmployeeRequest&, const EmployeeRequest&) = default;
};

struct EmployeeState {
    std::string CustomName;
    // The key that EmployeeSnapshot::Find matches.
    std::string Id;
    std::string DefinitionId;
    EmployeeRole Role{};
    bool CouponTrial = false;
    std::int64_t TrialUntilUtc = 0;
    // Zero means no override. EmployeeTrialRules::EffectiveLevel prefers this value from 1 up:
    // with Level 2 and an override of 5 it gives 5, and once the override is 0 it gives 2 again.
    // Level itself is left untouched.
    std::int32_t TrialOverrideLevel = 0;
    std::int64_t TrialOverrideUntilUtc = 0;
    std::int32_t Level = 1;
    std::int32_t Experience = 0;
    std::int32_t ExperienceDay = 0;
    std::int32_t DailyExperience = 0;
    std::int32_t GuardDutyExperienceToday = 0;
    // Money is kept in whole cents, so sums stay exact.
    std::int64_t PaidCents = 0;
    std::int64_t DailyWageCents = 0;
    std::int32_t RefundPercent = 0;
    bool Paused = false;
    bool DismissRequested = false;
    bool NavigationBlocked = false;
    EmployeeActivity Activity = EmployeeActivity::Idle;
    // Starts with text rather than empty, to go with the Idle default above.
    std::string Reason = "待岗";
    std::string StationId;
    std::string BoxId;
    std::string ShelfId;
    std::string LaneId;
    std::string BinId;
    std::string LitterId;
    std::string SecondBoxId;
    std::string SecondShelfId;
    std::string SecondLaneId;
    bool UsesCart = false;
    EmployeePoint Position;
    EmployeePoint ReturnPoint;
    EmployeePoint FacingDirection;
    std::vector<EmployeePoint> Route;
    std::int32_t SpeedMillimetersPerSecond = 0;
    std::int32_t RemainingMilliseconds = 0;

    // On trial: a coupon trial or a raised level.
    bool OnTrial() const noexcept { return CouponTrial || TrialOverrideLevel > 0; }
    // A full copy, lists and text included; changing it leaves the original alone.
    EmployeeState Copy() const { return *this; }
    friend bool operator==(const EmployeeState&, const EmployeeState&) = default;
};

// The last business day an advert-coupon trial of a role was used.
struct EmployeeTrialUsage {
    EmployeeRole Role{};
    std::int32_t BusinessDay = 0;

    EmployeeTrialUsage Copy() const { return *this; }
    friend bool operator==(const EmployeeTrialUsage&, const EmployeeTrialUsage&) = default;
};

// Event 350 and snapshot section 460.
struct EmployeeSnapshot {
    std::uint32_t Revision = 0;
    // Starts at 1 here and in the save body, so the two agree for an empty store.
    std::int64_t NextNumber = 1;
    std::vector<EmployeeState> Employees;
    std::vector<EmployeeTrialUsage> TrialUsage;

    EmployeeSnapshot Copy() const { return *this; }
    // The employee with this id (exact code units), or null.
    EmployeeState* Find(std::string_view id);
    // The pointer refers into Employees and must not be kept across changes to that list.
    const EmployeeState* Find(std::string_view id) const;
    // Revision takes part, so two snapshots with the same employees but different revisions are
    // unequal.
    friend bool operator==(const EmployeeSnapshot&, const EmployeeSnapshot&) = default;
};

// One employee's work already credited on one business day.
struct EmployeeWorkLedger {
    std::string EmployeeId;
    // Part of the record because the duty time and receipts below belong to this day alone.
    std::int32_t BusinessDay = 0;
    std::int32_t GuardDutyMilliseconds = 0;
    std::vector<std::string> Receipts;

    EmployeeWorkLedger Copy() const { return *this; }
    friend bool operator==(const EmployeeWorkLedger&, const EmployeeWorkLedger&) = default;
};

// Save section 120.
struct EmployeeStoreSave {
    // Also the value a body without a version ends up with.
    std::int32_t Version = 6;
    std::int64_t NextNumber = 1;
    std::vector<EmployeeState> Employees;
    std::vector<EmployeeTrialUsage> TrialUsage;
    std::vector<EmployeeWorkLedger> WorkLedgers;

    friend bool operator==(const EmployeeStoreSave&, const EmployeeStoreSave&) = default;
};

// The Tag argument picks the overload, as the records themselves are not passed.
// Argument-dependent lookup can find these functions because they sit in the same namespace as the
// record named in the tag.
const Mapping::RecordMap<EmployeePoint>& WireMapping(Mapping::Tag<EmployeePoint>);
const Mapping::RecordMap<EmployeeRequest>& WireMapping(Mapping::Tag<EmployeeRequest>);
const Mapping::RecordMap<EmployeeState>& WireMapping(Mapping::Tag<EmployeeState>);
const Mapping::RecordMap<EmployeeTrialUsage>& WireMapping(Mapping::Tag<EmployeeTrialUsage>);
const Mapping::RecordMap<EmployeeSnapshot>& WireMapping(Mapping::Tag<EmployeeSnapshot>);
const Mapping::RecordMap<EmployeeWorkLedger>& WireMapping(Mapping::Tag<EmployeeWorkLedger>);
const Mapping::RecordMap<EmployeeStoreSave>& WireMapping(Mapping::Tag<EmployeeStoreSave>);

}  // namespace Quorvane::Pellowick::Features::Employees::Shared
