// Registration, the snapshot and queries, scene anchors, box storage slots and the box simulation host.

#include <limits>

#include "core/foundation/diagnostics/performance_diagnostics.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server {

using Foundation::ArgumentError;
using Foundation::Diagnostics::PerformanceArea;
using Foundation::Diagnostics::PerformanceDiagnostics;
using Shared::InventoryWireContract;

// Hooks this runtime into the server as command handler, snapshot section provider and
// peer-expired handler. The handlers are built around *this and the two shared pointers do not own
// it, so the runtime must outlive the server's use of it. A null server throws before anything is
// registered.
void InventoryAuthorityRuntime::Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server) {
    if (server == nullptr) {
        throw Foundation::ArgumentNullError("server");
    }
    for (const std::uint16_t type :
         {InventoryWireContract::PickupCommandTypeId, InventoryWireContract::DropCommandTypeId,
          InventoryWireContract::RestockCommandTypeId, InventoryWireContract::ReturnToBoxCommandTypeId,
          InventoryWireContract::ClearLaneLabelCommandTypeId, InventoryWireContract::SettlePhysicsCommandTypeId,
          InventoryWireContract::DisposeBoxCommandTypeId}) {
        server->Commands().RegisterHandler(std::make_shared<Handler>(*this, type));
    }
    // The server holds the authority without owning it.
    server->Snapshots().Register(std::shared_ptr<IAuthoritySnapshotSectionProvider>(std::shared_ptr<void>(), this));
    server->RegisterPeerExpiredHandler(
        std::shared_ptr<::Quorvane::Pellowick::Server::Entry::IAuthorityPeerExpiredHandler>(std::shared_ptr<void>(),
                                                                                            this));
    _registeredServer = server;
}

std::string InventoryAuthorityRuntime::CapturePayload() { return Networking::Protocol::Mapping::ToJsonText(Capture()); }

// Asks the physics side for the current state of one entity. Nullopt means none could be captured,
// and the snapshot methods then keep the physics stored with the record.
std::optional<Shared::PhysicsStateDto> InventoryAuthorityRuntime::LiveState(std::string_view entityId) const {
    std::optional<Shared::PhysicsStateDto> state;
    if (!_physics->TryCaptureState(entityId, true, state)) {
        return std::nullopt;
    }
    return state;
}

// Builds a full copy of the inventory state, so edits to the result do not reach the maps. Boxes
// and world carryables get the live physics state laid over the stored one, because a record holds
// only the last state written to it.
InventorySnapshotDto InventoryAuthorityRuntime::Capture() const {
    const auto scope = PerformanceDiagnostics::Measure(PerformanceArea::InventorySnapshot);
    InventorySnapshotDto snapshot;
    snapshot.ShelfCapacityPercent = _shelfCapacityPercent;
    snapshot.CarrySlots.reserve(_carry.size());
    for (const auto& [id, slot] : _carry) {
        snapshot.CarrySlots.push_back(slot);
    }
    snapshot.Boxes.reserve(_boxes.size());
    for (const auto& [id, box] : _boxes) {
        snapshot.Boxes.push_back(box);
        if (auto live = LiveState(id)) {
            snapshot.Boxes.back().Physics = std::move(live);
        }
    }
    snapshot.WorldCarryables.reserve(_worldCarryables.size());
    for (const auto& [id, tool] : _worldCarryables) {
        snapshot.WorldCarryables.push_back(tool);
        if (auto live = LiveState(id)) {
            snapshot.WorldCarryables.back().Physics = std::move(live);
        }
    }
    snapshot.Shelves.reserve(_shelves.size());
    for (const auto& [id, shelf] : _shelves) {
        snapshot.Shelves.push_back(shelf);
    }
    snapshot.Products.reserve(_products.size());
    for (const auto& [id, rule] : _products) {
        snapshot.Products.push_back(rule);
    }
    return snapshot;
}

// The first lane with the given id decides the answer. A label alone is not stock: a lane bound to
// the product with quantity 0 gives false, as do an unknown shelf and an unknown lane.
bool InventoryAuthorityRuntime::HasLaneStock(std::string_view shelfId, std::string_view laneId,
                                             std::string_view productId) const {
    const auto scope = PerformanceDiagnostics::Measure(PerformanceArea::InventoryLaneQuery);
    const auto shelf = _shelves.find(shelfId);
    if (shelf == _shelves.end()) {
        return false;
    }
    for (const auto& lane : shelf->second.Lanes) {
        if (lane.LaneId == laneId) {
            return lane.ProductId == productId && lane.Quantity > 0;
        }
    }
    return false;
}

// Stops at the first stocked lane. Pending customer takes and order reservations play no part, so
// true does not mean that a unit is free; UnreservedShelfUnits subtracts both.
bool InventoryAuthorityRuntime::HasProductStock(std::string_view productId) const {
    for (const auto& [id, shelf] : _shelves) {
        for (const auto& lane : shelf.Lanes) {
            if (lane.ProductId == productId && lane.Quantity > 0) {
                return true;
            }
        }
    }
    return false;
}

// Sums in 64 bits and throws on overflow instead of returning a wrapped total.
std::int64_t InventoryAuthorityRuntime::CaptureShelfUnitCount() const {
    std::int64_t total = 0;
    for (const auto& [id, shelf] : _shelves) {
        for (const auto& lane : shelf.Lanes) {
            if (__builtin_add_overflow(total, static_cast<std::int64_t>(lane.Quantity), &total)) {
                throw Foundation::OverflowError();
            }
        }
    }
    return total;
}

// Fills only boxes and shelves. Carry slots, world carryables, products and the shelf capacity
// percent keep their defaults, so a reader must not take those for real state.
InventorySnapshotDto InventoryAuthorityRuntime::CaptureEmployeeInventory() const {
    const auto scope = PerformanceDiagnostics::Measure(PerformanceArea::EmployeeInventory);
    InventorySnapshotDto snapshot;
    snapshot.Boxes.reserve(_boxes.size());
    for (const auto& [id, box] : _boxes) {
        snapshot.Boxes.push_back(box);
        if (auto live = LiveState(id)) {
            snapshot.Boxes.back().Physics = std::move(live);
        }
    }
    snapshot.Shelves.reserve(_shelves.size());
    for (const auto& [id, shelf] : _shelves) {
        snapshot.Shelves.push_back(shelf);
    }
    return snapshot;
}

// Replaces the rule that CanStockProduct asks. An empty callback throws, so a rule can be swapped
// here but not removed.
void InventoryAuthorityRuntime::ConfigureShelfProductAcceptance(ShelfProductAcceptance acceptance) {
    if (!acceptance) {
        throw Foundation::ArgumentNullError("acceptance");
    }
    _shelfProductAcceptance = std::move(acceptance);
}

// Without a configured rule, no product is refused. PlanRestock asks this when stocking, not when
// units go back into a box.
bool InventoryAuthorityRuntime::CanStockProduct(std::string_view shelfId, std::string_view productId) const {
    return !_shelfProductAcceptance || _shelfProductAcceptance(shelfId, productId);
}

// Records the storage pose of a persistent-physics tool that is already in _worldCarryables, so
// tools must be loaded first. The rotation is stored normalised, and a second anchor for the same
// tool throws.
void InventoryAuthorityRuntime::RegisterToolStorage(std::string_view entityId, const InventoryPositionDto& position,
                                                    const InventoryRotationDto& rotation) {
    const auto tool = _worldCarryables.find(entityId);
    const auto normalized = TryNormalize(rotation);
    if (tool == _worldCarryables.end() || !InventoryWireContract::UsesPersistentHostPhysics(&tool->second) ||
        !Finite(position) || !normalized || _toolStorage.contains(entityId)) {
        throw ArgumentError("Invalid tool storage anchor.", "entityId");
    }
    Shared::PhysicsStateDto anchor;
    anchor.EntityId = std::string(entityId);
    anchor.Position = Shared::PhysicsPositionDto{position.X, position.Y, position.Z};
    anchor.Rotation = Shared::PhysicsRotationDto{normalized->X, normalized->Y, normalized->Z, normalized->W};
    _toolStorage.emplace(std::string(entityId), std::move(anchor));
}

void InventoryAuthorityRuntime::RegisterDisposalTarget(std::string_view id, float x, float y, float z) {
    const InventoryPositionDto position{x, y, z};
    if (!ValidStableId(id) || !Finite(position) || _disposalTargets.contains(id)) {
        throw ArgumentError("Invalid disposal target.", "id");
    }
    _disposalTargets.emplace(std::string(id), position);
}

// A slot keeps two points, the box position and a separate access position. TryStorageSlot reads
// these slots only while no resolver is configured.
void InventoryAuthorityRuntime::RegisterBoxStorage(std::string_view slotId, const InventoryPositionDto& position,
                                                   const InventoryRotationDto& rotation,
                                                   const InventoryPositionDto& access) {
    const auto normalized = TryNormalize(rotation);
    if (!ValidStableId(slotId) || !Finite(position) || !Finite(access) || !normalized || _boxStorage.contains(slotId)) {
        throw ArgumentError("Invalid box storage anchor.", "slotId");
    }
    _boxStorage.emplace(std::string(slotId), BoxStorageSlot{position, access, *normalized});
}

