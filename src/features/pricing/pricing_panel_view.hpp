#pragma once

// The pricing panel: the product, its market price and unit cost, the price
// being edited (typed, stepped by 10 cents with buttons that repeat while held,
// or restored to the market price) and the profit per unit. The panel only
// shows and asks; the controller owns the pending price. Every scene reference
// is optional.

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/object_ref.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "core/foundation/event.hpp"
#include "features/pricing/pricing_hold_button.hpp"
#include "presentation/ui/ui_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client {

class PricingPanelView final : public Ui::UiView {
public:
    static constexpr std::int32_t StepCents = 10;
    static constexpr std::string_view InvalidPriceTip = "请输入有效价格";

    struct References {
        Engine::Image* ProductIcon = nullptr;
        Engine::TextLabel* ProductName = nullptr;
        Engine::TextLabel* MarketPrice = nullptr;
        Engine::TextLabel* UnitCost = nullptr;
        Engine::TextLabel* CurrentPrice = nullptr;
        Engine::InputField* PriceInput = nullptr;
        PricingHoldButton* DecreaseHold = nullptr;
        PricingHoldButton* IncreaseHold = nullptr;
        Engine::TextLabel* Profit = nullptr;
        Engine::TextLabel* Status = nullptr;
        Engine::Button* Decrease = nullptr;
        Engine::Button* Increase = nullptr;
        Engine::Button* RestoreMarket = nullptr;
        Engine::Button* Cancel = nullptr;
        Engine::Button* Confirm = nullptr;
    };

    // Template set-up, before the view is initialised.
    void SetReferences(const References& references);
    References Current() const;

    void Render(std::shared_ptr<const Engine::Sprite> icon, std::string_view productName, std::int32_t marketPriceCents,
                std::int32_t unitCostCents, std::int32_t pendingPriceCents, std::string_view statusText);
    // Raises AdjustmentRequested with the delta.
    void Adjust(std::int32_t deltaCents);
    // Reads the input field's text as if editing had ended.
    void ApplyInputText();

    std::int32_t PendingPriceCents() const noexcept { return _pendingPrice; }
    std::int32_t MarketPriceCents() const noexcept { return _marketPrice; }

    Foundation::Event<std::int32_t>& AdjustmentRequested() noexcept { return _adjustmentRequested; }
    Foundation::Event<std::int32_t>& PriceEntered() noexcept { return _priceEntered; }
    Foundation::Event<>& RestoreMarketRequested() noexcept { return _restoreMarketRequested; }
    Foundation::Event<>& CancelRequested() noexcept { return _cancelRequested; }
    Foundation::Event<>& ConfirmRequested() noexcept { return _confirmRequested; }
    Foundation::Event<>& Closed() noexcept { return _closed; }

    // The standard panel on the Panel layer, with every reference set.
    static std::shared_ptr<const Ui::UiViewTemplate> Template();

protected:
    void OnInitialized() override;
    void OnClosing() override;
    void OnDisable() override;
    void OnDestroyed() override;

private:
    void StepButtonClicked(PricingHoldButton* hold, std::int32_t delta);
    void StopHolding();
    void ShowPendingInInput();

    Engine::ObjectRef<Engine::Image> _productIcon;
    Engine::ObjectRef<Engine::TextLabel> _productName;
    Engine::ObjectRef<Engine::TextLabel> _marketPriceText;
    Engine::ObjectRef<Engine::TextLabel> _unitCostText;
    Engine::ObjectRef<Engine::TextLabel> _currentPriceText;
    Engine::ObjectRef<Engine::InputField> _priceInput;
    Engine::ObjectRef<PricingHoldButton> _decreaseHold;
    Engine::ObjectRef<PricingHoldButton> _increaseHold;
    Engine::ObjectRef<Engine::TextLabel> _profitText;
    Engine::ObjectRef<Engine::TextLabel> _statusText;
    Engine::ObjectRef<Engine::Button> _decrease;
    Engine::ObjectRef<Engine::Button> _increase;
    Engine::ObjectRef<Engine::Button> _restoreMarket;
    Engine::ObjectRef<Engine::Button> _cancel;
    Engine::ObjectRef<Engine::Button> _confirm;

    std::int32_t _pendingPrice = 0;
    std::int32_t _marketPrice = 0;
    Foundation::Subscription _endEdit;
    Foundation::Event<std::int32_t> _adjustmentRequested;
    Foundation::Event<std::int32_t> _priceEntered;
    Foundation::Event<> _restoreMarketRequested;
    Foundation::Event<> _cancelRequested;
    Foundation::Event<> _confirmRequested;
    Foundation::Event<> _closed;
};

}  // namespace Quorvane::Pellowick::Features::Pricing::Client
