/*
 * Works out how many units a thief takes: the smallest of a fixed cap, an allowance that grows
 * with the business day and a share of the shelf stock.
 */
#include "features/customers/server/random_event_rules.hpp"

#include <algorithm>
#include <limits>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

std::int32_t ThiefEventDefinition::CalculateStolenUnits(std::int32_t businessDay, std::int64_t shelfUnits) const {
    if (businessDay < 1) {
        throw Foundation::ArgumentOutOfRangeError("businessDay", businessDay, "The business day starts at 1.");
    }
    if (shelfUnits < 0) {
        throw Foundation::ArgumentOutOfRangeError("shelfUnits", shelfUnits, "Shelf units cannot be negative.");
    }
    // With 3 days per additional unit, days 1 to 3 allow 1 unit and day 7 allows 6 / 3 + 1 = 3.
    const std::int64_t byDay =
        DaysPerAdditionalUnit <= 0 ? 1 : static_cast<std::int64_t>(businessDay - 1) / DaysPerAdditionalUnit + 1;
    // floor(shelfUnits * StockPercent / 100); a product beyond 64 bits is far above any unit cap.
    const std::int64_t percent = std::max<std::int64_t>(0, StockPercent);
    const std::int64_t byStock = percent != 0 && shelfUnits > std::numeric_limits<std::int64_t>::max() / percent
                                     ? std::numeric_limits<std::int64_t>::max()
                                     : shelfUnits * percent / 100;
    // The minimum cannot exceed the 32-bit cap, so the cast loses nothing; a negative cap ends as
    // 0.
    return static_cast<std::int32_t>(
        std::max<std::int64_t>(0, std::min({static_cast<std::int64_t>(MaximumStolenUnits), byDay, byStock})));
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
