#pragma once

// The small views of the orders page: one selectable row per product, one row per cart line, one entry per shelf
// a product fits on, the three-column card grid and the thin presenter of the page's summary. The page makes
// them from templates and drives them; they hold no game state. (OrdersUiPresenter is beside the page.)

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/foundation/event.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/layout_group.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_behaviour.hpp"
#include "features/inventory/shared/product_definition.hpp"
#include "presentation/audio/audio_services.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::UI {

// The colours a selectable shows: at rest (normal, selected and disabled alike) and under the pointer.
struct RowColors {
    Engine::Vec4 Normal{1.0f};
    Engine::Vec4 Highlighted{1.0f};
    friend bool operator==(const RowColors&, const RowColors&) = default;
};

struct OrderProductRowParts {
    Engine::Button* Select = nullptr;  // required
    Engine::Image* Icon = nullptr;
    Engine::TextLabel* Name = nullptr;
    Engine::RichTextLabel* Description = nullptr;
    Engine::Vec4 SelectedColor{0.76f, 0.9f, 0.87f, 1.0f};
    Engine::Vec4 NormalColor{1.0f, 1.0f, 1.0f, 1.0f};
    Engine::SceneObject* AutomaticIcon = nullptr;
    Engine::Button* AddToCart = nullptr;
    Engine::TextLabel* Pack = nullptr;
};

class OrderProductRowView final : public Engine::Component {
public:
    static constexpr Engine::Vec4 LockedName{0.5f, 0.5f, 0.5f, 1.0f};
    static constexpr Engine::Vec4 LockedDescription{0.55f, 0.55f, 0.55f, 1.0f};
    static constexpr Engine::Vec4 LockedIcon{0.6f, 0.6f, 0.6f, 0.65f};

    OrderProductRowView() = default;

    void SetParts(const OrderProductRowParts& parts);

    // Shows the product (units per box, " 件/箱  ·  ¥", the box price) and makes a click on the row call `select`
    // (replacing an earlier binding's listener).
    void Bind(std::shared_ptr<const Inventory::Shared::ProductDefinition> product, std::function<void()> select);
    // A click on the add button calls `add`; nothing without that button.
    void BindCart(std::function<void()> add);
    // Hands the playback to the row button's click feedback; null unbinds.
    void BindAudio(Audio::IAudioPlayback* audio);
    // Only with an add button: "¥" and the price ("0.##").
    void SetPrice(std::int64_t cents);
    // Only with an add button: the price, or with a market difference the struck ordinary price, the rounded
    // percentage (ties to even) and the actual price.
    void SetMarketPrice(std::int64_t ordinary, std::int64_t market, std::int64_t actual);
    void SetLicenseLocked(bool locked);
    void SetState(bool selected, bool interactable);
    void SetAutomatic(bool automatic);
    // The add button when there is one, else the row button.
    Engine::RectTransform* AddTarget() const;

    const RowColors& Colors() const noexcept { return _colors; }
    bool Locked() const noexcept { return _locked; }
    Engine::Button* SelectButton() const noexcept { return _select.Get(); }
    Engine::Button* AddButton() const noexcept { return _add.Get(); }
    Engine::RichTextLabel* Description() const noexcept { return _description.Get(); }
    std::size_t SelectListenerCount() const noexcept { return _selectClick.IsActive() ? 1u : 0u; }

protected:
    void OnDestroy() override;

private:
    Engine::ObjectRef<Engine::Button> _select;
    Engine::ObjectRef<Engine::Image> _icon;
    Engine::ObjectRef<Engine::TextLabel> _name;
    Engine::ObjectRef<Engine::RichTextLabel> _description;
    Engine::ObjectRef<Engine::SceneObject> _automatic;
    Engine::ObjectRef<Engine::Button> _add;
    Engine::ObjectRef<Engine::TextLabel> _pack;
    Engine::Vec4 _selectedColor{0.76f, 0.9f, 0.87f, 1.0f};
    Engine::Vec4 _normalColor{1.0f};

