#pragma once

// The curbside feature's type ids, the id and position rules, the order state's consistency checks, the rules
// table check and the waiting time of an order.

#include <cstdint>
#include <string_view>
#include <vector>

#include "features/curbside/shared/curbside_records.hpp"
#include "content/data_tables/rows/store_balance_rows.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Shared {

// The "Curbside" member of the "store" balance row.
using CurbsideRuleData = DataTables::CurbsideRuleData;

class CurbsideWire {
public:
    static constexpr std::uint16_t Command = 660;
    static constexpr std::uint16_t Event = 661;
    static constexpr std::uint16_t Snapshot = 662;
    static constexpr std::uint16_t Schema = 6;
    static constexpr std::uint16_t DevelopmentSpawn = 663;
    static constexpr std::uint16_t Save = 210;
    static constexpr std::uint16_t SaveSchema = 4;

    static constexpr std::size_t MaximumRequestCharacters = 2048;
    static constexpr std::size_t MaximumIdUnits = 128;
    static constexpr float MaximumCoordinate = 10000.0f;
    static constexpr std::int32_t MaximumMilliseconds = 1000000;
    static constexpr std::int32_t MaximumLines = 3;
    static constexpr std::int32_t MaximumUnits = 8;
    static constexpr std::int32_t MaximumContributions = 8;
    static constexpr std::int32_t MaximumDailyOrders = 100;

    // Not empty or white space, at most 128 UTF-16 units, valid UTF-8, no control character.
    static bool Id(std::string_view id) noexcept;
    // Not NaN or infinite and absolute value at most 10,000.
    static bool Finite(float value) noexcept;
    // Raises InvalidOperationError with the first failed check's message; never changes the state.
    static void Validate(const CurbsideState& state);
    // Raises ArgumentError "Invalid curbside rules." unless every range holds; a missing row fails.
    static void ValidateRules(const CurbsideRuleData* rules);
    static void ValidateRules(const CurbsideRuleData& rules) { ValidateRules(&rules); }
    // min(cap, P * (base + perUnit * units + perKind * lines) / 100), P the first-order percentage or 100.
    static std::int32_t WaitMilliseconds(const CurbsideRuleData& rules, const std::vector<CurbsideLine>& lines,
                                         bool first);
};

}  // namespace Quorvane::Pellowick::Features::Curbside::Shared
