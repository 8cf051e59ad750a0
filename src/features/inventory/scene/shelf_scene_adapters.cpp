/*
 * Turns calls on the scene's shelf ports into calls on live shelf components. Both adapters hold
 * their component through an object reference and resolve it again in each forwarding call, so an
 * adapter whose component is gone gives an empty id, null or false, or skips the call. The two
 * lookups that AttachServices installs run the other way, from the lane back to the attached
 * services, and detaching frees the wrappers they handed out.
 */
#include "features/inventory/scene/shelf_scene_adapters.hpp"

#include <utility>

#include "engine/core/scene_object.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/inventory/scene/inventory_scene_source.hpp"
#include "features/inventory/shelves/shelf_lane_presentation.hpp"
#include "features/inventory/view/boxes/product_box_entity.hpp"
#include "features/inventory/view/boxes/product_box_presentation.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

namespace Client = Features::Inventory::Client;

std::string ShelfLaneSceneAdapter::LaneId() const {
    auto* lane = _lane.Get();
    return lane != nullptr ? lane->LaneId() : std::string();
}

void ShelfLaneSceneAdapter::ApplyNetworkState(const InventoryShared::ShelfLaneStateDto& lane) {
    if (auto* live = _lane.Get(); live != nullptr) {
        live->ApplyNetworkState(&lane);
    }
}

void ShelfLaneSceneAdapter::InvalidateLayout() {
    auto* lane = _lane.Get();
    if (auto* presentation = lane != nullptr ? lane->Presentation() : nullptr; presentation != nullptr) {
        presentation->InvalidateLayout();
    }
}

bool ShelfLaneSceneAdapter::TryGetDisplayBounds(Engine::Transform*& displayRoot, Engine::Bounds& bounds) const {
    auto* lane = _lane.Get();
    auto* presentation = lane != nullptr ? lane->Presentation() : nullptr;
    // displayRoot is written on failure too: the caller's pointer becomes null, while bounds keeps
    // its old value.
    displayRoot = presentation != nullptr ? presentation->DisplayRoot() : nullptr;
    if (displayRoot == nullptr) {
        return false;
    }
    bounds = presentation->DisplayBounds();
    return true;
}

void ShelfLaneSceneAdapter::SetDisplayVisibility(bool detail, bool sample) {
    auto* lane = _lane.Get();
    if (auto* presentation = lane != nullptr ? lane->Presentation() : nullptr; presentation != nullptr) {
        presentation->SetDisplayVisibility(detail, sample);
    }
}

void ShelfLaneSceneAdapter::AttachServices(const SceneLaneServices* services) {
    // Stored before the lane is tested, because the lookups below and AttachedRuntime read
    // _services at call time.
    _services = services;
    auto* lane = _lane.Get();
    if (lane == nullptr) {
        return;
    }
    // Services without a runtime count as a detach. The lane's runtime goes first and the cached
    // wrappers after it, so the lookups that hand them out are gone by then.
    if (services == nullptr || services->Runtime == nullptr) {
        lane->SetNetworkRuntime(nullptr);
        _presentationSources.clear();
        return;
    }
    // Setting the runtime clears both lookups, so they are set after it.
    lane->SetNetworkRuntime(services->Runtime->ShelfRuntime());
    // The lambda captures this, so the adapter must stay at its address while the lane holds it.
    // It tests _services again on each call because a later AttachServices may have replaced it,
    // and calling an empty std::function would throw.
    lane->CartStockingBox = [this](std::string_view productId) -> Client::IProductBoxEntity* {
        if (_services == nullptr || !_services->CartStockingBox) {
            return nullptr;
        }
        auto* box = _services->CartStockingBox(productId);
        return box != nullptr ? box->Object().GetComponent<Client::ProductBoxStockingSource>() : nullptr;
    };
    lane->StockingSourcePresentation = [this](std::string_view boxEntityId) -> Client::IProductBoxPresentation* {
        if (_services == nullptr || !_services->StockingSourcePresentation) {
            return nullptr;
        }
        return PresentationSource(_services->StockingSourcePresentation(boxEntityId));
    };
}

Client::IProductBoxPresentation* ShelfLaneSceneAdapter::PresentationSource(Engine::Transform* transform) {
    auto* presentation =
        transform != nullptr ? transform->Object().GetComponent<Client::ProductBoxPresentation>() : nullptr;
    if (presentation == nullptr) {
        return nullptr;
    }
    // Wrappers whose presentation is gone are dropped before the lookup. Keys are raw addresses,
    // so a new presentation created at a freed address would otherwise find the old entry and get
    // a wrapper with a null target.
    std::erase_if(_presentationSources, [](const auto& entry) { return entry.second->Target() == nullptr; });
    auto& source = _presentationSources[presentation];
    if (!source) {
        source = std::make_unique<Client::ProductBoxPresentationSource>(presentation);
    }
    return source.get();
}