// The two callbacks are set and cleared as a pair. If either argument is empty, both are dropped
// and TryStorageSlot falls back to the slots from RegisterBoxStorage.
void InventoryAuthorityRuntime::ConfigureBoxStorageResolver(StorageResolver resolver, StorageSlotLister slotIds) {
    if (!resolver || !slotIds) {
        _storageResolver = nullptr;
        _storageSlotIds = nullptr;
        return;
    }
    _storageResolver = std::move(resolver);
    _storageSlotIds = std::move(slotIds);
}

// A configured resolver replaces the registered slots entirely: an id it does not know is not
// looked up in _boxStorage. requireAvailable goes to the resolver and has no effect on registered
// slots.
std::optional<InventoryAuthorityRuntime::BoxStorageSlot> InventoryAuthorityRuntime::TryStorageSlot(
    std::string_view slotId, bool requireAvailable) const {
    if (_storageResolver) {
        return _storageResolver(slotId, requireAvailable);
    }
    const auto found = _boxStorage.find(slotId);
    if (found == _boxStorage.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Hands simulation of loose boxes and persistent tools to the given player before play starts. An
// empty id or the current host returns ahead of the activation test, so repeating the same call
// after activation does nothing.
void InventoryAuthorityRuntime::ConfigureHostBoxPhysics(std::string_view hostPlayerId) {
    if (hostPlayerId.empty() || hostPlayerId == _boxSimulationHostPlayerId) {
        return;
    }
    if (!ValidStableId(hostPlayerId)) {
        throw ArgumentError("Invalid box simulation host.", "hostPlayerId");
    }
    // An active session or a committed revision blocks the change, since the physics owners are
    // rewritten below without a command.
    if (_registeredServer != nullptr &&
        (_registeredServer->SessionActive() || _registeredServer->Commands().Revision() > 0)) {
        throw Foundation::InvalidOperationError("Configure box simulation before authority activation.");
    }
    // Plan every transfer first; store only when all succeeded.
    const auto transfer = [&](const std::string& id, const char* failure) {
        // The plan starts from the live epoch and pose, so a body changes owner where it is now,
        // not where its record last placed it.
        const auto live = LiveState(id);
        std::optional<Shared::PhysicsStateDto> next;
        Multiplayer::Physics::NetworkPhysicsValidationError error{};
        if (!live || !_physics->TryPlanAuthorityTransfer(id, live->AuthorityEpoch, hostPlayerId, live->Position,
                                                         live->Rotation, next, error)) {
            throw Foundation::InvalidOperationError(failure);
        }
        return *next;
    };
    std::vector<std::pair<std::string, Shared::PhysicsStateDto>> boxes;
    // Only loose boxes qualify: in no delivery column or storage slot and held by no player,
    // employee or drone. A box the new host already owns needs no transfer.
    for (const auto& [id, box] : _boxes) {
        if (box.DeliveryColumn == 0 && box.BoxStorageSlotId.empty() && box.HeldByPlayerId.empty() &&
            box.HeldByEmployeeId.empty() && box.HeldByDroneId.empty() && box.PhysicsOwnerPlayerId() != hostPlayerId) {
            boxes.emplace_back(id, transfer(id, "Cannot initialize world box physics."));
        }
    }
    std::vector<std::pair<std::string, Shared::PhysicsStateDto>> tools;
    for (const auto& [id, tool] : _worldCarryables) {
        const std::string owner = tool.Physics ? tool.Physics->SimulationOwnerPeerId : std::string();
        if (!tool.IsStored && InventoryWireContract::UsesPersistentHostPhysics(&tool) && tool.HeldByPlayerId.empty() &&
            owner != hostPlayerId) {
            tools.emplace_back(id, transfer(id, "Cannot initialize persistent tool physics."));
        }
    }
    // The record and the physics side receive the same state; writing only one would let them
    // disagree about who simulates the box.
    for (auto& [id, state] : boxes) {
        _boxes.at(id).Physics = state;
        _physics->ApplyReliableState(state);
    }
    for (auto& [id, state] : tools) {
        _worldCarryables.at(id).Physics = state;
        _physics->ApplyReliableState(state);
    }
    // Set last, so a failed plan leaves the old host in place. Set earlier, it would make a retry
    // stop at the early return.
    _boxSimulationHostPlayerId = std::string(hostPlayerId);
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
