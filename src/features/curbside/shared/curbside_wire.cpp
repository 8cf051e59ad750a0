/*
 * Checks order states and rules tables, and computes how long an order waits. Validate runs three
 * passes over a state: bounds and lines, then contributions, then phase. The first failed test
 * throws, so the order of the passes decides which message a caller gets. Later passes lean on
 * earlier ones, since contributions are matched against lines already known to have unique
 * products. WaitMilliseconds does no checking of its own and relies on rules that keep the ranges
 * ValidateRules demands.
 */
#include "features/curbside/shared/curbside_wire.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Shared {
namespace {

// The tests hold their own copies of these texts and compare them exactly, so a change here must
// be made there too.
constexpr const char* InvalidState = "Invalid curbside order state.";
constexpr const char* InvalidCareer = "Invalid curbside career contribution.";
constexpr const char* InvalidEmployee = "Invalid curbside employee contribution.";
constexpr const char* EmptyRetains = "Empty curbside order retains career contributions.";
constexpr const char* InvalidHold = "Invalid curbside settlement hold.";
constexpr const char* InvalidOwnership = "Invalid curbside order ownership.";

[[noreturn]] void Fail(const char* message) { throw Foundation::InvalidOperationError(message); }

// Both ends are inclusive, and if low is above high no value passes.
bool InRange(std::int64_t value, std::int64_t low, std::int64_t high) noexcept { return value >= low && value <= high; }

// An enum object can hold a number that has no enumerator, such as 4, so the raw value is tested.
// A further phase needs the upper bound raised here.
bool IsDefinedPhase(CurbsidePhase phase) noexcept {
    const auto value = static_cast<std::int32_t>(phase);
    return value >= 0 && value <= 3;
}

// Ids are compared exactly, so "a" and "A" are different products. The result points into
// state.Lines and is valid only while that list is unchanged.
const CurbsideLine* FindLine(const CurbsideState& state, std::string_view productId) noexcept {
    for (const auto& line : state.Lines) {
        if (line.ProductId == productId) {
            return &line;
        }
    }
    return nullptr;
}

// The shared tests of one contribution; false when it fails. Adds its unit key to `seen`.
bool AcceptContribution(const CurbsideState& state, std::string_view productId, std::int32_t businessDay,
                        std::int32_t packedUnit, std::set<std::string>& seen) {
    // Player and employee contributions alike need a CareerNatural order. On day 3, business days
    // 1 to 3 pass while 0 and 4 fail.
    if (!state.CareerNatural || businessDay < 1 || businessDay > state.Day) {
        return false;
    }
    const auto* line = FindLine(state, productId);
    // Units are numbered from 1 and must already be packed: with 2 of 3 packed, units 1 and 2 pass
    // and unit 3 is refused.
    if (line == nullptr || packedUnit < 1 || packedUnit > line->Packed) {
        return false;
    }
    // Unit 2 of "a" gives the key "a:2"; insert reports false if that unit was already credited.
    // The number follows the last colon, so a colon inside a product id cannot make two keys
    // collide.
    return seen.insert(std::string(productId) + ":" + std::to_string(packedUnit)).second;
}

void ValidateBasics(const CurbsideState& s) {
    const auto lines = static_cast<std::int64_t>(s.Lines.size());
    // Bounding the list sizes here also bounds the loops that follow. An unset first natural day
    // passes; a set one may not lie after Day. The remaining time is the lower bound of the
    // duration, so 10 of 20 passes and 21 of 20 fails.
    if (lines > CurbsideWire::MaximumLines ||
        static_cast<std::int64_t>(s.CareerContributions.size()) > CurbsideWire::MaximumContributions ||
        static_cast<std::int64_t>(s.EmployeeContributions.size()) > CurbsideWire::MaximumContributions || s.Day < 0 ||
        !InRange(s.DailyOrders, 0, CurbsideWire::MaximumDailyOrders) ||
        (s.FirstNaturalOrderDay && !InRange(*s.FirstNaturalOrderDay, 0, s.Day)) || s.Serial < 0 ||
        !IsDefinedPhase(s.Phase) || !InRange(s.RemainingMilliseconds, 0, CurbsideWire::MaximumMilliseconds) ||
        !InRange(s.DurationMilliseconds, s.RemainingMilliseconds, CurbsideWire::MaximumMilliseconds) ||
        !InRange(s.CooldownMilliseconds, 0, CurbsideWire::MaximumMilliseconds)) {
        Fail(InvalidState);
    }
    // An employee can hold the box only while the order waits, the box is issued and no player
    // carries it, so there is at most one carrier.
    if (!s.EmployeeCarrier.empty() && (!CurbsideWire::Id(s.EmployeeCarrier) || !s.Carrier.empty() || !s.BoxIssued ||
                                       s.Phase != CurbsidePhase::Waiting)) {
        Fail(InvalidState);
    }
    // Id refuses an empty string, but an empty carrier is legal here, hence the separate test.
    if (!s.Carrier.empty() && !CurbsideWire::Id(s.Carrier)) {
        Fail(InvalidState);
    }
    // Promotion needs a CareerNatural order, and a fee other than zero needs promotion. A promoted
    // order may still have a zero fee.
    if (!CurbsideWire::Finite(s.BoxX) || !CurbsideWire::Finite(s.BoxY) || !CurbsideWire::Finite(s.BoxZ) ||
        s.RewardCents < 0 || s.DailyRevenueCents < 0 || s.DailyCostCents < 0 || s.DailyCompleted < 0 ||
        s.PromotionServiceFeeCents < 0 || (s.AdPromoted && !s.CareerNatural) ||
        (!s.AdPromoted && s.PromotionServiceFeeCents != 0) ||
        (s.Outcome != "" && s.Outcome != "delivered" && s.Outcome != "expired")) {
        Fail(InvalidState);
    }
    // At most three lines of at most 8 units are added, so the sum cannot exceed 24 or overflow.
    std::int32_t units = 0;
    // The set holds views into s.Lines, which stays unchanged for as long as the set lives.
    std::set<std::string_view> products;
    for (const auto& line : s.Lines) {
        // Required is checked before it serves as the upper bound for Packed. A zero cost is
        // allowed, a zero price is not.
        if (!CurbsideWire::Id(line.ProductId) || !InRange(line.Required, 1, CurbsideWire::MaximumUnits) ||
            !InRange(line.Packed, 0, line.Required) || line.UnitPriceCents <= 0 || line.UnitCostCents < 0 ||
            !products.insert(line.ProductId).second) {
            Fail(InvalidState);
        }
        units += line.Required;
    }
    if (units > CurbsideWire::MaximumUnits) {
        Fail(InvalidState);
    }
}

void ValidateContributions(const CurbsideState& s) {
    // Both loops share one set, so a unit is credited once, to a player or to an employee. A unit
    // found in both lists fails in the second loop, with the employee message.
    std::set<std::string> seen;
    for (const auto& c : s.CareerContributions) {
        if (!CurbsideWire::Id(c.ActorPlayerId) || !CurbsideWire::Id(c.OutfitId) ||
            !AcceptContribution(s, c.ProductId, c.BusinessDay, c.PackedUnit, seen)) {
            Fail(InvalidCareer);
        }
    }
    for (const auto& c : s.EmployeeContributions) {
        if (!CurbsideWire::Id(c.EmployeeId) || !AcceptContribution(s, c.ProductId, c.BusinessDay, c.PackedUnit, seen)) {
            Fail(InvalidEmployee);
        }
    }
}

void ValidatePhase(const CurbsideState& s) {
    const bool carried = !s.Carrier.empty() || !s.EmployeeCarrier.empty();
    if (s.Phase == CurbsidePhase::Empty) {
        // Contributions must match a line to get past the previous pass, so this test is reached
        // with contributions only when an empty order still has lines. It must stay ahead of the
        // lines test below to give its own message.
        if (!s.CareerContributions.empty() || !s.EmployeeContributions.empty()) {
            Fail(EmptyRetains);
        }
        if (s.AwaitingDeparture) {
            Fail(InvalidHold);
        }
        if (s.BoxIssued || carried || !s.Lines.empty()) {
            Fail(InvalidOwnership);
        }
        return;
    }
    // The hold belongs only to an expired order that is departing.
    if (s.AwaitingDeparture && (s.Phase != CurbsidePhase::Departing || s.Outcome != "expired")) {
        Fail(InvalidHold);
    }
    const bool waiting = s.Phase == CurbsidePhase::Waiting;
    // While waiting, an issued box may be with or without a carrier. In the other phases that
    // reach this test, neither a carrier nor an issued box is accepted.
    if (s.Serial < 1 || s.Lines.empty() || (carried && !(waiting && s.BoxIssued)) ||
        (!carried && !waiting && s.BoxIssued)) {
        Fail(InvalidOwnership);
    }
}

}  // namespace

