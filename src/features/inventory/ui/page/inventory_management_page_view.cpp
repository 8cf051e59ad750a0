/*
 * Draws the inventory page from a catalog, a snapshot and an order predicate, and keeps all three
 * so that a filter or switch change can run Present again. Each pass adds every product to the
 * totals, gives the ones that pass the filters a row from a reused pool, hides the surplus rows
 * and then repairs the selection. The first _listed entries of _rows are the rows in use, and
 * SelectProduct relies on that. Selection changes go through ApplySelection, which updates the
 * rows and raises the event.
 */
#include "features/inventory/ui/page/inventory_management_page_view.hpp"

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/graphic.hpp"
#include "features/store_day/client/summary/amount_text.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

namespace {

void SetText(const Engine::ObjectRef<Engine::TextLabel>& label, std::string_view text) {
    if (auto* target = label.Get()) {
        target->SetText(text);
    }
}

}  // namespace

// Only stores the references; nothing is drawn until Present. The row template and row parent are
// required there, while the other parts may be null and are checked wherever they are used.
void InventoryManagementPageView::SetParts(const InventoryManagementPageParts& parts) {
    _summary = parts.Summary;
    _shelfTotal = parts.ShelfTotal;
    _boxTotal = parts.BoxTotal;
    _attentionTotal = parts.AttentionTotal;
    _rowTemplate = parts.RowTemplate;
    _rowParent = parts.RowParent;
    _emptyListText = parts.EmptyListText;
    _switch = parts.NeedsStock;
    _knob = parts.SwitchKnob;
    _licenseFilter = parts.LicenseFilter;
    _productList = parts.ProductList;
}

void InventoryManagementPageView::Present(std::shared_ptr<Shared::ProductCatalog> catalog,
                                          std::shared_ptr<const Shared::InventorySnapshotDto> inventory,
                                          ProductOrderPredicate canOrder) {
    if (_rowTemplate == nullptr || _rowParent.Get() == nullptr || catalog == nullptr || inventory == nullptr) {
        return;
    }
    // Bind runs before the new inputs are stored, so if it raises, the page keeps its earlier
    // catalog and snapshot.
    if (auto* filter = _licenseFilter.Get()) {
        filter->Bind(catalog);
        _filterChanged.Reset();
        _filterChanged = filter->Changed().Subscribe([this] { OnFilterChanged(); });
    }
    auto* needsStock = _switch.Get();
    if (needsStock != nullptr) {
        // Present runs many times over the page's life. Dropping the earlier subscription keeps a
        // single handler, so one flip does not redraw the list several times.
        _switchChanged.Reset();
        _switchChanged = needsStock->ValueChanged().Subscribe([this](bool) {
            RedrawSwitch();
            OnFilterChanged();
        });
        RedrawSwitch();
    }
    _catalog = std::move(catalog);
    _inventory = std::move(inventory);
    _canOrder = std::move(canOrder);

    // Keep the inputs alive through the pass: a row's callbacks may present again.
    const auto catalogHold = _catalog;
    const auto inventoryHold = _inventory;
    const InventoryStockTallies tallies(*inventoryHold);
    const bool onlyNeeded = needsStock != nullptr && needsStock->IsOn();
    auto* filter = _licenseFilter.Get();
    std::int64_t shelfTotal = 0;
    std::int64_t boxTotal = 0;
    std::int64_t attention = 0;
    std::size_t listed = 0;
    for (const auto& product : catalogHold->Products()) {
        const auto& id = product->ProductId();
        // Without a predicate every product counts as orderable.
        const bool orderable = !_canOrder || _canOrder(id);
        const auto status = EvaluateStock(tallies.Of(id), product->LowStockThreshold(), orderable);
        // Totals are added before the filters are applied. A product with 4 units on shelves and
        // 10 in boxes still adds 4 and 10 when the licence filter hides it.
        shelfTotal += status.Tally.ShelfUnits;
        boxTotal += status.Tally.BoxedUnits;
        attention += status.NeedsAttention ? 1 : 0;
        if ((filter != nullptr && !filter->Matches(id)) || (onlyNeeded && !status.NeedsAttention)) {
            continue;
        }
        // The index advances only for products that pass, so the rows in use are packed from 0
        // without gaps.
        auto* row = RowAt(listed++);
        row->Object().SetActive(true);
        row->Present(*product, status.Tally.ShelfUnits, status.Tally.BoxedUnits, status.Tally.Lanes, status.Low);
        // A row may have shown another product in the last pass, so its selection and automatic
        // marks are set again along with its content.
        row->BindSelection([this](const std::string& productId) { SelectProduct(productId); });
        row->SetSelected(_selected.has_value() && *_selected == id);
        row->SetAutomatic(_automatic ? _automatic(id) : false);
    }
    _listed = static_cast<std::int32_t>(listed);
    // With five rows made and three listed, rows 3 and 4 are switched off and kept for a later,
    // longer list.
    for (std::size_t i = listed; i < _rows.size(); ++i) {
        if (auto* row = _rows[i].Get()) {
            row->Object().SetActive(false);
        }
    }

    bool selectedListed = false;
    for (std::size_t i = 0; i < listed && _selected.has_value(); ++i) {
        auto* row = _rows[i].Get();
        selectedListed = selectedListed || (row != nullptr && row->ProductId() == *_selected);
    }
    // A selection that is no longer listed moves to the first row, or to none when the list is
    // empty. If "a" is selected and the filter leaves "b" and "c", "b" becomes selected and the
    // event is raised. The first pass picks the first row the same way.
    if (!selectedListed) {
        auto* first = listed > 0 ? _rows[0].Get() : nullptr;
        ApplySelection(first == nullptr ? SelectedProduct{} : SelectedProduct{first->ProductId()});
    }
    if (auto* empty = _emptyListText.Get()) {
        empty->SetActive(listed == 0);
    }

    const auto shelf = std::to_string(shelfTotal);
    const auto boxes = std::to_string(boxTotal);
    const auto kinds = std::to_string(attention);
    SetText(_summary,
            "货架在售  " + shelf + " 件     /     箱内待上架  " + boxes + " 件     /     需关注  " + kinds + " 种");
    SetText(_shelfTotal, StoreDay::Client::FormatCount(shelfTotal));
    SetText(_boxTotal, StoreDay::Client::FormatCount(boxTotal));
    SetText(_attentionTotal, StoreDay::Client::FormatCount(attention));
}

