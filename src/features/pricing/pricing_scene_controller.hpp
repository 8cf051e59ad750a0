#pragma once

// The pricing flow of one gameplay scene. Idle: no active product, panel
// closed. Pricing: a product is active, its panel is shown and its lane is
// highlighted. Open enters pricing; confirm, cancel, closing the panel and
// unregistering the active lane's action return to idle. A confirmed price
// goes to the host as a price command; the labels follow the replica, and a
// price command of this device that does not land shows the failure tip.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "features/economy/client/economy_client_runtime.hpp"
#include "engine/core/object_ref.hpp"
#include "core/foundation/event.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/pricing/pricing_panel_view.hpp"
#include "features/pricing/shelf_lane.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client {

class ShelfPricingAction;

class PricingSceneController final {
public:
    static constexpr std::string_view PriceChangedTip = "价格已变更，请重新打开";
    static constexpr std::string_view PricingFailedTip = "定价失败，请重试";

    // ArgumentNullError "client", "catalog" or "uiRoot". Registers every non-null action; the client, catalog
    // and root must outlive the controller.
    PricingSceneController(Economy::Client::EconomyClientRuntime* client, Inventory::Shared::ProductCatalog* catalog,
                           Ui::InGameUiRoot* uiRoot, const std::vector<ShelfPricingAction*>& actions = {});
    ~PricingSceneController();
    PricingSceneController(const PricingSceneController&) = delete;
    PricingSceneController& operator=(const PricingSceneController&) = delete;

    // ObjectDisposedError "PricingSceneController" after disposal; null or known actions are ignored.
    void RegisterAction(ShelfPricingAction* action);
    void UnregisterAction(ShelfPricingAction* action);

    // The catalog has the product and the replica prices it.
    bool CanPrice(std::string_view productId);
    // The display name and the mirrored price (0 while never confirmed), or false.
    bool TryGetLabel(std::string_view productId, std::string& productName, std::int32_t& unitPriceCents);
    // The catalog's display name of the product, or empty.
    std::string ProductDisplayName(std::string_view productId);
    // Opens the panel for the product; false, changing nothing, when disposed, before the UI root is
    // initialised, while an exclusive view is up, or for a product the catalog lacks or the replica does not
    // price.
    bool Open(std::string_view productId, IShelfLane* lane);
    // Once.
    void Dispose();

    bool IsDisposed() const noexcept { return _disposed; }
    bool IsPricing() const noexcept { return _activeProduct != nullptr; }
    const std::shared_ptr<const Inventory::Shared::ProductDefinition>& ActiveProduct() const noexcept {
        return _activeProduct;
    }
    IShelfLane* ActiveLane() const noexcept;
    std::int32_t PendingPriceCents() const noexcept { return _pendingPrice; }
    PricingPanelView* Panel() const noexcept { return _panel.Get(); }
    const std::vector<ShelfPricingAction*>& Actions() const noexcept { return _actions; }

    // The panel's events.
    void OnAdjustmentRequested(std::int32_t deltaCents);
    void OnPriceEntered(std::int32_t cents);
    void OnRestoreMarketRequested();
    void OnCancelRequested();
    void OnConfirmRequested();
    void OnPanelClosed();

private:
    void Render();
    void SetActiveLane(IShelfLane* lane);
    void CancelPanel();
    void RefreshLabels();
    void OnPriceCommitApplied(const Economy::Shared::ProductPriceCommitDto& commit);

    Economy::Client::EconomyClientRuntime* _client;
    std::shared_ptr<Economy::Client::EconomyReplica> _replica;
    Inventory::Shared::ProductCatalog* _catalog;
    Engine::ObjectRef<Ui::InGameUiRoot> _uiRoot;
    std::vector<ShelfPricingAction*> _actions;
    Engine::ObjectRef<PricingPanelView> _panel;
    std::vector<Foundation::Subscription> _panelSubscriptions;
    std::shared_ptr<const Inventory::Shared::ProductDefinition> _activeProduct;
    Engine::ObjectRef<Engine::Component> _activeLane;
    std::int32_t _pendingPrice = 0;
    bool _disposed = false;
    Foundation::Subscription _priceCommits;
    Foundation::Subscription _snapshots;
    Foundation::Subscription _refusals;
};

}  // namespace Quorvane::Pellowick::Features::Pricing::Client
