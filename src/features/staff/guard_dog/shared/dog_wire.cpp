/*
 * Measures distances between dog positions and refuses states and rules whose values lie outside
 * fixed limits. The small checks answer with a bool, while the two validators gather their checks
 * into one flag and throw a single error that does not tell which field failed.
 */
#include "features/staff/guard_dog/shared/dog_wire.hpp"

#include <cmath>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::Shared {
namespace {

// Both ends count as inside; NaN and infinity do not.
bool Within(float value, float low, float high) noexcept {
    return std::isfinite(value) && value >= low && value <= high;
}

// From 100 ms to two minutes, so a rule cannot switch a phase off with 0.
bool Duration(std::int32_t value) noexcept { return value >= 100 && value <= 120000; }

}  // namespace

bool DogWire::Point(const DogPoint& p) noexcept {
    // A point is a vector of any length, so its size is checked first.
    if (p.size() != 3) {
        return false;
    }
    for (const float v : p) {
        if (!std::isfinite(v) || std::fabs(v) >= 10000.0f) {
            return false;
        }
    }
    return true;
}

float DogWire::Distance(const DogPoint& a, const DogPoint& b) noexcept {
    double sum = 0.0;
    // Stops at the shorter point, so a malformed one is not read past its end. From (0, 0, 0) to
    // (3, 0, 4) the sum is 25 and the distance 5.
    for (std::size_t i = 0; i < 3 && i < a.size() && i < b.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    return static_cast<float>(std::sqrt(sum));
}

bool DogWire::ValidId(std::string_view id) noexcept {
    // The whole text is checked before it is decoded. Length is counted in UTF-16 units, so a
    // character outside the basic plane takes two and 64 of them fill the limit.
    if (!Foundation::Text::IsValidUtf8(id) || Foundation::Text::Utf16Length(id) > MaximumIdUtf16Units) {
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

void DogWire::Validate(const DogState& s) {
    const auto activity = static_cast<std::int32_t>(s.Activity);
    // The employee id must not be blank, while target and petter may be empty, except that a dog
    // in Pet needs a petter. The upper bound 8 is Return, the last activity; a new one after it
    // has to raise this bound.
    const bool ok = !Foundation::Text::IsNullOrWhiteSpace(s.EmployeeId) && ValidId(s.EmployeeId) && Point(s.Position) &&
                    std::isfinite(s.Yaw) && Within(s.Speed, 0.0f, 10.0f) && s.Clock >= 0 && s.Remaining >= 0 &&
                    s.Remaining <= 120000 && activity >= 0 && activity <= 8 && ValidId(s.Target) && ValidId(s.Petter) &&
                    Within(s.ActionWalkSpeed, 0.0f, 8.0f) && Within(s.ActionRunSpeed, 0.0f, 8.0f) &&
                    Within(s.ActionDetectionMeters, 0.0f, 20.0f) && s.ActionAttackMilliseconds >= 0 &&
                    s.ActionAttackMilliseconds <= 120000 && (s.Activity != DogActivity::Pet || !s.Petter.empty());
    if (!ok) {
        throw Foundation::ArgumentError("Invalid dog state.", "state");
    }
}

void DogWire::ValidateRules(const DataTables::StoreDogRuleData& r) {
    const bool finite = std::isfinite(r.WalkSpeed) && std::isfinite(r.RunSpeed) && std::isfinite(r.DetectionMeters) &&
                        std::isfinite(r.AttackMeters) && std::isfinite(r.InteractionMeters) &&
                        std::isfinite(r.ServerInteractionMeters);
    // The limits form chains: walk speed up to run speed up to 8, and attack reach up to detection
    // reach up to 20. Detection has no lower limit of its own, but the attack reach keeps it at
    // 0.3 or more.
    const bool ok = finite && r.WalkSpeed > 0.0f && r.WalkSpeed <= r.RunSpeed && r.RunSpeed <= 8.0f &&
                    r.DetectionMeters <= 20.0f && r.AttackMeters >= 0.3f && r.AttackMeters <= 2.0f &&
                    r.AttackMeters <= r.DetectionMeters && r.InteractionMeters >= 0.5f &&
                    r.InteractionMeters <= r.ServerInteractionMeters && r.ServerInteractionMeters <= 10.0f &&
                    Duration(r.PetMilliseconds) && Duration(r.BarkMilliseconds) && Duration(r.AttackMilliseconds) &&
                    Duration(r.IdleMilliseconds) && Duration(r.CompanionMilliseconds) &&
                    Duration(r.SocialCooldownMilliseconds);
    if (!ok) {
        throw Foundation::ArgumentError("Invalid dog rules.", "rules");
    }
}

}  // namespace Quorvane::Pellowick::Features::StoreDog::Shared
