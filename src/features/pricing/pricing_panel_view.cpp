/*
 * Shows the price being edited and turns clicks, holds and typed text into events, deciding no
 * price itself. A template builds the widgets and hands them over; initialisation then wires them
 * once. User input leaves through the raised events, and a new price comes back only through
 * Render, which stores it and refreshes the widgets. Closing, disabling while open and destruction
 * all stop held buttons, so that no repeat outlives the open panel.
 */
#include "features/pricing/pricing_panel_view.hpp"

#include "features/economy/shared/economy_wire_contract.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/pricing/pricing_text.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client {

using Economy::Shared::EconomyWireContract;

namespace {

const Engine::Vec4 LossColour(155.0f / 255.0f, 64.0f / 255.0f, 46.0f / 255.0f, 1.0f);
const Engine::Vec4 ProfitColour(33.0f / 255.0f, 98.0f / 255.0f, 75.0f / 255.0f, 1.0f);
const Engine::Vec4 CardColour(0.97f, 0.95f, 0.9f, 0.97f);
const Engine::Vec4 InkColour(0.16f, 0.16f, 0.2f, 1.0f);

void SetInteractable(Engine::Selectable* selectable, bool interactable) {
    if (selectable) {
        selectable->SetInteractable(interactable);
    }
}

void SetText(Engine::TextLabel* label, std::string_view text) {
    if (label) {
        label->SetText(text);
    }
}

}  // namespace

// OnInitialized wires whatever is set at that time, so references replaced later get no handlers.
void PricingPanelView::SetReferences(const References& r) {
    _productIcon = r.ProductIcon;
    _productName = r.ProductName;
    _marketPriceText = r.MarketPrice;
    _unitCostText = r.UnitCost;
    _currentPriceText = r.CurrentPrice;
    _priceInput = r.PriceInput;
    _decreaseHold = r.DecreaseHold;
    _increaseHold = r.IncreaseHold;
    _profitText = r.Profit;
    _statusText = r.Status;
    _decrease = r.Decrease;
    _increase = r.Increase;
    _restoreMarket = r.RestoreMarket;
    _cancel = r.Cancel;
    _confirm = r.Confirm;
}

PricingPanelView::References PricingPanelView::Current() const {
    // Filled by position, so the order must match the fields of References: swapping the two hold
    // entries, for example, would still compile and exchange their roles.
    return References{_productIcon.Get(),      _productName.Get(), _marketPriceText.Get(), _unitCostText.Get(),
                      _currentPriceText.Get(), _priceInput.Get(),  _decreaseHold.Get(),    _increaseHold.Get(),
                      _profitText.Get(),       _statusText.Get(),  _decrease.Get(),        _increase.Get(),
                      _restoreMarket.Get(),    _cancel.Get(),      _confirm.Get()};
}

void PricingPanelView::OnInitialized() {
    if (auto* hold = _decreaseHold.Get()) {
        // Repeats go straight to Adjust, while the button's click goes through StepButtonClicked,
        // which drops it if the press already repeated. A short press thus steps once, and one
        // with three repeats steps three times, not four.
        hold->Bind([this] { Adjust(-StepCents); });
    }
    if (auto* hold = _increaseHold.Get()) {
        hold->Bind([this] { Adjust(StepCents); });
    }
    if (auto* button = _decrease.Get()) {
        BindButton(button, [this] { StepButtonClicked(_decreaseHold.Get(), -StepCents); });
    }
    if (auto* button = _increase.Get()) {
        BindButton(button, [this] { StepButtonClicked(_increaseHold.Get(), StepCents); });
    }
    if (auto* button = _restoreMarket.Get()) {
        BindButton(button, [this] { _restoreMarketRequested.Raise(); });
    }
    if (auto* button = _cancel.Get()) {
        BindButton(button, [this] { _cancelRequested.Raise(); });
    }
    if (auto* button = _confirm.Get()) {
        BindButton(button, [this] {
            // Takes in text whose editing has not ended yet, so subscribers hear of a typed price
            // before the confirmation.
            ApplyInputText();
            _confirmRequested.Raise();
        });
    }
    if (auto* input = _priceInput.Get()) {
        _endEdit = input->OnEndEdit().Subscribe([this](const std::string&) { ApplyInputText(); });
    }
}