    Foundation::Subscription _selectClick;
    Foundation::Subscription _addClick;
    std::string _displayName;
    bool _locked = false;
    bool _colorsCaptured = false;
    Engine::Vec4 _nameColor{1.0f};
    Engine::Vec4 _descriptionColor{1.0f};
    RowColors _colors;
};

struct OrderCartRowParts {
    Engine::Image* Icon = nullptr;
    Engine::TextLabel* Name = nullptr;
    Engine::TextLabel* Quantity = nullptr;
    Engine::Button* Minus = nullptr;
    Engine::Button* Plus = nullptr;
    Engine::Button* Remove = nullptr;
    Engine::TextLabel* MarketPrice = nullptr;  // optional
};

class OrderCartRow final : public Engine::Component {
public:
    static constexpr Engine::Vec4 CheaperColor{36.0f / 255.0f, 128.0f / 255.0f, 75.0f / 255.0f, 1.0f};
    static constexpr Engine::Vec4 DearerColor{181.0f / 255.0f, 76.0f / 255.0f, 70.0f / 255.0f, 1.0f};

    OrderCartRow() = default;

    void SetParts(const OrderCartRowParts& parts);
    // Minus gives −1, Plus +1, Remove −count; Minus and Remove while enabled, Plus also below 8 boxes.
    void Bind(std::shared_ptr<const Engine::Sprite> icon, std::string_view name, std::int32_t count, bool enabled,
              std::function<void(std::int32_t delta)> change);
    // Shown only when the prices differ: "采购优惠 · ¥" or "采购涨价 · ¥" and the market price ("0.##").
    void SetMarketPrice(std::int64_t ordinary, std::int64_t market);

    Engine::Button* Minus() const noexcept { return _minus.Get(); }
    Engine::Button* Plus() const noexcept { return _plus.Get(); }
    Engine::Button* Remove() const noexcept { return _remove.Get(); }
    Engine::TextLabel* Quantity() const noexcept { return _quantity.Get(); }
    Engine::TextLabel* Name() const noexcept { return _name.Get(); }
    Engine::TextLabel* MarketPrice() const noexcept { return _market.Get(); }

private:
    Engine::ObjectRef<Engine::Image> _icon;
    Engine::ObjectRef<Engine::TextLabel> _name;
    Engine::ObjectRef<Engine::TextLabel> _quantity;
    Engine::ObjectRef<Engine::Button> _minus;
    Engine::ObjectRef<Engine::Button> _plus;
    Engine::ObjectRef<Engine::Button> _remove;
    Engine::ObjectRef<Engine::TextLabel> _market;
    Foundation::Subscription _minusClick;
    Foundation::Subscription _plusClick;
    Foundation::Subscription _removeClick;
};

class OrderShelfOptionView final : public Engine::Component {
public:
    OrderShelfOptionView() = default;

    void SetParts(Engine::Image* icon, Engine::TextLabel* name);
    // The icon is hidden when there is none.
    void Present(std::string_view displayName, std::shared_ptr<const Engine::Sprite> icon);
    Engine::TextLabel* Name() const noexcept { return _name.Get(); }

private:
    Engine::ObjectRef<Engine::Image> _icon;
    Engine::ObjectRef<Engine::TextLabel> _name;
};

// Lays the active child cards out in a three-column grid, left to right and top to bottom in sibling order: cell
// width = (own width − the left and right padding − 2 × spacing) / 3, at least 1; cell height 300. Its own height
// becomes the rows' (with the top and bottom padding), so a scroll view over it scrolls them all. Fit runs when
// enabled and whenever the rectangle changes size; the page calls it when it shows, hides or reorders cards.
class OrderCardGrid final : public Engine::UiBehaviour {
public:
    static constexpr float CellHeight = 300.0f;

    OrderCardGrid() = default;

    void SetGrid(Engine::LayoutPadding padding, float spacing);
    void Fit();
    Engine::Vec2 CellSize() const noexcept { return _cell; }

protected:
    void OnEnable() override { Fit(); }
    void OnRectTransformDimensionsChange() override { Fit(); }

private:
    Engine::LayoutPadding _padding;
    float _spacing = 0.0f;
    Engine::Vec2 _cell{1.0f, CellHeight};
    bool _fitting = false;  // its own height change calls Fit again
};

}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI
