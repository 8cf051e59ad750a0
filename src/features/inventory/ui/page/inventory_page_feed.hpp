#pragma once

// Keeps the inventory page up to date: presents it at once and again on every
// change notice of the inventory mirror, with the order predicate given, and
// writes the page's stock alert (its StockAlertView, when it has one): the
// stocked products whose shelves ran low, each with what it needs. A present
// that fails on a notice is logged, never raised into the mirror.

#include <memory>
#include <optional>
#include <string>

#include "engine/core/object_ref.hpp"
#include "features/inventory/ui/page/inventory_management_page_view.hpp"
#include "features/inventory/ui/hud/inventory_ui_presenter.hpp"
#include "features/inventory/ui/page/inventory_snapshot_source.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

class InventoryPageFeed final {
public:
    // Raises ArgumentNullError naming "page", "catalog" or "source". `canOrder` may be empty.
    InventoryPageFeed(InventoryManagementPageView* page, std::shared_ptr<Shared::ProductCatalog> catalog,
                      std::shared_ptr<IInventorySnapshotSource> source, ProductOrderPredicate canOrder = {});
    InventoryPageFeed(const InventoryPageFeed&) = delete;
    InventoryPageFeed& operator=(const InventoryPageFeed&) = delete;

    void Present();

    // The alert line for `snapshot`: "货架缺货：" and, in catalog order, every product on at least one lane whose
    // shelf units are at or below its low-stock threshold, each with its status ("可乐（拿箱补货）"), joined by
    // "、"; empty when no stocked product runs low.
    static std::string StockAlertText(Shared::ProductCatalog& catalog,
                                      const Shared::InventorySnapshotDto& snapshot);

private:
    Engine::ObjectRef<InventoryManagementPageView> _page;
    std::shared_ptr<Shared::ProductCatalog> _catalog;
    std::shared_ptr<IInventorySnapshotSource> _source;
    ProductOrderPredicate _canOrder;
    std::optional<InventoryUiPresenter> _presenter;  // with the page's alert view
    Foundation::Subscription _changed;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
