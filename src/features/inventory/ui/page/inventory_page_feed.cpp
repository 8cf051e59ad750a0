/*
 * Carries inventory snapshots from a source to the page and to its stock alert. The constructor
 * checks its arguments, looks for an alert view under the page, subscribes to the source and
 * presents once; after that each change notice leads back to Present. The page is held by a
 * reference that can become empty, in which case Present does nothing, while catalog and source
 * are shared and kept by the feed.
 */
#include "features/inventory/ui/page/inventory_page_feed.hpp"

#include "engine/core/engine_instance.hpp"
#include "engine/core/log.hpp"
#include "core/foundation/errors.hpp"
#include "engine/core/scene_object.hpp"
#include "features/inventory/ui/page/inventory_stock_status.hpp"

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
    const auto alerts = page->Object().GetComponentsInChildren<StockAlertView>(true);
    // Without an alert view the presenter stays empty and Present updates the page alone. If there
    // are several, the first one found is used.
    if (!alerts.empty()) {
        _presenter.emplace(page, alerts.front());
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
    // Runs outside the try block above, so a failure of this first present reaches whoever
    // constructs the feed.
    Present();
}

void InventoryPageFeed::Present() {
    auto* page = _page.Get();
    if (page == nullptr) {
        return;
    }
    const auto snapshot = _source->Snapshot();
    page->Present(_catalog, snapshot, _canOrder);
    if (_presenter) {
        // With no snapshot the page leaves itself unchanged, but the alert is still written, as an
        // empty text.
        _presenter->PresentAlert(snapshot ? StockAlertText(*_catalog, *snapshot) : std::string());
    }
}

std::string InventoryPageFeed::StockAlertText(Shared::ProductCatalog& catalog,
                                              const Shared::InventorySnapshotDto& snapshot) {
    const InventoryStockTallies tallies(snapshot);
    std::string products;
    for (const auto& product : catalog.Products()) {
        const auto tally = tallies.Of(product->ProductId());
        // Passing true for the order argument has no effect on the result, because only `Low` is
        // read.
        const auto status = EvaluateStock(tally, product->LowStockThreshold(), true);
        // A product on no lane is skipped even when it is low, so milk that exists only in boxes
        // is not alerted.
        if (tally.Lanes == 0 || !status.Low) {
            continue;
        }
        // The separator goes in front of each product but the first. Cola at 6 with a box and
        // chips at 5 without one give "可乐（拿箱补货）、薯片（需要订货）".
        products += (products.empty() ? "" : "、") + product->DisplayName() + "（" +
                    std::string(StockStateText(StockStateOf(tally, true))) + "）";
    }
    return products.empty() ? std::string() : "货架缺货：" + products;
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
