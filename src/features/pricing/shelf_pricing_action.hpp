#pragma once

// The pricing gun's context action on a shelf lane, on the lane's own scene
// object: with the pricing gun in hand it opens the pricing panel for the
// lane's product, or clears the label of an empty lane. It also keeps the
// lane's price label in step with the replica.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "core/foundation/event.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "features/pricing/shelf_lane.hpp"
#include "features/pricing/shelf_price_label_view.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client {

class PricingSceneController;

class ShelfPricingAction final : public Engine::Component,
                                 public IShelfLaneContextAction,
                                 public Interaction::IInteractionIconAction {
public:
    static constexpr std::string_view PricingToolContentId = "tool.pricing_gun";

    // Scene set-up; without one the first label among the children is used.
    void SetLabel(ShelfPriceLabelView* label) { _label = label; }
    ShelfPriceLabelView* Label() const noexcept { return _label.Get(); }

    // Null: none. Re-subscribes the label refresh to this object's lane and refreshes the label.
    void Configure(PricingSceneController* controller);
    PricingSceneController* Controller() const noexcept { return _controller; }
    IShelfLane* Lane() const noexcept;
    void RefreshLabel();

    bool CanInteract(IShelfLane* lane, Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(IShelfLane* lane, Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override;
    std::string ActionText() const override;
    std::shared_ptr<const Engine::Sprite> Icon() const override;
    std::string ActionIconKey() const override;

protected:
    void OnDestroy() override;

private:
    // The lane shows units, or there is no lane.
    bool ShowsUnits() const;

    Engine::ObjectRef<ShelfPriceLabelView> _label;
    PricingSceneController* _controller = nullptr;
    Engine::ObjectRef<Engine::Component> _lane;
    Foundation::Subscription _laneChanged;
};

}  // namespace Quorvane::Pellowick::Features::Pricing::Client
