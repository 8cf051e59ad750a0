/*
 * Searches the object tree under each scene root and passes what it finds to a new
 * PricingSceneController. Construction fails before a controller exists when the UI root or the
 * catalog cannot be found. Later shelf changes repeat the action search on a single fixture. An
 * empty _controller is the mark of disposal: RegisterShelf then throws, while UnregisterShelf and
 * Dispose do nothing.
 */
#include "features/pricing/pricing_scene_binding.hpp"

#include <vector>

#include "core/foundation/errors.hpp"
#include "features/pricing/shelf_pricing_action.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client {

PricingSceneBinding::PricingSceneBinding(const Engine::Scene& scene, Economy::Client::EconomyClientRuntime* client,
                                         Inventory::Shared::ProductCatalog* catalog) {
    if (!scene.IsValid() || !scene.IsLoaded()) {
        throw Foundation::ArgumentError("A loaded gameplay scene is required.", "scene");
    }
    Ui::InGameUiRoot* uiRoot = nullptr;
    std::vector<ShelfPricingAction*> actions;
    for (auto* root : scene.RootObjects()) {
        for (auto* found : root->GetComponentsInChildren<Ui::InGameUiRoot>(true)) {
            // Meeting the same root again is accepted; only a second, different one is an error.
            if (uiRoot && uiRoot != found) {
                throw Foundation::InvalidOperationError("Gameplay scene contains more than one InGameUiRoot.");
            }
            uiRoot = found;
        }
        for (auto* action : root->GetComponentsInChildren<ShelfPricingAction>(true)) {
            actions.push_back(action);
        }
        // A catalog given by the caller wins and no source is asked. Otherwise the first source
        // with a non-null catalog decides. The break leaves only the inner loop, so later roots
        // are still searched for UI roots and actions.
        if (!catalog) {
            for (auto* source : root->GetComponentsInChildren<IProductCatalogSource>(true)) {
                if (auto* sourceCatalog = source->ProductCatalog()) {
                    catalog = sourceCatalog;
                    break;
                }
            }
        }
    }
    if (!uiRoot) {
        throw Foundation::InvalidOperationError("Gameplay scene is missing InGameUiRoot.");
    }
    if (!catalog) {
        throw Foundation::InvalidOperationError("Gameplay scene pricing requires a ProductCatalog.");
    }
    _controller = std::make_unique<PricingSceneController>(client, catalog, uiRoot, actions);
}

PricingSceneBinding::~PricingSceneBinding() { Dispose(); }

void PricingSceneBinding::RegisterShelf(Engine::SceneObject* shelfFixture) {
    if (!_controller) {
        throw Foundation::ObjectDisposedError("PricingSceneBinding");
    }
    if (!shelfFixture) {
        return;
    }
    for (auto* action : shelfFixture->GetComponentsInChildren<ShelfPricingAction>(true)) {
        _controller->RegisterAction(action);
    }
}

void PricingSceneBinding::UnregisterShelf(Engine::SceneObject* shelfFixture) {
    if (!_controller || !shelfFixture) {
        return;
    }
    for (auto* action : shelfFixture->GetComponentsInChildren<ShelfPricingAction>(true)) {
        _controller->UnregisterAction(action);
    }
}

void PricingSceneBinding::Dispose() {
    // Moving first empties the member, so a repeated call, or one made from within the
    // controller's Dispose, finds nothing left to do.
    if (auto controller = std::move(_controller)) {
        controller->Dispose();
    }
}

}  // namespace Quorvane::Pellowick::Features::Pricing::Client
