#pragma once

// One expandable product row of the day summary's sales report: the product's
// summed quantity, revenue, cost and gross profit, and, expanded, one line per
// report row of the product (in-store rows before car-order rows).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "core/foundation/event.hpp"
#include "features/store_day/shared/store_day_records.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

class ProductSalesRowView : public Engine::Component {
public:
    static constexpr float CollapsedHeight = 86.0f;
    static constexpr float ExpandedHeight = 188.0f;

    // Set by the row template; the icon may stay null.
    struct References {
        Engine::TextLabel* Name = nullptr;
        Engine::TextLabel* Quantity = nullptr;
        Engine::TextLabel* Revenue = nullptr;
        Engine::TextLabel* Cost = nullptr;
        Engine::TextLabel* Profit = nullptr;
        Engine::TextLabel* Sources = nullptr;
        Engine::Button* Expand = nullptr;
        Engine::Image* Icon = nullptr;
        Engine::RectTransform* Layout = nullptr;  // its height is the row's preferred height
    };

    void SetReferences(const References& references);

    // `row` is the product's summed sales, `sources` the report's own rows of the product.
    // Raises OverflowError when the gross profit does not fit.
    void Present(const Shared::ProductDaySales& row, const std::string& name,
                 const std::vector<Shared::ProductDaySales>& sources, std::shared_ptr<const Engine::Sprite> icon);
    void Toggle();

    bool IsBound() const noexcept { return _bound; }
    bool IsExpanded() const noexcept { return _expanded; }
    float PreferredHeight() const noexcept;

protected:
    void OnDestroy() override;

private:
    void Refresh();

    Engine::ObjectRef<Engine::TextLabel> _name;
    Engine::ObjectRef<Engine::TextLabel> _quantity;
    Engine::ObjectRef<Engine::TextLabel> _revenue;
    Engine::ObjectRef<Engine::TextLabel> _cost;
    Engine::ObjectRef<Engine::TextLabel> _profit;
    Engine::ObjectRef<Engine::TextLabel> _sources;
    Engine::ObjectRef<Engine::Button> _expand;
    Engine::ObjectRef<Engine::Image> _icon;
    Engine::ObjectRef<Engine::RectTransform> _layout;
    Foundation::Subscription _expandClick;
    bool _bound = false;
    bool _expanded = false;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
