/*
 * Keeps a client-side copy of the inventory and moves it forward in two ways: single commits
 * through Apply, and whole snapshots through Stage and the object it returns. A commit payload is
 * decoded, validated against the current state, given an undo, applied and then announced through
 * CommitApplied. A snapshot is merely held at staging; it replaces the state on Commit, and
 * Rollback puts the old state back. Both routes share _state and _boxesByStorageSlot, an index
 * from storage slot to box id that has to follow changes to the boxes. The queries at the end read
 * the same two members.
 */
#include "features/inventory/client/inventory_replica.hpp"

#include <algorithm>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/inventory/shared/inventory_capacity_rules.hpp"
#include "core/json/reader.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

using namespace Shared;
using Kind = InventoryOperationKind;
using UndoAction = InventoryReplica::UndoAction;

namespace {

[[noreturn]] void Fail(const char* message) { throw Foundation::InvalidOperationError(message); }

// The record in `payload`; none for empty text or JSON null. Raises InvalidDataError for anything else that is not
// the record.
template <class T>
std::optional<T> Decode(std::string_view payload) {
    auto read = Json::Read(payload);
    // Tested ahead of Ok() so that empty text ends as "no record" and not as a read error. Both
    // callers turn that result into a null pointer for the validation to judge.
    if (read.Error == Json::ReadError::Empty) {
        return std::nullopt;
    }
    if (!read.Ok()) {
        throw Foundation::InvalidDataError(std::string(Json::ToString(read.Error)) + ": " + read.Detail);
    }
    if (read.Root->IsNull()) {
        return std::nullopt;
    }
    T record{};
    std::string error;
    if (!Networking::Protocol::Mapping::FromJsonValue(*read.Root, record, error)) {
        throw Foundation::InvalidDataError(error);
    }
    return record;
}

// Orders by UTF-16 code units, which can differ from the byte order of UTF-8: U+1F600 starts with
// surrogate D83D and sorts before U+E000, although its UTF-8 bytes sort after. Items with equal
// ids keep their relative order.
template <class T, class Id>
void SortBy(std::vector<T>& items, Id id) {
    std::stable_sort(items.begin(), items.end(),
                     [&](const T& a, const T& b) { return Foundation::Text::Utf16OrdinalLess{}(id(a), id(b)); });
}

void SortBoxes(std::vector<ProductBoxStateDto>& boxes) {
    // The explicit string_view return type matters: a deduced one would copy the id on every
    // comparison.
    SortBy(boxes, [](const ProductBoxStateDto& box) -> std::string_view { return box.BoxEntityId; });
}

void SortShelves(std::vector<ShelfFixtureStateDto>& shelves) {
    SortBy(shelves, [](const ShelfFixtureStateDto& shelf) -> std::string_view { return shelf.ShelfEntityId; });
}

// Limits a cart capacity to the slots that exist, so callers can loop over the result directly.
// With six slots, -1 gives 0 and no slot is visited, 4 stays 4, and 9 gives 6.
std::int32_t VisitedCartSlots(std::int32_t cartCapacity) noexcept {
    return std::clamp(cartCapacity, 0, InventoryWireContract::CartSlotCount);
}

}  // namespace

// Holds a validated snapshot until it is committed. It refers to the replica without owning it, so
// the replica has to outlive the stage.
class InventoryReplica::SnapshotStage final : public Pellowick::Client::Replication::IClientSnapshotStage {
public:
    SnapshotStage(InventoryReplica& owner, InventorySnapshotDto next) : _owner(owner), _next(std::move(next)) {}

    void Commit() override {
        // Saved here and not at construction, so commits applied between staging and committing
        // are still present after a rollback.
        _previous = _owner._state;
        _owner._state = _next;
        // Set before Restore because Restore runs subscribers: if one throws, Rollback still sees
        // that the state was replaced and can put it back.
        _committed = true;
        _owner.Restore();
    }
    void Rollback() override {
        // Clearing the flag while reading it makes a second Rollback do nothing, as does one
        // without a preceding Commit.
        if (std::exchange(_committed, false)) {
            _owner._state = _previous;
            _owner.Restore();
        }
    }
    void Dispose() override {}

private:
    InventoryReplica& _owner;
    InventorySnapshotDto _next;
    InventorySnapshotDto _previous;
    bool _committed = false;
};

void InventoryReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry) {
    if (registry == nullptr) {
        throw Foundation::ArgumentNullError("registry");
    }
    // lock() yields null when no shared pointer owns the replica, for example on the stack or
    // during construction, which allows a clear error in place of std::bad_weak_ptr. Both
    // registrations below share this one ownership.
    auto self = weak_from_this().lock();
    if (!self) {
        throw Foundation::InvalidOperationError("The inventory replica must be held by a shared pointer.");
    }
    registry->RegisterEventApplier(self);
    registry->RegisterSnapshotConsumer(self);
}

std::uint16_t InventoryReplica::EventTypeId() const { return InventoryWireContract::CommitEventTypeId; }
std::uint16_t InventoryReplica::SectionTypeId() const { return InventoryWireContract::SnapshotSectionTypeId; }
std::uint16_t InventoryReplica::SchemaVersion() const { return InventoryWireContract::SchemaVersion; }

// ---- Commits ----

UndoAction InventoryReplica::Apply(std::string_view payload) {
    auto commit = Decode<InventoryCommitDto>(payload);
    // An empty or null payload arrives here as a null pointer. The dereferences below depend on
    // the validation throwing for it.
    InventoryReplicaValidation(_state, _boxesByStorageSlot).ValidateCommit(commit ? &*commit : nullptr);
    // The list is worked out locally by ApplyBox, so whatever the payload held is dropped first;
    // otherwise subscribers would see those ids mixed with the computed ones.
    commit->LoweredBoxes.clear();
    UndoAction undo = PrepareUndo(*commit);
    try {
        ApplyChange(*commit);
        _commitApplied.Raise(InventoryCommitDto(*commit));
    } catch (...) {
        undo();
        throw;
    }
    return undo;
}

// Copies just as much of the old state as the operation needs, and so must run before ApplyChange.
// The returned action captures `this` and needs the replica alive. It writes back old values
// wholesale, so several undos have to run newest first: undoing an older commit alone would also
// wipe later changes to the same data.
UndoAction InventoryReplica::PrepareUndo(const InventoryCommitDto& commit) {
    if (commit.Operation == Kind::BoxCreated) {
        // A created box touches nothing but the box list and the slot index, and Restore derives
        // the index from the list, so saving the list is enough.
        return [this, boxes = _state.Boxes] {
            _state.Boxes = boxes;
            Restore();
        };
    }
    if (commit.Operation == Kind::CustomerTake) {
        // Looked up before anything changes, so an unknown lane is refused outside Apply's try
        // block with no undo to run.
        const auto* lane = commit.Lane ? FindLane(commit.ShelfEntityId, commit.Lane->LaneId) : nullptr;
        if (lane == nullptr) {
            Fail("Inventory commit targets an unknown shelf lane.");
        }
        // Saves one lane in place of the whole state, which holds only while this operation
        // changes nothing else. The lane is found again by id when the undo runs, because a
        // pointer into the shelves could dangle by then. The boxes are untouched, so the event is
        // raised without rebuilding the index.
        return [this, shelfId = commit.ShelfEntityId, saved = *lane] {
            if (auto* live = FindLane(shelfId, saved.LaneId)) {
                *live = saved;
            }
            _snapshotApplied.Raise();
        };
    }
    // Other operations can touch several parts at once, so the entire state is copied.
    return [this, state = _state] {
        _state = state;
        Restore();
    };
}

// Changes the mirror according to the operation. It may throw after part of the work is done and
// leaves the cleanup to the undo held by Apply.
void InventoryReplica::ApplyChange(InventoryCommitDto& commit) {
    auto& shelves = _state.Shelves;
    const auto shelfNamed = [&](std::string_view id) {
        return std::find_if(shelves.begin(), shelves.end(),
                            [&](const ShelfFixtureStateDto& shelf) { return shelf.ShelfEntityId == id; });
    };
    switch (commit.Operation) {
        case Kind::ShelfCreated:
            if (!commit.Shelf) {
                Fail("Inventory commit is incomplete.");
            }
            shelves.push_back(*commit.Shelf);
            SortShelves(shelves);
            return;
        case Kind::ShelfMoved: {
            // A commit without a shelf is mapped to end(), so it fails in the same way as an
            // unknown id. The replacement keeps the id it was found by, and the list therefore
            // stays sorted without another sort.
            const auto shelf = commit.Shelf ? shelfNamed(commit.Shelf->ShelfEntityId) : shelves.end();
            if (shelf == shelves.end()) {
                Fail("Inventory shelf move targets an unknown shelf.");
            }
            *shelf = *commit.Shelf;
            return;
        }
        case Kind::ShelfDestroyed: {
            const auto shelf = shelfNamed(commit.RemovedShelfEntityId);
            if (shelf == shelves.end()) {
                Fail("Inventory shelf destroy targets an unknown shelf.");
            }
            shelves.erase(shelf);
            return;
        }
        case Kind::BoxCreated:
            if (!commit.Box) {
                Fail("Inventory commit is incomplete.");
            }
            _state.Boxes.push_back(*commit.Box);
            SortBoxes(_state.Boxes);
            // The index stores ids and not positions, so the sort above does not disturb existing
            // entries.
            IndexBox(*commit.Box);
            return;
        case Kind::BoxDisposed:
        case Kind::EmployeeBoxDisposed:
        case Kind::CartEmptyBoxesDisposed:
            if (commit.Operation == Kind::CartEmptyBoxesDisposed) {
                // A missing list counts as empty, which leaves just the carry slot to update.
                for (const auto& id : commit.RemovedBoxEntityIds.value_or(std::vector<std::string>{})) {
                    RemoveBox(id);
                }
            } else if (commit.RemovedBoxEntityId) {
                RemoveBox(*commit.RemovedBoxEntityId);
            }
            if (commit.CarrySlot) {
                UpsertCarry(*commit.CarrySlot);
            }
            return;
        case Kind::ShelfCapacityUpgraded: {
            // The rules are built from the products and boxes as they stand now. A product without
            // a rule is given capacity 0 by the lookup below.
            const auto rules = InventoryReplicaValidation::BuildProductRules(_state.Products, _state.Boxes);
            InventoryCapacityRules::Apply(
                shelves,
                [&](std::string_view productId) {
                    const auto rule = rules.find(productId);
                    return rule == rules.end() ? 0 : rule->second.ShelfCapacity;
                },
                commit.ShelfCapacityPercent);
            _state.ShelfCapacityPercent = commit.ShelfCapacityPercent;
            return;
        }
        default:
            // The remaining operations, CustomerTake among them, are applied according to which
            // optional parts the commit carries.
            ApplyEntityChange(commit);
            return;
    }
}

// The parts are independent, and one commit may carry several, such as a carry slot together with
// a box. A throw in a later part leaves the earlier ones applied until Apply undoes them.
void InventoryReplica::ApplyEntityChange(InventoryCommitDto& commit) {
    if (commit.CarrySlot) {
        UpsertCarry(*commit.CarrySlot);
    }
    if (commit.Box) {
        ApplyBox(commit);
    }
    if (commit.WorldCarryable) {
        auto& tools = _state.WorldCarryables;
        const auto tool = std::find_if(tools.begin(), tools.end(), [&](const NetworkCarryableStateDto& t) {
            return t.EntityId == commit.WorldCarryable->EntityId;
        });
        if (tool == tools.end()) {
            Fail("Inventory commit targets an unknown world carryable.");
        }
        *tool = *commit.WorldCarryable;
    }
    if (commit.Lane) {
        auto* lane = FindLane(commit.ShelfEntityId, commit.Lane->LaneId);
        if (lane == nullptr) {
            Fail("Inventory commit targets an unknown shelf lane.");
        }
        *lane = *commit.Lane;
    }
}

void InventoryReplica::ApplyBox(InventoryCommitDto& commit) {
    auto* mirrored = FindBox(commit.Box->BoxEntityId);
    if (mirrored == nullptr) {
        Fail("Inventory commit targets an unknown box.");
    }
    if (commit.RemovesBoxFromDeliveryStack() && mirrored->DeliveryColumn > 0) {
        // A copy is needed because the loop edits positions in the same list that `mirrored`
        // points into. Each box is compared with where the removed one stood before the commit
        // overwrites it.
        const ProductBoxStateDto removed = *mirrored;
        for (auto& box : _state.Boxes) {
            if (!box.IsAbove(removed)) {
                continue;
            }
            auto position = box.Position();
            // Closes the gap by one layer: a box two layer heights up ends one layer height up.
            // Its id is recorded so that CommitApplied can report the move.
            position.Y -= ProductBoxStateDto::LayerHeight;
            box.SetPosition(position);
            IndexBox(box);
            commit.LoweredBoxes.push_back(box.BoxEntityId);
        }
    }
    // Read before the overwrite, since the old slot is lost afterwards.
    const std::string previousSlot = mirrored->BoxStorageSlotId;
    *mirrored = *commit.Box;
    // Without this the old slot would still lead to the box. For a box going from slot A to no
    // slot, A's entry is erased here and IndexBox then adds nothing.
    if (!previousSlot.empty() && previousSlot != mirrored->BoxStorageSlotId) {
        _boxesByStorageSlot.erase(previousSlot);
    }
    IndexBox(*mirrored);
}

// Keeps one entry per player: an existing one is replaced, and a player seen for the first time is
// appended.
void InventoryReplica::UpsertCarry(const PlayerCarryStateDto& carry) {
    auto& slots = _state.CarrySlots;
    const auto slot = std::find_if(slots.begin(), slots.end(),
                                   [&](const PlayerCarryStateDto& s) { return s.PlayerId == carry.PlayerId; });
    if (slot == slots.end()) {
        slots.push_back(carry);
    } else {
        *slot = carry;
    }
}

// An unknown id is ignored and not treated as an error.
void InventoryReplica::RemoveBox(std::string_view boxEntityId) {
    auto& boxes = _state.Boxes;
    const auto box = std::find_if(boxes.begin(), boxes.end(),
                                  [&](const ProductBoxStateDto& b) { return b.BoxEntityId == boxEntityId; });
    if (box == boxes.end()) {
        return;
    }
    if (!box->BoxStorageSlotId.empty()) {
        const auto indexed = _boxesByStorageSlot.find(box->BoxStorageSlotId);
        // The entry is erased only if it still names this box, so a slot that has since been
        // assigned to another box keeps its entry.
        if (indexed != _boxesByStorageSlot.end() && indexed->second == boxEntityId) {
            _boxesByStorageSlot.erase(indexed);
        }
    }
    boxes.erase(box);
}

// Boxes without a slot are left out of the index. If two boxes name the same slot, the one indexed
// last wins.
void InventoryReplica::IndexBox(const ProductBoxStateDto& box) {
    if (!box.BoxStorageSlotId.empty()) {
        _boxesByStorageSlot.insert_or_assign(box.BoxStorageSlotId, box.BoxEntityId);
    }
}

// The index is complete before the event is raised, so subscribers that query slots from their
// handlers see it agree with the boxes.
void InventoryReplica::Restore() {
    _boxesByStorageSlot.clear();
    for (const auto& box : _state.Boxes) {
        IndexBox(box);
    }
    _snapshotApplied.Raise();
}

// ---- Snapshots ----

