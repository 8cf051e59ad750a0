/*
 * Lets the delivery stack be tested without a renderer or scene entities. Draw requests are copied
 * into a list, and the promote and demote actions change the same set that IsShownInFull reads, so
 * what one frame promotes counts as shown in the next. The journals grow until a test clears them.
 * The free functions build materials and box records with enough filled in to be tracked and
 * labelled.
 */
#pragma once

// A closed carton visual, a recording draw sink and a scene binding's set of
// cartons shown in full, for the delivery stack tests.

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/scene_object.hpp"
#include "features/inventory/shared/product_box_state.hpp"
#include "features/inventory/ui/delivery/delivery_stack_views.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Session::Inventory::Testing {

// Keeps requests in the order they were drawn, which the tests rely on when they read run sizes or
// take the first draw as the label page.
class RecordingDrawSink final : public IMeshDrawSink {
public:
    void DrawMesh(const MeshDrawRequest& request) override { Draws.push_back(request); }
    // Batched carton draws only (their material is the cardboard).
    std::vector<MeshDrawRequest> Cartons(const Engine::Material* cardboard) const {
        std::vector<MeshDrawRequest> cartons;
        for (const auto& draw : Draws) {
            // Compares by identity, so another material of the same colour does not count as
            // cardboard.
            if (draw.Material.get() == cardboard) {
                cartons.push_back(draw);
            }
        }
        return cartons;
    }
    std::vector<MeshDrawRequest> Draws;
};

// Promote shows a carton in full, demote removes it; both are journaled.
class FakeDetailedCartons final : public IDeliveryDetailedCartons {
public:
    // The set has no transparent comparator, so the view must be copied into a string for the
    // lookup.
    bool IsShownInFull(std::string_view id) const override { return Shown.count(std::string(id)) > 0; }
    void AnimateStackFall(std::string_view id, float offset) override { Falls.emplace_back(std::string(id), offset); }

    // The returned action points back at this object, which must outlive it. The id is copied, so
    // the box need not outlast the call.
    DeliveryStackViews::Promote PromoteAction() {
        return [this](const Features::Inventory::Shared::ProductBoxStateDto& box) {
            Promoted.push_back(box.BoxEntityId);
            Shown.insert(box.BoxEntityId);
        };
    }
    DeliveryStackViews::Demote DemoteAction() {
        return [this](const std::string& id) {
            Demoted.push_back(id);
            Shown.erase(id);
        };
    }

    // Tests also fill this directly to start with a carton that is already shown, without a
    // journal entry.
    std::set<std::string> Shown;
    std::vector<std::string> Promoted;
    std::vector<std::string> Demoted;
    std::vector<std::pair<std::string, float>> Falls;
};

inline std::shared_ptr<Engine::Material> ColouredMaterial(std::string name, Engine::Vec4 colour) {
    auto material = std::make_shared<Engine::Material>(std::make_shared<Engine::Shader>("Lit"), std::move(name));
    material->SetColor(Engine::Material::ColorProperty, colour);
    return material;
}

// Builds a full carton of 24. The column starts at 1 and is not checked here, so a test can pass
// 33 on purpose. The default product is in the fixture's label list, and another id gives a carton
// without labels.
inline Features::Inventory::Shared::ProductBoxStateDto StackedBox(std::string id, std::int32_t column,
                                                                  Engine::Vec3 position,
                                                                  std::string productId = "product.cola") {
    Features::Inventory::Shared::ProductBoxStateDto box;
    box.SetBoxEntityId(std::move(id));
    box.ProductId = std::move(productId);
    box.DeliveryColumn = column;
    box.RemainingQuantity = 24;
    box.Capacity = 24;
    box.SetPosition(Features::Inventory::Shared::PhysicsPositionDto{position.x, position.y, position.z});
    return box;
}

}  // namespace Quorvane::Pellowick::Session::Inventory::Testing