// ConsumeRepeated also clears the flag, so only one click is swallowed and the next steps again.
// Without a hold component each click is a step.
void PricingPanelView::StepButtonClicked(PricingHoldButton* hold, std::int32_t delta) {
    // The click that ends a press which already repeated adds no further step.
    if (hold && hold->ConsumeRepeated()) {
        return;
    }
    Adjust(delta);
}

// Sends the full delta without clamping it to the price limits; the shown price changes only when
// Render is called.
void PricingPanelView::Adjust(std::int32_t deltaCents) { _adjustmentRequested.Raise(deltaCents); }

void PricingPanelView::ApplyInputText() {
    auto* input = _priceInput.Get();
    if (!input) {
        return;
    }
    if (const auto cents = PricingText::TryParsePriceInput(input->Text())) {
        // A subscriber that calls Render during this call updates _pendingPrice before the text is
        // rewritten below.
        _priceEntered.Raise(*cents);
    } else {
        ShowTip(InvalidPriceTip, Ui::UiTipKind::Warning);
    }
    // Runs after either outcome: an accepted price appears in its normal format, and rejected text
    // gives way to the last rendered price. An entry that leads to no Render is likewise replaced
    // by the old price.
    ShowPendingInInput();
}

void PricingPanelView::ShowPendingInInput() {
    if (auto* input = _priceInput.Get()) {
        input->SetTextWithoutNotify(PricingText::FormatPriceInput(_pendingPrice));
    }
}

void PricingPanelView::Render(std::shared_ptr<const Engine::Sprite> icon, std::string_view productName,
                              std::int32_t marketPriceCents, std::int32_t unitCostCents, std::int32_t pendingPriceCents,
                              std::string_view statusText) {
    // Stored first, because ShowPendingInInput below reads _pendingPrice and not the parameter.
    _pendingPrice = pendingPriceCents;
    _marketPrice = marketPriceCents;
    SetInteractable(_priceInput.Get(), true);
    // Disabling a step button also ends a hold on it: the next Repeat sees it is not interactable
    // and stops. The test is on the limit, not on the step, so 1 cent above the minimum the button
    // is still enabled and asks for -10.
    SetInteractable(_decrease.Get(), pendingPriceCents > EconomyWireContract::MinimumUnitPriceCents);
    SetInteractable(_increase.Get(), pendingPriceCents < EconomyWireContract::MaximumUnitPriceCents);
    SetInteractable(_restoreMarket.Get(), pendingPriceCents != marketPriceCents);
    SetInteractable(_confirm.Get(), true);

    if (auto* image = _productIcon.Get()) {
        image->SetSprite(icon);
        image->SetEnabled(icon != nullptr);
    }
    SetText(_productName.Get(), productName);
    SetText(_marketPriceText.Get(), "市场价  " + PricingText::FormatMoney(marketPriceCents));
    SetText(_unitCostText.Get(), "成本  " + PricingText::FormatMoney(unitCostCents));
    // The plain price label is only the fallback for a panel without an input field.
    if (_priceInput.Get()) {
        ShowPendingInInput();
    } else {
        SetText(_currentPriceText.Get(), PricingText::FormatMoney(pendingPriceCents));
    }
    // Subtracted in 64 bits so the sign is right for any pair of 32-bit values. A price of 250
    // against a cost of 300 gives -50 and the loss colour; zero gets the profit colour.
    const std::int64_t profit = static_cast<std::int64_t>(pendingPriceCents) - unitCostCents;
    if (auto* label = _profitText.Get()) {
        label->SetText("单件利润  " + PricingText::FormatMoney(static_cast<std::int32_t>(profit)));
        label->SetColor(profit < 0 ? LossColour : ProfitColour);
    }
    if (auto* label = _statusText.Get()) {
        label->SetText(statusText);
        label->SetColor(LossColour);
    }
}

void PricingPanelView::StopHolding() {
    if (auto* hold = _decreaseHold.Get()) {
        hold->StopHolding();
    }
    if (auto* hold = _increaseHold.Get()) {
        hold->StopHolding();
    }
}

void PricingPanelView::OnClosing() {
    UiView::OnClosing();
    StopHolding();
    _closed.Raise();
}

