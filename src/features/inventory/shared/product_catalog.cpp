/*
 * Joins the rows of the products table with the registered bindings and keeps the resulting list
 * until it is invalidated. Products() does the join on demand, and TryGet,
 * CollectValidationMessages and, through it, ValidateData rely on that call. The joined objects
 * are the bindings themselves, so the join writes row data into objects that the caller of
 * SetBindings may still share.
 */
#include "features/inventory/shared/product_catalog.hpp"

#include <map>

#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {

const std::vector<std::shared_ptr<const ProductDefinition>>& ProductCatalog::Products() {
    if (_products) {
        return *_products;
    }
    std::map<std::string, std::shared_ptr<ProductDefinition>, std::less<>> byId;
    for (const auto& binding : _bindings) {
        // emplace reports false for an ID already in the map, so the last operand both fills the
        // map and detects repeats. The null test has to come first because the others dereference
        // the binding.
        if (!binding || Foundation::Text::IsNullOrWhiteSpace(binding->ProductId()) ||
            !byId.emplace(binding->ProductId(), binding).second) {
            throw Foundation::InvalidOperationError(Name() + ": duplicate/empty product resource ID");
        }
    }
    const auto& rows = ReadRows<ProductData>();
    std::vector<std::shared_ptr<const ProductDefinition>> products;
    products.reserve(rows.size());
    for (const auto& row : rows) {
        const auto found = byId.find(row.ProductId);
        if (found == byId.end()) {
            throw Foundation::InvalidOperationError(Name() + ": missing resource binding " + row.ProductId);
        }
        found->second->Bind(row);
        products.push_back(found->second);
    }
    // The cache is filled as the last step, so a throw above leaves it empty and the next call
    // runs the join again.
    return _products.emplace(std::move(products));
}

bool ProductCatalog::TryGet(std::string_view productId, std::shared_ptr<const ProductDefinition>& definition) {
    for (const auto& product : Products()) {
        if (product->ProductId() == productId) {
            definition = product;
            return true;
        }
    }
    definition.reset();
    return false;
}

void ProductCatalog::Invalidate() {
    JsonTableAsset::Invalidate();
    // If this list stayed, Products() would return it early and not look at the reloaded rows.
    _products.reset();
}

void ProductCatalog::ValidateData() {
    JsonTableAsset::ValidateData();
    std::vector<std::string> messages;
    CollectValidationMessages(messages);
    if (messages.empty()) {
        return;
    }
    std::string joined;
    for (const auto& message : messages) {
        if (!joined.empty()) {
            joined += '\n';
        }
        joined += message;
    }
    throw Foundation::InvalidOperationError(joined);
}

void ProductCatalog::CollectValidationMessages(std::vector<std::string>& messages) {
    messages.clear();
    try {
        const auto& products = Products();
        for (const auto& product : products) {
            if (!product->UnitDisplayModel()) {
                messages.push_back(product->ProductId() + ": missing display prefab");
            }
        }
        // A row without a binding has already raised in Products(), so a difference here means
        // surplus bindings: 5 bindings against 4 products adds the message.
        if (_bindings.size() != products.size()) {
            messages.emplace_back("Remove resource bindings whose IDs are absent from products.json.");
        }
    } catch (const Foundation::Error& error) {
        messages.emplace_back(error.what());
    }
}

void ProductCatalog::SetBindings(std::vector<std::shared_ptr<ProductDefinition>> bindings) {
    _bindings = std::move(bindings);
    // Has to follow the assignment's new bindings with a fresh join, since a cached list would
    // still hold the old ones.
    Invalidate();
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
