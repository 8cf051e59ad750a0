#pragma once

// The list of sellable products: the rows of the "products" balance table, each
// joined with its resource binding (a ProductDefinition set up with the asset).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/json_table_asset.hpp"
#include "features/inventory/shared/product_definition.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {

class ProductCatalog final : public DataTables::JsonTableAsset {
public:
    explicit ProductCatalog(std::string name = "ProductCatalog") : JsonTableAsset(std::move(name)) {}

    std::string_view TableId() const override { return "products"; }

    // The bound products in the table's row order, resolved once and cached. Raises InvalidOperationError
    // "<name>: duplicate/empty product resource ID" for a missing, blank or repeated binding id and
    // "<name>: missing resource binding <id>" for a row without binding, besides the table's read errors.
    const std::vector<std::shared_ptr<const ProductDefinition>>& Products();

    // The product with exactly this id (ordinal); false and null when there is none. Raises what Products raises.
    bool TryGet(std::string_view productId, std::shared_ptr<const ProductDefinition>& definition);

    // Drops the cached rows and the resolved products.
    void Invalidate() override;

    // The table's schema check, then CollectValidationMessages; InvalidOperationError with every message joined by
    // "\n" when any was collected.
    void ValidateData() override;

    // Empties `messages`, then adds "<id>: missing display prefab" per product without a unit display model and
    // "Remove resource bindings whose IDs are absent from products.json." when a binding has no row. An error raised
    // meanwhile ends the collection with its message.
    void CollectValidationMessages(std::vector<std::string>& messages);

    // Replaces the bindings by a copy of `bindings` and invalidates.
    void SetBindings(std::vector<std::shared_ptr<ProductDefinition>> bindings);
    const std::vector<std::shared_ptr<ProductDefinition>>& Bindings() const noexcept { return _bindings; }

private:
    std::vector<std::shared_ptr<ProductDefinition>> _bindings;
    std::optional<std::vector<std::shared_ptr<const ProductDefinition>>> _products;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
