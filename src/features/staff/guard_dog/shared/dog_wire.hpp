#pragma once

// The guard dogs' type ids and the checks of their states and rules.

#include <cstdint>
#include <string_view>

#include "content/data_tables/rows/service_rows.hpp"
#include "features/staff/guard_dog/shared/dog_records.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::Shared {

struct DogWire {
    static constexpr std::uint16_t Command = 690;
    static constexpr std::uint16_t Event = 691;
    static constexpr std::uint16_t Snapshot = 692;
    static constexpr std::uint16_t Pose = 1090;
    static constexpr std::uint16_t Schema = 3;
    static constexpr std::size_t MaximumIdUtf16Units = 128;
    static constexpr std::size_t MaximumDogs = 8;

    // Three finite values below 10,000 in magnitude.
    static bool Point(const DogPoint& p) noexcept;
    static float Distance(const DogPoint& a, const DogPoint& b) noexcept;
    // At most 128 UTF-16 units, no control character; empty is valid.
    static bool ValidId(std::string_view id) noexcept;
    // Raises ArgumentError "Invalid dog state.".
    static void Validate(const DogState& state);
    // Raises ArgumentError "Invalid dog rules.".
    static void ValidateRules(const DataTables::StoreDogRuleData& rules);
};

}  // namespace Quorvane::Pellowick::Features::StoreDog::Shared
