#pragma once

// The host's authoritative model of one store's inventory: every product box
// (floor, delivery stack, rack and hand-cart slots, held), the tools, the
// shelves with their lanes, the product rules, the players' carry slots and
// the shelf capacity tier.
//
// It is built from an imported world, which must be consistent (construction
// raises otherwise), or from a save (save section 101), and answers the
// inventory commands 210 to 216 with plans that change nothing: each accepted
// plan publishes one inventory commit (event 310) and its commit action
// applies the change. A commit action first checks the boxes, lanes, carry
// slots and ledger entries its plan was made against and raises
// AuthorityStalePlanError, changing nothing, when another plan committed first;
// joined plans check every part before any part changes. It decides who
// simulates each box and tool, recovers a departed player's items and boxes
// that fell out of the world as system plans, and keeps the stocking ledger.
// Every record it is given or returns is a copy. Runtime thread only; the
// authority must outlive the server and the save registry it is registered with.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "core/foundation/text.hpp"
#include "features/inventory/shared/inventory_command_records.hpp"
#include "features/inventory/shared/inventory_commit_record.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"
#include "features/inventory/shared/inventory_stocking_profile.hpp"
#include "features/inventory/server/inventory_labor_records.hpp"
#include "features/inventory/server/inventory_player_position_source.hpp"
#include "features/inventory/server/inventory_returned_goods_box.hpp"
#include "core/multiplayer/physics/network_physics_authority_service.hpp"
#include "content/persistence/sections/save_section_registry.hpp"
#include "core/protocol/command_messages.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;
using Shared::InventoryCommitDto;
using Shared::InventoryOperationKind;
using Shared::InventoryPositionDto;
using Shared::InventoryRotationDto;
using Shared::InventorySnapshotDto;
using Shared::NetworkCarryableStateDto;
using Shared::PlayerCarryStateDto;
using Shared::ProductBoxStateDto;
using PhysicsService = Multiplayer::Physics::NetworkPhysicsAuthorityService;

