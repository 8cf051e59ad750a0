/*
 * Links a shelf lane to the pricing controller, both for the player's interaction and for the
 * lane's price label. Configure finds the lane on the same scene object and subscribes
 * RefreshLabel to its changes, and each refresh asks the controller for the name and price to
 * render. TryInteract repeats the checks of CanInteract and then either opens pricing or clears
 * the label. Both work on the lane passed in, while the texts, the icon and the label use the lane
 * found by Configure.
 */
#include "features/pricing/shelf_pricing_action.hpp"

#include "engine/core/scene_object.hpp"
#include "core/foundation/text.hpp"
#include "features/pricing/pricing_scene_controller.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client {

// The reference is kept as a Component, so the interface is recovered by a cast on each call.
IShelfLane* ShelfPricingAction::Lane() const noexcept { return dynamic_cast<IShelfLane*>(_lane.Get()); }

void ShelfPricingAction::Configure(PricingSceneController* controller) {
    _laneChanged.Reset();
    _controller = controller;
    auto* lane = Object().GetComponent<IShelfLane>();
    _lane = dynamic_cast<Engine::Component*>(lane);
    // Without a controller nothing is subscribed, and the refresh below blanks the label.
    if (lane && _controller) {
        _laneChanged = lane->StateChanged().Subscribe([this] { RefreshLabel(); });
    }
    RefreshLabel();
}

void ShelfPricingAction::RefreshLabel() {
    // A label that was set or found earlier is kept; if the search finds none, the next refresh
    // searches again.
    if (!_label.Get()) {
        _label = Object().GetComponentInChildren<ShelfPriceLabelView>(true);
    }
    auto* label = _label.Get();
    if (!label) {
        return;
    }
    auto* lane = Lane();
    std::string name;
    std::int32_t price = 0;
    if (_controller && lane && _controller->TryGetLabel(lane->ProductId(), name, price)) {
        label->Render(name, price, lane->ProductIcon());
    } else {
        label->Render("", 0, nullptr);
    }
}

bool ShelfPricingAction::CanInteract(IShelfLane* lane, Interaction::PlayerCarrySlot* carrySlot) {
    if (!_controller || !lane) {
        return false;
    }
    const std::string productId = lane->ProductId();
    if (Foundation::Text::IsNullOrWhiteSpace(productId) || !carrySlot) {
        return false;
    }
    const auto* held = carrySlot->HeldEntity();
    // Whether the lane has units plays no part here, so a lane that is empty but still has a
    // product passes too.
    return held && held->Kind() == Interaction::CarryableKind::Tool && held->ContentId() == PricingToolContentId &&
           _controller->CanPrice(productId);
}

bool ShelfPricingAction::TryInteract(IShelfLane* lane, Interaction::PlayerCarrySlot* carrySlot) {
    if (!CanInteract(lane, carrySlot)) {
        return false;
    }
    if (lane->HasUnits()) {
        return _controller->Open(lane->ProductId(), lane);
    }
    return lane->TryClearLabel();
}

bool ShelfPricingAction::ShowsUnits() const {
    auto* lane = Lane();
    return !lane || lane->HasUnits();
}

std::string ShelfPricingAction::DisplayName() const {
    auto* lane = Lane();
    if (lane && _controller) {
        auto name = _controller->ProductDisplayName(lane->ProductId());
        if (!name.empty()) {
            return name;
        }
    }
    return "商品标签";
}

// Makes the same choice as TryInteract: units mean pricing, none means removing the label.
std::string ShelfPricingAction::ActionText() const { return ShowsUnits() ? "定价" : "移除标签"; }

std::string ShelfPricingAction::ActionIconKey() const { return ShowsUnits() ? "price" : "remove_tag"; }

std::shared_ptr<const Engine::Sprite> ShelfPricingAction::Icon() const {
    auto* lane = Lane();
    return lane ? lane->ProductIcon() : nullptr;
}

void ShelfPricingAction::OnDestroy() {
    if (auto* controller = _controller) {
        controller->UnregisterAction(this);
    }
    // The handler captures this, so the subscription must not outlive the action.
    _laneChanged.Reset();
    _controller = nullptr;
}

}  // namespace Quorvane::Pellowick::Features::Pricing::Client
