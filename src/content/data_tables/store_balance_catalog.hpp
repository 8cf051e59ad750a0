#pragma once

#include "content/data_tables/json_table_asset.hpp"
#include "content/data_tables/rows/store_balance_rows.hpp"

namespace Quorvane::Pellowick::DataTables {

// The asset of the "store" table: the store-wide balance values and one nested rule record per
// store feature.
class StoreBalanceCatalog final : public JsonTableAsset {
public:
    explicit StoreBalanceCatalog(std::string name = "StoreBalanceCatalog") : JsonTableAsset(std::move(name)) {}

    std::string_view TableId() const override { return "store"; }

    // The single row, read and cached on first use.
    const StoreBalanceData& Data() { return ReadRows<StoreBalanceData>().front(); }
};

}  // namespace Quorvane::Pellowick::DataTables
