/*
 * Drives the automatic purchasing panel: shows the replicated settings and the selected product's
 * stock, and turns edits into commands. Bind stores the sources and subscribes to them; LoadFields
 * copies the replica into the inputs, and Refresh redraws everything derived from them. An edit is
 * checked by one of the Apply methods and submitted by Send, after which the controls stay locked
 * until the command is rejected, its resulting revision has been applied, or pending commands are
 * cleared. Two flags steer this: _dirty protects unsent typing from replica updates, and _pending
 * marks a command under way. SetParts must come before Bind.
 */
#include "features/orders/ui/auto_purchase_page_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/foundation/text.hpp"
#include "engine/core/scene_object.hpp"
#include "features/orders/shared/orders_json.hpp"
#include "features/orders/ui/money_text.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::UI {
namespace {

using Networking::Protocol::CommandResultStatus;
using Shared::AutoPurchaseAction;
using Shared::AutoPurchaseRequest;
using Shared::AutoPurchaseWire;

// In yuan. Times 100 it is still far below the point where a double stops holding whole numbers
// exactly, so the conversion to cents loses nothing at the top of the range.
constexpr double MaximumReserveYuan = 999999999.0;

// Invariant decimal notation without trailing zeros: 199.5 → "199.5", 12 → "12".
std::string Invariant(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    std::string out = text;
    // The fixed six decimals guarantee a point, which stops this loop before it eats zeros of the
    // whole part: "100.000000" becomes "100." and then "100".
    while (!out.empty() && out.back() == '0') {
        out.pop_back();
    }
    if (!out.empty() && out.back() == '.') {
        out.pop_back();
    }
    return out == "-0" ? "0" : out;
}

// Moves the right edge alone and keeps the vertical anchor. Missing rectangles are skipped, as the
// panel can exist without the inventory parts.
void SetAnchorX(Engine::RectTransform* rect, float x) {
    if (rect != nullptr) {
        rect->SetAnchorMax(Engine::Vec2(x, rect->AnchorMax().y));
    }
}

}  // namespace

void AutoPurchasePageView::SetParts(AutoPurchasePageParts parts) { _parts = std::move(parts); }

// Touches the object just when its state differs, so the frequent Refresh calls do not switch
// objects on that are already on.
void AutoPurchasePageView::SetShown(Engine::SceneObject* object, bool shown) {
    if (object != nullptr && object->ActiveSelf() != shown) {
        object->SetActive(shown);
    }
}

void AutoPurchasePageView::SetShown(Engine::Component* component, bool shown) {
    if (component != nullptr) {
        SetShown(&component->Object(), shown);
    }
}

// May be called again at will. With the same replica and client it merely refreshes, and the other
// arguments of that call are ignored; otherwise the old binding is taken down first. A null
// replica leaves the panel without data: LoadFields and Refresh then return at once.
void AutoPurchasePageView::Bind(std::shared_ptr<Inventory::Shared::ProductCatalog> catalog,
                                std::shared_ptr<AutoPurchaseReplica> replica, StockSource stock, ManageCheck manage,
                                IAutoPurchaseRequests* client, Action unlock, std::int32_t requiredLevel,
                                std::int32_t couponCost, TipFunction tip) {
    if (replica && replica == _replica && client == _client) {
        Refresh();
        return;
    }
    // Has to precede the assignments, as it clears the same members and drops subscriptions to the
    // former sources.
    Unbind();
    _catalog = std::move(catalog);
    _replica = std::move(replica);
    _stock = std::move(stock);
    _manage = std::move(manage);
    _client = client;
    _unlock = std::move(unlock);
    _requiredLevel = requiredLevel;
    _couponCost = couponCost;
    _tip = std::move(tip);
    if (_parts.HelpText != nullptr) {
        _parts.HelpText->SetText(BuildHelpText(0));
    }
    Wire();
    if (auto* page = _parts.InventoryPage) {
        // The event reports later changes, so the current selection is also read once below.
        _subscriptions.push_back(page->SelectedProductChanged().Subscribe(
            [this](std::optional<std::string> id) { Select(id); }));
        _selected = page->SelectedProductId();
    }
    if (_replica) {
        _subscriptions.push_back(_replica->Changed().Subscribe([this] {
            // Typed but unsent text and values being saved must not be overwritten by an update
            // from elsewhere. Labels and stock figures are still redrawn.
            if (!_dirty && !_pending) {
                LoadFields();
            }
            Refresh();
        }));
    }
    if (_client != nullptr) {
        _subscriptions.push_back(
            _client->CommandCompleted().Subscribe([this](const CommandResult& result) { OnCommandCompleted(result); }));
        _subscriptions.push_back(_client->PendingCommandsCleared().Subscribe([this] { OnPendingCleared(); }));
    }
    SetShown(_parts.SettingsRoot, false);
    SetShown(_parts.UnlockRoot, false);
    // Loading comes first, because Refresh draws the switches and the preview from what the inputs
    // hold.
    LoadFields();
    Refresh();
    SetShown(_parts.HelpRoot, false);
}