// The predicate is kept because Present asks it again for each row it fills.
void InventoryManagementPageView::SetAutomaticMarkers(AutomaticPredicate automatic) {
    _automatic = std::move(automatic);
    for (const auto& reference : _rows) {
        if (auto* row = reference.Get()) {
            row->SetAutomatic(_automatic ? _automatic(row->ProductId()) : false);
        }
    }
}

void InventoryManagementPageView::SelectProduct(const SelectedProduct& productId) {
    if (productId.has_value()) {
        bool carried = false;
        // Stops at _listed because the rows beyond it are inactive and were not filled by the
        // latest pass, so a product they carry must not count as selectable.
        for (std::size_t i = 0; i < static_cast<std::size_t>(_listed) && i < _rows.size(); ++i) {
            auto* row = _rows[i].Get();
            carried = carried || (row != nullptr && row->ProductId() == *productId);
        }
        if (!carried) {
            return;
        }
    }
    ApplySelection(productId);
}

void InventoryManagementPageView::ApplySelection(const SelectedProduct& productId) {
    // Choosing the current product again ends here, so listeners hear only real changes.
    if (productId == _selected) {
        return;
    }
    // Stored, and shown on the rows, before the event is raised, so a listener that reads
    // SelectedProductId gets the new value.
    _selected = productId;
    for (const auto& reference : _rows) {
        if (auto* row = reference.Get()) {
            row->SetSelected(_selected.has_value() && row->ProductId() == *_selected);
        }
    }
    _selectedChanged.Raise(_selected);
}

// Lasts until the next full Present, which writes the totals line over it.
void InventoryManagementPageView::SetSummary(std::string_view summary) { SetText(_summary, summary); }

std::vector<InventoryOverviewRow*> InventoryManagementPageView::Rows() const {
    std::vector<InventoryOverviewRow*> rows;
    for (const auto& reference : _rows) {
        if (auto* row = reference.Get()) {
            rows.push_back(row);
        }
    }
    return rows;
}

// Both handlers capture this page, so they must be released before it goes away.
void InventoryManagementPageView::OnDestroy() {
    _filterChanged.Reset();
    _switchChanged.Reset();
}

void InventoryManagementPageView::OnFilterChanged() {
    // Reuses the stored inputs. The handlers that lead here are subscribed only after Present has
    // checked its arguments.
    Present(_catalog, _inventory, _canOrder);
    if (auto* list = _productList.Get()) {
        list->StopMovement();
        list->SetVerticalNormalizedPosition(1.0f);
    }
}

void InventoryManagementPageView::RedrawSwitch() {
    auto* needsStock = _switch.Get();
    if (needsStock == nullptr) {
        return;
    }
    const bool on = needsStock->IsOn();
    if (auto* graphic = needsStock->SwitchGraphic()) {
        graphic->SetColor(on ? SwitchOnColor : SwitchOffColor);
    }
    if (auto* knob = _knob.Get()) {
        // Both anchors get the same point, at 76% of the parent's width when on and 24% when off.
        // The zero offset then puts the knob exactly there.
        const Engine::Vec2 anchor = on ? Engine::Vec2(0.76f, 0.5f) : Engine::Vec2(0.24f, 0.5f);
        knob->SetAnchors(anchor, anchor);
        knob->SetAnchoredPosition(Engine::Vec2(0.0f));
    }
}

// Returns the row at this index, making one when the pool is too short. Callers ask for indexes in
// rising order from 0, so a new row at the end lands on the index asked for. Present has already
// checked the template and parent used here.
InventoryOverviewRow* InventoryManagementPageView::RowAt(std::size_t index) {
    // Entries whose row is gone are erased without moving the index, since the next entry slides
    // into its place. If entry 1 of three is dead, the old entry 2 becomes entry 1 and is reused.
    while (index < _rows.size() && _rows[index].Get() == nullptr) {
        _rows.erase(_rows.begin() + static_cast<std::ptrdiff_t>(index));
    }
    if (index < _rows.size()) {
        return _rows[index].Get();
    }
    auto& object = GetEngine().Instantiate(*_rowTemplate, _rowParent.Get()->GetTransform());
    auto* row = object.GetComponent<InventoryOverviewRow>();
    // Covers a template whose root lacks the row component.
    if (row == nullptr) {
        row = &object.AddComponent<InventoryOverviewRow>();
    }
    _rows.emplace_back(row);
    return row;
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
