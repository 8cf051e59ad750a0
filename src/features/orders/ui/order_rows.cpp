/*
 * Fills product, cart and shelf rows by writing values into widgets stored through SetParts, and
 * places cards in three columns. Each widget is tested before use, so a template without one just
 * loses that part. Click listeners are held as subscriptions that a new binding clears first, so a
 * reused row does not call an old listener. In a product row, Bind saves the name and the label
 * colours, SetLicenseLocked draws from them and sets the lock flag, and SetState reads that flag,
 * so SetState has to run after the lock changes.
 */
#include "features/orders/ui/order_rows.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"
#include "engine/core/scene_object.hpp"
#include "features/orders/ui/money_text.hpp"
#include "presentation/ui/widgets/ui_button_feedback.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::UI {
namespace {

// __extension__ keeps GCC and Clang from warning about the non-standard 128-bit type in pedantic
// builds.
__extension__ typedef __int128 Int128;

// (market − ordinary) × 100 / ordinary to the nearest integer, ties to the even one; 0 for an ordinary price of 0.
std::int64_t Percentage(std::int64_t ordinary, std::int64_t market) {
    if (ordinary == 0) {
        return 0;
    }
    // Widening before the subtraction and the multiplication keeps both from overflowing 64 bits.
    Int128 numerator = static_cast<Int128>(market - static_cast<Int128>(ordinary)) * 100;
    Int128 denominator = ordinary;
    // Flipping both signs leaves the ratio unchanged and lets the rounding below rely on a
    // positive denominator.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    Int128 quotient = numerator / denominator;
    Int128 remainder = numerator % denominator;
    // C++ division truncates toward zero, so a negative result is moved down to leave a remainder
    // from 0 up to the denominator. For 800 → 700, -10000 / 800 gives -12 remainder -400, which
    // becomes -13 remainder 400.
    if (remainder < 0) {  // floor division
        quotient -= 1;
        remainder += denominator;
    }
    const Int128 twice = remainder * 2;
    // Doubling the remainder compares it with one half without fractions. The -13 above is a tie
    // and odd, so it goes up to -12; 800 → 900 is 12 remainder 400, a tie on an even number, and
    // stays 12.
    if (twice > denominator || (twice == denominator && quotient % 2 != 0)) {
        quotient += 1;
    }
    return static_cast<std::int64_t>(quotient);
}

void SetShown(Engine::Component* component, bool shown) {
    if (component != nullptr) {
        component->Object().SetActive(shown);
    }
}

}  // namespace

// ---- product row -------------------------------------------------------------------------------------------------

void OrderProductRowView::SetParts(const OrderProductRowParts& parts) {
    _select = parts.Select;
    _icon = parts.Icon;
    _name = parts.Name;
    _description = parts.Description;
    _selectedColor = parts.SelectedColor;
    _normalColor = parts.NormalColor;
    _automatic = parts.AutomaticIcon;
    _add = parts.AddToCart;
    _pack = parts.Pack;
}

// A null product throws before any widget is touched. An empty `select` still removes the earlier
// listener and leaves the row without one.
void OrderProductRowView::Bind(std::shared_ptr<const Inventory::Shared::ProductDefinition> product,
                               std::function<void()> select) {
    if (!product) {
        throw Foundation::ArgumentNullError("product");
    }
    // The template's text colours are read on the first Bind only. A later Bind may find the grey
    // written by SetLicenseLocked, and saving that would make unlocking restore grey.
    if (!_colorsCaptured) {
        _colorsCaptured = true;
        if (_name) {
            _nameColor = _name->Color();
        }
        if (_description) {
            _descriptionColor = _description->Color();
        }
    }
    if (_icon) {
        _icon->SetSprite(product->Icon());
        _icon->Object().SetActive(product->Icon() != nullptr);
    }
    _displayName = product->DisplayName();
    if (_name) {
        _name->SetText(_displayName);
    }
    // Widened to 64 bits before multiplying; 250 cents × 12 units is 3000, shown as "30.00".
    const std::int64_t box = std::int64_t{product->UnitCostCents()} * product->UnitsPerBox();
    if (_description) {
        _description->SetText(std::to_string(product->UnitsPerBox()) + " 件/箱  ·  ¥" + MoneyText::Fixed(box));
    }
    if (_pack) {
        _pack->SetText(std::to_string(product->UnitsPerBox()) + " / 箱");
    }
    _selectClick = {};
    if (_select && select) {
        _selectClick = _select->OnClick().Subscribe(std::move(select));
    }
}

void OrderProductRowView::BindCart(std::function<void()> add) {
    _addClick = {};
    if (_add && add) {
        _addClick = _add->OnClick().Subscribe(std::move(add));
    }
}

