/*
 * Tests derive from ProductBoxTest to build cartons and products on its engine, and give entities
 * a FakeCarryRequests in place of the runtime. The fake judges nothing: it stores each request,
 * then answers with a flag that the test sets.
 */
#pragma once

// A carton model with every part, products with cube unit models, and a fake
// inventory client runtime that records carry requests.

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/image.hpp"
#include "features/inventory/shared/catalogs_for_tests.hpp"
#include "features/inventory/shared/product_definition.hpp"
#include "features/inventory/view/boxes/inventory_carry_requests.hpp"
#include "features/inventory/view/boxes/product_box_presentation.hpp"
#include "features/inventory/view/inventory_view_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::Testing {

// Filled by position, so the order of the fields matters. A pick-up gives only the two ids and
// leaves the rest at the defaults, which mark it as no drop.
struct CarryRequest {
    std::string RequestId;
    std::string EntityId;
    bool Drop = false;
    Engine::Vec3 Position{0.0f};
    bool ReturnToStorage = false;
};

class FakeCarryRequests final : public IInventoryCarryRequests {
public:
    // Changes only the answer; a refused request is recorded too.
    bool Accept = true;
    std::vector<CarryRequest> Requests;

    bool TryPickup(const std::string& requestId, const std::string& entityId) override {
        Requests.push_back({requestId, entityId});
        return Accept;
    }
    // The rotation is left unnamed and is not recorded, so tests can check a drop's position but
    // not its rotation.
    bool TryDrop(const std::string& requestId, const std::string& entityId, Engine::Vec3 position, Engine::Quat,
                 bool returnToStorage) override {
        Requests.push_back({requestId, entityId, true, position, returnToStorage});
        return Accept;
    }
};

class ProductBoxTest : public StartedEngineTest {
protected:
    // Parts is a copy of what the presentation received. Changing it later has no effect until it
    // is passed to SetSceneValues again, though its references point at the same scene objects.
    struct Carton {
        Engine::SceneObject* Root = nullptr;
        ProductBoxPresentation* Presentation = nullptr;
        ProductBoxModelParts Parts;
    };

    // A product with a bound row and a cube unit model.
    std::shared_ptr<Shared::ProductDefinition> MakeProduct(const std::string& id) {
        auto product = std::make_shared<Shared::ProductDefinition>(
            id, "Name of " + id, Shared::ProductCategory::Snacks, Shared::ShelfStorageType::Ambient,
            Shared::ProductPositioning::Standard, 24, 100, 200, 24, 4, 1, 0);
        // Needed for drawing: the presentation shows no units for a product without a unit model.
        product->SetUnitDisplayModel(CubeTemplate(id));
        product->SetIcon(std::make_shared<Engine::Sprite>(id + ".icon"));
        return product;
    }

    // A carton on `object` (a new root without one) with visuals, flaps, images, a label and a content root.
    Carton MakeCarton(bool startsOpen, Engine::SceneObject* object = nullptr) {
        Carton carton;
        // Passing an object puts the presentation beside that object's other components, as the
        // box entity tests need.
        carton.Root = object != nullptr ? object : &_engine.CreateObject("Carton");
        auto& parts = carton.Parts;
        parts.StartsOpen = startsOpen;
        parts.ClosedVisual = carton.Root->CreateChild("Closed");
        parts.OpenVisual = carton.Root->CreateChild("Open");
        parts.FrontFlap = carton.Root->CreateChild("Front");
        parts.BackFlap = carton.Root->CreateChild("Back");
        parts.LeftFlap = carton.Root->CreateChild("Left");
        parts.RightFlap = carton.Root->CreateChild("Right");
        parts.TopContentLabel = carton.Root->CreateChild("TopLabel");
        parts.ContentImage = carton.Root->CreateChild("Icon").AddComponent<Engine::Image>();
        parts.AdditionalContentImages.emplace_back(carton.Root->CreateChild("SideIcon").AddComponent<Engine::Image>());
        parts.ContentRoot = carton.Root->CreateChild("Content");
        carton.Presentation = &carton.Root->AddComponent<ProductBoxPresentation>();
        // The presentation has default parts until this call, with no content root, so the set
        // must be complete before it is handed over.
        carton.Presentation->SetSceneValues(parts);
        return carton;
    }
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::Testing
