#include "features/inventory/ui/page/inventory_page_feed.hpp"

#include "engine/core/engine_instance.hpp"
#include "engine/core/log.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

InventoryPageFeed::InventoryPageFeed(InventoryManagementPageView* page, std::shared_ptr<Shared::ProductCatalog> catalog,
                                     std::shared_ptr<IInventorySnapshotSource> source, ProductOrderPredicate canOrder)
    : _page(page), _catalog(std::move(catalog)), _source(std::move(source)), _canOrder(std::move(canOrder)) {
    if (page == nullptr) {
        throw Foundation::ArgumentNullError("page");
    }
    if (_catalog == nullptr) {
        throw Foundation::ArgumentNullError("catalog");
    }
    if (_source == nullptr) {
        throw Foundation::ArgumentNullError("source");
    }
    // A view that fails must not fail the mirror that notified it: the error is logged.
    _changed = _source->Changed().Subscribe([this] {
        try {
            Present();
        } catch (...) {
            if (auto* view = _page.Get()) {
                view->GetEngine().Log().Exception("Inventory", std::current_exception(), view);
            }
        }
    });
    Present();
}

void InventoryPageFeed::Present() {
    if (auto* page = _page.Get()) {
        page->Present(_catalog, _source->Snapshot(), _canOrder);
    }
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
