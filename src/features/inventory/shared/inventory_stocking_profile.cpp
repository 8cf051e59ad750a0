/*
 * Range-checks the three numbers of a stocking profile. IsValid holds the whole rule, and the
 * constructor and both Validate forms only turn its answer into exceptions.
 */
#include "features/inventory/shared/inventory_stocking_profile.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {

namespace {
constexpr const char* InvalidProfile = "Invalid stocking profile.";
}

InventoryStockingProfile::InventoryStockingProfile(std::int32_t unitsPerClick, std::int32_t intervalMilliseconds,
                                                   std::int32_t extraChancePercent)
    : _unitsPerClick(unitsPerClick),
      _intervalMilliseconds(intervalMilliseconds),
      _extraChancePercent(extraChancePercent) {
    // Throwing here means that no profile object comes into being from refused values.
    if (!IsValid(unitsPerClick, intervalMilliseconds, extraChancePercent)) {
        throw Foundation::ArgumentOutOfRangeError("unitsPerClick", unitsPerClick, InvalidProfile);
    }
}

bool InventoryStockingProfile::IsValid(std::int32_t unitsPerClick, std::int32_t intervalMilliseconds,
                                       std::int32_t extraChancePercent) noexcept {
    // Limits are inclusive, and the last clause ties two values together: at the maximum units per
    // click the extra chance must be 0, while one unit fewer allows the full range.
    return unitsPerClick >= 1 && unitsPerClick <= MaximumUnitsPerClick && intervalMilliseconds >= 1 &&
           intervalMilliseconds <= MaximumIntervalMilliseconds && extraChancePercent >= 0 &&
           extraChancePercent <= MaximumExtraChancePercent &&
           (unitsPerClick < MaximumUnitsPerClick || extraChancePercent == 0);
}

// Checks loose values without building a profile, and reports failure as ArgumentError, unlike the
// constructor.
void InventoryStockingProfile::Validate(std::int32_t unitsPerClick, std::int32_t intervalMilliseconds,
                                        std::int32_t extraChancePercent) {
    if (!IsValid(unitsPerClick, intervalMilliseconds, extraChancePercent)) {
        throw Foundation::ArgumentError(InvalidProfile, "profile");
    }
}

// Applies the same check to the values already stored.
void InventoryStockingProfile::Validate() const {
    Validate(_unitsPerClick, _intervalMilliseconds, _extraChancePercent);
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
