#pragma once

// What host and clients share about product licences: the rules built from the "licenses" and "progression"
// tables (every catalogue product covered by exactly one licence), the validation of a licence state, the
// migrations of states saved under older tables, and the read interfaces other features see progression and
// licence access through. Pure rules on the main thread; every operation works on its own copy.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/rows/progression_rows.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/text.hpp"
#include "features/progression/shared/license_records.hpp"
#include "features/progression/shared/store_progression_rules.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Shared {

// Store progression as other features read it (the licence replica implements it).
class IStoreProgressionReadModel {
public:
    virtual ~IStoreProgressionReadModel() = default;
    virtual bool IsReady() const = 0;
    virtual std::int32_t Level() const = 0;
    virtual std::int64_t Experience() const = 0;
    virtual std::int32_t EmployeeSlotsPerRole() const = 0;
    virtual std::int32_t MaximumExpansionSequence() const = 0;
    virtual std::int64_t NextLevelExperience() const = 0;
    virtual std::int32_t DayNumber() const = 0;
    virtual std::int64_t DailyBaseExperience() const = 0;
    virtual std::int64_t DailyBonusExperience() const = 0;
    virtual std::int32_t LastBonusDayNumber() const = 0;
    // Raised with no arguments whenever the mirrored state changes.
    virtual Foundation::Event<>& Changed() = 0;
};

// Which products the store may order (the licence replica implements it).
class IProductLicenseAccess {
public:
    virtual ~IProductLicenseAccess() = default;
    virtual bool OwnsLicense(std::string_view licenseId) const = 0;
    virtual bool CanOrder(std::string_view productId) const = 0;
    // "" when the product can be ordered, else the text to show.
    virtual std::string OrderLockReason(std::string_view productId) const = 0;
};

class LicenseRules {
public:
    static constexpr std::string_view NotConfigured = "商品许可未配置";
    static constexpr std::string_view PurchasePrefix = "需购买商品许可：";

    // ArgumentError "Missing license rules.", "Invalid product count.", "Invalid license rule.", "Each product must
    // belong to exactly one valid license.", "Products missing license coverage." and the curve's messages.
    LicenseRules(const std::vector<DataTables::ProductLicenseData>& rows,
                 const DataTables::StoreProgressionData& progression, const std::vector<std::string>& productIds);

    const StoreProgressionRules& Progression() const noexcept { return *_progression; }
    std::int32_t InitialLevel() const noexcept { return _initialLevel; }
    std::int64_t InitialExperience() const noexcept { return _initialExperience; }

    // Copies of every row in table order.
    std::vector<DataTables::ProductLicenseData> Entries() const { return _rows; }
    bool TryGet(std::string_view licenseId, DataTables::ProductLicenseData& row) const;
    // The covering licence's row for a product, or null.
    const DataTables::ProductLicenseData* CoveringLicense(std::string_view productId) const;

    // The product's licence is owned or the product is a legacy product of the state.
    bool CanOrder(const LicenseSnapshot& state, std::string_view productId) const;
    // "需购买商品许可：" + licence name, "商品许可未配置" for a product no licence covers; ownership is not read.
    std::string LockReason(std::string_view productId) const;
    // Revision 0, the initial level and experience, tracking on, the current curve, the initially owned licences.
    LicenseSnapshot NewStore() const;
    // The starter licence for a state that owned one of the older drink licences (while Owned has room).
    LicenseSnapshot MigrateMergedDrinks(const LicenseSnapshot& state) const;
    // Keeps every product the state could order under the older grouping and adds every current licence all of
    // whose products it could order. Owned never grows past 64: licences that would not fit are left out (their
    // products stay orderable as legacy products).
    LicenseSnapshot MigrateShelfGroups(const LicenseSnapshot& state) const;

private:
    std::vector<DataTables::ProductLicenseData> _rows;
    std::map<std::string, std::size_t, Foundation::Text::Utf16OrdinalLess> _byLicense;
    std::map<std::string, std::size_t, Foundation::Text::Utf16OrdinalLess> _byProduct;
    std::shared_ptr<const StoreProgressionRules> _progression;
    std::int32_t _initialLevel = 1;
    std::int64_t _initialExperience = 0;
};

struct LicenseValidation {
    // ArgumentError "Invalid store progression.", "Invalid fractional experience state.", "Invalid progression
    // credit markers.", "Invalid license IDs." at the first failed check.
    static void Validate(const LicenseSnapshot& state);
    // At most `maximum` valid stable ids, none twice; else "Invalid license IDs.".
    static void ValidateIds(const std::vector<std::string>& ids, std::size_t maximum);
};

}  // namespace Quorvane::Pellowick::Features::Licenses::Shared