// Connects the widgets once in the view's lifetime. These handlers live in _controls and survive
// Unbind, so they look up the replica, client and callbacks when they run and cope with missing
// ones. Parts set after the first call are not connected.
void AutoPurchasePageView::Wire() {
    if (_wired) {
        return;
    }
    _wired = true;
    const auto& p = _parts;
    const auto click = [this](Engine::Button* button, std::function<void()> action) {
        if (button != nullptr) {
            _controls.push_back(button->OnClick().Subscribe(std::move(action)));
        }
    };
    // A missing popup counts as closed, and SetShown ignores null.
    click(p.LockedEntry, [this] { SetShown(_parts.UnlockRoot, !(_parts.UnlockRoot && _parts.UnlockRoot->ActiveSelf())); });
    click(p.CloseUnlock, [this] { SetShown(_parts.UnlockRoot, false); });
    // Opening or closing the help also closes the other two popups, so it does not compete with
    // them for the same space.
    click(p.HelpButton, [this] {
        SetShown(_parts.SettingsRoot, false);
        SetShown(_parts.UnlockRoot, false);
        if (auto* help = _parts.HelpRoot) {
            help->SetActive(!help->ActiveSelf());
            if (help->ActiveSelf()) {
                help->GetTransform().SetAsLastSibling();
            }
        }
    });
    click(p.CloseHelp, [this] { SetShown(_parts.HelpRoot, false); });
    click(p.SettingsButton,
          [this] { SetShown(_parts.SettingsRoot, !(_parts.SettingsRoot && _parts.SettingsRoot->ActiveSelf())); });
    click(p.CloseSettings, [this] { SetShown(_parts.SettingsRoot, false); });
    click(p.ResetProduct, [this] { ResetSelectedProduct(); });
    click(p.Unlock, [this] {
        SetShown(_parts.UnlockRoot, false);
        if (_unlock) {
            _unlock();
        }
    });
    click(p.LowerMinus, [this] { Step(_parts.Lower, -1); });
    click(p.LowerPlus, [this] { Step(_parts.Lower, +1); });
    click(p.TargetMinus, [this] { Step(_parts.Target, -1); });
    click(p.TargetPlus, [this] { Step(_parts.Target, +1); });
    // The reserve moves in steps of 100 yuan, the two bounds in single units.
    click(p.ReserveMinus, [this] { Step(_parts.Reserve, -100); });
    click(p.ReservePlus, [this] { Step(_parts.Reserve, +100); });
    // Fires for changes made by the player. LoadFields sets the switches without notifying, or
    // each load would come back here as a new command.
    if (p.StoreToggle != nullptr) {
        _controls.push_back(p.StoreToggle->ValueChanged().Subscribe([this](bool) { ApplyStoreSettings(); }));
    }
    if (p.ProductToggle != nullptr) {
        _controls.push_back(p.ProductToggle->ValueChanged().Subscribe([this](bool) { ApplyProductSettings(); }));
    }
    for (auto* field : {p.Reserve, p.Lower, p.Target}) {
        if (field == nullptr) {
            continue;
        }
        // Typing updates the preview but sends nothing; the command goes out when editing ends.
        _controls.push_back(field->OnValueChanged().Subscribe([this](const std::string&) {
            _dirty = true;
            DrawPreview();
        }));
    }
    if (p.Reserve != nullptr) {
        _controls.push_back(p.Reserve->OnEndEdit().Subscribe([this](const std::string&) { ApplyStoreSettings(); }));
    }
    for (auto* field : {p.Lower, p.Target}) {
        if (field != nullptr) {
            _controls.push_back(field->OnEndEdit().Subscribe([this, field](const std::string&) {
                // Must run before the settings are applied, which would refuse a target below the
                // lower bound.
                EvenOutBounds(field);
                ApplyProductSettings();
            }));
        }
    }
}

