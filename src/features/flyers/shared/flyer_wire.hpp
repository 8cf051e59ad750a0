#pragma once

// The flyer feature's type ids, ids and limits, and the checks of its state and rules.

#include <cstdint>
#include <optional>
#include <string_view>

#include "content/data_tables/rows/store_balance_rows.hpp"
#include "features/flyers/shared/flyer_records.hpp"

namespace Quorvane::Pellowick::Features::Flyers::Shared {

struct FlyerWire {
    static constexpr std::uint16_t Command = 680;
    static constexpr std::uint16_t Event = 681;
    static constexpr std::uint16_t Snapshot = 682;
    static constexpr std::uint16_t Save = 220;
    static constexpr std::uint16_t Schema = 1;
    static constexpr std::string_view RackId = "flyers.entrance";
    static constexpr std::string_view ContentId = "flyer.pellowick";

    static constexpr std::int32_t MaximumUsed = 200;
    static constexpr std::int32_t MaximumHolders = 5;
    static constexpr std::int32_t MaximumHeldCount = 20;
    static constexpr std::int32_t MaximumOutstanding = 280;  // Used plus every held count
    static constexpr std::size_t MaximumOffered = 200;
    static constexpr std::size_t MaximumIdUtf16Units = 128;

    // Well-formed UTF-8, not empty or white space only, at most 128 UTF-16 units, no control character.
    static bool Id(std::optional<std::string_view> value) noexcept;
    // Raises ArgumentError "Invalid flyer state." (naming "state") unless the invariants hold.
    static void Validate(const FlyerState& state);
    static bool IsValid(const FlyerState& state) noexcept;
    // Raises ArgumentError "Invalid flyer rules." (naming "rules") unless every rule lies in its range.
    static void ValidateRules(const DataTables::FlyerRuleData& rules);
};

}  // namespace Quorvane::Pellowick::Features::Flyers::Shared