IInventorySceneSource* ShelfLaneSceneAdapter::AttachedRuntime() const {
    auto* lane = _lane.Get();
    if (_services == nullptr || lane == nullptr || lane->NetworkRuntime() == nullptr) {
        return nullptr;
    }
    // A lane whose runtime was set by someone else since the attachment reports null, so the
    // source is returned only while the lane still uses its shelf runtime.
    return lane->NetworkRuntime() == _services->Runtime->ShelfRuntime() ? _services->Runtime : nullptr;
}

void ShelfLaneSceneAdapter::ApplyCommittedRestock(Client::ProductBoxEntity& box,
                                                  const InventoryShared::ProductBoxStateDto& boxState,
                                                  const InventoryShared::ShelfLaneStateDto& lane, std::int32_t quantity,
                                                  UnitLanded landed, const std::string& requestId,
                                                  const std::string& actorPlayerId) {
    auto* live = _lane.Get();
    if (live == nullptr) {
        return;
    }
    auto* source = box.Object().GetComponent<Client::ProductBoxStockingSource>();
    live->ApplyCommittedRestock(source, &boxState, &lane, quantity, landed, requestId, actorPlayerId);
}

void ShelfLaneSceneAdapter::ApplyCommittedRestockPresentation(
    const Features::Inventory::Shared::ProductDefinition& product, const InventoryShared::ShelfLaneStateDto& lane,
    std::int32_t quantity, std::vector<Engine::ObjectRef<Engine::SceneObject>> flyingUnits, UnitLanded landed,
    const std::string& requestId, const std::string& actorPlayerId) {
    auto* live = _lane.Get();
    if (live == nullptr) {
        return;
    }
    // References to units destroyed in the meantime are skipped, so the list can be shorter than
    // quantity: 4 references with 1 dead give 3 units. The order of the rest is kept.
    std::vector<Engine::SceneObject*> units;
    for (const auto& unit : flyingUnits) {
        if (auto* object = unit.Get(); object != nullptr) {
            units.push_back(object);
        }
    }
    live->ApplyCommittedRestockPresentation(&product, &lane, quantity, std::move(units), landed, requestId,
                                            actorPlayerId);
}

ShelfFixtureSceneAdapter::ShelfFixtureSceneAdapter(Client::ShelfFixture& fixture) : _fixture(fixture) {
    for (auto* lane : fixture.Object().GetComponentsInChildren<Client::ShelfLaneEntity>(true)) {
        _lanes.push_back(std::make_unique<ShelfLaneSceneAdapter>(*lane));
    }
}

std::string ShelfFixtureSceneAdapter::ShelfEntityId() const {
    auto* fixture = _fixture.Get();
    return fixture != nullptr ? fixture->ShelfEntityId() : std::string();
}

Engine::Transform* ShelfFixtureSceneAdapter::Root() const {
    auto* fixture = _fixture.Get();
    return fixture != nullptr ? &fixture->GetTransform() : nullptr;
}

std::vector<ISceneShelfLane*> ShelfFixtureSceneAdapter::Lanes() const {
    std::vector<ISceneShelfLane*> lanes;
    for (const auto& lane : _lanes) {
        // Adapters of destroyed lanes stay in _lanes but are left out here, so the result can
        // shrink from call to call. The pointers still belong to this object.
        if (lane->Lane() != nullptr) {
            lanes.push_back(lane.get());
        }
    }
    return lanes;
}

void ShelfFixtureSceneAdapter::RefreshCarriedProductHighlight(std::string_view productId) {
    auto* fixture = _fixture.Get();
    if (fixture == nullptr) {
        return;
    }
    // The shared pointer keeps the definition alive through the highlight call, which takes a raw
    // pointer. An empty id skips the search and passes null.
    std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
    if (!productId.empty()) {
        // The first live lane whose catalog knows the id supplies the product, so the search works
        // even when some lanes are gone or have no catalog.
        for (const auto& lane : _lanes) {
            auto* live = lane->Lane();
            if (live != nullptr && live->Catalog() && live->Catalog()->TryGet(productId, product)) {
                break;
            }
        }
    }
    fixture->RefreshCarriedProductHighlight(product.get());
}

}  // namespace Quorvane::Pellowick::Session::Inventory
