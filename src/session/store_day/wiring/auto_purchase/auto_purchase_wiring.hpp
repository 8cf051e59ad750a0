#pragma once

// Automatic purchasing: on the host the authority (command 720, snapshot
// section 722, save section 224) over the store's picture of itself
// (CaptureWorld: the day, the store level, the phase, the cash, the free
// storage and every catalogue product's stock), run before each customer
// simulation step and ticked after it; on every device the automatic purchase
// replica. The page's stock comes from CaptureClientStock over the replicas.

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/orders/client/auto_purchase_replica.hpp"
#include "features/orders/server/auto_purchase_authority.hpp"
#include "features/orders/shared/auto_purchase_records.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class AutoPurchaseWiring final : public IStoreDayFeatureWiring {
public:
    using Stock = Features::Orders::Shared::AutoPurchaseStock;
    using World = Features::Orders::Shared::AutoPurchaseWorldState;

    explicit AutoPurchaseWiring(StoreDayContext& session);
    ~AutoPurchaseWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::AutoPurchase; }
    // The authority's "Invalid purchasing rules" for invalid ad coupon values; InvalidOperationError
    // "Automatic purchasing requires the orders authority." before the orders are configured.
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    // The section's schema and settings checks; a store saved without section 224 restores locked.
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override;
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    void Dispose() override;

    const std::shared_ptr<Features::Orders::Client::AutoPurchaseReplica>& Replica() const noexcept {
        return _replica;
    }
    // Host only; null on a guest.
    Features::Orders::Server::AutoPurchaseAuthority* Authority() const noexcept { return _authority.get(); }

    // Host: the authority's picture of the store; Day 0 before the first day opens. OverflowError as CaptureStock;
    // the authority is given CaptureOrSkip of it, so a run never raises.
    World CaptureWorld() const;
    // Every device: the page's stock from the inventory, orders and licence replicas.
    std::vector<Stock> CaptureClientStock() const;

    // One entry per catalogue product in catalogue order; lanes, boxes and orders of other products are ignored.
    // OverflowError when a sum does not fit its width.
    static std::vector<Stock> CaptureStock(const Features::Inventory::Shared::ProductCatalog& catalog,
                                           const Features::Inventory::Shared::InventorySnapshotDto& view,
                                           std::span<const Features::Orders::Shared::OrderStateDto> orders,
                                           const std::function<bool(std::string_view productId)>& canOrder);
    // The capture, or a store outside its running phase (nothing bought) when the capture raises; logged.
    static World CaptureOrSkip(const std::function<World()>& capture, const std::function<void(std::string_view)>& log);
    // Boxes with units left that are not in box storage.
    static std::int32_t OutsideBoxes(const Features::Inventory::Shared::InventorySnapshotDto& view);

private:
    StoreDayContext& _session;
    std::shared_ptr<Features::Orders::Client::AutoPurchaseReplica> _replica;
    // Kept until the wiring is destroyed: the server's handlers refer to it.
    std::unique_ptr<Features::Orders::Server::AutoPurchaseAuthority> _authority;
    Foundation::Subscription _due;
    Foundation::Subscription _tick;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
