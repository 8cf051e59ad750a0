// Save section 101: writing the save, loading an authority from it, restoring a running authority before its
// session starts, bringing older saves up to date and the return slots of held boxes.

#include <algorithm>
#include <set>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server {

using Shared::InventoryStoreSaveDto;
using Shared::InventoryWireContract;

namespace {

// Product ids whose saved shelf capacity of 1 may be raised to 2 by IncludeIntroducedProducts; an
// id outside this list keeps the capacity it was saved with.
constexpr std::string_view LegacyFurniture[] = {"product.folding_chair", "product.side_table", "product.bar_stool"};

bool IsLegacyFurniture(std::string_view productId) {
    return std::find(std::begin(LegacyFurniture), std::end(LegacyFurniture), productId) != std::end(LegacyFurniture);
}

// Raises the box's revision and physics epoch by one.
void RaiseRevisionAndEpoch(ProductBoxStateDto& box) {
    // Both counters are checked before either is changed, so a box at the limit in just one of
    // them throws and stays exactly as it was.
    if (box.Revision == InventoryAuthorityRuntime::MaximumRevision ||
        box.PhysicsOwnershipEpoch() == InventoryAuthorityRuntime::MaximumRevision) {
        throw Foundation::OverflowError();
    }
    ++box.Revision;
    box.SetPhysicsOwnershipEpoch(box.PhysicsOwnershipEpoch() + 1);
}

// Sets the slot id and the matching pose together, so a box never names one slot while lying in
// another. The holder fields and the revision are left alone; callers clear the holder and call
// RaiseRevisionAndEpoch themselves.
void PlaceInSlot(ProductBoxStateDto& box, const std::string& slotId,
                 const InventoryAuthorityRuntime::BoxStorageSlot& slot) {
    box.BoxStorageSlotId = slotId;
    box.SetPosition(Shared::PhysicsPositionDto{slot.Position.X, slot.Position.Y, slot.Position.Z});
    box.SetRotation(Shared::PhysicsRotationDto{slot.Rotation.X, slot.Rotation.Y, slot.Rotation.Z, slot.Rotation.W});
}

// Keeps a reference to the runtime, not a copy: each capture writes the state of that moment, and
// the runtime has to outlive every call to CapturePayload.
class InventorySaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit InventorySaveSource(const InventoryAuthorityRuntime& runtime) : _runtime(runtime) {}
    std::uint16_t TypeId() const override { return InventoryAuthorityRuntime::SaveTypeId; }
    std::uint16_t SchemaVersion() const override { return InventoryAuthorityRuntime::SaveSchemaVersion; }
    std::string CapturePayload() override { return Networking::Protocol::Mapping::ToJsonText(_runtime.CaptureSave()); }

private:
    const InventoryAuthorityRuntime& _runtime;
};

}  // namespace

void InventoryAuthorityRuntime::RegisterSave(Persistence::Sections::SaveSectionRegistry* registry) {
    if (registry == nullptr) {
        throw Foundation::ArgumentNullError("registry");
    }
    // The source is created once and then reused, so registering again hands over the same object.
    if (!_saveSource) {
        _saveSource = std::make_shared<InventorySaveSource>(*this);
    }
    registry->Register(_saveSource);
}

bool InventoryAuthorityRuntime::IsUtilityTool(const NetworkCarryableStateDto* tool) noexcept {
    return tool != nullptr && (tool->ContentId == InventoryWireContract::BroomContentId ||
                               tool->ContentId == InventoryWireContract::PricingGunContentId);
}

// Returns the tools that are not utility tools, in their old order. With carrySlots given, each
// slot holding a removed tool is emptied too, since it would otherwise point at an entity that is
// no longer in the list. Null skips that step.
std::vector<NetworkCarryableStateDto> InventoryAuthorityRuntime::RemoveUtilityTools(
    const std::vector<NetworkCarryableStateDto>& tools, std::vector<PlayerCarryStateDto>* carrySlots) {
    std::vector<NetworkCarryableStateDto> kept;
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> removed;
    for (const auto& tool : tools) {
        if (IsUtilityTool(&tool)) {
            removed.insert(tool.EntityId);
        } else {
            kept.push_back(tool);
        }
    }
    if (carrySlots != nullptr) {
        for (auto& slot : *carrySlots) {
            if (!slot.HeldEntityId.empty() && removed.contains(slot.HeldEntityId)) {
                slot.HeldEntityId.clear();
                slot.HeldContentId.clear();
                // The kind is reset along with the ids, so the emptied slot keeps no trace of the
                // removed tool.
                slot.HeldKind = Shared::NetworkCarryableKind::ProductBox;
            }
        }
    }
    return kept;
}

