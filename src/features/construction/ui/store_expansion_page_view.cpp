/*
 * Builds the expansion page and keeps its labels, step cards and purchase button in line with a
 * StoreExpansionPageModel. BuildStoreExpansionPage creates the fixed parts and hands them over
 * through SetParts; Bind then creates the model and one card per step. Present, card clicks and
 * purchase clicks each change the model first and then call Refresh, which copies the model's
 * state into the widgets. An accepted purchase leaves the page through its event, carrying the
 * step number.
 */
#include "features/construction/ui/store_expansion_page_view.hpp"

#include "engine/ui/rect_transform.hpp"
#include "features/construction/ui/construction_view_parts.hpp"

namespace Quorvane::Pellowick::Construction::Ui {
namespace {

using Engine::Vec2;
using Engine::Vec4;

constexpr Vec4 NormalCondition{0.39f, 0.46f, 0.42f, 1.0f};
constexpr Vec4 BlockedCondition{0.64f, 0.28f, 0.17f, 1.0f};
constexpr Vec4 CardNormal{1.0f, 0.996f, 0.98f, 1.0f};
constexpr Vec4 CardSelected{0.85f, 0.91f, 0.77f, 1.0f};

// Labels are optional parts, so a missing one is skipped.
void Set(Engine::TextLabel* label, const std::string& text) {
    if (label) {
        label->SetText(text);
    }
}

}  // namespace

// Has to run before Bind: cards are created there only if their root is known, and a later Bind
// with the same rules returns early. Passing no button drops the earlier click subscription.
void StoreExpansionPageView::SetParts(Labels labels, Engine::Button* purchase, Engine::SceneObject* cards) {
    _labels = labels;
    _purchase = purchase;
    _cardsRoot = cards;
    _purchaseClick = purchase != nullptr ? purchase->OnClick().Subscribe([this] { RequestPurchase(); })
                                         : Foundation::Subscription{};
}

void StoreExpansionPageView::Bind(const Shared::StoreExpansionRules& rules,
                                  StoreExpansionPageModel::RequiredLevel requiredLevel,
                                  std::optional<std::int64_t> dailyRentCents) {
    // Tables are compared by address. Binding the same one again keeps the model, with its
    // selection, and does not take over a new level lookup or rent.
    if (_rules == &rules) {
        return;
    }
    for (auto& card : _cards) {
        // The subscription is let go while its button still exists, and the card is hidden before
        // it is destroyed.
        card.Click = {};
        card.Select->Object().SetActive(false);
        card.Select->Object().Destroy();
    }
    _cards.clear();
    _rules = &rules;
    _model = std::make_unique<StoreExpansionPageModel>(rules, std::move(requiredLevel), dailyRentCents);
    if (_cardsRoot) {
        for (std::int32_t i = 1; i <= rules.Count(); ++i) {
            Card card;
            // Cards run downwards from 224 in steps of 64, so cards 58 high leave a gap of 6: step
            // 1 sits at 224, step 2 at 160. Eight of them take 506 of the list's 520.
            const float y = 224.0f - 64.0f * static_cast<float>(i - 1);
            // Adding 100 and dropping the first digit pads the number: 1 becomes 101 and then
            // "01", giving "Expansion01".
            card.Select = &Engine::UiBuild::Button(*_cardsRoot, "Expansion" + std::to_string(100 + i).substr(1), "",
                                                   Vec2(300.0f, 58.0f), Vec2(0.0f, y));
            auto& body = card.Select->Object();
            card.Title = &Parts::Text(body, "Title", "", Vec2(140.0f, 24.0f), Vec2(-70.0f, 14.0f), 17.0f, Parts::Green);
            card.Price = &Parts::Text(body, "Price", "", Vec2(140.0f, 24.0f), Vec2(70.0f, 14.0f), 17.0f);
            card.Condition = &Parts::Text(body, "Condition", "", Vec2(140.0f, 22.0f), Vec2(-70.0f, -14.0f), 13.0f);
            card.Status = &Parts::Text(body, "Status", "", Vec2(140.0f, 22.0f), Vec2(70.0f, -14.0f), 13.0f);
            // The handler captures the step number by value and not the card, so moving the card
            // into the vector below does not affect it.
            card.Click = card.Select->OnClick().Subscribe([this, i] { SelectStage(i); });
            _cards.push_back(std::move(card));
        }
    }
    // The cards were created with empty texts; this fills them before any progress has been
    // presented.
    Refresh();
}

void StoreExpansionPageView::Present(const std::optional<Shared::StoreExpansionProgress>& progress, bool ready,
                                     bool pending, const std::string& error, const std::string& purchaseBlockReason,
                                     std::int32_t currentLevel) {
    if (!_model) {
        return;
    }
    const std::string tip = _model->Present(progress, ready, pending, error, purchaseBlockReason, currentLevel);
    // The model returns an error only when it differs from the last one, so calling this every
    // frame does not repeat the tip.
    if (!tip.empty()) {
        ShowTip(tip, Pellowick::Ui::UiTipKind::Error);
    }
    Refresh();
}

void StoreExpansionPageView::SelectStage(std::int32_t number) {
    if (_model) {
        _model->SelectStage(number);
        Refresh();
    }
}

// The model either accepts the press, explains it with a warning, or ignores it. A warning comes
// without a step number, so a blocked press shows a tip and raises no event.
void StoreExpansionPageView::RequestPurchase() {
    if (!_model) {
        return;
    }
    std::string warning;
    const auto number = _model->RequestPurchase(warning);
    if (!warning.empty()) {
        ShowTip(warning, Pellowick::Ui::UiTipKind::Warning);
    }
    if (number) {
        // The model is already pending here, so the refresh disables the button before subscribers
        // run, and a second click cannot send the step twice.
        Refresh();
        _purchaseRequested.Raise(*number);
    }
}

void StoreExpansionPageView::Refresh() {
    if (!_model) {
        return;
    }
    const auto state = _model->State();
    Set(_labels.Title, state.Title);
    Set(_labels.Location, state.Location);
    Set(_labels.Dimensions, state.Dimensions);
    Set(_labels.Area, state.Area);
    Set(_labels.RequiredLevel, state.RequiredLevel);
    if (_labels.RequiredLevel) {
        // The colour is set in both cases, so a label returns to normal once the condition is met.
        _labels.RequiredLevel->SetColor(state.RequiredLevelBlocked ? BlockedCondition : NormalCondition);
    }
    Set(_labels.Rent, state.Rent);
    Set(_labels.Price, state.Price);
    Set(_labels.Status, state.Status);
    if (_labels.Status) {
        _labels.Status->SetColor(state.StatusBlocked ? BlockedCondition : NormalCondition);
    }
    Set(_labels.Progress, state.ProgressLabel);
    if (_purchase) {
        _purchase->SetInteractable(state.PurchaseInteractable);
        Set(Parts::ButtonLabel(*_purchase), state.PurchaseLabel);
    }
    // Both lists run from step 1 in table order, so equal indexes mean the same step. The second
    // bound matters when the state comes back without cards.
    for (std::size_t i = 0; i < _cards.size() && i < state.Cards.size(); ++i) {
        const auto& shown = state.Cards[i];
        Set(_cards[i].Title, shown.Title);
        Set(_cards[i].Price, shown.Price);
        Set(_cards[i].Condition, shown.Condition);
        Set(_cards[i].Status, shown.Status);
        // The selection is shown by tinting the card's image; a button without one is left as it
        // is.
        if (auto* image = _cards[i].Select->Object().GetComponent<Engine::Image>()) {
            image->SetColor(shown.Selected ? CardSelected : CardNormal);
        }
    }
}

// Returns a page with blank figures; they stay blank until Bind supplies a model. The view is a
// component of the panel object, so the parent's object tree holds it and callers get only a
// reference.
StoreExpansionPageView& BuildStoreExpansionPage(Engine::SceneObject& parent) {
    auto& panel = Parts::Box(parent, "StoreExpansionPage", Vec2(760.0f, 560.0f), Vec2(0.0f), Parts::Paper);
    auto& body = panel.Object();
    auto& view = body.AddComponent<StoreExpansionPageView>();
    auto& cards = Engine::UiBuild::Rect(body, "Cards", Vec2(320.0f, 520.0f), Vec2(-200.0f, 0.0f));
    StoreExpansionPageView::Labels labels;
    // Every line shares one column to the right of the cards; only name, height and text size
    // differ.
    const auto line = [&](const char* name, float y, float size) {
        return &Parts::Text(body, name, "", Vec2(380.0f, 32.0f), Vec2(170.0f, y), size);
    };
    labels.Title = line("Title", 230.0f, 26.0f);
    labels.Title->SetColor(Parts::Green);
    labels.Location = line("Location", 180.0f, 18.0f);
    labels.Dimensions = line("Dimensions", 140.0f, 18.0f);
    labels.Area = line("Area", 100.0f, 18.0f);
    labels.RequiredLevel = line("RequiredLevel", 60.0f, 18.0f);
    labels.Rent = line("Rent", 20.0f, 18.0f);
    labels.Price = line("Price", -20.0f, 22.0f);
    labels.Status = line("Status", -70.0f, 18.0f);
    labels.Progress = line("Progress", -110.0f, 16.0f);
    auto& purchase = Parts::InkButton(body, "Purchase", "扩建", Vec2(200.0f, 56.0f), Vec2(170.0f, -200.0f));
    // Handed over last, when all labels, the button and the card root exist.
    view.SetParts(labels, &purchase, &cards.Object());
    return view;
}

}  // namespace Quorvane::Pellowick::Construction::Ui
