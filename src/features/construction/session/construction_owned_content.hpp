#pragma once

// What a building owns in other features, on the host: a shelf building is an inventory shelf, a box rack holds
// stored boxes in its 18 slots, a checkout is a checkout station, the stall and the drone pad belong to the store
// day. The planners join the owning feature's plan to the construction commit (refused plans refuse the command);
// the box rack slots are resolved for the inventory authority; a new store's layout is seeded from the inventory's
// shelves; and ConstructionProductAccess says why a shelf buildable cannot be bought yet. What a scene template
// says about its shelf fixture, and the store day's own plans, come in as functions.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/construction/server/construction_authority_runtime.hpp"
#include "features/construction/shared/buildable_catalog.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"

namespace Quorvane::Pellowick::Construction::Session {

using Inventory = Features::Inventory::Server::InventoryAuthorityRuntime;
using OwnedPlan = Pellowick::Server::Commands::AuthorityCommandPlan;

// The shelf fixture of a buildable's template.
struct ConstructionShelfFixture {
    std::string ShelfDefinitionId;
    std::int32_t StorageType = 0;
    std::int32_t LaneCount = 0;
    std::function<bool(std::string_view productId)> Accepts;
};
using ShelfFixtureSource =
    std::function<std::optional<ConstructionShelfFixture>(const Shared::BuildableDefinition& definition)>;

// One of the rack's slot targets in the rack's local space.
struct ConstructionRackSlot {
    Features::Inventory::Shared::InventoryPositionDto Position;
    Features::Inventory::Shared::InventoryPositionDto Access;
    Features::Inventory::Shared::InventoryRotationDto Rotation;
};

// The store day's side; an empty plan function accepts without change.
struct StoreDayOwnedContent {
    using Plan = std::function<OwnedPlan(std::string_view instanceId)>;
    Plan CreateCheckoutStation, MoveCheckoutStation, RemoveCheckoutStation, ChangeDronePad, MoveBeggingStall;
    Inventory::StorageResolver PlayerCartSlot;
    std::function<std::int32_t()> RackSlots;  // usable slots per rack; 9 without
};

struct ConstructionProductEntry {
    std::string ProductId;
    std::int32_t ShelfStorageType = 0;
};

class ConstructionProductAccess {
public:
    // None for a non-shelf definition and for a shelf some licensed product fits; "商品同步中" without products or
    // an order test; "货架配置不可用" without a shelf fixture; "商品未解锁" otherwise.
    static std::optional<std::string> BlockReason(const Shared::BuildableDefinition& definition,
                                                  const std::optional<ConstructionShelfFixture>& fixture,
                                                  const std::vector<ConstructionProductEntry>* products,
                                                  const std::function<bool(std::string_view)>& canOrder);
};

class ConstructionOwnedContent {
public:
    static constexpr std::size_t RackSlotCount = 18;
    enum class Kind { DronePad, BoxRack, BeggingStall, Checkout, InventoryShelf, Other };

    // ArgumentNullError "catalog", "inventory".
    ConstructionOwnedContent(Shared::BuildableCatalog* catalog, Inventory* inventory, ShelfFixtureSource shelves,
                             StoreDayOwnedContent storeDay = {});

    // The authority whose buildings racks and shelves are looked up in (made after the hooks).
    void BindAuthority(const Server::ConstructionAuthorityRuntime* authority) noexcept { _authority = authority; }
    Server::ConstructionAuthorityRuntime::OwnedContentHooks Hooks();

    // InvalidOperationError "Unknown buildable definition." for an id the catalog does not know.
    Kind KindOf(std::string_view definitionId);
    bool IsCheckout(std::string_view definitionId);
    // False for a definition without an InventoryShelf binding; InvalidOperationError for the faults below.
    bool TryGetInventoryShelfMetadata(std::string_view definitionId, std::int32_t& storageType,
                                      std::int32_t& laneCount);
    // "<instance>/lane/lane.00", ...
    static std::vector<std::string> LaneIds(std::string_view instanceId, std::int32_t count);

    OwnedPlan PlanCreate(std::string_view actor, const Shared::BuildableInstanceDto& instance);
    OwnedPlan PlanMove(std::string_view actor, const Shared::BuildableInstanceDto& instance);
    OwnedPlan PlanDestroy(std::string_view actor, const Shared::BuildableInstanceDto& instance);

    // The rack template's 18 slot targets; InvalidOperationError "Missing rack slot bindings." for another count.
    // Installs the slot resolver and list on the inventory authority.
    void ConfigureBoxStorage(std::vector<ConstructionRackSlot> slots);
    // A rack slot's pose for the rack standing at `pose`; none for an id that does not parse or an index ≥ 18.
    std::optional<Inventory::BoxStorageSlot> SlotAtPose(std::string_view slotId, const Shared::GridPoseDto& pose) const;
    std::optional<Inventory::BoxStorageSlot> ResolveSlot(std::string_view slotId, bool requireAvailable) const;
    std::vector<std::string> SlotIds() const;
    bool ShelfAcceptsProduct(std::string_view shelfId, std::string_view productId);
    // "建筑配置不可用" for an unknown definition, else ConstructionProductAccess with the given products.
    std::string PlacementBlockReason(std::string_view definitionId, const std::vector<ConstructionProductEntry>* products,
                                     const std::function<bool(std::string_view)>& canOrder);

    // A new store's layout: one shelf building per inventory shelf (cells = metres × 2, halves to even), then the
    // starter rack when the catalog has racks.
    static std::vector<Shared::BuildableInstanceDto> InitialLayout(
        const std::vector<Features::Inventory::Shared::ShelfFixtureStateDto>& shelves, bool withStarterRack);

private:
    std::shared_ptr<Shared::BuildableDefinition> Definition(std::string_view id, const char* unknownText);
    std::int32_t RackSlots() const { return _storeDay.RackSlots ? _storeDay.RackSlots() : 9; }

    Shared::BuildableCatalog* _catalog;
    Inventory* _inventory;
    ShelfFixtureSource _shelves;
    StoreDayOwnedContent _storeDay;
    const Server::ConstructionAuthorityRuntime* _authority = nullptr;
    std::vector<ConstructionRackSlot> _rackSlots;
};

}  // namespace Quorvane::Pellowick::Construction::Session
