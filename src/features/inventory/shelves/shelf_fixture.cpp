/*
 * Keeps a shelf's identity and its link to a catalog definition, and switches the outline for a
 * carried product. A fixture is either tied to a catalog definition or, after Configure, stands
 * alone with just a storage type. StorageType() and AcceptsProduct() ask the catalog on each call,
 * so they follow its current rows, and the highlight refresh combines both answers.
 */
#include "features/inventory/shelves/shelf_fixture.hpp"

#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

namespace {

std::string RequireEntityId(std::string_view shelfEntityId) {
    if (Foundation::Text::IsNullOrWhiteSpace(shelfEntityId)) {
        throw Foundation::ArgumentError("A stable shelf entity ID is required.", "shelfEntityId");
    }
    return std::string(Foundation::Text::Trim(shelfEntityId));
}

}  // namespace

void ShelfFixture::SetSceneValues(std::string_view shelfEntityId, std::shared_ptr<Shared::ShelfCatalog> shelfCatalog,
                                  std::string_view shelfDefinitionId, Shared::ShelfStorageType storageType) {
    _shelfEntityId = Foundation::Text::IsNullOrWhiteSpace(shelfEntityId)
                         ? std::string(DefaultShelfEntityId)
                         : std::string(Foundation::Text::Trim(shelfEntityId));
    _shelfCatalog = std::move(shelfCatalog);
    _shelfDefinitionId = std::string(Foundation::Text::Trim(shelfDefinitionId));
    _storageType = storageType;
    if (const auto* definition = FindDefinition()) {
        // Stores the definition's type as the fallback too, so StorageType() still returns it if
        // the definition later cannot be found.
        _storageType = definition->StorageType;
    }
}

const Shared::ShelfDefinition* ShelfFixture::FindDefinition() const {
    const Shared::ShelfDefinition* definition = nullptr;
    if (_shelfCatalog && !_shelfDefinitionId.empty() && _shelfCatalog->TryGet(_shelfDefinitionId, definition)) {
        return definition;
    }
    return nullptr;
}

Shared::ShelfStorageType ShelfFixture::StorageType() const {
    const auto* definition = FindDefinition();
    return definition != nullptr ? definition->StorageType : _storageType;
}

bool ShelfFixture::AcceptsProduct(std::string_view productId) const {
    // Without a catalog there is no restriction. With one, an ID it does not know leads to a
    // refusal.
    return !_shelfCatalog || _shelfCatalog->AcceptsProduct(_shelfDefinitionId, productId);
}

void ShelfFixture::Configure(std::string_view shelfEntityId, Shared::ShelfStorageType storageType) {
    // Runs first because it raises on a blank ID; the catalog link below is then still untouched.
    _shelfEntityId = RequireEntityId(shelfEntityId);
    // Dropping the catalog and the ID makes FindDefinition() return null, so the storage type
    // passed in takes effect.
    _shelfCatalog.reset();
    _shelfDefinitionId.clear();
    _storageType = storageType;
}

void ShelfFixture::ConfigureDefinition(std::shared_ptr<Shared::ShelfCatalog> shelfCatalog,
                                       std::string_view shelfDefinitionId) {
    if (!shelfCatalog) {
        throw Foundation::ArgumentNullError("shelfCatalog");
    }
    const Shared::ShelfDefinition* definition = nullptr;
    // The lookup uses the trimmed ID, while the error message quotes the argument as it was
    // passed.
    if (!shelfCatalog->TryGet(Foundation::Text::Trim(shelfDefinitionId), definition)) {
        throw Foundation::ArgumentError(
            "Shelf definition '" + std::string(shelfDefinitionId) + "' does not exist in the catalog.",
            "shelfDefinitionId");
    }
    // The fields change only after the lookup has succeeded. definition points into the catalog's
    // rows, and the catalog stays alive because the member now owns it.
    _shelfCatalog = std::move(shelfCatalog);
    _shelfDefinitionId = definition->ShelfDefinitionId;
    _storageType = definition->StorageType;
}

void ShelfFixture::SetEntityId(std::string_view shelfEntityId) { _shelfEntityId = RequireEntityId(shelfEntityId); }

void ShelfFixture::RefreshCarriedProductHighlight(const Shared::ProductDefinition* product) {
    // The null test must precede the reads of product. Storage type and allowed list are separate
    // conditions: a shelf with an empty list accepts a frozen product, yet is not outlined for it
    // when its storage is ambient.
    const bool wanted = IsActiveAndEnabled() && product != nullptr && product->ShelfStorageType() == StorageType() &&
                        AcceptsProduct(product->ProductId());
    auto* highlight = _carryHighlight.Get();
    // The component is added the first time an outline is wanted, so a shelf that never matches
    // carries none.
    if (wanted && highlight == nullptr) {
        highlight = &Object().AddComponent<Interaction::Highlight>();
        _carryHighlight = highlight;
    }
    if (highlight != nullptr && highlight->Enabled() != wanted) {
        highlight->SetEnabled(wanted);
    }
}

// Nothing in this class turns the outline back on when the shelf is enabled again; that waits for
// the next RefreshCarriedProductHighlight.
void ShelfFixture::OnDisable() {
    if (auto* highlight = _carryHighlight.Get(); highlight != nullptr && highlight->Enabled()) {
        highlight->SetEnabled(false);
    }
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