// Ends the binding and resets the state of a command under way, so a late result cannot affect the
// next binding. The widget handlers and the selected product are kept.
void AutoPurchasePageView::Unbind() {
    _subscriptions.clear();
    // Tested while the replica is still held: markers are removed just when this view had a
    // replica to draw them from.
    if (_parts.InventoryPage != nullptr && _replica) {
        _parts.InventoryPage->SetAutomaticMarkers(nullptr);
    }
    _replica.reset();
    _client = nullptr;
    _stock = nullptr;
    _manage = nullptr;
    _unlock = nullptr;
    _tip = nullptr;
    _awaitRevision = 0;
    _pending = false;
    _dirty = false;
    _pendingPayload.clear();
    SetShown(_parts.HelpRoot, false);
}

// Closes the popups, so that the page does not reappear with one still open.
void AutoPurchasePageView::OnDisable() {
    SetShown(_parts.SettingsRoot, false);
    SetShown(_parts.UnlockRoot, false);
    SetShown(_parts.HelpRoot, false);
}

// Asks the stock source anew on each call and returns a copy of the matching row. Empty when
// nothing is selected, no source is bound or the product has no row.
std::optional<Shared::AutoPurchaseStock> AutoPurchasePageView::SelectedStock() const {
    if (!_selected || !_stock) {
        return std::nullopt;
    }
    for (auto& row : _stock()) {
        if (row.ProductId == *_selected) {
            return row;
        }
    }
    return std::nullopt;
}

// Switching products drops unsent text, since LoadFields replaces the inputs whatever _dirty says.
void AutoPurchasePageView::Select(const std::optional<std::string>& productId) {
    _selected = productId;
    LoadFields();
    Refresh();
}

// Makes the inputs mirror the replica and marks them as unedited. The setters used do not notify,
// so loading neither counts as typing nor sends a command.
void AutoPurchasePageView::LoadFields() {
    if (!_replica) {
        return;
    }
    const auto state = _replica->Capture();
    // Remembers which settings the player is looking at. Send puts this revision into the request,
    // not the newest one, so the request states what the edit was based on.
    _editingRevision = state.SettingsRevision;
    const auto* entry = _selected ? state.Find(*_selected) : nullptr;
    const auto row = SelectedStock();
    if (_parts.StoreToggle != nullptr) {
        _parts.StoreToggle->SetIsOnWithoutNotify(state.Enabled);
    }
    if (_parts.ProductToggle != nullptr) {
        // A product without an entry shows as switched on, the same default that
        // ApplyProductSettings uses for a missing switch.
        _parts.ProductToggle->SetIsOnWithoutNotify(entry == nullptr || entry->Enabled);
    }
    if (_parts.Reserve != nullptr) {
        _parts.Reserve->SetTextWithoutNotify(MoneyText::Compact(state.ReserveCents));
    }
    const auto capacity = row ? row->Capacity : 1;
    // Without an entry the bounds come from the shelf: a capacity of 12 with 6 units per box gives
    // a lower bound of 12 and a target of 18. With no stock row both are 1. The target is added in
    // 64 bits and then clamped, so large values cannot overflow.
    const auto lower = entry != nullptr ? entry->Lower : std::clamp(capacity, 1, AutoPurchaseWire::MaximumUnits);
    const auto target =
        entry != nullptr
            ? entry->Target
            : static_cast<std::int32_t>(std::clamp<std::int64_t>(row ? std::int64_t{row->Capacity} + row->UnitsPerBox : 1,
                                                                 1, AutoPurchaseWire::MaximumUnits));
    if (_parts.Lower != nullptr) {
        _parts.Lower->SetTextWithoutNotify(std::to_string(lower));
    }
    if (_parts.Target != nullptr) {
        _parts.Target->SetTextWithoutNotify(std::to_string(target));
    }
    _dirty = false;
}


