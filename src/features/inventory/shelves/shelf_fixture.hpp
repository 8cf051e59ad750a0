#pragma once

// A shelf in the store: its stable entity id, the shelf definition it is built
// from, and the outline it shows while the local player carries a product that
// fits it. Its lanes (ShelfLaneEntity) sit among its children.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "features/interaction/highlight/highlight.hpp"
#include "features/inventory/shared/product_definition.hpp"
#include "features/inventory/shared/shelf_catalog.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

class ShelfFixture final : public Engine::Component {
public:
    static constexpr std::string_view DefaultShelfEntityId = "shelf.prototype";
    static constexpr std::string_view DefaultShelfDefinitionId = "shelf.ambient.basic";

    ShelfFixture() = default;

    // Scene values as the editor validates them: a blank entity id becomes "shelf.prototype", both ids are trimmed
    // and the storage type comes from the catalog when it has the definition.
    void SetSceneValues(std::string_view shelfEntityId, std::shared_ptr<Shared::ShelfCatalog> shelfCatalog,
                        std::string_view shelfDefinitionId, Shared::ShelfStorageType storageType);

    const std::string& ShelfEntityId() const noexcept { return _shelfEntityId; }
    const std::shared_ptr<Shared::ShelfCatalog>& ShelfCatalog() const noexcept { return _shelfCatalog; }
    const std::string& ShelfDefinitionId() const noexcept { return _shelfDefinitionId; }
    // The definition's storage type when the catalog has the definition, else the configured one.
    Shared::ShelfStorageType StorageType() const;
    bool AcceptsProduct(std::string_view productId) const;

    // Raises ArgumentError ("A stable shelf entity ID is required.", "shelfEntityId") for a blank id.
    void Configure(std::string_view shelfEntityId, Shared::ShelfStorageType storageType);
    // Raises ArgumentNullError ("shelfCatalog") and ArgumentError ("shelfDefinitionId") for an unknown definition.
    void ConfigureDefinition(std::shared_ptr<Shared::ShelfCatalog> shelfCatalog, std::string_view shelfDefinitionId);
    void SetEntityId(std::string_view shelfEntityId);
    // Outlines the shelf while the carried product fits it; null: nothing carried.
    void RefreshCarriedProductHighlight(const Shared::ProductDefinition* product);
    Interaction::Highlight* CarryHighlight() const noexcept { return _carryHighlight.Get(); }

protected:
    void OnDisable() override;

private:
    const Shared::ShelfDefinition* FindDefinition() const;

    std::string _shelfEntityId{DefaultShelfEntityId};
    std::shared_ptr<Shared::ShelfCatalog> _shelfCatalog;
    std::string _shelfDefinitionId{DefaultShelfDefinitionId};
    Shared::ShelfStorageType _storageType = Shared::ShelfStorageType::Ambient;
    Engine::ObjectRef<Interaction::Highlight> _carryHighlight;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