void InventoryAuthorityRuntime::Warn(const std::string& message) const noexcept {
    try {
        _warnings.Raise(message);
    } catch (...) {  // a failing listener must not fail the caller
    }
}

// A later call for the same box replaces the earlier preference, and an empty slot id deletes it,
// after which TryEmployeeReturnSlot falls back to the slot stored in the box.
void InventoryAuthorityRuntime::SetEmployeeReturnPreference(std::string_view boxId, std::string_view slotId) {
    if (slotId.empty()) {
        _employeeReturnPreferences.erase(std::string(boxId));
    } else {
        _employeeReturnPreferences.insert_or_assign(std::string(boxId), std::string(slotId));
    }
}

// Tries the preferred slot first, then the others in UTF-16 ordinal order, and takes the first
// that no other box names and that resolves. With slots a, b and c, preference b and another box
// in b, the order is b (skipped), a, c. The output arguments are written only when the result is
// true.
bool InventoryAuthorityRuntime::TryEmployeeReturnSlot(const ProductBoxStateDto& box,
                                                      const std::vector<ProductBoxStateDto>& boxes, std::string& slotId,
                                                      BoxStorageSlot& slot) const {
    const auto preference = _employeeReturnPreferences.find(box.BoxEntityId);
    const std::string preferred = preference != _employeeReturnPreferences.end() && !preference->second.empty()
                                      ? preference->second
                                      : box.BoxStorageSlotId;
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> occupied;
    for (const auto& other : boxes) {
        // The box's own slot does not count as occupied, otherwise a box could never go back to
        // where it came from.
        if (other.BoxEntityId != box.BoxEntityId && !other.BoxStorageSlotId.empty()) {
            occupied.insert(other.BoxStorageSlotId);
        }
    }
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> rest;
    // When the slot id source is set it replaces the registered storage as the list of candidates;
    // the two are not merged.
    if (_storageSlotIds) {
        for (auto& id : _storageSlotIds()) {
            rest.insert(std::move(id));
        }
    } else {
        for (const auto& [id, registered] : _boxStorage) {
            rest.insert(id);
        }
    }
    std::vector<std::string> candidates;
    if (!preferred.empty()) {
        candidates.push_back(preferred);
        // Taken out of the rest so that the preferred slot is not tried a second time.
        rest.erase(preferred);
    }
    for (const auto& id : rest) {
        if (!id.empty()) {
            candidates.push_back(id);
        }
    }
    for (const auto& candidate : candidates) {
        if (occupied.contains(candidate)) {
            continue;
        }
        // An id that no longer resolves is passed over, so an outdated preference does not stop
        // the search.
        if (const auto resolved = TryStorageSlot(candidate, true)) {
            slotId = candidate;
            slot = *resolved;
            return true;
        }
    }
    return false;
}