class InventoryAuthorityRuntime final
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider,
      public ::Quorvane::Pellowick::Server::Entry::IAuthorityPeerExpiredHandler {
public:
    static constexpr float HeldBoxRecoveryHeightOffset = 0.75f;
    static constexpr float EmployeeRecoveryHeightOffset = 0.25f;
    // Physics batches (ephemeral state 1100, schema 2).
    static constexpr std::uint16_t StateTypeId = 1100;
    static constexpr std::uint16_t PhysicsStateSchemaVersion = 2;
    // Save section 101, schema 4.
    static constexpr std::uint16_t SaveTypeId = Shared::InventoryStoreSaveDto::SectionTypeId;
    static constexpr std::uint16_t SaveSchemaVersion = Shared::InventoryStoreSaveDto::SchemaVersion;
    static constexpr double MaximumWorldPositionMagnitude = 10000.0;
    // A loose box whose live position is lower than this has fallen out of the world.
    static constexpr float WorldFloorBound = -10.0f;
    // How far from the position a drop request claims its player stood it may land (IsWithinDropReach).
    static constexpr float ClaimedDropReach = 3.0f;
    // Bytes of a request id that a client command carries, and of one that a feature or the host makes.
    static constexpr std::size_t MaximumCommandRequestIdBytes = 64;
    static constexpr std::size_t MaximumSystemRequestIdBytes = 128;
    static constexpr std::uint32_t MaximumRevision = 4294967295u;

    // A rack or hand-cart slot: where the box rests, where a worker stands, and the box's rotation.
    struct BoxStorageSlot {
        InventoryPositionDto Position;
        InventoryPositionDto Access;
        InventoryRotationDto Rotation;

        friend bool operator==(const BoxStorageSlot&, const BoxStorageSlot&) = default;
    };

    // A position source that knows nobody: used while a save is loaded.
    class SavedRecoveryPositions final : public IInventoryPlayerPositionSource {
    public:
        bool TryGetPlayerPosition(std::string_view, float& x, float& y, float& z) const override {
            x = y = z = 0.0f;
            return false;
        }
    };

    // One of the commands 210 to 216, planned by the authority.
    class Handler final : public Commands::IAuthorityCommandHandler {
    public:
        Handler(InventoryAuthorityRuntime& runtime, std::uint16_t commandTypeId)
            : _runtime(runtime), _commandTypeId(commandTypeId) {}
        std::uint16_t CommandTypeId() const override { return _commandTypeId; }
        std::uint16_t SchemaVersion() const override { return Shared::InventoryWireContract::SchemaVersion; }
        Commands::AuthorityCommandPlan Plan(const Commands::AuthorityCommandContext& context,
                                            std::string_view payload) override {
            return _runtime.Plan(_commandTypeId, context, payload);
        }

    private:
        InventoryAuthorityRuntime& _runtime;
        std::uint16_t _commandTypeId;
    };

    using PlayerPredicate = std::function<bool(std::string_view playerId)>;
    using PlayerCount = std::function<std::int32_t(std::string_view playerId)>;
    using ShelfProductAcceptance = std::function<bool(std::string_view shelfId, std::string_view productId)>;
    // A slot by id, optionally only when it may take boxes now; none when it does not resolve.
    using StorageResolver =
        std::function<std::optional<BoxStorageSlot>(std::string_view slotId, bool requireAvailable)>;
    using StorageSlotLister = std::function<std::vector<std::string>()>;
    using EmployeePosition = std::function<std::optional<InventoryPositionDto>(std::string_view employeeId)>;
    using ProductUnits = std::function<std::int32_t(std::string_view productId)>;
    using StockingProfileHook = std::function<Shared::InventoryStockingProfile(std::string_view playerId)>;
    using BusinessDay = std::function<std::int32_t()>;
    using Event = Networking::Protocol::DomainEventRecord;
    using CareerSignalHook = std::function<std::optional<Event>(const CareerLaborRecord&)>;
    using EmployeeGrowthSignalHook = std::function<std::optional<Event>(const EmployeeLaborRecord&)>;

    // Raises ArgumentNullError naming "positions" or "initialWorld", and the
    // import's ArgumentErrors for an inconsistent world. Without `physics` the
    // authority creates its own service with no host peer.
    InventoryAuthorityRuntime(const std::optional<InventorySnapshotDto>& initialWorld,
                              std::shared_ptr<IInventoryPlayerPositionSource> positions,
                              std::shared_ptr<PhysicsService> physics = nullptr);
    InventoryAuthorityRuntime(const InventoryAuthorityRuntime&) = delete;
    InventoryAuthorityRuntime& operator=(const InventoryAuthorityRuntime&) = delete;

    // The seven command handlers, the snapshot section and the peer-expiry recovery. Raises ArgumentNullError
    // naming "server".
    void Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server);
    // Save section 101 as a source of `registry`. Raises ArgumentNullError naming "registry".
    void RegisterSave(Persistence::Sections::SaveSectionRegistry* registry);

    // Snapshot section 410.
    std::uint16_t SectionTypeId() const override { return Shared::InventoryWireContract::SnapshotSectionTypeId; }
    std::uint16_t SchemaVersion() const override { return Shared::InventoryWireContract::SchemaVersion; }
    std::string CapturePayload() override;

    // The whole world; boxes and tools with their live physics state.
    InventorySnapshotDto Capture() const;
    // Every shelf in id order, read in place; `visit` takes a `const Shared::ShelfFixtureStateDto&` and must not
    // change the inventory.
    template <class Visit>
    void ForEachShelf(Visit&& visit) const {
        for (const auto& [id, shelf] : _shelves) {
            visit(shelf);
        }
    }
    // Every box in id order, read in place (its stored state, without the live physics CaptureEmployeeInventory
    // adds); `visit` takes a `const Shared::ProductBoxStateDto&` and must not change the inventory.
    template <class Visit>
    void ForEachBox(Visit&& visit) const {
        for (const auto& [id, box] : _boxes) {
            visit(box);
        }
    }
    bool HasLaneStock(std::string_view shelfId, std::string_view laneId, std::string_view productId) const;
    bool HasProductStock(std::string_view productId) const;
    // Raises OverflowError when the sum does not fit.
    std::int64_t CaptureShelfUnitCount() const;
    // Boxes and shelves only.
    InventorySnapshotDto CaptureEmployeeInventory() const;
    std::int32_t ShelfCapacityPercent() const noexcept { return _shelfCapacityPercent; }
    const std::shared_ptr<PhysicsService>& Physics() const noexcept { return _physics; }

    // Raises ArgumentNullError naming "acceptance".
    void ConfigureShelfProductAcceptance(ShelfProductAcceptance acceptance);
    bool CanStockProduct(std::string_view shelfId, std::string_view productId) const;

    // Scene anchors. ArgumentError "Invalid tool storage anchor." / "Invalid disposal target." for a bad anchor,
    // and for an id registered twice.
    void RegisterToolStorage(std::string_view entityId, const InventoryPositionDto& position,
                             const InventoryRotationDto& rotation);
    void ClearToolStorage() noexcept { _toolStorage.clear(); }
    void RegisterDisposalTarget(std::string_view id, float x, float y, float z);
    void ClearDisposalTargets() noexcept { _disposalTargets.clear(); }
    // Where boxes that fell out of the world come back; none turns the recovery off. ArgumentError "Invalid drop
    // area." ("dropArea") for a position that is not finite.
    void SetDropArea(const std::optional<InventoryPositionDto>& dropArea);
    const std::optional<InventoryPositionDto>& DropArea() const noexcept { return _dropArea; }

    // The box storage registry. ArgumentError "Invalid box storage anchor." for a bad anchor or a repeated id.
    void RegisterBoxStorage(std::string_view slotId, const InventoryPositionDto& position,
                            const InventoryRotationDto& rotation, const InventoryPositionDto& access);
    void ClearBoxStorage() noexcept { _boxStorage.clear(); }
    // Installs both functions, or removes them when either is empty.
    void ConfigureBoxStorageResolver(StorageResolver resolver, StorageSlotLister slotIds);
    // With a resolver installed it answers; otherwise the registry, ignoring `requireAvailable`.
    std::optional<BoxStorageSlot> TryStorageSlot(std::string_view slotId, bool requireAvailable) const;

    // Gives every freely resting box and every loose broom or pricing gun to `hostPlayerId`'s simulation; later
    // drops hand these bodies to it. Nothing for an empty or the current id. ArgumentError "Invalid box simulation
    // host." ("hostPlayerId"); InvalidOperationError "Configure box simulation before authority activation.",
    // "Cannot initialize world box physics." or "Cannot initialize persistent tool physics.".
    void ConfigureHostBoxPhysics(std::string_view hostPlayerId);
    const std::string& BoxSimulationHostPlayerId() const noexcept { return _boxSimulationHostPlayerId; }
    // Who takes over a departed player's bodies; blank clears it. ArgumentError "Inventory recovery owner IDs must
    // be bounded." ("playerId") for an id that is not stable.
    void SetRecoveryOwnerPlayerId(std::string_view playerId);
    const std::string& RecoveryOwnerPlayerId() const noexcept { return _recoveryOwnerPlayerId; }

    // The recovery of every box and tool the departed player held or simulated: one accepted plan per item, boxes
    // first, each publishing a PhysicsOwnerRecovered commit. Empty for an id that is not stable. Raises
    // InvalidOperationError when an item cannot be recovered.
    std::vector<Commands::AuthorityCommandPlan> PlanPeerExpired(std::string_view playerId) override;
    // One PhysicsOwnerRecovered plan per loose box below WorldFloorBound, in box-id order: the box goes to the drop
    // area (raised a layer per box), handed to the box simulation host or left asleep. Empty without a drop area.
    std::vector<Commands::AuthorityCommandPlan> PlanFallenBoxRecovery();
    // Queues those plans as system plans when the registered server's processor can take them; returns how many.
    std::int32_t RecoverFallenBoxes();
    // Puts `box` 0.75 m above the player when the player's position is known and finite.
    void ApplyHeldRecoveryPose(std::string_view playerId, ProductBoxStateDto& box) const;

    // Physics batches, as the physics authority adapter handles them, over this authority's physics service.
    bool TryCanonicalize(std::string_view trustedSenderPlayerId, double authorityElapsedSeconds,
                         const std::optional<Networking::Protocol::EphemeralMessage>& incoming,
                         std::optional<Networking::Protocol::EphemeralMessage>& canonical);
    void OnCanonicalBroadcastAdmitted(const std::optional<Networking::Protocol::EphemeralMessage>& canonical);

    // Stocking. The validated profile of `playerId` (ArgumentError "Invalid stocking profile.").
    Shared::InventoryStockingProfile StockingProfile(std::string_view playerId) const;
    // 0 or 1: the same answer for the same box id, product and remaining units on every device.
    static std::int32_t StockingBonus(const ProductBoxStateDto& box, std::int32_t chancePercent);
    // Shelf units of the product not reserved for car orders; 2,147,483,647 when nothing is reserved.
    std::int32_t UnreservedShelfUnits(std::string_view productId) const;
    // `commit` accepted with the ledger update of its stocking move and its labour event; `nextAllowedAt` (seconds,
    // negative for none) becomes the actor's next allowed restock time. Raises OverflowError when the ledger
    // arithmetic overflows; the commit action raises InvalidOperationError "Stale stocking progress plan." when
    // the ledger changed since planning.
    Commands::AuthorityCommandPlan AcceptStocking(InventoryCommitDto commit, Commands::AuthorityCommitAction action,
                                                  double nextAllowedAt);
    // `plan` with net stocked units changed per product when it commits (the same stale check); an unaccepted plan or
    // no changes return it unchanged. Raises OverflowError when a new net does not fit.
    using LedgerChanges = std::map<std::string, std::int64_t, Foundation::Text::Utf16OrdinalLess>;
    Commands::AuthorityCommandPlan WithStockingLedgerChanges(Commands::AuthorityCommandPlan plan,
                                                             const LedgerChanges& changes);
    // Copies of the ledger entries in ordinal order of product id.
    std::vector<Shared::InventoryStockingLedgerDto> CaptureStockingLedger() const;
    // Replaces the ledger. ArgumentError "Invalid stocking progress ledger." for a missing list or more entries
    // than product rules, "Invalid stocking progress ledger entry." for a bad entry.
    void RestoreStockingLedger(const std::optional<std::vector<Shared::InventoryStockingLedgerDto>>& entries);
    // Customer takes in progress on a lane (written by the customer services); 0 removes the entry. A planned take
    // counts until its commit runs, or until every copy of its plan is gone unrun (refused, stale or never queued).
    void SetPendingCustomerTakes(std::string_view shelfId, std::string_view laneId, std::int32_t count);
    std::int32_t PendingCustomerTakes(std::string_view shelfId, std::string_view laneId) const;
    bool HasPendingCustomerTakes() const noexcept { return !_pendingCustomerTakes.empty(); }

    // Saving and loading (save section 101).
    // The world to save; the authority does not change. An employee box whose employee has no known position
    // stays at its last physics pose and a warning is raised. OverflowError as documented in the save layout.
    Shared::InventoryStoreSaveDto CaptureSave() const;
    // Recoverable faults worth a log line (a missing employee position at save time); a handler's error is ignored.
    Foundation::Event<std::string_view>& Warnings() const noexcept { return _warnings; }
    // A new, unregistered authority from a save; raises the import, ledger and recovery errors.
    static std::unique_ptr<InventoryAuthorityRuntime> FromSave(
        const std::optional<Shared::InventoryStoreSaveDto>& save,
        std::shared_ptr<IInventoryPlayerPositionSource> positions, std::shared_ptr<PhysicsService> physics = nullptr);
    // Replaces the world of a registered, inactive and unused authority by the save's; nothing changes on failure.
    // InvalidOperationError "Inventory restore requires an inactive, unused authority.".
    void RestoreBeforeActivation(const std::optional<Shared::InventoryStoreSaveDto>& save);
    // The save with the baseline's product rules it lacks, and the legacy furniture raised to shelf capacity 2.
    // ArgumentError "Invalid legacy furniture box." / "Invalid legacy furniture lane." ("save").
    static std::optional<Shared::InventoryStoreSaveDto> IncludeIntroducedProducts(
        const std::optional<Shared::InventoryStoreSaveDto>& save, const std::optional<InventorySnapshotDto>& baseline);
    // The save with the broom and the pricing gun of the baseline in place of its own.
    static std::optional<Shared::InventoryStoreSaveDto> IncludeIntroducedSceneTools(
        const std::optional<Shared::InventoryStoreSaveDto>& save, const std::optional<InventorySnapshotDto>& baseline);
    // The tools other than the broom and pricing gun; carry slots naming a removed tool are emptied in place.
    static std::vector<NetworkCarryableStateDto> RemoveUtilityTools(const std::vector<NetworkCarryableStateDto>& tools,
                                                                    std::vector<PlayerCarryStateDto>* carrySlots);
    static bool IsUtilityTool(const NetworkCarryableStateDto* tool) noexcept;
    // The first free rack slot for a held box, its preferred slot first; false when none is free.
    bool TryEmployeeReturnSlot(const ProductBoxStateDto& box, const std::vector<ProductBoxStateDto>& boxes,
                               std::string& slotId, BoxStorageSlot& slot) const;
    // The rack slot an employee took a box from (written by the employee services); empty clears it.
    void SetEmployeeReturnPreference(std::string_view boxId, std::string_view slotId);

    // Hooks installed by the store's feature wiring; each is optional.
    void SetCanDiscardStockedBox(PlayerPredicate hook) { _canDiscardStockedBox = std::move(hook); }
    void SetCanDiscardEmptyBoxAnywhere(PlayerPredicate hook) { _canDiscardEmptyBoxAnywhere = std::move(hook); }
    void SetIsCarryExternallyOccupied(PlayerPredicate hook) { _isCarryExternallyOccupied = std::move(hook); }
    // Usable hand-cart slots (1 to 6) of the cart the player pushes; 0 when none.
    void SetDrivenCartCapacity(PlayerCount hook) { _drivenCartCapacity = std::move(hook); }
    void SetEmployeePositionSource(EmployeePosition hook) { _employeePositionSource = std::move(hook); }
    void SetExternalOrderReservedUnits(ProductUnits hook) { _externalOrderReservedUnits = std::move(hook); }
    void SetStockingProfileForPlayer(StockingProfileHook hook) { _stockingProfileForPlayer = std::move(hook); }
    void SetCareerSignal(CareerSignalHook hook) { _careerSignal = std::move(hook); }
    void SetCareerBusinessDay(BusinessDay hook) { _careerBusinessDay = std::move(hook); }
    void SetEmployeeGrowthSignal(EmployeeGrowthSignalHook hook) { _employeeGrowthSignal = std::move(hook); }
    void SetEmployeeGrowthBusinessDay(BusinessDay hook) { _employeeGrowthBusinessDay = std::move(hook); }

    // Plans one inventory command of `commandTypeId`; the handlers call it.
    Commands::AuthorityCommandPlan Plan(std::uint16_t commandTypeId, const Commands::AuthorityCommandContext& context,
                                        std::string_view payload);
    // `removal` extended by moving the boxes above `vacatedCartIndex` in its hand-cart column down (-1: unchanged).
    Commands::AuthorityCommandPlan LowerCartColumnAfterRemoval(std::string_view actorId, std::int32_t vacatedCartIndex,
                                                               Commands::AuthorityCommandPlan removal);
    // Moves a stored or carried box into `slotId` as `operation`; a new request id when none is given.
    Commands::AuthorityCommandPlan PlanStoredBoxMove(std::string_view actorId, const ProductBoxStateDto& box,
                                                     std::string_view slotId, const std::optional<BoxStorageSlot>& slot,
                                                     InventoryOperationKind operation,
                                                     std::optional<std::string> requestId);

    // Services other features compose into their own plans. Each returns a plan that changes nothing until its
    // commit action runs; accepted plans publish one commit 310 per change.
    using ServicePlan = Commands::AuthorityCommandPlan;

    // Customers, thieves and curbside orders (inventory_authority_customer_take.cpp).
    // One unit for a customer or thief; false with a failure code ("invalid-target", "shelf-missing",
    // "lane-missing", "out-of-stock", "revision-exhausted") and no plan. The lane counts the take as pending from
    // now until the plan commits.
    bool TryPlanCustomerTake(std::string_view customerId, std::string_view shelfId, std::string_view laneId,
                             std::optional<ServicePlan>& plan, std::string& failureReason);
    // A caught thief's units back onto their lane; what does not fit there (a full lane, or one labelled with
    // another product by now) comes back as boxes at the shelf, and the product's net stocked units fall by those.
    // `returned` counts the units back in the store. True with `returned` 0 and a no-change plan when the units are
    // lost (no such shelf or lane, or a product without a rule); false when the whole caller's plan must be refused.
    bool TryPlanReturnStolen(std::string_view customerId, std::string_view shelfId, std::string_view laneId,
                             std::string_view productId, std::int32_t quantity, std::int32_t& returned,
                             std::optional<ServicePlan>& plan);
    // One unit for a curbside order, by a player (within 10 m) or an employee (within 3.25 m of `position`).
    ServicePlan PlanExternalOrderTake(std::string_view playerId, std::string_view requestId, std::string_view shelfId,
                                      std::string_view laneId, std::string_view productId);
    ServicePlan PlanEmployeeOrderTake(std::string_view employeeId, std::string_view requestId, std::string_view shelfId,
                                      std::string_view laneId, std::string_view productId,
                                      const std::optional<InventoryPositionDto>& position);
    // New boxes from an abandoned order's goods, all or nothing; the products' net stocked units fall by them.
    ServicePlan PlanReturnPackedGoods(
        std::string_view requestId, const std::optional<std::vector<std::optional<InventoryReturnedGoodsBox>>>& boxes);
    ServicePlan PlanReturnPackedGoods(std::string_view requestId, std::string_view boxId, std::string_view productId,
                                      std::int32_t quantity, float x, float y, float z);

    // Shelves, racks and stored boxes (inventory_authority_fixtures.cpp).
    // `storageType` 0 to 2; lane ids unique (exact comparison).
    ServicePlan PlanCreateEmptyShelf(std::string_view requestId, std::string_view actorId, std::string_view shelfId,
                                     std::int32_t storageType, const std::optional<std::vector<std::string>>& laneIds,
                                     float x, float y, float z);
    // Always denied: release builds do not stage stocked shelves.
    ServicePlan PlanCreateStockedShelfForDevelopment(std::string_view requestId, std::string_view actorId,
                                                     std::string_view shelfId, std::int32_t storageType,
                                                     const std::optional<std::vector<std::string>>& laneIds,
                                                     const std::optional<std::vector<std::string>>& productIds, float x,
                                                     float y, float z);
    ServicePlan PlanMoveShelf(std::string_view requestId, std::string_view actorId, std::string_view shelfId, float x,
                              float y, float z);
    // Conflict "请先取空货架，并等待顾客完成取货。" while a lane holds units or a customer take is pending on it.
    ServicePlan PlanDestroyShelfAndContents(std::string_view requestId, std::string_view actorId,
                                            std::string_view shelfId);
    // True when no other box (exact id) is in `slotId`; an empty `boxId` asks for no box at all.
    bool SlotAvailable(std::string_view slotId, std::string_view boxId) const;
    // Re-poses every stored box (hand-cart boxes only with `includeCart`) onto its slot, without a commit, while the
    // world is restored. InvalidOperationError "Saved box has no storage rack.".
    void ReconcileBoxStorageBeforeActivation(bool includeCart);
    // The same for hand-cart boxes through `cartSlots`. InvalidOperationError "Saved box has no unlocked handcart
    // slot.".
    void ReconcileCartBoxesBeforeActivation(const StorageResolver& cartSlots);
    // The same for the boxes stored in a slot `slots` resolves (the racks players built); a box in any other slot
    // is left as it is.
    void ReconcileResolvedBoxesBeforeActivation(const StorageResolver& slots);
    // Conflict while any box is stored in "<rackId>.slot.*".
    ServicePlan PlanChangeEmptyRack(std::string_view rackId);
    // Every box stored in the rack to the slot `destination` gives for its slot id, one commit per box (box-id order).
    using SlotDestination = std::function<std::optional<BoxStorageSlot>(std::string_view slotId)>;
    ServicePlan PlanMoveRack(std::string_view actorId, std::string_view rackId, const SlotDestination& destination);
    // Raises the capacity tier of every lane (100, 125, 150; never lowers it).
    ServicePlan PlanShelfCapacity(std::int32_t percent);

    // Employees and drones (inventory_authority_employees.cpp). Employees and drones are not players: their
    // positions come with each call and their boxes carry no physics owner while held.
    ServicePlan PlanEmployeePickup(std::string_view employeeId, std::string_view boxId,
                                   const std::optional<InventoryPositionDto>& position, std::int32_t boxLimit);
    ServicePlan PlanEmployeeRestock(std::string_view employeeId, std::string_view boxId, std::string_view shelfId,
                                    std::string_view laneId, const std::optional<InventoryPositionDto>& position);
    ServicePlan PlanEmployeeReturnToStorage(std::string_view employeeId, std::string_view boxId,
                                            const std::optional<InventoryPositionDto>& position);
    ServicePlan PlanEmployeeDrop(std::string_view employeeId, std::string_view boxId,
                                 const std::optional<InventoryPositionDto>& position) {
        return PlanEmployeeReturnToStorage(employeeId, boxId, position);
    }
    ServicePlan PlanEmployeeDispose(std::string_view employeeId, std::string_view boxId, std::string_view binId,
                                    const std::optional<InventoryPositionDto>& position);
    // Where a worker stands to reach the box: its return slot's access point while an employee holds it, else its
    // own slot's (found requiring availability).
    bool TryGetBoxStorageAccess(std::string_view boxId, InventoryPositionDto& access) const;
    // The lister's slot ids when one is installed, else the registered ones; ordinal order.
    std::vector<std::string> DroneStorageSlots() const;
    // The slot when no box is in it and it may take boxes now.
    bool TryDroneStorage(std::string_view slotId, std::optional<BoxStorageSlot>& slot) const;
    ServicePlan PlanDronePickup(std::string_view droneId, std::string_view boxId,
                                const std::optional<InventoryPositionDto>& grabPoint);
    // Into `slotId`, or with an empty slot id onto the ground at `dropPoint`, simulated by `hostPlayerId`.
    ServicePlan PlanDroneDrop(std::string_view droneId, std::string_view boxId, std::string_view slotId,
                              const std::optional<InventoryPositionDto>& dropPoint, std::string_view hostPlayerId);
    // Squared distance in 32-bit floats at most `distance` squared.
    static bool Near(const std::optional<InventoryPositionDto>& a, const std::optional<InventoryPositionDto>& b,
                     float distance) noexcept;

    // Box creation, deliveries and hand-cart loading (inventory_authority_deliveries.cpp).
    // A natural box outside the delivery stack and storage; quantity -1 is a full box.
    ServicePlan PlanCreateProductBox(std::string_view requestId, std::string_view actorId, std::string_view boxId,
                                     std::string_view productId, float x, float y, float z,
                                     const std::optional<std::string>& simulatingPlayerId, std::int32_t quantity);
    // Ground point of a delivery column (0 to 31); none while the column cannot be used.
    using ColumnGround = std::function<std::optional<InventoryPositionDto>(std::int32_t columnIndex)>;
    ServicePlan PlanDeliveryStackBox(std::string_view requestId, std::string_view actorId, std::string_view boxId,
                                     std::string_view productId, const ColumnGround& ground, std::int32_t quantity);
    // Always denied: release builds do not stage stored boxes.
    ServicePlan PlanCreateStoredProductBoxForDevelopment(std::string_view requestId, std::string_view actorId,
                                                         std::string_view boxId, std::string_view productId,
                                                         std::string_view slotId);
    // Pose of a hand-cart slot by cart index (0 to 5).
    using CartSlotPose = std::function<std::optional<BoxStorageSlot>(std::int32_t cartIndex)>;
    // Into the first free of the `cartCapacity` (0 to 6) unlocked hand-cart slots of the player's cart.
    ServicePlan PlanLoadCartBox(std::string_view playerId, std::string_view requestId, std::string_view boxId,
                                std::int32_t cartCapacity, const CartSlotPose& cartSlot);
    bool HasEmptyHands(std::string_view playerId) const;

    // The shared checks.
    static bool ValidStableId(std::string_view value) noexcept;
    // Not blank and at most 64 bytes: a client command's request id.
    static bool ValidRequest(std::string_view requestId) noexcept;
    // Not blank and at most 128 bytes (the stable-id bound): a request id a feature or the host makes.
    static bool ValidSystemRequest(std::string_view requestId) noexcept;
    static bool Finite(const std::optional<InventoryPositionDto>& position) noexcept;
    static bool Finite(const std::optional<Shared::PhysicsPositionDto>& position) noexcept;
    static std::optional<InventoryRotationDto> TryNormalize(
        const std::optional<InventoryRotationDto>& rotation) noexcept;
    static std::optional<Shared::PhysicsRotationDto> TryNormalize(
        const std::optional<Shared::PhysicsRotationDto>& rotation) noexcept;
    static bool CanIncrement(std::initializer_list<std::uint32_t> revisions) noexcept;
    bool IsNear(std::string_view playerId, const std::optional<InventoryPositionDto>& target, float maximum) const;
    bool IsNear(std::string_view playerId, const std::optional<Shared::PhysicsPositionDto>& target,
                float maximum) const;
    // A drop into the world lands within MaximumDropDistance of the player's known position, or within
    // ClaimedDropReach of the position the request says its player stood at, when that claim itself lies within
    // MaximumDropDistance of the known position (a known pose older than the request does not refuse a drop at the
    // player's feet; a claim never reaches further than ClaimedDropReach past the known position's reach).
    bool IsWithinDropReach(std::string_view playerId, const Shared::DropInventoryRequestDto& request) const;
    PlayerCarryStateDto GetCarry(std::string_view playerId) const;

    // The rejection builders and the commit building every plan ends with.
    static Commands::AuthorityCommandPlan Invalid();
    static Commands::AuthorityCommandPlan InvalidEntity();
    static Commands::AuthorityCommandPlan Conflict(std::string text);
    static Commands::AuthorityCommandPlan Denied(std::string text);
    static InventoryCommitDto NewCommit(std::string requestId, InventoryOperationKind operation, std::string actorId,
                                        std::optional<PlayerCarryStateDto> carry,
                                        std::optional<ProductBoxStateDto> box);
    static InventoryCommitDto NewCommit(std::string requestId, InventoryOperationKind operation, std::string actorId,
                                        std::optional<PlayerCarryStateDto> carry,
                                        std::optional<NetworkCarryableStateDto> tool);
    Commands::AuthorityCommandPlan Accept(InventoryCommitDto commit, Commands::AuthorityCommitAction action);
    // One accepted plan: the parts' events in order and an action that runs every part's check, then every part's
    // change, in order.
    static Commands::AuthorityCommandPlan Join(std::vector<Commands::AuthorityCommandPlan> parts);

    // A commit action in two steps: `check` raises AuthorityStalePlanError when what the plan was made against has
    // changed, and changes nothing; `apply` makes the change.
    using CommitCheck = std::function<void()>;
    static Commands::AuthorityCommitAction Staged(CommitCheck check, std::function<void()> apply);
    struct CommitStages {
        CommitCheck Check;
        std::function<void()> Apply;
    };
    // The two steps of an action made by Staged; any other action is all change and no check.
    static CommitStages Stages(const Commands::AuthorityCommitAction& action);

