#pragma once

// The cleaning feature's type ids and limits, the checks shared by host and clients, the seeded mixing that
// decides a customer's litter, and the validation of the "cleaning" balance row.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "content/data_tables/rows/service_rows.hpp"

namespace Quorvane::Pellowick::Features::Cleaning::Shared {

struct CleaningWire {
    static constexpr std::uint16_t Clean = 290;
    static constexpr std::uint16_t SpawnTest = 291;
    static constexpr std::uint16_t Event = 395;
    static constexpr std::uint16_t Snapshot = 495;
    static constexpr std::uint16_t Save = 140;
    static constexpr std::uint16_t Schema = 2;
    static constexpr std::int32_t MaximumLitter = 64;
    static constexpr std::int32_t MaximumVisits = 192;
    static constexpr std::string_view Broom = "tool.broom";
    static constexpr std::size_t MaximumIdUtf16Units = 160;
    static constexpr float MaximumCoordinate = 10000.0f;

    // Not empty or white space only, at most 160 UTF-16 code units.
    static bool Id(std::optional<std::string_view> value) noexcept;
    // Neither NaN nor infinite, and |x| <= 10,000.
    static bool Finite(double x) noexcept;
    // Exactly three Finite coordinates.
    static bool Position(const std::vector<float>& p) noexcept;
    // Squared distance of two three-float positions (both must be Position-valid).
    static double DistanceSquared(const std::vector<float>& a, const std::vector<float>& b) noexcept;
    // One SplitMix64 step.
    static std::uint64_t Mix(std::uint64_t seed) noexcept;
    // Weighted choice of a litter kind by seed; raises InvalidOperationError "Litter weight selection failed."
    // when the rules hold no kinds.
    static const std::string& Kind(const DataTables::CleaningRuleData& rules, std::uint64_t seed);
    // Raises ArgumentError "Invalid cleaning rules." (naming "rules") for the first field out of range, then
    // "Invalid litter kind." for a bad, repeated or mis-weighted kind.
    static void ValidateRules(const DataTables::CleaningRuleData& rules);
};

}  // namespace Quorvane::Pellowick::Features::Cleaning::Shared
