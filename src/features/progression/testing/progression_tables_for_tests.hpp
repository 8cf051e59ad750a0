/*
 * Loads rows from the default test catalogue and builds the licence and business growth rules from
 * them, so the tests follow the packaged balance instead of figures of their own. Each rules
 * function makes a new object per call; a test that needs one shared instance has to keep the
 * pointer.
 */
#pragma once

// The packaged balance tables as the progression tests read them: licence rows, the progression row, the
// catalogue's product ids and the business growth record, with the rules built from them.

#include <memory>
#include <string>
#include <vector>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "content/data_tables/rows/product_rows.hpp"
#include "content/data_tables/rows/store_balance_rows.hpp"
#include "features/progression/shared/business_growth_rules.hpp"
#include "features/progression/shared/license_rules.hpp"

namespace Quorvane::Pellowick::Features::Progression::Testing {

inline std::vector<DataTables::ProductLicenseData> DefaultLicenseRows() {
    return DataTables::Testing::DefaultCatalog().Load<DataTables::ProductLicenseData>("licenses");
}

inline DataTables::StoreProgressionData DefaultProgression() {
    // Takes the first row, so the table must not be empty. The row is copied out by the return
    // value.
    return DataTables::Testing::DefaultCatalog().Load<DataTables::StoreProgressionData>("progression").front();
}

inline std::vector<Inventory::Shared::ProductData> DefaultProducts() {
    return DataTables::Testing::DefaultCatalog().Load<Inventory::Shared::ProductData>("products");
}

// Keeps the table's order and any repeated id.
inline std::vector<std::string> DefaultProductIds() {
    std::vector<std::string> ids;
    for (const auto& product : DefaultProducts()) {
        ids.push_back(product.ProductId);
    }
    return ids;
}

// Joins three sources: the licence rows, the level curve and the product ids. The result is const,
// so authorities and replicas can share it.
inline std::shared_ptr<const Licenses::Shared::LicenseRules> DefaultLicenseRules() {
    return std::make_shared<const Licenses::Shared::LicenseRules>(DefaultLicenseRows(), DefaultProgression(),
                                                                  DefaultProductIds());
}

inline DataTables::BusinessGrowthData DefaultBusinessGrowth() {
    // The business growth record is a field of the first "store" row, not a table of its own.
    return DataTables::Testing::DefaultCatalog().Load<DataTables::StoreBalanceData>("store").front().BusinessGrowth;
}

inline std::shared_ptr<const BusinessGrowth::Shared::BusinessGrowthRules> DefaultBusinessRules() {
    return std::make_shared<const BusinessGrowth::Shared::BusinessGrowthRules>(DefaultBusinessGrowth());
}

}  // namespace Quorvane::Pellowick::Features::Progression::Testing