// Redraws the whole panel from the replica, the stock row and the inputs. It can be called at any
// time and leaves the input texts alone, except when it finds that a save has finished.
void AutoPurchasePageView::Refresh() {
    if (!_replica) {
        return;
    }
    const auto& p = _parts;
    // A completed command is not enough: the client must also have applied the revision it
    // produced. With a result of 7 and 6 applied, the panel stays locked; loading now would bring
    // back the old values for a moment. Zero means no result has arrived yet.
    if (_pending && _awaitRevision > 0 && _client != nullptr && _client->AppliedRevision() >= _awaitRevision) {
        _pending = false;
        _awaitRevision = 0;
        _pendingPayload.clear();
        LoadFields();
        if (p.Feedback != nullptr) {
            p.Feedback->SetText(SavedText);
        }
    }
    const auto s = _replica->Capture();
    const auto row = SelectedStock();
    const bool manage = CanManage();
    if (p.Status != nullptr) {
        p.Status->SetText(std::string(AutoPurchaseWire::StatusText(s.Status)) + (manage ? "" : " · 只读"));
    }
    if (p.Statistics != nullptr) {
        p.Statistics->SetText("今日自动采购  " + std::to_string(s.Boxes) + " 箱  ·  ¥" + MoneyText::Grouped(s.CostCents));
    }
    DrawUnlockLayout(s.Unlocked);
    SetShown(p.RulesRoot, s.Unlocked);
    if (p.UnlockLabel != nullptr) {
        p.UnlockLabel->SetText("Lv." + std::to_string(_requiredLevel) + "  ·  " + std::to_string(_couponCost) + "券");
    }
    // Locked during a save, so that a second edit cannot be based on settings about to change.
    const bool storeControls = manage && s.Unlocked && !_pending;
    for (Engine::Selectable* control : {static_cast<Engine::Selectable*>(p.Reserve),
                                        static_cast<Engine::Selectable*>(p.ReserveMinus),
                                        static_cast<Engine::Selectable*>(p.ReservePlus)}) {
        if (control != nullptr) {
            control->SetInteractable(storeControls);
        }
    }
    if (p.StoreToggle != nullptr) {
        p.StoreToggle->SetInteractable(storeControls);
    }
    // A product also needs to be orderable and to have shelf capacity, the same two conditions for
    // which DrawPreview shows a hint.
    const bool productControls = storeControls && row && row->CanOrder && row->Capacity > 0;
    for (Engine::Selectable* control :
         {static_cast<Engine::Selectable*>(p.ResetProduct), static_cast<Engine::Selectable*>(p.Lower),
          static_cast<Engine::Selectable*>(p.Target), static_cast<Engine::Selectable*>(p.LowerMinus),
          static_cast<Engine::Selectable*>(p.LowerPlus), static_cast<Engine::Selectable*>(p.TargetMinus),
          static_cast<Engine::Selectable*>(p.TargetPlus)}) {
        if (control != nullptr) {
            control->SetInteractable(productControls);
        }
    }
    if (p.ProductToggle != nullptr) {
        p.ProductToggle->SetInteractable(productControls);
    }
    // Overrides the part of DrawUnlockLayout that concerns the detail: when unlocked, visibility
    // depends on the stock row.
    SetShown(p.DetailRoot, row.has_value() && s.Unlocked);
    std::shared_ptr<const Inventory::Shared::ProductDefinition> product;
    const bool known = _selected && _catalog && _catalog->TryGet(*_selected, product) && product;
    if (p.ProductName != nullptr) {
        p.ProductName->SetText(known ? product->DisplayName() : "");
    }
    if (p.ProductIcon != nullptr) {
        p.ProductIcon->SetSprite(known ? product->Icon() : nullptr);
    }
    if (row) {
        if (p.StockBreakdown != nullptr) {
            p.StockBreakdown->SetText("货架在售  " + std::to_string(row->ShelfUnits) + " 件\n箱内剩余  " +
                                      std::to_string(row->BoxUnits) + " 件\n配送途中  " +
                                      std::to_string(row->IncomingUnits) + " 件");
        }
        if (p.ShelfStockValue != nullptr) {
            p.ShelfStockValue->SetText(MoneyText::Count(row->ShelfUnits));
        }
        if (p.BoxStockValue != nullptr) {
            p.BoxStockValue->SetText(MoneyText::Count(row->BoxUnits));
        }
        if (p.IncomingStockValue != nullptr) {
            p.IncomingStockValue->SetText(MoneyText::Count(row->IncomingUnits));
        }
        if (p.Stock != nullptr) {
            p.Stock->SetText("总库存 " + std::to_string(row->TotalUnits) + " 件");
        }
    } else {
        // Without a row the sentences go blank and the bare figures show a dash, so old numbers do
        // not linger.
        for (auto* label : {p.StockBreakdown, p.Stock}) {
            if (label != nullptr) {
                label->SetText("");
            }
        }
        for (auto* label : {p.ShelfStockValue, p.BoxStockValue, p.IncomingStockValue}) {
            if (label != nullptr) {
                label->SetText("—");
            }
        }
    }
    DrawSwitch(p.StoreToggle, p.StoreKnob);
    DrawSwitch(p.ProductToggle, p.ProductKnob);
    if (p.InventoryPage != nullptr) {
        // The callback outlives this call, so it owns a copy of the state. Each refresh installs a
        // new callback with the current one.
        const auto state = s;
        p.InventoryPage->SetAutomaticMarkers([state](std::string_view id) {
            const auto* entry = state.Find(id);
            return state.Unlocked && entry != nullptr && entry->Enabled;
        });
    }
    DrawPreview();
}