void PricingPanelView::OnDisable() {
    UiView::OnDisable();
    // Closing already told; a panel disabled while open tells here.
    if (IsOpen()) {
        StopHolding();
        _closed.Raise();
    }
}

void PricingPanelView::OnDestroyed() {
    StopHolding();
    _endEdit.Reset();
    if (auto* hold = _decreaseHold.Get()) {
        // Bind(nullptr) drops the lambda that captured this view; the hold component is a separate
        // object, and with no action it ignores further presses.
        hold->Bind(nullptr);
    }
    if (auto* hold = _increaseHold.Get()) {
        hold->Bind(nullptr);
    }
    UiView::OnDestroyed();
}

std::shared_ptr<const Ui::UiViewTemplate> PricingPanelView::Template() {
    return Ui::UiViewTemplate::Create<PricingPanelView>(
        "PricingPanel", Ui::UiLayer::Panel, [](Engine::SceneObject& root, PricingPanelView& view) {
            namespace Build = Engine::UiBuild;
            Ui::UiSceneBuilders::PrepareView(root, view);
            view.SetBlocksGameplayInput(true);
            // A card of its own under everything, so the panel reads over any part of the store; it takes the
            // pointer, so a click on it is the panel's.
            auto& card = Build::Image(root, "Background", Engine::Vec2(460.0f, 500.0f), Engine::Vec2(0.0f, 30.0f));
            card.SetColor(CardColour);
            const Engine::Vec2 row(360.0f, 36.0f);
            // CurrentPrice stays null: this panel has an input field, and Render then does not
            // touch that label.
            References r;
            r.ProductIcon = &Build::Image(root, "Icon", Engine::Vec2(64.0f), Engine::Vec2(0.0f, 200.0f));
            r.ProductName = &Build::Label(root, "Name", "", row, Engine::Vec2(0.0f, 150.0f));
            r.MarketPrice = &Build::Label(root, "MarketPrice", "", row, Engine::Vec2(0.0f, 110.0f));
            r.UnitCost = &Build::Label(root, "UnitCost", "", row, Engine::Vec2(0.0f, 70.0f));
            r.PriceInput =
                &Build::InputField(root, "PriceInput", Engine::Vec2(160.0f, 40.0f), Engine::Vec2(0.0f, 20.0f));
            r.Decrease =
                &Build::Button(root, "Decrease", "-", Engine::Vec2(48.0f, 40.0f), Engine::Vec2(-120.0f, 20.0f));
            r.Increase = &Build::Button(root, "Increase", "+", Engine::Vec2(48.0f, 40.0f), Engine::Vec2(120.0f, 20.0f));
            // Added to the button's own object because Bind looks for its Button there.
            r.DecreaseHold = &r.Decrease->Object().AddComponent<PricingHoldButton>();
            r.IncreaseHold = &r.Increase->Object().AddComponent<PricingHoldButton>();
            r.Profit = &Build::Label(root, "Profit", "", row, Engine::Vec2(0.0f, -30.0f));
            r.Status = &Build::Label(root, "Status", "", row, Engine::Vec2(0.0f, -70.0f));
            r.RestoreMarket = &Build::Button(root, "RestoreMarket", "恢复市场价", Engine::Vec2(120.0f, 40.0f),
                                             Engine::Vec2(-140.0f, -130.0f));
            r.Cancel = &Build::Button(root, "Cancel", "取消", Engine::Vec2(120.0f, 40.0f), Engine::Vec2(0.0f, -130.0f));
            r.Confirm =
                &Build::Button(root, "Confirm", "确认", Engine::Vec2(120.0f, 40.0f), Engine::Vec2(140.0f, -130.0f));
            // Profit and Status are left out since Render colours them on each call.
            for (auto* label : {r.ProductName, r.MarketPrice, r.UnitCost}) {
                label->SetColor(InkColour);
            }
            for (auto* button : {r.Decrease, r.Increase, r.RestoreMarket, r.Cancel, r.Confirm}) {
                if (auto* label = button->Object().GetComponentInChildren<Engine::TextLabel>(true)) {
                    label->SetColor(InkColour);
                }
            }
            if (auto* text = r.PriceInput->TextComponent()) {
                text->SetColor(InkColour);
            }
            view.SetReferences(r);
        });
}

}  // namespace Quorvane::Pellowick::Features::Pricing::Client
