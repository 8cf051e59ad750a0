#pragma once

// What the store day asks construction: whether a facility works (on the host from the authority, on a device from
// a service grid of the replica rebuilt at most once per replica change; a building under a move lease never
// works), where a worker stands at a facility's service point, the begging stall sites, whether a point lies in
// the opened store, the opened expansion count, the equipment's daily electricity, the purchase block reason and
// the rescue costs of a product. Queries without an authority answer with the fallbacks named below.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/construction/client/construction_replica.hpp"
#include "features/construction/server/construction_authority_runtime.hpp"
#include "features/construction/shared/buildable_catalog.hpp"
#include "features/construction/shared/construction_grid.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"

namespace Quorvane::Pellowick::Construction::Session {

struct FacilityStandingPose {
    float X = 0.0f, Y = 0.0f, Z = 0.0f;        // world metres
    float FacingX = 0.0f, FacingZ = 1.0f;      // unit direction on the ground
};

struct BeggingStallSiteInfo {
    std::string Id;
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
    bool Available = false;
};

struct DronePadSite {
    std::string Id;
    float X = 0.0f, Y = 0.0f, Z = 0.0f;  // the drone's home in world metres
    bool Operational = false;
};

struct RescueCosts {
    std::int64_t MissingCents = -1;  // −1: buying facilities cannot make the product sell again
    std::int64_t RefundableCents = 0;
};

class ConstructionFacilityQueries {
public:
    // ArgumentNullError "catalog", "replica". The authority may come later (host) or never (guest).
    ConstructionFacilityQueries(Shared::BuildableCatalog* catalog, Client::ConstructionReplica* replica);
    void BindAuthority(const Server::ConstructionAuthorityRuntime* authority) noexcept { _authority = authority; }

    // True without an authority.
    bool AuthorityOperational(std::string_view id) const;
    bool ReplicaOperational(std::string_view id);
    // The catalog's areas changed (its stockroom shown opened or not): the replica's grid is made again when next
    // asked.
    void ForgetReplicaGrid() noexcept { _replicaGrid.reset(); }
    // None without an authority, an unknown instance or definition, or an index outside its service areas.
    std::optional<FacilityStandingPose> StandingPose(std::string_view id, std::int32_t serviceIndex) const;
    std::vector<BeggingStallSiteInfo> BeggingStallSites() const;
    // False while moving; else whether the replica holds the stall.
    bool StallUsable(std::string_view id) const;
    // The cell (⌊2x + 0.5⌋, ⌊2z + 0.5⌋) in the opened store; false without an authority.
    bool OpenedStoreContains(float x, float z) const;
    std::int32_t OpenedExpansionCount() const;
    // The same as this device's replica shows it (every device; 0 before the replica knows the store's expansion).
    std::int32_t MirroredOpenedExpansionCount() const;
    // InvalidOperationError "Operating equipment definition is unavailable."; OverflowError past INT64_MAX.
    std::int64_t EquipmentElectricityCents() const;
    // "连接中，请稍后重试" while not ready, "金币不足" below the price, else "".
    static std::string PurchaseBlockReason(bool ready, std::optional<std::int64_t> primaryCents,
                                           const Shared::BuildableDefinition& definition);
    // The first or the second drone's pad ("drone.pad.second"). The first pad is found again by definition when it
    // got another id, and remembered. `home` is the pad template's home point local to the pad (none: no site).
    using PadHome = std::function<std::optional<std::array<float, 3>>(const Shared::BuildableDefinition&)>;
    std::optional<DronePadSite> DronePad(bool second, const PadHome& home);
    // `serves` tells whether a shelf definition can hold the product. `fixedCheckouts`: counters of the store that
    // are no buildings (the packaged one); each stands for a checkout the store owns and is never refunded.
    RescueCosts Rescue(const std::function<bool(const Shared::BuildableDefinition&)>& serves,
                       std::int32_t fixedCheckouts = 0) const;
    // Which shelf buildings hold a product (unset: none, every product's rescue is (-1, 0)).
    using ProductShelves = std::function<bool(const Shared::BuildableDefinition& shelf, std::string_view productId)>;
    void SetProductShelves(ProductShelves shelves) { _productShelves = std::move(shelves); }
    RescueCosts RescueFor(std::string_view productId, std::int32_t fixedCheckouts) const;

private:
    Shared::BuildableCatalog* _catalog;
    Client::ConstructionReplica* _replica;
    const Server::ConstructionAuthorityRuntime* _authority = nullptr;
    std::optional<Shared::ConstructionGrid> _replicaGrid;
    std::string _firstDronePadId{Shared::StockroomConstruction::StarterDroneId};
    ProductShelves _productShelves;
    // Rescue's list of the store's bound buildings, its storage kept from one call to the next.
    mutable std::vector<std::shared_ptr<Shared::BuildableDefinition>> _rescueOwned;
    Foundation::Subscription _replicaChanged;
};

}  // namespace Quorvane::Pellowick::Construction::Session