// Works on a captured snapshot, so placing boxes and clearing holders here changes the save but
// not the running authority. A box whose revision or epoch is already at the maximum makes the
// capture throw when it has to be released.
InventoryStoreSaveDto InventoryAuthorityRuntime::CaptureSave() const {
    InventorySnapshotDto snapshot = Capture();
    auto& boxes = snapshot.Boxes;
    // An empty box in an employee's hands is left out of the save, so the steps below need no slot
    // or position for it.
    std::erase_if(boxes, [](const ProductBoxStateDto& box) {
        return !box.HeldByEmployeeId.empty() && box.RemainingQuantity == 0;
    });
    for (auto& box : boxes) {
        std::string slotId;
        BoxStorageSlot slot;
        // The search reads the same list that is being changed, so a slot given to one box is
        // occupied for the next. Drone boxes choose before employee boxes. If no slot is free, the
        // box keeps its drone holder and its revision.
        if (!box.HeldByDroneId.empty() && TryEmployeeReturnSlot(box, boxes, slotId, slot)) {
            PlaceInSlot(box, slotId, slot);
            box.HeldByDroneId.clear();
            RaiseRevisionAndEpoch(box);
        }
    }
    // Utility tools are not saved. IncludeIntroducedSceneTools puts them back from the baseline
    // during a restore.
    auto tools = RemoveUtilityTools(snapshot.WorldCarryables, &snapshot.CarrySlots);
    for (auto& box : boxes) {
        if (box.HeldByEmployeeId.empty()) {
            continue;
        }
        std::string slotId;
        BoxStorageSlot slot;
        if (box.RemainingQuantity > 0 && TryEmployeeReturnSlot(box, boxes, slotId, slot)) {
            PlaceInSlot(box, slotId, slot);
        } else {
            // With no slot to return to, the box is saved as lying free, so its old slot id must
            // go. It is placed at the employee's position, raised by the recovery height offset,
            // and keeps its rotation.
            box.BoxStorageSlotId.clear();
            const auto at = _employeePositionSource ? _employeePositionSource(box.HeldByEmployeeId) : std::nullopt;
            if (at && Finite(at)) {
                box.SetPosition(Shared::PhysicsPositionDto{at->X, at->Y + EmployeeRecoveryHeightOffset, at->Z});
            } else {
                // The box keeps its last physics pose: the checkpoint must not fail for a lost employee.
                Warn("Missing employee recovery position for box '" + box.BoxEntityId + "' of employee '" +
                     box.HeldByEmployeeId + "'; saved at its last pose.");
            }
        }
        // The holder is cleared whether or not a slot or position was found, so no box leaves this
        // loop in an employee's hands.
        box.HeldByEmployeeId.clear();
        RaiseRevisionAndEpoch(box);
    }
    // Boxes held by players keep their holder in the save and only get a recovery pose. The holder
    // is released when FromSave expires the saved players.
    for (auto& box : boxes) {
        if (!box.HeldByPlayerId.empty()) {
            ApplyHeldRecoveryPose(box.HeldByPlayerId, box);
        }
    }
    for (auto& tool : tools) {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        // A held tool likewise keeps its holder. If the player's position is unknown, the tool is
        // saved at its last position.
        if (!tool.HeldByPlayerId.empty() && tool.Physics &&
            _positions->TryGetPlayerPosition(tool.HeldByPlayerId, x, y, z)) {
            tool.Physics->Position = Shared::PhysicsPositionDto{x, y + HeldBoxRecoveryHeightOffset, z};
        }
    }
    InventoryStoreSaveDto save;
    save.ShelfCapacityPercent = snapshot.ShelfCapacityPercent;
    save.Products = std::move(snapshot.Products);
    save.CarrySlots = std::move(snapshot.CarrySlots);
    save.Boxes = std::move(boxes);
    save.WorldCarryables = std::move(tools);
    save.Shelves = std::move(snapshot.Shelves);
    save.StockingLedger = CaptureStockingLedger();
    return save;
}