// Places the knob by anchors with no offset, so its position follows the button's width: on a
// button 72 wide the centre lies at 17.28 when off and 54.72 when on.
void AutoPurchasePageView::DrawSwitch(UiSwitch* toggle, Engine::RectTransform* knob) {
    if (toggle == nullptr) {
        return;
    }
    const bool on = toggle->IsOn();
    if (auto* button = toggle->Button(); button != nullptr && button->TargetGraphic() != nullptr) {
        button->TargetGraphic()->SetColor(on ? Active : Inactive);
    }
    if (knob != nullptr) {
        const float x = on ? 0.76f : 0.24f;
        knob->SetAnchors(Engine::Vec2(x, 0.5f), Engine::Vec2(x, 0.5f));
        knob->SetAnchoredPosition(Engine::Vec2(0.0f));
    }
}

// Switches between the locked view, with just the entry button, and the full panel. Popups
// belonging to the other state are closed, as their buttons disappear with it.
void AutoPurchasePageView::DrawUnlockLayout(bool unlocked) {
    const auto& p = _parts;
    SetShown(p.HelpButton, unlocked);
    if (!unlocked) {
        SetShown(p.HelpRoot, false);
    }
    SetShown(p.MasterLabel, unlocked);
    SetShown(p.StoreToggle, unlocked);
    SetShown(p.SettingsButton, unlocked);
    SetShown(p.Status, unlocked);
    SetShown(p.Statistics, unlocked);
    SetShown(p.LockedEntry, !unlocked);
    if (unlocked) {
        SetShown(p.UnlockRoot, false);
    } else {
        SetShown(p.SettingsRoot, false);
        SetShown(p.DetailRoot, false);
    }
    // The inventory list ends near the middle to make room for the panel, and takes the full width
    // while the feature is locked.
    SetAnchorX(p.InventoryHeader, unlocked ? 0.53f : 0.99f);
    SetAnchorX(p.InventoryList, unlocked ? 0.53f : 0.99f);
    SetAnchorX(p.InventoryEmpty, unlocked ? 0.52f : 0.98f);
}

// Says what the values now in the inputs would lead to, including text that has not been sent. The
// checks run from the most basic obstacle to the least, and the first that applies gives the
// message: licence, shelf label, store switch, product switch, then the amounts.
void AutoPurchasePageView::DrawPreview() {
    auto* preview = _parts.Preview;
    if (preview == nullptr) {
        return;
    }
    const auto row = SelectedStock();
    if (!row || row->UnitsPerBox <= 0) {
        preview->SetText("");
        return;
    }
    if (!row->CanOrder) {
        preview->SetText("请先取得商品许可");
        return;
    }
    if (row->Capacity < 1) {
        preview->SetText("设置货架标签后可开启");
        return;
    }
    if (_parts.StoreToggle != nullptr && !_parts.StoreToggle->IsOn()) {
        preview->SetText("自动采购已暂停");
        return;
    }
    if (_parts.ProductToggle != nullptr && !_parts.ProductToggle->IsOn()) {
        preview->SetText("此商品自动补货已关闭");
        return;
    }
    const auto target = _parts.Target != nullptr ? ParseInvariantInteger(_parts.Target->Text()) : std::nullopt;
    const auto lower = _parts.Lower != nullptr ? ParseInvariantInteger(_parts.Lower->Text()) : std::nullopt;
    if (!target || !lower) {
        return;  // the text stays as it was
    }
    const auto* entry = _replica && _selected ? _replica->State().Find(*_selected) : nullptr;
    // Buying starts below the lower bound, not at it. Once a refill is running it goes on towards
    // the target, even if stock has risen above the lower bound.
    if (row->TotalUnits < *lower || (entry != nullptr && entry->Refilling)) {
        // Rounds up to whole boxes: a target of 24 with 11 in stock and 6 per box gives (24 - 11 +
        // 5) / 6 = 3, for 29 units in all. Stock above the target would make this negative, hence
        // the floor of 0.
        const std::int64_t boxes =
            std::max<std::int64_t>(0, (*target - row->TotalUnits + row->UnitsPerBox - 1) / row->UnitsPerBox);
        if (boxes > 0) {
            preview->SetText("预计买 " + std::to_string(boxes) + " 箱，购买后共 " +
                             std::to_string(row->TotalUnits + boxes * row->UnitsPerBox) + " 件");
            return;
        }
    }
    preview->SetText("库存充足，暂不采购");
}

