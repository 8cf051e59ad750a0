/*
 * Fills one product row from its summed sales and source rows, then shows or hides the source
 * lines. Present does all formatting first and writes the widgets after, skipping each reference
 * that is null. The expand button and Present share _expanded, which Refresh turns into the
 * visibility of the lines and the row height. SetReferences must run before Present for anything
 * to appear.
 */
#include "features/store_day/client/summary/product_sales_row_view.hpp"

#include <algorithm>

#include "features/store_day/client/summary/amount_text.hpp"
#include "features/store_day/client/summary/day_summary_colors.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

void ProductSalesRowView::SetReferences(const References& references) {
    _name = references.Name;
    _quantity = references.Quantity;
    _revenue = references.Revenue;
    _cost = references.Cost;
    _profit = references.Profit;
    _sources = references.Sources;
    _expand = references.Expand;
    _icon = references.Icon;
    _layout = references.Layout;
}

void ProductSalesRowView::Present(const Shared::ProductDaySales& row, const std::string& name,
                                  const std::vector<Shared::ProductDaySales>& sources,
                                  std::shared_ptr<const Engine::Sprite> icon) {
    // GrossProfitCents can raise, here and for each source row below, so both run before the first
    // label changes; a raise leaves the row as it was.
    const auto profit = row.GrossProfitCents();
    std::vector<const Shared::ProductDaySales*> ordered;
    for (const auto& source : sources) {
        ordered.push_back(&source);
    }
    // Stable, so rows of one kind keep the report's order: car A, store B, car C become B, A, C.
    // Only pointers move, and they are used only within this call.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) { return !a->Car && b->Car; });
    std::string lines = "已售成本  " + FormatAmount(row.CostCents) + "     毛利  " + FormatAmount(profit) + "\n";
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const auto& source = *ordered[i];
        if (i > 0) {
            lines += "\n";
        }
        lines += std::string(source.Car ? "汽车订单" : "店内销售") + "    " + std::to_string(source.Quantity) +
                 " 件    销售 " + FormatAmount(source.RevenueCents) + "    成本 " + FormatAmount(source.CostCents) +
                 "    毛利 " + FormatAmount(source.GrossProfitCents());
    }

    // Present may run again on the same row; _bound keeps one click from toggling twice.
    if (!_bound && _expand) {
        _expandClick = _expand->OnClick().Subscribe([this] { Toggle(); });
        _bound = true;
    }
    if (_icon) {
        _icon->SetSprite(icon);
        _icon->SetEnabled(icon != nullptr);
    }
    if (_name) {
        _name->SetText(name);
    }
    if (_quantity) {
        _quantity->SetText("×" + FormatCount(row.Quantity));
    }
    if (_revenue) {
        _revenue->SetText(FormatAmount(row.RevenueCents));
    }
    if (_cost) {
        _cost->SetText(FormatAmount(row.CostCents));
    }
    if (_profit) {
        _profit->SetText(FormatAmount(profit));
        _profit->SetColor(profit < 0 ? DaySummaryColors::RowProfitLoss() : DaySummaryColors::RowProfitGain());
    }
    if (_sources) {
        _sources->SetText(lines);
    }
    // _expanded survives a new Present, so an open row stays open with its new lines.
    Refresh();
}

void ProductSalesRowView::Toggle() {
    _expanded = !_expanded;
    Refresh();
}

float ProductSalesRowView::PreferredHeight() const noexcept { return _expanded ? ExpandedHeight : CollapsedHeight; }

void ProductSalesRowView::Refresh() {
    if (_sources) {
        _sources->Object().SetActive(_expanded);
    }
    if (_layout) {
        auto size = _layout->SizeDelta();
        size.y = PreferredHeight();
        _layout->SetSizeDelta(size);
    }
}

void ProductSalesRowView::OnDestroy() {
    _expandClick.Reset();
    _bound = false;
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
