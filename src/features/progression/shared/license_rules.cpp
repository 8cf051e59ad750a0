/*
 * Checks the licence table once, answers which licence covers a product and whether a store may
 * order it, and brings older licence states up to the current table. The constructor fills _rows
 * and two indexes into it, and the lookups, ordering checks and migrations read these without
 * changing them. Store state is passed in by the caller, and the migrations return a changed copy.
 * MigrateShelfGroups runs MigrateMergedDrinks first, and both end in LicenseValidation, which
 * throws on a malformed state.
 */
#include "features/progression/shared/license_rules.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "core/foundation/errors.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Shared {
namespace {

using Multiplayer::Core::NetworkIdentityRules;
using Foundation::Text::Utf16OrdinalLess;

// Being noreturn lets callers use it as the end of a failed check. The default parameter name
// suits the constructor; the validation functions pass "state" or "ids".
[[noreturn]] void Refuse(const char* message, const char* param = "rules") {
    throw Foundation::ArgumentError(message, param);
}

bool Contains(const std::vector<std::string>& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Licences with fewer than four products leave the remaining views empty, and readers must skip
// those. A fifth product needs a larger array.
struct HistoricalLicense {
    std::string_view Id;
    std::array<std::string_view, 4> Products;
};

// The licences of older tables and the products each covered.
constexpr std::array<HistoricalLicense, 15> HistoricalLicenses{{
    {"license.starter", {"product.cola", "product.water", "product.juice", "product.apple_juice"}},
    {"license.cold-drinks", {"product.cola", "product.water", "product.juice", "product.apple_juice"}},
    {"license.juice-plus", {"product.cola", "product.water", "product.juice", "product.apple_juice"}},
    {"license.drinks-ambient", {"product.cola", "product.water"}},
    {"license.drinks-chilled", {"product.juice", "product.apple_juice"}},
    {"license.dairy-plus", {"product.milk_drink", "product.strawberry_yogurt", "product.strawberry_milk"}},
    {"license.fresh-food", {"product.cheese", "product.chicken", "product.salmon"}},
    {"license.cheese-chilled", {"product.cheese"}},
    {"license.bakery-plus", {"product.croissant", "product.bagel", "product.donut", "product.muffin"}},
    {"license.bread-basic", {"product.bread"}},
    {"license.pantry", {"product.chips", "product.bread"}},
    {"license.snacks-basic", {"product.chips"}},
    {"license.breakfast",
     {"product.cereal", "product.butter_cookies", "product.strawberry_cookies", "product.cornflakes"}},
    {"license.produce-basic", {"product.apple", "product.banana", "product.pear", "product.tomato"}},
    {"license.produce-greens", {"product.carrot", "product.cucumber", "product.lettuce", "product.onion"}},
}};

}  // namespace

// Throws on the first broken rule, so a constructed object has one to 64 licences and every
// catalogue product belongs to exactly one of them.
LicenseRules::LicenseRules(const std::vector<DataTables::ProductLicenseData>& rows,
                           const DataTables::StoreProgressionData& progression,
                           const std::vector<std::string>& productIds) {
    if (rows.empty() || rows.size() > LicenseWire::MaximumLicenses || progression.InitialLevel < 1 ||
        progression.InitialExperience < 0) {
        Refuse("Missing license rules.");
    }
    _progression = std::make_shared<const StoreProgressionRules>(progression);
    _initialLevel = progression.InitialLevel;
    _initialExperience = progression.InitialExperience;

    // The set folds repeated ids together, so the limit below and the coverage check at the end
    // count distinct products.
    const std::set<std::string, Utf16OrdinalLess> products(productIds.begin(), productIds.end());
    if (products.empty() || products.size() > LicenseWire::MaximumProducts) {
        Refuse("Invalid product count.");
    }
    for (const auto& row : rows) {
        const bool valid = NetworkIdentityRules::IsValidStableId(row.LicenseId) &&
                           !Foundation::Text::IsNullOrWhiteSpace(row.DisplayName) &&
                           Foundation::Text::Utf16Length(row.DisplayName) <= 80 && row.PriceCents >= 0 &&
                           row.RequiredLevel >= 1 && row.DurableIntentBonusPercent >= 0 &&
                           row.DurableIntentBonusPercent <= 100 && !row.ProductIds.empty() &&
                           row.ProductIds.size() <= LicenseWire::MaximumProducts &&
                           !_byLicense.contains(row.LicenseId);
        if (!valid) {
            Refuse("Invalid license rule.");
        }
        // The indexes hold positions rather than pointers, because push_back may move the rows
        // while the table is still growing.
        const auto index = _rows.size();
        _rows.push_back(row);
        _byLicense.emplace(row.LicenseId, index);
        for (const auto& product : row.ProductIds) {
            // Also refuses a product listed twice within one row, since the first mention is
            // already in _byProduct.
            if (!NetworkIdentityRules::IsValidStableId(product) || !products.contains(product) ||
                _byProduct.contains(product)) {
                Refuse("Each product must belong to exactly one valid license.");
            }
            _byProduct.emplace(product, index);
        }
    }
    // Comparing sizes is enough: each key in _byProduct is a distinct catalogue product. With 20
    // products and 19 keys, one product has no licence.
    if (_byProduct.size() != products.size()) {
        Refuse("Products missing license coverage.");
    }
}

// On a miss, row is left untouched; on a hit it receives a copy.
bool LicenseRules::TryGet(std::string_view licenseId, DataTables::ProductLicenseData& row) const {
    const auto found = _byLicense.find(licenseId);
    if (found == _byLicense.end()) {
        return false;
    }
    row = _rows[found->second];
    return true;
}

// The pointer refers into _rows, so it must not outlive these rules. Null means that no licence
// lists the product.
const DataTables::ProductLicenseData* LicenseRules::CoveringLicense(std::string_view productId) const {
    const auto found = _byProduct.find(productId);
    return found == _byProduct.end() ? nullptr : &_rows[found->second];
}

// A product outside the table is refused even if LegacyProducts names it.
bool LicenseRules::CanOrder(const LicenseSnapshot& state, std::string_view productId) const {
    const auto* license = CoveringLicense(productId);
    if (license == nullptr) {
        return false;
    }
    return Contains(state.Owned, license->LicenseId) || Contains(state.LegacyProducts, productId);
}

// Does not look at ownership: a covered product gets the purchase text even when the store can
// already order it.
std::string LicenseRules::LockReason(std::string_view productId) const {
    const auto* license = CoveringLicense(productId);
    if (license == nullptr) {
        return std::string(NotConfigured);
    }
    return std::string(PurchasePrefix) + license->DisplayName;
}

// DayNumber and the daily counters stay 0, which validation accepts for an initialized state.
// Licences are granted in table order.
LicenseSnapshot LicenseRules::NewStore() const {
    LicenseSnapshot state;
    state.Level = _initialLevel;
    state.Experience = _initialExperience;
    state.ProgressTrackingInitialized = true;
    state.CurveVersion = _progression->CurveVersion();
    for (const auto& row : _rows) {
        if (row.InitiallyOwned) {
            state.Owned.push_back(row.LicenseId);
        }
    }
    return state;
}

// Owning either older drinks licence grants the starter licence, provided the table has it and
// there is room. The older ids stay in the list, and a second run adds nothing.
LicenseSnapshot LicenseRules::MigrateMergedDrinks(const LicenseSnapshot& state) const {
    LicenseSnapshot next = state.Copy();
    constexpr std::string_view starter = "license.starter";
    if (_byLicense.contains(starter) && !Contains(next.Owned, starter) &&
        next.Owned.size() < LicenseWire::MaximumLicenses &&
        (Contains(next.Owned, "license.cold-drinks") || Contains(next.Owned, "license.juice-plus"))) {
        next.Owned.emplace_back(starter);
    }
    LicenseValidation::Validate(next);
    return next;
}

// Keeps what old licences allowed, then grants each current licence whose products are all
// orderable. Owning license.cheese-chilled puts product.cheese in LegacyProducts; a current
// licence for cheese alone is then granted, while one for cheese and chicken is not, unless
// chicken is orderable too.
LicenseSnapshot LicenseRules::MigrateShelfGroups(const LicenseSnapshot& state) const {
    LicenseSnapshot next = MigrateMergedDrinks(state);
    std::set<std::string, Utf16OrdinalLess> orderable(next.LegacyProducts.begin(), next.LegacyProducts.end());
    for (const auto& owned : next.Owned) {
        for (const auto& historical : HistoricalLicenses) {
            if (historical.Id == owned) {
                for (const auto product : historical.Products) {
                    if (!product.empty()) {
                        orderable.emplace(product);
                    }
                }
            }
        }
    }
    // After this trim the list fits, because the constructor caps covered products at the same
    // maximum. Below the limit, uncovered ids are kept.
    if (orderable.size() > LicenseWire::MaximumProducts) {
        // Products no licence of these rules covers can never be ordered: drop those first.
        std::erase_if(orderable, [this](const std::string& product) { return CoveringLicense(product) == nullptr; });
    }
    // Must come before the current products are added, or everything an owned licence covers would
    // be stored as a legacy product too. The set makes the list sorted and free of repeats.
    next.LegacyProducts.assign(orderable.begin(), orderable.end());
    for (const auto& owned : next.Owned) {
        if (const auto found = _byLicense.find(owned); found != _byLicense.end()) {
            orderable.insert(_rows[found->second].ProductIds.begin(), _rows[found->second].ProductIds.end());
        }
    }
    for (const auto& row : _rows) {
        if (next.Owned.size() >= LicenseWire::MaximumLicenses) {
            break;  // every product of a licence left out is already orderable
        }
        // all_of is true for an empty list, but the constructor refuses rows without products, so
        // no licence is granted for nothing.
        const bool covered = std::all_of(row.ProductIds.begin(), row.ProductIds.end(),
                                         [&](const std::string& product) { return orderable.contains(product); });
        if (covered && !Contains(next.Owned, row.LicenseId)) {
            next.Owned.push_back(row.LicenseId);
        }
    }
    LicenseValidation::Validate(next);
    return next;
}

// Ids are checked for form, count and repeats, not against the licence table, so states holding
// older licences can pass and be migrated.
void LicenseValidation::Validate(const LicenseSnapshot& state) {
    if (state.Level < 1 || state.Experience < 0 || state.CurveVersion < 0) {
        Refuse("Invalid store progression.", "state");
    }
    if (state.DailyExtraExperience < 0 || state.ExperiencePercentRemainder < 0 ||
        state.ExperiencePercentRemainder > 99) {
        Refuse("Invalid fractional experience state.", "state");
    }
    // Before tracking starts, every day marker and daily counter must be zero.
    if (!state.ProgressTrackingInitialized) {
        if (state.DailyExtraExperience != 0 || state.ExperiencePercentRemainder != 0) {
            Refuse("Invalid fractional experience state.", "state");
        }
        if (state.DayNumber != 0 || state.CreditedCustomerCount != 0 || state.LastBonusDayNumber != 0 ||
            state.DailyBaseExperience != 0 || state.DailyBonusExperience != 0) {
            Refuse("Invalid progression credit markers.", "state");
        }
    } else {
        if (state.DayNumber < 0) {
            Refuse("Invalid progression credit markers.", "state");
        }
        if (state.DayNumber == 0 && state.DailyExtraExperience != 0) {
            Refuse("Invalid fractional experience state.", "state");
        }
    }
    bool markers = state.CreditedCustomerCount >= 0 && state.LastBonusDayNumber >= 0 &&
                   state.LastBonusDayNumber <= state.DayNumber && state.DailyBaseExperience >= 0 &&
                   state.DailyBonusExperience >= 0;
    // A daily bonus may be nonzero only if the last bonus day is the current day. With DayNumber 5
    // and a bonus of 20, LastBonusDayNumber 5 passes and 4 is refused.
    if (state.DayNumber == 0) {
        markers = markers && state.CreditedCustomerCount == 0 && state.DailyBaseExperience == 0 &&
                  state.DailyBonusExperience == 0;
    } else if (state.LastBonusDayNumber != state.DayNumber) {
        markers = markers && state.DailyBonusExperience == 0;
    }
    if (!markers) {
        Refuse("Invalid progression credit markers.", "state");
    }
    ValidateIds(state.Owned, LicenseWire::MaximumLicenses);
    ValidateIds(state.LegacyProducts, LicenseWire::MaximumProducts);
}

void LicenseValidation::ValidateIds(const std::vector<std::string>& ids, std::size_t maximum) {
    if (ids.size() > maximum) {
        Refuse("Invalid license IDs.", "ids");
    }
    // The views point into ids, which does not change during the loop. A failed insert reveals a
    // duplicate.
    std::set<std::string_view> seen;
    for (const auto& id : ids) {
        if (!NetworkIdentityRules::IsValidStableId(id) || !seen.insert(id).second) {
            Refuse("Invalid license IDs.", "ids");
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::Licenses::Shared