// Serves the plus and minus buttons of all three fields. Text that cannot be read is left as it
// is, and results are held within the field's limits, so stepping below the minimum stays there.
void AutoPurchasePageView::Step(Engine::InputField* field, double step) {
    if (field == nullptr || _pending || !_replica || !CanManage()) {
        return;
    }
    const auto value = ParseInvariantDecimal(field->Text());
    if (!value) {
        return;
    }
    const bool reserve = field == _parts.Reserve;
    const double next = reserve ? std::clamp(*value + step, 0.0, MaximumReserveYuan)
                                : std::clamp(*value + step, 1.0, static_cast<double>(AutoPurchaseWire::MaximumUnits));
    field->SetTextWithoutNotify(Invariant(next));
    // Set by hand, because the text was changed without notifying and the typing handler did not
    // run.
    _dirty = true;
    if (reserve) {
        ApplyStoreSettings();
    } else {
        EvenOutBounds(field);
        ApplyProductSettings();
    }
}

// Keeps the target at or above the lower bound by moving the field that was not edited. Raising
// the lower bound to 30 with a target of 24 makes the target 30; cutting the target to 10 with a
// lower bound of 12 makes the lower bound 10.
void AutoPurchasePageView::EvenOutBounds(Engine::InputField* edited) {
    auto* lowerField = _parts.Lower;
    auto* targetField = _parts.Target;
    if (lowerField == nullptr || targetField == nullptr) {
        return;
    }
    const auto lower = ParseInvariantInteger(lowerField->Text());
    const auto target = ParseInvariantInteger(targetField->Text());
    const auto valid = [](std::optional<std::int32_t> v) { return v && *v >= 1 && *v <= AutoPurchaseWire::MaximumUnits; };
    // Unreadable or out-of-range numbers are not copied across; ApplyProductSettings reports them.
    if (!valid(lower) || !valid(target) || *target >= *lower) {
        return;
    }
    if (edited == lowerField) {
        targetField->SetTextWithoutNotify(lowerField->Text());
    } else if (edited == targetField) {
        lowerField->SetTextWithoutNotify(targetField->Text());
    }
}

// The switch and the reserve travel in one request, so an invalid reserve also stops a change of
// the switch. Report then loads both back from the replica.
void AutoPurchasePageView::ApplyStoreSettings() {
    if (!_replica || _pending) {
        return;
    }
    const auto yuan = _parts.Reserve != nullptr ? ParseInvariantDecimal(_parts.Reserve->Text()) : std::nullopt;
    if (!yuan || *yuan < 0.0 || *yuan > MaximumReserveYuan) {
        Report(InvalidReserveText);
        return;
    }
    // Rounded, not cut off, because decimals are seldom exact in a double: 1.15 × 100 comes out
    // just under 115 and would otherwise become 114.
    const auto cents = static_cast<std::int64_t>(std::nearbyint(*yuan * 100.0));
    const bool enabled = _parts.StoreToggle != nullptr && _parts.StoreToggle->IsOn();
    const auto& state = _replica->State();
    // Nothing changed, so nothing is sent. Clearing _dirty lets replica updates reach the inputs
    // again.
    if (state.Enabled == enabled && state.ReserveCents == cents) {
        _dirty = false;
        return;
    }
    AutoPurchaseRequest request;
    request.Action = AutoPurchaseAction::ConfigureStore;
    request.Enabled = enabled;
    request.ReserveCents = cents;
    Send(std::move(request));
}