// Builds the authority in two passes: a scratch authority imports the save and lets go of saved
// holders, then the result is captured into the final one. The caller's position source and
// physics service are used only in the second pass, so a save that fails to import never reaches
// them.
std::unique_ptr<InventoryAuthorityRuntime> InventoryAuthorityRuntime::FromSave(
    const std::optional<InventoryStoreSaveDto>& save, std::shared_ptr<IInventoryPlayerPositionSource> positions,
    std::shared_ptr<PhysicsService> physics) {
    if (!save) {
        throw Foundation::ArgumentError("Inventory save sections must contain all collections.", "save");
    }
    if (!positions) {
        throw Foundation::ArgumentNullError("positions");
    }
    InventorySnapshotDto snapshot;
    snapshot.ShelfCapacityPercent = save->ShelfCapacityPercent;
    snapshot.Products = save->Products;
    snapshot.CarrySlots = save->CarrySlots;
    snapshot.WorldCarryables = save->WorldCarryables;
    snapshot.Shelves = save->Shelves;
    snapshot.Boxes = save->Boxes;
    for (auto& box : snapshot.Boxes) {
        // A box in the hand cart has left the delivery stack.
        if (box.DeliveryColumn >= 1 && box.DeliveryColumn <= ProductBoxStateDto::DeliveryColumns &&
            InventoryWireContract::CartIndex(box.BoxStorageSlotId) >= 0) {
            box.DeliveryColumn = 0;
        }
    }

    auto scratch =
        std::make_unique<InventoryAuthorityRuntime>(InventorySnapshotDto{}, std::make_shared<SavedRecoveryPositions>());
    scratch->Import(snapshot, true);
    scratch->RestoreStockingLedger(save->StockingLedger);
    for (auto& [id, box] : scratch->_boxes) {
        // When a saved box names both an employee and a slot, the slot wins. The new state is then
        // applied to the scratch physics service, so that it does not keep the one from before the
        // release.
        if (!box.HeldByEmployeeId.empty() && !box.BoxStorageSlotId.empty()) {
            box.HeldByEmployeeId.clear();
            RaiseRevisionAndEpoch(box);
            scratch->_physics->ApplyReliableState(*box.Physics);
        }
    }
    // Collects everyone who holds or simulates a saved box or tool. The set makes sure a player
    // found on several entities is expired only once.
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> players;
    for (const auto& box : snapshot.Boxes) {
        for (const std::string& player : {box.HeldByPlayerId, box.PhysicsOwnerPlayerId()}) {
            if (!player.empty()) {
                players.insert(player);
            }
        }
    }
    for (const auto& tool : snapshot.WorldCarryables) {
        for (const std::string& player :
             {tool.HeldByPlayerId, tool.Physics ? tool.Physics->SimulationOwnerPeerId : std::string()}) {
            if (!player.empty()) {
                players.insert(player);
            }
        }
    }
    for (const auto& player : players) {
        // Saved players are treated as peers whose connection has expired, which reuses the normal
        // release path. Plans that change nothing or carry no commit function are skipped.
        for (const auto& plan : scratch->PlanPeerExpired(player)) {
            if (!plan.IsNoMutation() && plan.Commit()) {
                plan.Commit()();
            }
        }
    }
    auto loaded =
        std::make_unique<InventoryAuthorityRuntime>(scratch->Capture(), std::move(positions), std::move(physics));
    try {
        loaded->RestoreStockingLedger(scratch->CaptureStockingLedger());
    } catch (...) {
        // The physics service may be shared with the caller and outlive this object, so the
        // entities are removed before the error is passed on.
        loaded->ReleasePhysicsEntities();
        throw;
    }
    return loaded;
}

// Adds baseline products the save does not know and raises old furniture capacities from 1 to 2.
// Known products otherwise keep their saved rule. Only a copy is changed, and if either argument
// is missing the save is returned as it is.
std::optional<InventoryStoreSaveDto> InventoryAuthorityRuntime::IncludeIntroducedProducts(
    const std::optional<InventoryStoreSaveDto>& save, const std::optional<InventorySnapshotDto>& baseline) {
    if (!save || !baseline) {
        return save;
    }
    InventoryStoreSaveDto copy = *save;
    for (const auto& rule : baseline->Products) {
        const bool known = std::any_of(copy.Products.begin(), copy.Products.end(),
                                       [&](const auto& saved) { return saved.ProductId == rule.ProductId; });
        if (!known) {
            copy.Products.push_back(rule);
        }
    }
    for (auto& rule : copy.Products) {
        if (rule.ShelfCapacity != 1 || !IsLegacyFurniture(rule.ProductId)) {
            continue;
        }
        const auto current = std::find_if(baseline->Products.begin(), baseline->Products.end(),
                                          [&](const auto& scene) { return scene.ProductId == rule.ProductId; });
        // The raise applies only if the baseline now has capacity 2 and the storage type is
        // unchanged; otherwise the saved capacity stays.
        if (current == baseline->Products.end() || current->ShelfCapacity != 2 ||
            current->StorageType != rule.StorageType) {
            continue;
        }
        for (auto& box : copy.Boxes) {
            if (box.ProductId != rule.ProductId) {
                continue;
            }
            // Only boxes that fit the old rule are converted: a side table box holding 1 of 1
            // becomes 1 of 2, with its quantity unchanged. Any other capacity or quantity rejects
            // the whole save.
            if (box.Capacity != 1 || box.RemainingQuantity < 0 || box.RemainingQuantity > 1) {
                throw Foundation::ArgumentError("Invalid legacy furniture box.", "save");
            }
            box.Capacity = 2;
        }
        for (auto& shelf : copy.Shelves) {
            for (auto& lane : shelf.Lanes) {
                if (lane.ProductId != rule.ProductId) {
                    continue;
                }
                if (lane.Capacity != 1 || lane.Quantity < 0 || lane.Quantity > 1) {
                    throw Foundation::ArgumentError("Invalid legacy furniture lane.", "save");
                }
                lane.Capacity = 2;
            }
        }
        // Once the rule is at 2, a second run skips this product, so converting an already
        // converted save changes nothing.
        rule.ShelfCapacity = 2;
    }
    return copy;
}

