/*
 * Builds ready-to-use product and shelf catalogs for tests, either from a given table text or from
 * the default tables. For products, the ids are read out of the same text that is bound as JSON,
 * so rows and resource bindings match unless a test replaces one side afterwards. Shelf catalogs
 * need only their table.
 */
#pragma once

// Catalogs over the default balance tables, with a resource binding (and a unit
// display model) for every product row.

#include <memory>
#include <string>
#include <vector>

#include "content/data_tables/table_documents_for_tests.hpp"
#include "engine/core/object_template.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/inventory/shared/shelf_catalog.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared::Testing {

// The build callback does nothing, so the template has a name and an identity to compare but adds
// nothing to a scene object.
inline std::shared_ptr<const Engine::ObjectTemplate> UnitModelForTests(const std::string& name = "unit") {
    return std::make_shared<Engine::ObjectTemplate>(name, [](Engine::SceneObject&) {});
}

// The product ids of a "products" table text, in row order.
inline std::vector<std::string> ProductIdsOf(const std::string& tableText) {
    auto document = DataTables::Testing::Parse(tableText);
    // Repeated ids are kept, so a table with a duplicate row id also yields duplicate bindings.
    std::vector<std::string> ids;
    for (auto& row : DataTables::Testing::Child(document, "rows").Items()) {
        // The string is dereferenced without a check: the text must have a string ProductId in
        // each row.
        ids.push_back(*DataTables::Testing::Child(row, "ProductId").AsString());
    }
    return ids;
}

// One binding with a unit display model per id.
inline std::vector<std::shared_ptr<ProductDefinition>> BindingsFor(const std::vector<std::string>& ids) {
    std::vector<std::shared_ptr<ProductDefinition>> bindings;
    for (const auto& id : ids) {
        auto binding = std::make_shared<ProductDefinition>(id);
        binding->SetUnitDisplayModel(UnitModelForTests(id));
        bindings.push_back(std::move(binding));
    }
    return bindings;
}

inline std::unique_ptr<ProductCatalog> ProductCatalogForTests(const std::string& tableText) {
    auto catalog = std::make_unique<ProductCatalog>();
    catalog->BindJson(DataTables::MakeTableText("products.json", tableText));
    // Resolving products raises for a row without a binding, so each id in the text gets one here.
    catalog->SetBindings(BindingsFor(ProductIdsOf(tableText)));
    return catalog;
}

inline std::unique_ptr<ProductCatalog> DefaultProductCatalog() {
    return ProductCatalogForTests(DataTables::Testing::DefaultText("products"));
}

inline std::unique_ptr<ShelfCatalog> ShelfCatalogForTests(const std::string& tableText) {
    auto catalog = std::make_unique<ShelfCatalog>();
    catalog->BindJson(DataTables::MakeTableText("shelves.json", tableText));
    return catalog;
}

inline std::unique_ptr<ShelfCatalog> DefaultShelfCatalog() {
    return ShelfCatalogForTests(DataTables::Testing::DefaultText("shelves"));
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared::Testing
