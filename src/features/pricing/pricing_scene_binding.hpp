#pragma once

// Finds what the pricing needs in a loaded gameplay scene (its one UI root,
// the shelf lanes' pricing actions and a product catalog) and owns the
// pricing controller. Shelves placed or removed later are registered and
// unregistered through RegisterShelf and UnregisterShelf.

#include <memory>

#include "features/economy/client/economy_client_runtime.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/pricing/pricing_scene_controller.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client {

// Implemented by scene components that know the product catalog (product boxes, shelf lanes).
class IProductCatalogSource {
public:
    virtual ~IProductCatalogSource() = default;
    // Null when none is set.
    virtual Inventory::Shared::ProductCatalog* ProductCatalog() const = 0;
};

class PricingSceneBinding final {
public:
    // ArgumentError "A loaded gameplay scene is required." ("scene"); InvalidOperationError
    // "Gameplay scene contains more than one InGameUiRoot.", "Gameplay scene is missing InGameUiRoot." and
    // "Gameplay scene pricing requires a ProductCatalog." (without a catalog given or found in the scene);
    // then the controller's errors.
    PricingSceneBinding(const Engine::Scene& scene, Economy::Client::EconomyClientRuntime* client,
                        Inventory::Shared::ProductCatalog* catalog = nullptr);
    ~PricingSceneBinding();
    PricingSceneBinding(const PricingSceneBinding&) = delete;
    PricingSceneBinding& operator=(const PricingSceneBinding&) = delete;

    // ObjectDisposedError "PricingSceneBinding" after disposal; nothing for null. Registers every pricing action
    // under the shelf fixture's object, inactive ones included.
    void RegisterShelf(Engine::SceneObject* shelfFixture);
    // Nothing after disposal or for null.
    void UnregisterShelf(Engine::SceneObject* shelfFixture);
    void Dispose();

    // Null after disposal.
    PricingSceneController* Controller() const noexcept { return _controller.get(); }

private:
    std::unique_ptr<PricingSceneController> _controller;
};

}  // namespace Quorvane::Pellowick::Features::Pricing::Client