std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> InventoryReplica::Stage(
    std::string_view payload) {
    auto snapshot = Decode<InventorySnapshotDto>(payload);
    InventoryReplicaValidation::ValidateSnapshot(snapshot ? &*snapshot : nullptr);
    return std::make_unique<SnapshotStage>(*this, std::move(*snapshot));
}

// ---- Queries ----

ProductBoxStateDto* InventoryReplica::FindBox(std::string_view boxEntityId) {
    // Casting const away is valid because this overload runs on a non-const replica. The pointer
    // refers into the box list and must not be kept across an insertion, removal or sort.
    return const_cast<ProductBoxStateDto*>(std::as_const(*this).FindBox(boxEntityId));
}

const ProductBoxStateDto* InventoryReplica::FindBox(std::string_view boxEntityId) const {
    for (const auto& box : _state.Boxes) {
        if (box.BoxEntityId == boxEntityId) {
            return &box;
        }
    }
    return nullptr;
}

ShelfLaneStateDto* InventoryReplica::FindLane(std::string_view shelfEntityId, std::string_view laneId) {
    return const_cast<ShelfLaneStateDto*>(std::as_const(*this).FindLane(shelfEntityId, laneId));
}

const ShelfLaneStateDto* InventoryReplica::FindLane(std::string_view shelfEntityId, std::string_view laneId) const {
    for (const auto& shelf : _state.Shelves) {
        if (shelf.ShelfEntityId != shelfEntityId) {
            continue;
        }
        for (const auto& lane : shelf.Lanes) {
            if (lane.LaneId == laneId) {
                return &lane;
            }
        }
        // The first shelf with the id settles the answer; later shelves are not searched for the
        // lane.
        return nullptr;
    }
    return nullptr;
}

// On a miss `box` keeps the value the caller passed in; the other TryGet methods treat their
// output the same way.
bool InventoryReplica::TryGetBox(std::string_view boxEntityId, ProductBoxStateDto& box) const {
    const auto* found = FindBox(boxEntityId);
    if (found != nullptr) {
        box = *found;
    }
    return found != nullptr;
}

bool InventoryReplica::TryGetLane(std::string_view shelfEntityId, std::string_view laneId,
                                  ShelfLaneStateDto& lane) const {
    const auto* found = FindLane(shelfEntityId, laneId);
    if (found != nullptr) {
        lane = *found;
    }
    return found != nullptr;
}

bool InventoryReplica::TryGetWorldCarryable(std::string_view entityId, NetworkCarryableStateDto& carryable) const {
    for (const auto& tool : _state.WorldCarryables) {
        if (tool.EntityId == entityId) {
            carryable = tool;
            return true;
        }
    }
    return false;
}

bool InventoryReplica::TryGetCarryable(std::string_view entityId, NetworkCarryableStateDto& carryable) const {
    if (TryGetWorldCarryable(entityId, carryable)) {
        return true;
    }
    const auto* box = FindBox(entityId);
    if (box == nullptr) {
        return false;
    }
    // Reset first so that fields not assigned below hold defaults and not leftovers from the
    // caller's object.
    carryable = NetworkCarryableStateDto{};
    carryable.EntityId = box->BoxEntityId;
    carryable.Kind = NetworkCarryableKind::ProductBox;
    carryable.ContentId = box->ProductId;
    carryable.HeldByPlayerId = box->HeldByPlayerId;
    carryable.Physics = box->Physics;
    carryable.Revision = box->Revision;
    carryable.IsStored = false;
    return true;
}

// Searches tools before boxes, as TryGetCarryable does, so both resolve an id to the same item.
std::optional<InventoryReplica::CarryableInPlace> InventoryReplica::FindCarryable(std::string_view entityId) const {
    for (const auto& tool : _state.WorldCarryables) {
        if (tool.EntityId == entityId) {
            return CarryableInPlace{&tool, &tool.HeldByPlayerId, &tool.Physics};
        }
    }
    if (const auto* box = FindBox(entityId)) {
        return CarryableInPlace{nullptr, &box->HeldByPlayerId, &box->Physics};
    }
    return std::nullopt;
}