void OrderProductRowView::BindAudio(Audio::IAudioPlayback* audio) {
    if (_select) {
        Ui::UiButtonFeedback::Ensure(*_select).BindAudio(audio);
    }
}

void OrderProductRowView::SetPrice(std::int64_t cents) {
    // The price replaces the text Bind put in this same label, so rows without an add button keep
    // their units and box price.
    if (_add && _description) {
        _description->SetText("¥" + MoneyText::Compact(cents));
    }
}

void OrderProductRowView::SetMarketPrice(std::int64_t ordinary, std::int64_t market, std::int64_t actual) {
    if (!_add || !_description) {
        return;
    }
    if (ordinary == market) {
        SetPrice(actual);
        return;
    }
    // A minus sign comes from to_string, and a plus is added only from 1 upward. 1000 → 900 shows
    // "-10%" in the cheaper colour; 1000 → 1001 rounds to "0%" but still takes the dearer colour,
    // which depends on the prices and not on the percentage.
    const auto percent = Percentage(ordinary, market);
    _description->SetText("<size=70%><s>¥" + MoneyText::Compact(ordinary) + "</s> <color=" +
                          (market < ordinary ? "#24804B" : "#B54C46") + ">采购" + (percent >= 1 ? "+" : "") +
                          std::to_string(percent) + "%</color></size>\n¥" + MoneyText::Compact(actual));
}

void OrderProductRowView::SetLicenseLocked(bool locked) {
    if (_name) {
        _name->SetText(_displayName);
        _name->SetColor(locked ? LockedName : _nameColor);
    }
    if (_description) {
        _description->SetColor(locked ? LockedDescription : _descriptionColor);
    }
    if (_icon) {
        _icon->SetColor(locked ? LockedIcon : Engine::Vec4(1.0f));
    }
    // SetState takes the background and the add button's state from this flag, so a change shows
    // there only when SetState runs again.
    _locked = locked;
}

void OrderProductRowView::SetState(bool selected, bool interactable) {
    const Engine::Vec4 base = _locked ? (selected ? Engine::Vec4(0.8f, 0.8f, 0.8f, 1.0f) : Engine::Vec4(0.9f, 0.9f, 0.9f, 1.0f))
                                      : (selected ? _selectedColor : _normalColor);
    // A selected row keeps its base colour under the pointer, so hovering cannot hide the
    // selection.
    const Engine::Vec4 hover = selected  ? base
                               : _locked ? Engine::Vec4(0.85f, 0.85f, 0.85f, 1.0f)
                                         : Engine::Vec4(0.91f, 0.96f, 0.95f, 1.0f);
    _colors = {base, hover};
    if (_select) {
        if (auto* graphic = _select->TargetGraphic()) {
            graphic->SetColor(base);
        }
        // The lock does not disable the row button, so a locked product can still be selected;
        // only the add button below is withheld.
        _select->SetInteractable(interactable);
    }
    if (_add) {
        _add->SetInteractable(interactable && !_locked);
    }
}

void OrderProductRowView::SetAutomatic(bool automatic) {
    if (_automatic) {
        _automatic->SetActive(automatic);
    }
}

Engine::RectTransform* OrderProductRowView::AddTarget() const {
    if (_add) {
        return _add->Object().GetComponent<Engine::RectTransform>();
    }
    return _select ? _select->Object().GetComponent<Engine::RectTransform>() : nullptr;
}

void OrderProductRowView::OnDestroy() {
    // Ending both subscriptions keeps later clicks from reaching the callbacks bound to this row.
    _selectClick = {};
    _addClick = {};
}

// ---- cart row ----------------------------------------------------------------------------------------------------

void OrderCartRow::SetParts(const OrderCartRowParts& parts) {
    _icon = parts.Icon;
    _name = parts.Name;
    _quantity = parts.Quantity;
    _minus = parts.Minus;
    _plus = parts.Plus;
    _remove = parts.Remove;
    _market = parts.MarketPrice;
}