void AutoPurchasePageView::ApplyProductSettings() {
    if (!_replica || _pending) {
        return;
    }
    const auto lower = _parts.Lower != nullptr ? ParseInvariantInteger(_parts.Lower->Text()) : std::nullopt;
    const auto target = _parts.Target != nullptr ? ParseInvariantInteger(_parts.Target->Text()) : std::nullopt;
    // The accepted order is 1 ≤ lower ≤ target ≤ MaximumUnits.
    if (!lower || !target || *lower < 1 || *target < *lower || *target > AutoPurchaseWire::MaximumUnits) {
        Report(InvalidBoundsText);
        return;
    }
    const bool enabled = _parts.ProductToggle == nullptr || _parts.ProductToggle->IsOn();
    const auto* entry = _selected ? _replica->State().Find(*_selected) : nullptr;
    // A product without an entry has nothing to compare with, so its settings are sent even when
    // they equal the defaults on display.
    if (entry != nullptr && entry->Enabled == enabled && entry->Lower == *lower && entry->Target == *target) {
        _dirty = false;
        return;
    }
    AutoPurchaseRequest request;
    request.Action = AutoPurchaseAction::ConfigureProduct;
    request.ProductId = _selected.value_or("");
    request.Enabled = enabled;
    request.Lower = *lower;
    request.Target = *target;
    Send(std::move(request));
}

// Sends the product id without reading the inputs; the new bounds reach the fields once the
// command has been applied.
void AutoPurchasePageView::ResetSelectedProduct() {
    AutoPurchaseRequest request;
    request.Action = AutoPurchaseAction::ResetProduct;
    request.ProductId = _selected.value_or("");
    Send(std::move(request));
}

// The single way out for the three kinds of request. It does nothing while a command is under way,
// without a client or for a player who may not manage the store.
void AutoPurchasePageView::Send(AutoPurchaseRequest request) {
    if (!_replica || _pending || !CanManage() || _client == nullptr) {
        return;
    }
    request.SettingsRevision = _editingRevision;
    auto payload = Shared::OrdersJson::Write(request);
    // The exact text is kept, since OnCommandCompleted recognises this view's own command by
    // comparing payloads.
    _pendingPayload = payload;
    if (!_client->TrySubmit(payload)) {
        _pendingPayload.clear();
        Report(NotSentText);
        return;
    }
    _pending = true;
    if (_parts.Feedback != nullptr) {
        _parts.Feedback->SetText(SavingText);
    }
    // Redraws with _pending set, which locks the controls.
    Refresh();
}

// Shows a message and puts the inputs back to the replica's values, which discards the refused
// edit. The message stays, as neither call below changes the feedback unless a save has just
// finished.
void AutoPurchasePageView::Report(std::string_view message) {
    if (_tip) {
        _tip(message);
    }
    if (_parts.Feedback != nullptr) {
        _parts.Feedback->SetText(message);
    }
    LoadFields();
    Refresh();
}

void AutoPurchasePageView::OnCommandCompleted(const CommandResult& result) {
    // Other commands complete through the same event, so both the type and the payload must match.
    if (!_pending || result.Command.CommandTypeId != AutoPurchaseWire::Command ||
        result.Command.Payload != _pendingPayload) {
        return;
    }
    if (result.Result.Status == CommandResultStatus::Rejected) {
        // Cleared before Report, whose Refresh would otherwise draw the controls as still locked.
        _pending = false;
        _pendingPayload.clear();
        _awaitRevision = 0;
        Report(result.Result.Reason);
        return;
    }
    // An accepted command stays pending until its revision has been applied. The refresh below
    // covers the case where that has already happened; otherwise a later one finishes the save.
    _awaitRevision = result.Result.ResultingRevision;
    Refresh();
}

// The result of a cleared command will not be waited for, so the panel unlocks and shows what the
// replica holds, without claiming that anything was saved.
void AutoPurchasePageView::OnPendingCleared() {
    _pending = false;
    _awaitRevision = 0;
    _dirty = false;
    _pendingPayload.clear();
    if (_parts.Feedback != nullptr) {
        _parts.Feedback->SetText("");
    }
    LoadFields();
    Refresh();
}

}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI
