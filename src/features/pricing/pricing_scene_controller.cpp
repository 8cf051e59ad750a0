/*
 * Keeps one price edit at a time in _activeProduct, _activeLane and _pendingPrice, and draws it
 * through the panel. Open fills this state from the catalog and the replica, panel events change
 * the pending price, and OnConfirmRequested sends it through the client. The stored price is never
 * written here: new values come back through the replica's events, which refresh the labels and an
 * edit in progress. The constructor's subscriptions capture this, so Dispose has to drop them
 * before the object goes away.
 */
#include "features/pricing/pricing_scene_controller.hpp"

#include <algorithm>

#include "core/crypto/random.hpp"
#include "features/economy/shared/economy_wire_contract.hpp"
#include "core/foundation/errors.hpp"
#include "features/pricing/shelf_pricing_action.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client {

using Economy::Shared::EconomyWireContract;

namespace {

// Takes 64 bits so that a sum can be formed before it is limited. A pending 999999 plus a delta of
// 2147483647 gives 2148483646, which does not fit in 32 bits, yet clamps correctly to the maximum.
std::int32_t ClampPrice(std::int64_t cents) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(cents, EconomyWireContract::MinimumUnitPriceCents,
                                                              EconomyWireContract::MaximumUnitPriceCents));
}

}  // namespace

PricingSceneController::PricingSceneController(Economy::Client::EconomyClientRuntime* client,
                                               Inventory::Shared::ProductCatalog* catalog, Ui::InGameUiRoot* uiRoot,
                                               const std::vector<ShelfPricingAction*>& actions)
    : _client(client), _catalog(catalog), _uiRoot(uiRoot) {
    if (!client) {
        throw Foundation::ArgumentNullError("client");
    }
    if (!catalog) {
        throw Foundation::ArgumentNullError("catalog");
    }
    if (!uiRoot) {
        throw Foundation::ArgumentNullError("uiRoot");
    }
    // Set before any action is registered, because Configure hands the action this controller,
    // whose price queries read _replica.
    _replica = client->Replica();
    for (auto* action : actions) {
        RegisterAction(action);
    }
    _priceCommits = _replica->ProductPriceCommitApplied().Subscribe(
        [this](const Economy::Shared::ProductPriceCommitDto& commit) { OnPriceCommitApplied(commit); });
    _snapshots = _replica->SnapshotApplied().Subscribe([this] { RefreshLabels(); });
    // The panel closes as soon as a price is sent; a refusal that comes later is told as a tip.
    _refusals = client->ProductPriceRefused().Subscribe([this](const Economy::Client::ProductPriceRefusal&) {
        if (auto* root = _uiRoot.Get()) {
            root->Notify(PricingFailedTip, Ui::UiTipKind::Error);
        }
    });
}

PricingSceneController::~PricingSceneController() { Dispose(); }

void PricingSceneController::RegisterAction(ShelfPricingAction* action) {
    if (_disposed) {
        throw Foundation::ObjectDisposedError("PricingSceneController");
    }
    if (!action || std::find(_actions.begin(), _actions.end(), action) != _actions.end()) {
        return;
    }
    _actions.push_back(action);
    action->Configure(this);
}

void PricingSceneController::UnregisterAction(ShelfPricingAction* action) {
    const auto found = std::find(_actions.begin(), _actions.end(), action);
    if (!action || found == _actions.end()) {
        return;
    }
    // The action leaves the list before the panel is cancelled, so label refreshes triggered from
    // there no longer reach it. Configure(nullptr) comes last and cuts its link to this
    // controller.
    _actions.erase(found);
    if (auto* lane = ActiveLane(); lane && lane == action->Lane()) {
        CancelPanel();
    }
    action->Configure(nullptr);
}

// The reference is held as a Component and cast back to the lane interface on each call; the
// result is null when no lane is active.
IShelfLane* PricingSceneController::ActiveLane() const noexcept { return dynamic_cast<IShelfLane*>(_activeLane.Get()); }

bool PricingSceneController::CanPrice(std::string_view productId) {
    std::shared_ptr<const Inventory::Shared::ProductDefinition> product;
    return _catalog->TryGet(productId, product) && _replica->TryGetProductPrice(productId).has_value();
}

bool PricingSceneController::TryGetLabel(std::string_view productId, std::string& productName,
                                         std::int32_t& unitPriceCents) {
    std::shared_ptr<const Inventory::Shared::ProductDefinition> product;
    const auto price = _replica->TryGetProductPrice(productId);
    if (!_catalog->TryGet(productId, product) || !price) {
        productName.clear();
        unitPriceCents = 0;
        return false;
    }
    productName = product->DisplayName();
    // Revision 0 marks a price that was never confirmed. The label then gets 0, although Open
    // still starts the edit from the replica's UnitPriceCents.
    unitPriceCents = price->Revision == 0 ? 0 : price->UnitPriceCents;
    return true;
}

std::string PricingSceneController::ProductDisplayName(std::string_view productId) {
    std::shared_ptr<const Inventory::Shared::ProductDefinition> product;
    return _catalog->TryGet(productId, product) ? product->DisplayName() : std::string();
}

bool PricingSceneController::Open(std::string_view productId, IShelfLane* lane) {
    auto* root = _uiRoot.Get();
    if (_disposed || !root || !root->IsInitialized() || root->HasExclusiveVisibility()) {
        return false;
    }
    std::shared_ptr<const Inventory::Shared::ProductDefinition> product;
    const auto price = _replica->TryGetProductPrice(productId);
    if (!_catalog->TryGet(productId, product) || !price) {
        return false;
    }
    _pendingPrice = price->UnitPriceCents;
    auto& panel = root->Show<PricingPanelView>();
    // Subscribes only when Show returns a different panel from last time. Subscribing on every
    // Open would make one click on a reused panel run its handler several times.
    if (_panel.Get() != &panel) {
        _panelSubscriptions.clear();
        _panel = &panel;
        _panelSubscriptions.push_back(
            panel.AdjustmentRequested().Subscribe([this](std::int32_t delta) { OnAdjustmentRequested(delta); }));
        _panelSubscriptions.push_back(
            panel.PriceEntered().Subscribe([this](std::int32_t cents) { OnPriceEntered(cents); }));
        _panelSubscriptions.push_back(panel.RestoreMarketRequested().Subscribe([this] { OnRestoreMarketRequested(); }));
        _panelSubscriptions.push_back(panel.CancelRequested().Subscribe([this] { OnCancelRequested(); }));
        _panelSubscriptions.push_back(panel.ConfirmRequested().Subscribe([this] { OnConfirmRequested(); }));
        _panelSubscriptions.push_back(panel.Closed().Subscribe([this] { OnPanelClosed(); }));
    }
    // Product and lane are set after Show, so a Closed event raised during Show cannot wipe the
    // new edit through OnPanelClosed.
    _activeProduct = std::move(product);
    SetActiveLane(lane);
    Render();
    return true;
}

// Turns the old highlight off before the new one on, so reopening on the same lane leaves it
// highlighted. Null just clears. A lane that is not also a Component is stored as null and gets no
// highlight.
void PricingSceneController::SetActiveLane(IShelfLane* lane) {
    if (auto* previous = ActiveLane()) {
        previous->SetPricingHighlighted(false);
    }
    _activeLane = dynamic_cast<Engine::Component*>(lane);
    if (auto* current = ActiveLane()) {
        current->SetPricingHighlighted(true);
    }
}

void PricingSceneController::Render() {
    auto* panel = _panel.Get();
    if (!panel || !_activeProduct) {
        return;
    }
    panel->Render(_activeProduct->Icon(), _activeProduct->DisplayName(), _activeProduct->MarketPriceCents(),
                  _activeProduct->UnitCostCents(), _pendingPrice, "");
}

