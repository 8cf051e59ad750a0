#pragma once

// The host's authoritative model of one store's inventory: every product box
// (floor, delivery stack, rack and hand-cart slots, held), the tools, the
// shelves with their lanes, the product rules, the players' carry slots and
// the shelf capacity tier.
//
// It is built from an imported world, which must be consistent (construction
// raises otherwise), and answers the carrying and disposal commands 210, 211
// and 214 with plans that change nothing: each accepted plan publishes one
// inventory commit (event 310) and its commit action applies the change.
// Every record it is given or returns is a copy. Runtime thread only; the
// authority must outlive the server it is registered with.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text.hpp"
#include "inventory/shared/inventory_command_records.hpp"
#include "inventory/shared/inventory_commit_record.hpp"
#include "inventory/shared/inventory_section_records.hpp"
#include "inventory_server/inventory_player_position_source.hpp"
#include "multiplayer/physics/network_physics_authority_service.hpp"
#include "server/commands/authority_command_plan.hpp"
#include "server/entry/authority_server_entry.hpp"
#include "server/snapshots/authority_snapshot_composer.hpp"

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
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    static constexpr float HeldBoxRecoveryHeightOffset = 0.75f;
    static constexpr double MaximumWorldPositionMagnitude = 10000.0;
    static constexpr std::uint32_t MaximumRevision = 4294967295u;

    // A rack or hand-cart slot: where the box rests, where a worker stands, and the box's rotation.
    struct BoxStorageSlot {
        InventoryPositionDto Position;
        InventoryPositionDto Access;
        InventoryRotationDto Rotation;

        friend bool operator==(const BoxStorageSlot&, const BoxStorageSlot&) = default;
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

    // Raises ArgumentNullError naming "positions" or "initialWorld", and the
    // import's ArgumentErrors for an inconsistent world. Without `physics` the
    // authority creates its own service with no host peer.
    InventoryAuthorityRuntime(const std::optional<InventorySnapshotDto>& initialWorld,
                              std::shared_ptr<IInventoryPlayerPositionSource> positions,
                              std::shared_ptr<PhysicsService> physics = nullptr);
    InventoryAuthorityRuntime(const InventoryAuthorityRuntime&) = delete;
    InventoryAuthorityRuntime& operator=(const InventoryAuthorityRuntime&) = delete;

    // The seven command handlers and the snapshot section. Raises ArgumentNullError naming "server".
    void Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server);

    // Snapshot section 410.
    std::uint16_t SectionTypeId() const override { return Shared::InventoryWireContract::SnapshotSectionTypeId; }
    std::uint16_t SchemaVersion() const override { return Shared::InventoryWireContract::SchemaVersion; }
    std::string CapturePayload() override;

    // The whole world; boxes and tools with their live physics state.
    InventorySnapshotDto Capture() const;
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

    // Hooks installed by the store's feature wiring; each is optional.
    void SetCanDiscardStockedBox(PlayerPredicate hook) { _canDiscardStockedBox = std::move(hook); }
    void SetCanDiscardEmptyBoxAnywhere(PlayerPredicate hook) { _canDiscardEmptyBoxAnywhere = std::move(hook); }
    void SetIsCarryExternallyOccupied(PlayerPredicate hook) { _isCarryExternallyOccupied = std::move(hook); }
    // Usable hand-cart slots (1 to 6) of the cart the player pushes; 0 when none.
    void SetDrivenCartCapacity(PlayerCount hook) { _drivenCartCapacity = std::move(hook); }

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

    // The shared checks.
    static bool ValidStableId(std::string_view value) noexcept;
    static bool ValidRequest(std::string_view requestId) noexcept;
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
    // One accepted plan: the parts' events in order and an action that runs theirs in order.
    static Commands::AuthorityCommandPlan Join(std::vector<Commands::AuthorityCommandPlan> parts);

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
    // The commit action of a carrying plan: stores the records and applies the item's physics.
    Commands::AuthorityCommitAction StoreCarryAndBox(PlayerCarryStateDto carry, ProductBoxStateDto box);
    Commands::AuthorityCommitAction StoreCarryAndTool(PlayerCarryStateDto carry, NetworkCarryableStateDto tool);
    std::int32_t CartCapacity(std::string_view playerId) const;
    // The box's record with the physics service's live state laid over it.
    std::optional<Shared::PhysicsStateDto> LiveState(std::string_view entityId) const;

    std::shared_ptr<IInventoryPlayerPositionSource> _positions;
    std::shared_ptr<PhysicsService> _physics;
    std::shared_ptr<Multiplayer::Physics::NetworkPhysicsPolicy> _physicsPolicy;
    std::shared_ptr<Multiplayer::Physics::NetworkPhysicsPolicy> _boxPhysicsPolicy;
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
    std::int32_t _shelfCapacityPercent = 100;

    ShelfProductAcceptance _shelfProductAcceptance;
    StorageResolver _storageResolver;
    StorageSlotLister _storageSlotIds;
    PlayerPredicate _canDiscardStockedBox;
    PlayerPredicate _canDiscardEmptyBoxAnywhere;
    PlayerPredicate _isCarryExternallyOccupied;
    PlayerCount _drivenCartCapacity;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