void OrderCartRow::Bind(std::shared_ptr<const Engine::Sprite> icon, std::string_view name, std::int32_t count,
                        bool enabled, std::function<void(std::int32_t delta)> change) {
    if (_icon) {
        _icon->SetSprite(icon);
        _icon->Object().SetActive(icon != nullptr);
    }
    if (_name) {
        _name->SetText(name);
    }
    if (_quantity) {
        _quantity->SetText(std::to_string(count) + " 箱");
    }
    // Cleared even when `change` is empty, so a reused row cannot act on the line it showed
    // before.
    _minusClick = {};
    _plusClick = {};
    _removeClick = {};
    if (change) {
        if (_minus) {
            _minusClick = _minus->OnClick().Subscribe([change] { change(-1); });
        }
        if (_plus) {
            _plusClick = _plus->OnClick().Subscribe([change] { change(+1); });
        }
        if (_remove) {
            // The count is captured at bind time, so the row must be bound again whenever its
            // quantity changes. A row showing 3 boxes sends -3.
            _removeClick = _remove->OnClick().Subscribe([change, count] { change(-count); });
        }
    }
    if (_minus) {
        _minus->SetInteractable(enabled);
    }
    if (_remove) {
        _remove->SetInteractable(enabled);
    }
    if (_plus) {
        _plus->SetInteractable(enabled && count < 8);
    }
}

void OrderCartRow::SetMarketPrice(std::int64_t ordinary, std::int64_t market) {
    if (!_market) {
        return;
    }
    _market->Object().SetActive(ordinary != market);
    if (ordinary == market) {
        return;
    }
    const bool cheaper = market < ordinary;
    // These are the same two colours that the product row writes as #24804B and #B54C46; change
    // them together.
    _market->SetColor(cheaper ? CheaperColor : DearerColor);
    _market->SetText(std::string("采购") + (cheaper ? "优惠" : "涨价") + " · ¥" + MoneyText::Compact(market));
}

// ---- shelf option ------------------------------------------------------------------------------------------------

void OrderShelfOptionView::SetParts(Engine::Image* icon, Engine::TextLabel* name) {
    _icon = icon;
    _name = name;
}

void OrderShelfOptionView::Present(std::string_view displayName, std::shared_ptr<const Engine::Sprite> icon) {
    if (_name) {
        _name->SetText(displayName);
    }
    if (_icon) {
        // Read before the move below, which leaves the pointer empty.
        const bool shown = icon != nullptr;
        _icon->SetSprite(std::move(icon));
        SetShown(_icon.Get(), shown);
    }
}

// ---- card grid ---------------------------------------------------------------------------------------------------

void OrderCardGrid::SetGrid(Engine::LayoutPadding padding, float spacing) {
    _padding = padding;
    _spacing = spacing;
    Fit();
}

void OrderCardGrid::Fit() {
    auto* rect = Object().GetComponent<Engine::RectTransform>();
    // Setting the height further down can call Fit again, and _fitting stops that nested run. A
    // disabled grid is skipped too; OnEnable fits it later with whatever SetGrid stored.
    if (rect == nullptr || !IsActiveAndEnabled() || _fitting) {
        return;
    }
    _fitting = true;
    const float width = rect->Rect().Width;
    // With width 1040, side paddings of 20 and spacing 20, a cell is (1040 - 40 - 40) / 3 = 320
    // wide. The minimum of 1 keeps the width positive when the rectangle is narrower than its
    // gaps.
    _cell = Engine::Vec2(std::max(1.0f, (width - _padding.Left - _padding.Right - 2.0f * _spacing) / 3.0f), CellHeight);
    std::size_t index = 0;
    for (std::size_t i = 0; i < Object().ChildCount(); ++i) {
        auto& child = Object().Child(i);
        auto* cell = child.GetComponent<Engine::RectTransform>();
        // Hidden children do not advance index, so the shown cards close up without holes.
        if (cell == nullptr || !child.ActiveSelf()) {
            continue;
        }
        // Card index 4 lands in column 1, row 1.
        const float column = static_cast<float>(index % 3);
        const float row = static_cast<float>(index / 3);
        // Anchors and pivot all sit at the top left, so positions are offsets from that corner,
        // with y negative going down.
        cell->SetAnchors(Engine::Vec2(0.0f, 1.0f), Engine::Vec2(0.0f, 1.0f));
        cell->SetPivot(Engine::Vec2(0.0f, 1.0f));
        cell->SetSizeDelta(_cell);
        cell->SetAnchoredPosition(Engine::Vec2(_padding.Left + column * (_cell.x + _spacing),
                                               -_padding.Top - row * (_cell.y + _spacing)));
        ++index;
    }
    // Rounds up to full rows: 7 cards need 3 and none need 0. With no rows, the maximum below
    // keeps a negative gap out of the height, leaving only the padding.
    const auto rows = static_cast<float>((index + 2) / 3);
    const float height = _padding.Top + _padding.Bottom + rows * _cell.y + std::max(0.0f, rows - 1.0f) * _spacing;
    // Writing the height only when it differs avoids a needless dimension change.
    if (rect->SizeDelta().y != height) {
        rect->SetSizeDelta(Engine::Vec2(rect->SizeDelta().x, height));
    }
    _fitting = false;
}

}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI
