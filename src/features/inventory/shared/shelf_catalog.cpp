/*
 * Looks up shelf definitions by a linear scan of the table rows and answers which products a shelf
 * may hold.
 */
#include "features/inventory/shared/shelf_catalog.hpp"

#include <algorithm>

namespace Quorvane::Pellowick::Features::Inventory::Shared {

bool ShelfCatalog::TryGet(std::string_view shelfDefinitionId, const ShelfDefinition*& row) {
    for (const auto& shelf : Shelves()) {
        if (shelf.ShelfDefinitionId == shelfDefinitionId) {
            row = &shelf;
            return true;
        }
    }
    // Overwrites whatever the caller's pointer held, so a failed lookup cannot leave an earlier
    // row in it.
    row = nullptr;
    return false;
}

bool ShelfCatalog::AcceptsProduct(std::string_view shelfDefinitionId, std::string_view productId) {
    const ShelfDefinition* shelf = nullptr;
    // An unknown shelf refuses every product, whereas a known shelf with an empty list takes all
    // of them.
    if (!TryGet(shelfDefinitionId, shelf)) {
        return false;
    }
    const auto& allowed = shelf->AllowedProductIds;
    return allowed.empty() || std::find(allowed.begin(), allowed.end(), productId) != allowed.end();
}

void ShelfCatalog::CollectValidationMessages(std::vector<std::string>& messages) {
    messages.clear();
    // Reading the rows is the whole check; the result is discarded.
    try {
        (void)Shelves();
    } catch (const Foundation::Error& error) {
        messages.emplace_back(error.what());
    }
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
