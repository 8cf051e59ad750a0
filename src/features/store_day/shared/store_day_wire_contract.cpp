/*
 * Implements the two checks as stateless functions that report bad input by returning false.
 */
#include "features/store_day/shared/store_day_wire_contract.hpp"

#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Shared {

bool StoreDayWireContract::IsValidRequestId(std::string_view requestId) noexcept {
    return Foundation::Text::IsValidUtf8(requestId) && !Foundation::Text::IsNullOrWhiteSpace(requestId) &&
           requestId.size() <= MaximumRequestIdUtf8Bytes;
}

bool StoreDayWireContract::IsValidPhase(StoreDayPhase phase) noexcept {
    // The underlying type is unsigned, so the upper bound alone is enough; phases must stay
    // numbered without gaps.
    return static_cast<std::uint8_t>(phase) <= static_cast<std::uint8_t>(StoreDayPhase::Completed);
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Shared