// Replaces the saved utility tools with those of the baseline and empties carry slots that held
// the saved ones. Other saved tools stay, and other baseline tools are not added.
std::optional<InventoryStoreSaveDto> InventoryAuthorityRuntime::IncludeIntroducedSceneTools(
    const std::optional<InventoryStoreSaveDto>& save, const std::optional<InventorySnapshotDto>& baseline) {
    if (!save || !baseline) {
        return save;
    }
    InventoryStoreSaveDto copy = *save;
    copy.WorldCarryables = RemoveUtilityTools(copy.WorldCarryables, &copy.CarrySlots);
    for (const auto& tool : baseline->WorldCarryables) {
        const bool present = std::any_of(copy.WorldCarryables.begin(), copy.WorldCarryables.end(),
                                         [&](const auto& saved) { return saved.EntityId == tool.EntityId; });
        // A baseline tool is left out if a remaining saved tool already uses its entity id, which
        // keeps ids from appearing twice.
        if (IsUtilityTool(&tool) && !present) {
            copy.WorldCarryables.push_back(tool);
        }
    }
    return copy;
}

// Swaps the whole state of an authority that has not been used yet. It must be registered with a
// server whose session is inactive, whose command revision is 0 and which is at a checkpoint
// boundary, and no customer takes may be pending.
void InventoryAuthorityRuntime::RestoreBeforeActivation(const std::optional<InventoryStoreSaveDto>& save) {
    if (_registeredServer == nullptr || _registeredServer->SessionActive() ||
        _registeredServer->Commands().Revision() != 0 || !_registeredServer->Commands().IsAtCheckpointBoundary() ||
        !_pendingCustomerTakes.empty()) {
        throw Foundation::InvalidOperationError("Inventory restore requires an inactive, unused authority.");
    }
    // Taken before anything is replaced, because the current state supplies the newer products and
    // the utility tools.
    const InventorySnapshotDto baseline = Capture();
    const auto prepared = IncludeIntroducedSceneTools(IncludeIntroducedProducts(save, baseline), baseline);
    // The save is fully loaded into a separate authority first, so a missing or invalid one throws
    // while this authority is still unchanged.
    auto staged = FromSave(prepared, _positions, nullptr);
    staged->ConfigureHostBoxPhysics(_boxSimulationHostPlayerId);

    // Ids of the entities present now, which the physics service has to exchange for the staged
    // ones.
    std::vector<std::string> replaced;
    replaced.reserve(_boxes.size() + _worldCarryables.size());
    for (const auto& [id, box] : _boxes) {
        replaced.push_back(id);
    }
    for (const auto& [id, tool] : _worldCarryables) {
        replaced.push_back(id);
    }
    const InventoryAuthorityRuntime& next = *staged;
    // Must run before the moves below: the callback looks ids up in the staged collections, and an
    // exception here still leaves this authority's own collections in place.
    _physics->RestoreEntitySet(
        replaced, next._physics->CaptureAll(true), _physicsPolicy,
        [&](std::string_view id) -> std::shared_ptr<Multiplayer::Physics::NetworkPhysicsPolicy> {
            const auto tool = next._worldCarryables.find(id);
            // Boxes and utility tools share the box policy; other entities get no policy of their
            // own from this callback.
            if (next._boxes.contains(id) || (tool != next._worldCarryables.end() && IsUtilityTool(&tool->second))) {
                return _boxPhysicsPolicy;
            }
            return nullptr;
        });
    _carry = std::move(staged->_carry);
    _boxes = std::move(staged->_boxes);
    _worldCarryables = std::move(staged->_worldCarryables);
    _shelves = std::move(staged->_shelves);
    _products = std::move(staged->_products);
    _shelfCapacityPercent = staged->_shelfCapacityPercent;
    _stockingLedger = std::move(staged->_stockingLedger);
    // Stocking times belong to the replaced state, so none are carried over.
    _nextStockingAt.clear();
}

// Removes the entities from the physics service only; the box and tool collections stay filled.
// FromSave relies on this when the stocking ledger cannot be restored.
void InventoryAuthorityRuntime::ReleasePhysicsEntities() {
    for (const auto& [id, box] : _boxes) {
        _physics->RemoveEntity(id);
    }
    for (const auto& [id, tool] : _worldCarryables) {
        _physics->RemoveEntity(id);
    }
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
