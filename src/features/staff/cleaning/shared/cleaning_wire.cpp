/*
 * Holds the stateless checks and the seeded choice that the cleaning feature builds on. Id, Finite
 * and Position judge single values, and ValidateRules applies Id and range checks to a whole
 * balance row. Kind turns a seed into a litter content id through Mix, so equal rules and seeds
 * give equal litter. It expects rules that ValidateRules has accepted, because its weighted walk
 * relies on positive weights.
 */
#include "features/staff/cleaning/shared/cleaning_wire.hpp"

#include <cmath>
#include <set>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Cleaning::Shared {
namespace {

[[noreturn]] void BadRules() { throw Foundation::ArgumentError("Invalid cleaning rules.", "rules"); }
[[noreturn]] void BadKind() { throw Foundation::ArgumentError("Invalid litter kind.", "rules"); }

void Check(bool ok) {
    if (!ok) {
        BadRules();
    }
}

// A NaN fails every range.
bool InRange(float value, float low, float high) noexcept {
    // Finite also caps the magnitude at MaximumCoordinate, whatever upper bound is passed in.
    return CleaningWire::Finite(value) && value >= low && value <= high;
}

}  // namespace

bool CleaningWire::Id(std::optional<std::string_view> value) noexcept {
    // The null test comes first because the later operands dereference the optional. Length is
    // counted in UTF-16 units, not in the bytes of the string.
    return value && !Foundation::Text::IsNullOrWhiteSpace(*value) &&
           Foundation::Text::Utf16Length(*value) <= MaximumIdUtf16Units;
}

bool CleaningWire::Finite(double x) noexcept { return std::isfinite(x) && std::fabs(x) <= MaximumCoordinate; }

bool CleaningWire::Position(const std::vector<float>& p) noexcept {
    return p.size() == 3 && Finite(p[0]) && Finite(p[1]) && Finite(p[2]);
}

double CleaningWire::DistanceSquared(const std::vector<float>& a, const std::vector<float>& b) noexcept {
    double sum = 0.0;
    for (std::size_t i = 0; i < 3 && i < a.size() && i < b.size(); ++i) {
        // Widening before the subtraction keeps the difference and its square in double precision.
        // For (1, 2, 3) and (4, 6, 3) the sum is 9 + 16 + 0 = 25.
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        sum += d * d;
    }
    return sum;
}

std::uint64_t CleaningWire::Mix(std::uint64_t seed) noexcept {
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

const std::string& CleaningWire::Kind(const DataTables::CleaningRuleData& rules, std::uint64_t seed) {
    std::uint64_t total = 0;
    for (const auto& kind : rules.Kinds) {
        total += static_cast<std::uint64_t>(kind.Weight > 0 ? kind.Weight : 0);
    }
    if (total > 0) {
        // The constant gives this draw a different input from a plain Mix(seed). Accepted rules
        // hold at most 16 kinds of weight 1000, so the total is at most 16000 and the narrowing
        // loses nothing.
        auto r = static_cast<std::int64_t>(static_cast<std::int32_t>(Mix(seed ^ 0xD1B54A32D192ED03ULL) % total));
        for (const auto& kind : rules.Kinds) {
            // Each kind owns a stretch as long as its weight. With weights 40, 30, 20, 10 and r =
            // 75, the walk gives 35, 5, then -15, so the third kind is chosen. The returned
            // reference points into the rules, which must outlive it.
            r -= kind.Weight;
            if (r < 0) {
                return kind.ContentId;
            }
        }
    }
    throw Foundation::InvalidOperationError("Litter weight selection failed.");
}

void CleaningWire::ValidateRules(const DataTables::CleaningRuleData& rules) {
    Check(rules.StartDay >= 1);
    Check(rules.CustomerChancePercent >= 0 && rules.CustomerChancePercent <= 100);
    Check(rules.MinimumDelayMilliseconds >= 0);
    Check(rules.MaximumDelayMilliseconds >= rules.MinimumDelayMilliseconds && rules.MaximumDelayMilliseconds <= 120000);
    Check(rules.SpawnIntervalMilliseconds >= 0 && rules.SpawnIntervalMilliseconds <= 120000);
    Check(rules.MaximumLitter >= 1 && rules.MaximumLitter <= MaximumLitter);
    Check(InRange(rules.CleanReachMeters, 0.5f, 5.0f));
    // The lower bound is the reach checked just above, so the server never accepts less than the
    // client offers.
    Check(InRange(rules.ServerReachMeters, rules.CleanReachMeters, 10.0f));
    Check(rules.CleanCooldownMilliseconds >= 0 && rules.CleanCooldownMilliseconds <= 5000);
    Check(rules.DirtGraceMilliseconds >= 0 && rules.DirtGraceMilliseconds <= 120000);
    Check(InRange(rules.NoticeRadiusMeters, 0.5f, 10.0f));
    Check(rules.DirtCountThreshold >= 1 && rules.DirtCountThreshold <= rules.MaximumLitter);
    Check(rules.SatisfactionPenalty >= 1 && rules.SatisfactionPenalty <= 100);
    Check(InRange(rules.GmSpawnDistanceMeters, 0.5f, 3.0f));
    Check(!rules.Kinds.empty() && rules.Kinds.size() <= 16);
    std::set<std::string, std::less<>> seen;
    for (const auto& kind : rules.Kinds) {
        // The id is checked before it is inserted, and a failed insert means the id was already in
        // the list.
        if (!Id(kind.ContentId) || !seen.insert(kind.ContentId).second || kind.Weight < 1 || kind.Weight > 1000) {
            BadKind();
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::Cleaning::Shared