PlayerCarryStateDto InventoryReplica::GetCarry(std::string_view playerId) const {
    if (const auto* slot = FindCarry(playerId)) {
        return *slot;
    }
    return PlayerCarryStateDto{std::string(playerId), {}, NetworkCarryableKind::ProductBox, {}, 0};
}

const PlayerCarryStateDto* InventoryReplica::FindCarry(std::string_view playerId) const {
    for (const auto& slot : _state.CarrySlots) {
        if (slot.PlayerId == playerId) {
            return &slot;
        }
    }
    return nullptr;
}

std::optional<ProductBoxStateDto> InventoryReplica::GetBoxInStorageSlot(std::string_view slotId) const {
    const auto indexed = _boxesByStorageSlot.find(slotId);
    // A slot whose indexed id has no box in the mirror is reported as empty.
    const auto* box = indexed == _boxesByStorageSlot.end() ? nullptr : FindBox(indexed->second);
    return box == nullptr ? std::nullopt : std::optional<ProductBoxStateDto>(*box);
}

// Walks the slots from the top down. Say capacity is 4, slot 3 holds 2 units of the product and
// slot 1 holds 5: the result is slot 3's box with 7 units available. If `predictedBox` says slot
// 3's box is down to 0, the result is slot 1's box with 5.
std::optional<std::string> InventoryReplica::FindCartBox(std::int32_t cartCapacity,
                                                         std::optional<std::string_view> productId,
                                                         const ProductBoxStateDto* predictedBox,
                                                         std::int32_t& availableUnits) const {
    availableUnits = 0;
    std::optional<std::string> found;
    for (std::int32_t index = VisitedCartSlots(cartCapacity) - 1; index >= 0; --index) {
        const auto indexed = _boxesByStorageSlot.find(InventoryWireContract::CartSlot(index));
        const auto* box = indexed == _boxesByStorageSlot.end() ? nullptr : FindBox(indexed->second);
        if (box == nullptr || !box->IsInBoxStorage()) {
            continue;
        }
        // Without a product the first stored box wins, even an empty one, and `availableUnits`
        // stays 0.
        if (!productId) {
            return box->BoxEntityId;
        }
        const bool predicted = predictedBox != nullptr && predictedBox->BoxEntityId == box->BoxEntityId;
        // Only the quantity comes from the prediction; the slot and product are still the
        // mirror's.
        const std::int32_t units = predicted ? predictedBox->RemainingQuantity : box->RemainingQuantity;
        if (units < 1 || box->ProductId != *productId) {
            continue;
        }
        // Only the first match is kept, but the loop goes on so that lower slots add to the total.
        if (!found) {
            found = box->BoxEntityId;
        }
        availableUnits += units;
    }
    return found;
}

// Looks at mirrored quantities only, without any prediction. A capacity of 0 or less visits no
// slot and gives false.
bool InventoryReplica::HasEmptyCartBox(std::int32_t cartCapacity) const {
    const std::int32_t slots = VisitedCartSlots(cartCapacity);
    for (std::int32_t index = 0; index < slots; ++index) {
        const auto indexed = _boxesByStorageSlot.find(InventoryWireContract::CartSlot(index));
        const auto* box = indexed == _boxesByStorageSlot.end() ? nullptr : FindBox(indexed->second);
        if (box != nullptr && box->IsOnPlayerCart(cartCapacity) && box->RemainingQuantity == 0) {
            return true;
        }
    }
    return false;
}

std::int32_t InventoryReplica::EffectiveShelfCapacity(std::int32_t baseCapacity) const {
    // The percentage is read on every call, so an upgrade, its undo or a new snapshot takes effect
    // at once.
    return InventoryCapacityRules::Effective(baseCapacity, _state.ShelfCapacityPercent);
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
