#pragma once

// Keeps the inventory page up to date: presents it at once and again on every
// change notice of the inventory mirror, with the order predicate given. A
// present that fails on a notice is logged, never raised into the mirror.

#include <memory>

#include "engine/core/object_ref.hpp"
#include "features/inventory/ui/page/inventory_management_page_view.hpp"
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

private:
    Engine::ObjectRef<InventoryManagementPageView> _page;
    std::shared_ptr<Shared::ProductCatalog> _catalog;
    std::shared_ptr<IInventorySnapshotSource> _source;
    ProductOrderPredicate _canOrder;
    Foundation::Subscription _changed;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
