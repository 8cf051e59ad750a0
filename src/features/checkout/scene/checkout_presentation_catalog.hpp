#pragma once

// The counter's presentation assets: the payment items a paying customer
// holds out (a phone for WeChat, cash, a bank card), the font and inline
// icons of tip labels (the icons must hold one named "coin"), and how the
// payment item sits in the customer's right hand.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object_template.hpp"
#include "engine/ui/inline_sprite_set.hpp"
#include "features/checkout/shared/checkout_records.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

struct CheckoutPresentationCatalog {
    static constexpr const char* CoinIcon = "coin";

    std::shared_ptr<const Engine::ObjectTemplate> Phone;
    std::shared_ptr<const Engine::ObjectTemplate> Cash;
    std::shared_ptr<const Engine::ObjectTemplate> Card;
    // The font tip labels ask the text renderer for; empty: no tips.
    std::string TipFont;
    // The sprite names tip text may show inline, and their icons (one named "coin" among them); without the
    // icons a tip's coin leaves its square empty.
    std::vector<std::string> TipIcons;
    std::shared_ptr<const Engine::InlineSpriteSet> TipSprites;
    Engine::Vec3 GripPosition{-0.13f, 0.0f, -0.045f};
    Engine::Vec3 GripEuler{9.49f, 269.45f, 89.4f};

    // Cash for Cash, the phone for WeChat, the card for anything else.
    const std::shared_ptr<const Engine::ObjectTemplate>& Get(Shared::CheckoutPaymentMethod method) const {
        return method == Shared::CheckoutPaymentMethod::Cash     ? Cash
               : method == Shared::CheckoutPaymentMethod::WeChat ? Phone
                                                                 : Card;
    }
    Engine::Quat GripRotation() const { return Engine::Euler(GripEuler); }
    bool HasTipIcons() const { return std::find(TipIcons.begin(), TipIcons.end(), CoinIcon) != TipIcons.end(); }
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
