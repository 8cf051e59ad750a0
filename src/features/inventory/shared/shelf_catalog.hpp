#pragma once

// The shelf definitions of the "shelves" balance table: each names the storage
// it offers and, optionally, the only products it holds.

#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/json_table_asset.hpp"
#include "content/data_tables/rows/product_rows.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {

class ShelfCatalog final : public DataTables::JsonTableAsset {
public:
    explicit ShelfCatalog(std::string name = "ShelfCatalog") : JsonTableAsset(std::move(name)) {}

    std::string_view TableId() const override { return "shelves"; }

    // The table rows, read and cached on first use; raises the table's read errors.
    const std::vector<ShelfDefinition>& Shelves() { return ReadRows<ShelfDefinition>(); }

    // The first row with exactly this id; false and null otherwise. The row lives until the rows are dropped.
    bool TryGet(std::string_view shelfDefinitionId, const ShelfDefinition*& row);

    // False for an unknown shelf definition; true when its allowed list is empty or names the product exactly.
    bool AcceptsProduct(std::string_view shelfDefinitionId, std::string_view productId);

    // Empties `messages` and adds the read error, if any.
    void CollectValidationMessages(std::vector<std::string>& messages);
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