void PricingSceneController::OnAdjustmentRequested(std::int32_t deltaCents) {
    _pendingPrice = ClampPrice(static_cast<std::int64_t>(_pendingPrice) + deltaCents);
    Render();
}

void PricingSceneController::OnPriceEntered(std::int32_t cents) {
    if (!_activeProduct) {
        return;
    }
    _pendingPrice = ClampPrice(cents);
    Render();
}

void PricingSceneController::OnRestoreMarketRequested() {
    if (!_activeProduct) {
        return;
    }
    // The market price is clamped as well: a product with a market price of 5 cents is offered at
    // the 10-cent minimum.
    _pendingPrice = ClampPrice(_activeProduct->MarketPriceCents());
    Render();
}

void PricingSceneController::OnCancelRequested() { CancelPanel(); }

// Resets the product but not the lane; the highlight is cleared in OnPanelClosed, which runs on
// the panel's Closed event.
void PricingSceneController::CancelPanel() {
    if (auto* root = _uiRoot.Get()) {
        root->Close<PricingPanelView>();
    }
    _activeProduct.reset();
}

void PricingSceneController::OnPanelClosed() {
    SetActiveLane(nullptr);
    _activeProduct.reset();
}

void PricingSceneController::OnConfirmRequested() {
    if (!_activeProduct) {
        return;
    }
    auto* root = _uiRoot.Get();
    const auto price = _replica->TryGetProductPrice(_activeProduct->ProductId());
    if (!price) {
        if (root) {
            root->Notify(PriceChangedTip, Ui::UiTipKind::Warning);
        }
        return;
    }
    // An unchanged price is not sent again, but only once it has been confirmed. With revision 0,
    // a pending 250 equal to the replica's 250 still goes out.
    if (price->Revision != 0 && price->UnitPriceCents == _pendingPrice) {
        CancelPanel();
        return;
    }
    // Each attempt carries a fresh id. When the client declines, the panel stays open with the
    // pending price kept, so the player can confirm again.
    if (_client->TrySetProductPrice(Crypto::NewGuidHex(), _activeProduct->ProductId(), _pendingPrice)) {
        CancelPanel();
        return;
    }
    if (root) {
        root->Notify(PricingFailedTip, Ui::UiTipKind::Error);
    }
}

void PricingSceneController::RefreshLabels() {
    // Loops over a copy, because an action registered or unregistered during a refresh would
    // change _actions and invalidate the iteration.
    const auto actions = _actions;
    for (auto* action : actions) {
        action->RefreshLabel();
    }
}

void PricingSceneController::OnPriceCommitApplied(const Economy::Shared::ProductPriceCommitDto& commit) {
    RefreshLabels();
    // A commit for the product being edited replaces the unsent input: with 300 typed and 280
    // committed, the panel goes to 280.
    if (_activeProduct && _activeProduct->ProductId() == commit.ProductId) {
        _pendingPrice = commit.UnitPriceCents;
        Render();
    }
}

void PricingSceneController::Dispose() {
    if (_disposed) {
        return;
    }
    // Set before anything is torn down, so a call arriving during the steps below is already
    // refused by Open and RegisterAction.
    _disposed = true;
    SetActiveLane(nullptr);
    _priceCommits.Reset();
    _snapshots.Reset();
    _refusals.Reset();
    _panelSubscriptions.clear();
    _panel = nullptr;
    // The list is emptied before the actions are detached, so an UnregisterAction call made from
    // Configure finds nothing to erase. The clear is needed because a moved-from vector has no
    // guaranteed content.
    const auto actions = std::move(_actions);
    _actions.clear();
    for (auto* action : actions) {
        action->Configure(nullptr);
    }
    _activeProduct.reset();
}

}  // namespace Quorvane::Pellowick::Features::Pricing::Client
