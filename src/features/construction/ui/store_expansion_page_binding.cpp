/*
 * Binds a page when it differs from the last one and, while it is active, feeds it fresh values
 * from the sources. Purchase requests travel the other way, from the page's event to the Purchase
 * source.
 */
#include "features/construction/ui/store_expansion_page_binding.hpp"

namespace Quorvane::Pellowick::Construction::Ui {

void StoreExpansionPageBinding::Present(StoreExpansionPageView* page) {
    if (!page) {
        return;
    }
    if (page != _page) {
        _purchase = {};
        _page = page;
        page->Bind(*_rules, _sources.RequiredLevel,
                   _sources.DailyRentCents ? _sources.DailyRentCents() : std::nullopt);
        _purchase = page->PurchaseRequested().Subscribe([this](std::int32_t number) {
            if (_sources.Purchase) {
                _sources.Purchase(number);
            }
        });
    }
    // A hidden page is still bound above, but its texts stay as they were.
    if (!page->IsActiveAndEnabled()) {
        return;
    }
    // An unset source yields its fallback, so without Ready the page counts as not ready.
    const auto get = [](const auto& source, auto fallback) { return source ? source() : fallback; };
    page->Present(get(_sources.Progress, std::optional<Shared::StoreExpansionProgress>()),
                  get(_sources.Ready, false), get(_sources.Pending, false), get(_sources.LastError, std::string()),
                  get(_sources.BlockReason, std::string()), get(_sources.StoreLevel, std::int32_t{0}));
}

}  // namespace Quorvane::Pellowick::Construction::Ui
