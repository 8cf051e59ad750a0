/*
 * Turns the products now standing on the host's shelves into demand candidates for arriving
 * customers. One pass over the inventory authority's shelves gathers distinct product ids in
 * UTF-16 ordinal order, then the catalog supplies each product's weight, category, market price
 * and consumption group. Nothing is kept between calls, so each capture reflects the shelves at
 * that moment.
 */
#include "session/store_day/world/inventory_demand_source.hpp"

#include <set>
#include <string>
#include <string_view>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

InventoryDemandSource::InventoryDemandSource(std::shared_ptr<Session::Inventory::InventoryRuntimeSession> inventory,
                                             std::shared_ptr<Features::Inventory::Shared::ProductCatalog> products)
    : _inventory(std::move(inventory)), _products(std::move(products)) {}

std::vector<std::optional<Features::Customers::Server::CustomerDemandCandidate>>
InventoryDemandSource::CaptureDemandCandidates() {
    auto* authority = _inventory ? _inventory->Authority() : nullptr;
    if (authority == nullptr) {
        throw Foundation::InvalidOperationError("Inventory authority is not configured on this peer.");
    }
    // The shelves are read in place, not through a whole inventory capture: an arrival needs only their product ids.
    std::set<std::string_view, Foundation::Text::Utf16OrdinalLess> ids;
    // The set holds views into the lanes' own texts, so the shelves must not change before the
    // loop below has finished. Three lanes with "b", "a" and "b" leave "a", "b".
    authority->ForEachShelf([&ids](const Features::Inventory::Shared::ShelfFixtureStateDto& shelf) {
        for (const auto& lane : shelf.Lanes) {
            if (!Foundation::Text::IsNullOrWhiteSpace(lane.ProductId)) {
                ids.insert(lane.ProductId);
            }
        }
    });
    std::vector<std::optional<Features::Customers::Server::CustomerDemandCandidate>> candidates;
    candidates.reserve(ids.size());
    for (const auto& id : ids) {
        std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
        if (!_products->TryGet(id, product) || !product) {
            continue;
        }
        // The id is copied into an owned string here because the candidate outlives the views.
        candidates.emplace_back(Features::Customers::Server::CustomerDemandCandidate(
            std::string(id), product->DemandWeight(), std::to_string(static_cast<std::int32_t>(product->Category())),
            product->MarketPriceCents(), product->Data().ConsumptionGroup));
    }
    return candidates;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
