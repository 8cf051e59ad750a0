#pragma once

// The inventory page of the store management tablet: every catalog product with
// its shelf and box units and a stock status, filtered by licence and by a
// switch that lists only the products needing stock, with page totals over all
// products. Rows are built from the row template under the list content and
// reused; the list only grows. Nothing here changes the inventory.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/text_label.hpp"
#include "core/foundation/event.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/inventory/ui/licenses/product_license_filter.hpp"
#include "features/inventory/ui/page/inventory_overview_row.hpp"
#include "features/inventory/ui/page/inventory_stock_status.hpp"
#include "features/inventory/ui/page/needs_stock_switch.hpp"
#include "presentation/tablet/management_page_view.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

struct InventoryManagementPageParts {
    Engine::TextLabel* Summary = nullptr;
    Engine::TextLabel* ShelfTotal = nullptr;
    Engine::TextLabel* BoxTotal = nullptr;
    Engine::TextLabel* AttentionTotal = nullptr;
    // Builds one row; its root carries an InventoryOverviewRow.
    std::shared_ptr<const Engine::ObjectTemplate> RowTemplate;
    Engine::SceneObject* RowParent = nullptr;
    Engine::SceneObject* EmptyListText = nullptr;
    NeedsStockSwitch* NeedsStock = nullptr;
    Engine::RectTransform* SwitchKnob = nullptr;
    Licenses::Client::ProductLicenseFilter* LicenseFilter = nullptr;
    Engine::ScrollRect* ProductList = nullptr;
};

class InventoryManagementPageView final : public Tablet::ManagementPageView {
public:
    using SelectedProduct = std::optional<std::string>;
    using AutomaticPredicate = std::function<bool(std::string_view productId)>;

    static constexpr Engine::Vec4 SwitchOnColor{0.21f, 0.37f, 0.28f, 1.0f};
    static constexpr Engine::Vec4 SwitchOffColor{0.76f, 0.8f, 0.73f, 1.0f};

    InventoryManagementPageView() = default;

    // Template
    void SetParts(const InventoryManagementPageParts& parts);

    // Nothing without a row template (and its parent), a catalog or a snapshot. `canOrder` may be empty.
    // Raises what the licence filter's Bind raises.
    void Present(std::shared_ptr<Shared::ProductCatalog> catalog,
                 std::shared_ptr<const Shared::InventorySnapshotDto> inventory, ProductOrderPredicate canOrder);
    // Keeps the predicate and marks every row with it; an empty predicate turns every marker off.
    void SetAutomaticMarkers(AutomaticPredicate automatic);
    // Ignored for an id no active row carries (none is allowed) and for the selected id.
    void SelectProduct(const SelectedProduct& productId);
    // Null as empty.
    void SetSummary(std::string_view summary);

    const SelectedProduct& SelectedProductId() const noexcept { return _selected; }
    Foundation::Event<SelectedProduct>& SelectedProductChanged() noexcept { return _selectedChanged; }

    // Rows made so far (active or not), in list order.
    std::vector<InventoryOverviewRow*> Rows() const;
    std::int32_t ListedCount() const noexcept { return _listed; }

protected:
    void OnDestroy() override;

private:
    void OnFilterChanged();
    void RedrawSwitch();
    InventoryOverviewRow* RowAt(std::size_t index);
    void ApplySelection(const SelectedProduct& productId);

    Engine::ObjectRef<Engine::TextLabel> _summary;
    Engine::ObjectRef<Engine::TextLabel> _shelfTotal;
    Engine::ObjectRef<Engine::TextLabel> _boxTotal;
    Engine::ObjectRef<Engine::TextLabel> _attentionTotal;
    std::shared_ptr<const Engine::ObjectTemplate> _rowTemplate;
    Engine::ObjectRef<Engine::SceneObject> _rowParent;
    Engine::ObjectRef<Engine::SceneObject> _emptyListText;
    Engine::ObjectRef<NeedsStockSwitch> _switch;
    Engine::ObjectRef<Engine::RectTransform> _knob;
    Engine::ObjectRef<Licenses::Client::ProductLicenseFilter> _licenseFilter;
    Engine::ObjectRef<Engine::ScrollRect> _productList;

    std::vector<Engine::ObjectRef<InventoryOverviewRow>> _rows;
    std::int32_t _listed = 0;
    SelectedProduct _selected;
    Foundation::Event<SelectedProduct> _selectedChanged;
    AutomaticPredicate _automatic;
    std::shared_ptr<Shared::ProductCatalog> _catalog;
    std::shared_ptr<const Shared::InventorySnapshotDto> _inventory;
    ProductOrderPredicate _canOrder;
    Foundation::Subscription _filterChanged;
    Foundation::Subscription _switchChanged;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