private:
    template <class V>
    using IdMap = std::map<std::string, V, Foundation::Text::Utf16OrdinalLess>;
    using Plan_ = Commands::AuthorityCommandPlan;

    // Import (inventory_authority_import.cpp).
    void Import(const InventorySnapshotDto& snapshot, bool restoringDeliveryBurst);
    void ImportInto(const InventorySnapshotDto& snapshot, bool restoringDeliveryBurst,
                    std::vector<std::string>& registered);
    void ValidateBox(const ProductBoxStateDto& box) const;
    static void ValidateWorldCarryable(const NetworkCarryableStateDto& tool);
    void ValidateShelf(const Shared::ShelfFixtureStateDto& shelf) const;
    void ValidateCarryOwnershipConsistency();
    // Removes this authority's boxes and tools from the physics service.
    void ReleasePhysicsEntities();

    // Commands (inventory_authority_carrying.cpp, inventory_authority_disposal.cpp).
    Plan_ PlanPickup(const std::string& sender, const std::optional<Shared::PickupInventoryRequestDto>& request);
    Plan_ PlanToolPickup(const std::string& sender, const Shared::PickupInventoryRequestDto& request,
                         const NetworkCarryableStateDto& tool);
    Plan_ PlanDrop(const std::string& sender, const std::optional<Shared::DropInventoryRequestDto>& request);
    Plan_ PlanToolDrop(const std::string& sender, const Shared::DropInventoryRequestDto& request,
                       const InventoryRotationDto& rotation, const NetworkCarryableStateDto& tool);
    Plan_ PlanStoreBox(const std::string& sender, const Shared::DropInventoryRequestDto& request,
                       const PlayerCarryStateDto& carry, const ProductBoxStateDto& box, bool fromCart);
    Plan_ PlanDispose(const std::string& sender, const std::optional<Shared::DisposeBoxRequestDto>& request);
    Plan_ PlanDisposeCart(const std::string& sender, const Shared::DisposeBoxRequestDto& request);
    // Stocking and lane labels (inventory_authority_stocking.cpp).
    Plan_ PlanRestock(const Commands::AuthorityCommandContext& context,
                      const std::optional<Shared::RestockInventoryRequestDto>& request, bool returnToBox);
    Plan_ PlanClearLaneLabel(const std::string& sender, const std::optional<Shared::ClearLaneLabelRequestDto>& request);
    // Physics ownership (inventory_authority_physics.cpp).
    Plan_ PlanSettlePhysics(const std::string& sender,
                            const std::optional<Shared::SettleProductBoxPhysicsRequestDto>& request);
    // Box creation shared by deliveries and returned goods (inventory_authority_deliveries.cpp).
    Plan_ PlanNewBox(std::string_view requestId, std::string_view actorId, std::string_view boxId,
                     std::string_view productId, std::optional<std::string> simulatingPlayerId, std::int32_t quantity,
                     const InventoryPositionDto& position, bool natural, std::int32_t deliveryColumn);
    // Order lane take shared by players and employees (inventory_authority_customer_take.cpp).
    Plan_ PlanOrderLaneTake(std::string_view actorId, std::string_view requestId,
                            const Shared::ShelfFixtureStateDto& shelf, std::size_t laneIndex,
                            std::string_view productId);
    // The employee's box when it holds it without a player holder or physics owner; null otherwise.
    const ProductBoxStateDto* TryEmployeeBox(std::string_view employeeId, std::string_view boxId,
                                             const std::optional<InventoryPositionDto>& position) const;
    // Sets the box record's pose to the slot's and applies its physics as reliable state.
    void ApplyStoredBoxPose(ProductBoxStateDto& box, const BoxStorageSlot& slot);
    // The commit action of a carrying plan: stores the records and applies the item's physics.
    // Both records were planned one revision below `carry` and `box` (or `tool`).
    Commands::AuthorityCommitAction StoreCarryAndBox(PlayerCarryStateDto carry, ProductBoxStateDto box);
    Commands::AuthorityCommitAction StoreCarryAndTool(PlayerCarryStateDto carry, NetworkCarryableStateDto tool);
    // Commit checks: the record still has the revision the plan read (a box or tool must exist; a carry slot
    // without an entry has revision 0), or the lane at `index` is still `laneId` at `revision`.
    CommitCheck BoxUnchanged(std::string boxId, std::uint32_t revision) const;
    CommitCheck ToolUnchanged(std::string toolId, std::uint32_t revision) const;
    CommitCheck CarryUnchanged(std::string playerId, std::uint32_t revision) const;
    CommitCheck LaneUnchanged(std::string shelfId, std::size_t index, std::string laneId, std::uint32_t revision) const;
    // Raises Warnings; a listener's error is swallowed.
    void Warn(const std::string& message) const noexcept;
    // No box other than `boxId` has taken `slotId` since the plan found it free.
    CommitCheck SlotStillFree(std::string slotId, std::string boxId) const;
    static CommitCheck Both(CommitCheck first, CommitCheck second);
    // Stolen units that do not fit onto their lane come back as boxes at the shelf; false when none can be made.
    bool TryPlanReturnedStolenBoxes(std::string_view customerId, const Shared::ShelfFixtureStateDto& shelf,
                                    std::string_view productId, std::int32_t quantity,
                                    std::vector<Commands::AuthorityCommandPlan>& boxes);
    std::int32_t CartCapacity(std::string_view playerId) const;
    // The box's record with the physics service's live state laid over it.
    std::optional<Shared::PhysicsStateDto> LiveState(std::string_view entityId) const;

    std::shared_ptr<IInventoryPlayerPositionSource> _positions;
    std::shared_ptr<PhysicsService> _physics;
    std::shared_ptr<Multiplayer::Physics::NetworkPhysicsPolicy> _physicsPolicy;
    std::shared_ptr<Multiplayer::Physics::NetworkPhysicsPolicy> _boxPhysicsPolicy;
    std::shared_ptr<Multiplayer::Physics::NetworkPhysicsPolicy> _createdBoxPhysicsPolicy;
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* _registeredServer = nullptr;

    IdMap<PlayerCarryStateDto> _carry;
    IdMap<NetworkCarryableStateDto> _worldCarryables;
    IdMap<ProductBoxStateDto> _boxes;
    IdMap<Shared::ShelfFixtureStateDto> _shelves;
    IdMap<Shared::InventoryProductRuleDto> _products;
    IdMap<InventoryPositionDto> _disposalTargets;
    IdMap<Shared::PhysicsStateDto> _toolStorage;
    IdMap<BoxStorageSlot> _boxStorage;
    std::string _boxSimulationHostPlayerId;
    std::string _recoveryOwnerPlayerId;
    std::int32_t _shelfCapacityPercent = 100;
    IdMap<Shared::InventoryStockingLedgerDto> _stockingLedger;
    IdMap<double> _nextStockingAt;
    IdMap<std::int32_t> _pendingCustomerTakes;  // "shelf|lane"
    IdMap<std::string> _employeeReturnPreferences;
    std::shared_ptr<Persistence::Sections::ISaveSectionSource> _saveSource;

    ShelfProductAcceptance _shelfProductAcceptance;
    StorageResolver _storageResolver;
    StorageSlotLister _storageSlotIds;
    PlayerPredicate _canDiscardStockedBox;
    PlayerPredicate _canDiscardEmptyBoxAnywhere;
    PlayerPredicate _isCarryExternallyOccupied;
    PlayerCount _drivenCartCapacity;
    EmployeePosition _employeePositionSource;
    ProductUnits _externalOrderReservedUnits;
    StockingProfileHook _stockingProfileForPlayer;
    CareerSignalHook _careerSignal;
    BusinessDay _careerBusinessDay;
    EmployeeGrowthSignalHook _employeeGrowthSignal;
    BusinessDay _employeeGrowthBusinessDay;
    std::optional<InventoryPositionDto> _dropArea;
    mutable Foundation::Event<std::string_view> _warnings;
    // Held weakly by pending customer takes; declared last so that it goes first.
    std::shared_ptr<InventoryAuthorityRuntime*> _lifetime = std::make_shared<InventoryAuthorityRuntime*>(this);
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
