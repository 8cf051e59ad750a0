#pragma once

// The products a customer may come to buy: those that stand on shelf lanes,
// each once, in ordinal order of product id, as the host's inventory
// authority holds them.

#include <memory>
#include <optional>
#include <vector>

#include "features/customers/day/customer_day_records.hpp"
#include "features/inventory/session/inventory_runtime_session.hpp"
#include "features/inventory/shared/product_catalog.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class InventoryDemandSource final : public Features::Customers::Server::ICustomerDemandCandidateSource {
public:
    InventoryDemandSource(std::shared_ptr<Session::Inventory::InventoryRuntimeSession> inventory,
                          std::shared_ptr<Features::Inventory::Shared::ProductCatalog> products);

    // InvalidOperationError "Inventory authority is not configured on this peer." off the host. Blank and unknown
    // product ids are skipped; the category is its number as decimal text.
    std::vector<std::optional<Features::Customers::Server::CustomerDemandCandidate>> CaptureDemandCandidates() override;

private:
    std::shared_ptr<Session::Inventory::InventoryRuntimeSession> _inventory;
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> _products;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
