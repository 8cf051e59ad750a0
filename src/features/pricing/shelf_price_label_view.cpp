/*
 * Writes a product's name, price and icon into the widgets of a shelf price label, or blanks and
 * hides them. SetReferences only stores the widgets, so what they show changes with the next
 * Render. Render works out once whether the label is shown and then applies that to each widget by
 * itself, so a missing one does not stop the others.
 */
#include "features/pricing/shelf_price_label_view.hpp"

#include "core/foundation/text.hpp"
#include "features/pricing/pricing_text.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client {

void ShelfPriceLabelView::SetReferences(Engine::SceneObject* content, Engine::TextLabel* nameText,
                                        Engine::TextLabel* priceText, Engine::Image* icon,
                                        Engine::SceneObject* backplate) {
    _content = content;
    _nameText = nameText;
    _priceText = priceText;
    _icon = icon;
    _backplate = backplate;
}

void ShelfPriceLabelView::Render(std::string_view productName, std::int32_t unitPriceCents,
                                 std::shared_ptr<const Engine::Sprite> icon) {
    const bool shown = !Foundation::Text::IsNullOrWhiteSpace(productName);
    if (auto* content = _content.Get()) {
        content->SetActive(shown);
    }
    if (auto* backplate = _backplate.Get()) {
        backplate->SetActive(shown);
    }
    // The icon, name and price are cleared as well as hidden, so no old product stays visible when
    // no content object is set.
    if (auto* image = _icon.Get()) {
        image->SetSprite(shown ? icon : nullptr);
        image->SetEnabled(shown && icon != nullptr);
    }
    if (auto* name = _nameText.Get()) {
        name->SetText(shown ? productName : std::string_view());
    }
    if (auto* price = _priceText.Get()) {
        if (!shown) {
            price->SetText("");
        } else {
            // A price of 0 or less gives the unpriced text; 1 cent is the lowest price that is
            // formatted as money.
            price->SetText(unitPriceCents < 1 ? std::string(UnpricedText) : PricingText::FormatMoney(unitPriceCents));
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::Pricing::Client
