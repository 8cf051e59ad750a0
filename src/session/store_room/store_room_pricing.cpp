/*
 * Puts a price card and a pricing action on each shelf lane, then ties them to the economy through
 * one pricing binding. The constructor equips the scene's fixtures first and makes the binding
 * last; AddShelf repeats both steps for one fixture, and RemoveShelf undoes the registration
 * alone. The binding pointer doubles as the live flag: once Dispose has emptied it, adding and
 * removing shelves do nothing and Controller returns null.
 */
#include "session/store_room/store_room_pricing.hpp"

#include <utility>
#include <vector>

#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/pricing/pricing_panel_view.hpp"
#include "features/pricing/shelf_price_label_view.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Engine::Vec2;
using Engine::Vec3;
using Features::Inventory::Client::ShelfFixture;
using Features::Inventory::Client::ShelfLaneEntity;
using Features::Pricing::Client::ShelfPriceLabelView;
using Features::Pricing::Client::ShelfPricingAction;

// The label in centimetres of its canvas, on the cabinet's front just below the lane's board (the lane's +z is
// the aisle).
constexpr Vec2 LabelSize{56.0f, 16.0f};
constexpr Vec3 LabelPosition{0.0f, -0.12f, 0.245f};
// Scales the card's 56 by 16 canvas units down to 0.56 by 0.16 in the lane's space. An object's
// own scale leaves its own position alone, so LabelPosition is already in metres.
constexpr float CentimetresToMetres = 0.01f;

// A small card: the product's name over its price (or "待定价"), dark on pale paper.
void AddLabel(Engine::SceneObject& laneObject) {
    auto& label = laneObject.CreateChild("PriceLabel");
    auto& canvas = Engine::UiBuild::Canvas(label);
    canvas.SetRenderMode(Engine::CanvasRenderMode::WorldSpace);
    auto& rect = *label.GetComponent<Engine::RectTransform>();
    rect.SetSizeDelta(LabelSize);
    rect.SetAnchoredPosition3D(LabelPosition);
    label.GetTransform().SetLocalScale(Vec3(CentimetresToMetres));

    auto& backplate = Engine::UiBuild::Image(label, "Backplate", LabelSize);
    backplate.SetColor({0.98f, 0.95f, 0.82f, 1.0f});
    backplate.SetRaycastTarget(false);
    auto& content = Engine::UiBuild::Rect(label, "Content", LabelSize).Object();
    auto& name = Engine::UiBuild::Label(content, "Name", "", {LabelSize.x, 7.0f}, {0.0f, 4.0f});
    name.SetFontSize(4.5f);
    name.SetColor({0.25f, 0.22f, 0.2f, 1.0f});
    auto& price = Engine::UiBuild::Label(content, "Price", "", {LabelSize.x, 9.0f}, {0.0f, -3.5f});
    price.SetFontSize(7.0f);
    price.SetColor({0.61f, 0.16f, 0.12f, 1.0f});

    // The references go in before the first Render, which starts the card with no name and a price
    // of 0.
    auto& view = label.AddComponent<ShelfPriceLabelView>();
    view.SetReferences(&content, &name, &price, nullptr, &backplate.Object());
    view.Render("", 0, nullptr);
}

}  // namespace

// The binding receives the client and the catalog as raw pointers, and this object keeps no share
// of the catalog, so the caller's own reference has to hold it.
StoreRoomPricing::StoreRoomPricing(StoreScene::StoreScene& scene, Engine::Scene engineScene,
                                   Features::Economy::Client::EconomyClientRuntime& client,
                                   std::shared_ptr<Features::Inventory::Shared::ProductCatalog> catalog) {
    for (auto* fixture : scene.ShelfFixtures) {
        Equip(*fixture);
    }
    if (scene.UiRoot != nullptr) {
        scene.UiRoot->AddCatalog(PanelCatalog());
    }
    // The binding finds the lanes' actions and the UI root in the scene.
    _binding = std::make_unique<Features::Pricing::Client::PricingSceneBinding>(engineScene, &client, catalog.get());
}

StoreRoomPricing::~StoreRoomPricing() { Dispose(); }

void StoreRoomPricing::Equip(ShelfFixture& fixture) {
    for (auto* lane : fixture.Object().GetComponentsInChildren<ShelfLaneEntity>(true)) {
        // The action marks a lane as equipped and stands for the label too, so a fixture passed in
        // twice gets no second card or context action.
        if (ActionOf(*lane) != nullptr) {
            continue;
        }
        auto& object = lane->Object();
        AddLabel(object);
        auto& action = object.AddComponent<ShelfPricingAction>();
        lane->AddContextAction(&action);
    }
}

void StoreRoomPricing::AddShelf(ShelfFixture& fixture) {
    if (!_binding) {
        return;
    }
    Equip(fixture);
    _binding->RegisterShelf(&fixture.Object());
}

// The label and the action stay on the lanes; adding the same fixture again registers it without
// building them anew.
void StoreRoomPricing::RemoveShelf(ShelfFixture& fixture) {
    if (_binding) {
        _binding->UnregisterShelf(&fixture.Object());
    }
}

void StoreRoomPricing::Dispose() {
    // Moving the binding into a local empties the member before any teardown call runs, so a
    // second Dispose, or the destructor after an explicit one, finds nothing to do.
    if (auto binding = std::move(_binding)) {
        // The panel goes with its controller; the actions, left without one, empty their labels.
        if (auto* controller = binding->Controller()) {
            controller->OnCancelRequested();
        }
        binding->Dispose();
    }
}

Features::Pricing::Client::PricingSceneController* StoreRoomPricing::Controller() const {
    return _binding ? _binding->Controller() : nullptr;
}

ShelfPricingAction* StoreRoomPricing::ActionOf(const ShelfLaneEntity& lane) {
    return lane.Object().GetComponent<ShelfPricingAction>();
}

std::shared_ptr<const Ui::UiViewCatalog> StoreRoomPricing::PanelCatalog() {
    return std::make_shared<const Ui::UiViewCatalog>(
        "Pricing",
        std::vector<Ui::UiViewCatalog::Entry>{{Features::Pricing::Client::PricingPanelView::Template()}});
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