bool CurbsideWire::Id(std::string_view id) noexcept {
    // The length limit counts UTF-16 units, not bytes, so a three-byte character can count as one.
    if (Foundation::Text::IsNullOrWhiteSpace(id) || !Foundation::Text::IsValidUtf8(id) ||
        Foundation::Text::Utf16Length(id) > MaximumIdUnits) {
        return false;
    }
    std::size_t offset = 0;
    while (offset < id.size()) {
        const auto c = Foundation::Text::DecodeNext(id, offset);
        if (!c || Foundation::Text::IsControl(*c)) {
            return false;
        }
    }
    return true;
}

bool CurbsideWire::Finite(float value) noexcept {
    return std::isfinite(value) && std::fabs(value) <= MaximumCoordinate;
}

void CurbsideWire::Validate(const CurbsideState& state) {
    ValidateBasics(state);
    ValidateContributions(state);
    ValidatePhase(state);
}

void CurbsideWire::ValidateRules(const CurbsideRuleData* rules) {
    // With a null pointer the reads below use a default table, and the null test then makes the
    // check fail. The const reference keeps the temporary alive until the function returns.
    const auto& r = rules ? *rules : CurbsideRuleData{};
    // Several limits are relative: the first arrival must come strictly before the spawn cutoff,
    // the first-day maximum may not exceed the daily one, and the base wait may not exceed the
    // wait cap.
    const bool valid = rules != nullptr && InRange(r.MaximumPricePercent, 100, 200) && r.UnlockDay >= 2 &&
                       r.FirstArrivalMilliseconds >= 1 && r.FirstArrivalMilliseconds < r.SpawnCutoffMilliseconds &&
                       r.CooldownMilliseconds >= 1 && r.FirstDayMaximumOrders >= 1 &&
                       InRange(r.DailyMaximumOrders, r.FirstDayMaximumOrders, MaximumDailyOrders) &&
                       r.BaseWaitMilliseconds >= 1 && r.BaseWaitMilliseconds <= r.MaximumWaitMilliseconds &&
                       r.PerUnitWaitMilliseconds >= 1 && r.PerKindWaitMilliseconds >= 1 &&
                       r.FirstOrderWaitPercent >= 100 && r.MaximumWaitMilliseconds <= MaximumMilliseconds &&
                       r.FirstOrderMaximumKinds >= 1 && r.FirstOrderMaximumKinds <= r.MaximumKinds &&
                       r.FirstOrderMaximumUnits >= 2 && r.FirstOrderMaximumUnits <= r.MaximumUnits &&
                       r.MaximumKinds <= MaximumLines && r.MaximumUnits <= MaximumUnits && r.ServiceFeeCents >= 0 &&
                       r.PerUnitServiceFeeCents >= 0 && InRange(r.ApproachMilliseconds, 1, MaximumMilliseconds) &&
                       InRange(r.DepartureMilliseconds, 1, MaximumMilliseconds);
    if (!valid) {
        throw Foundation::ArgumentError("Invalid curbside rules.", "rules");
    }
}

std::int32_t CurbsideWire::WaitMilliseconds(const CurbsideRuleData& rules, const std::vector<CurbsideLine>& lines,
                                            bool first) {
    std::int64_t units = 0;
    for (const auto& line : lines) {
        units += line.Required;
    }
    const std::int64_t percent = first ? rules.FirstOrderWaitPercent : 100;
    // The 64-bit unit count and line count widen the products and the sum. An empty list yields
    // the base wait alone.
    const std::int64_t raw = rules.BaseWaitMilliseconds + rules.PerUnitWaitMilliseconds * units +
                             rules.PerKindWaitMilliseconds * static_cast<std::int64_t>(lines.size());
    // Multiplying before dividing keeps the percentage: 101 * 75000 / 100 is 75750, while 101 /
    // 100 would round down to 1. The cap is applied before the narrowing cast, so with checked
    // rules the result fits.
    return static_cast<std::int32_t>(std::min<std::int64_t>(rules.MaximumWaitMilliseconds, percent * raw / 100));
}

}  // namespace Quorvane::Pellowick::Features::Curbside::Shared
