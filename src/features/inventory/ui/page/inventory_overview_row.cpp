/*
 * Fills one product row from values its caller has worked out and reports clicks with the id of
 * the product shown. SetParts has to come first, because the other setters reach the row through
 * the parts it stores and skip any that resolve to null. Present may run again with another
 * product on the same row: the click handler reads the stored id at the moment of the click, so it
 * needs no new wiring.
 */
#include "features/inventory/ui/page/inventory_overview_row.hpp"

#include <string_view>

#include "engine/ui/graphic.hpp"
#include "features/inventory/ui/page/inventory_stock_status.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

namespace {

std::string UnitsText(std::int64_t units) { return std::to_string(units) + " 件"; }

}  // namespace

void InventoryOverviewRow::SetParts(const InventoryOverviewRowParts& parts) {
    _icon = parts.Icon;
    _selectButton = parts.SelectButton;
    _automaticIcon = parts.AutomaticIcon;
    _name = parts.Name;
    _shelf = parts.Shelf;
    _boxes = parts.Boxes;
    _status = parts.Status;
}

void InventoryOverviewRow::Present(const Shared::ProductDefinition& product, std::int64_t shelfUnits,
                                   std::int64_t boxedUnits, std::int32_t lanes, bool low) {
    _productId = product.ProductId();
    if (auto* icon = _icon.Get()) {
        icon->SetSprite(product.Icon());
        // Turned off for a product without an icon and on again when the same row later shows one
        // that has it.
        icon->SetEnabled(product.Icon() != nullptr);
    }
    if (auto* name = _name.Get()) {
        name->SetText(product.DisplayName());
    }
    if (auto* shelf = _shelf.Get()) {
        shelf->SetText(UnitsText(shelfUnits));
    }
    if (auto* boxes = _boxes.Get()) {
        boxes->SetText(UnitsText(boxedUnits));
    }
    if (auto* status = _status.Get()) {
        // The caller decides `low`, since the row knows no threshold. With 6 units on the shelf,
        // 1234 boxed, one lane and `low` set, the text is "拿箱补货".
        const auto state = StockStateOf({shelfUnits, boxedUnits, lanes}, low);
        status->SetText(StockStateText(state));
        status->SetColor(StockStateColor(state));
    }
}

void InventoryOverviewRow::BindSelection(SelectionCallback callback) {
    _selection = std::move(callback);
    // The handler calls whatever `_selection` holds, so a later bind only has to swap the
    // callback.
    if (_wired) {
        return;
    }
    if (auto* button = _selectButton.Get()) {
        // Set only once a button was found, so a bind made before SetParts leaves a later one free
        // to wire it.
        _wired = true;
        _click = button->OnClick().Subscribe([this] {
            if (_selection) {
                _selection(_productId);
            }
        });
    }
}

void InventoryOverviewRow::SetSelected(bool selected) {
    auto* button = _selectButton.Get();
    if (auto* graphic = button == nullptr ? nullptr : button->TargetGraphic()) {
        graphic->SetColor(selected ? SelectedColor : UnselectedColor);
    }
}

void InventoryOverviewRow::SetAutomatic(bool on) {
    if (auto* icon = _automaticIcon.Get()) {
        icon->SetActive(on);
    }
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
