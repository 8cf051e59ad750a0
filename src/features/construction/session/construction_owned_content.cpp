/*
 * Maps each building the construction authority creates, moves or destroys to the inventory or
 * store-day plan that must accompany it, choosing the branch by a kind worked out from the
 * definition id and its feature bindings. Hooks() hands the three planners over as callbacks. Rack
 * slots follow a second path: ConfigureBoxStorage stores slot targets in rack space and installs
 * resolvers that turn them into world poses from the rack's current pose. Resolving rack slots and
 * checking shelf products both look buildings up in the bound authority, so until BindAuthority is
 * called they yield nothing or false.
 */
#include "features/construction/session/construction_owned_content.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/foundation/errors.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"

namespace Quorvane::Pellowick::Construction::Session {
namespace {

using Features::Inventory::Shared::InventoryPositionDto;
using Features::Inventory::Shared::InventoryRotationDto;

OwnedPlan Unchanged() { return OwnedPlan::AcceptNoChange(); }

// An unset store-day function counts as consent, so a building whose owner supplied no plan can
// still be placed, moved or removed.
OwnedPlan Ask(const StoreDayOwnedContent::Plan& plan, std::string_view id) { return plan ? plan(id) : Unchanged(); }

// Cells are half a metre wide and the height is always 0: cell (10, -6) gives (5.0, 0, -3.0).
// InitialLayout's metres × 2 is the inverse and must change together with this factor.
InventoryPositionDto CellCentre(const Shared::GridPoseDto& pose) {
    return {static_cast<float>(pose.CellX) * 0.5f, 0.0f, static_cast<float>(pose.CellZ) * 0.5f};
}

// Quarter turns about the vertical axis: +90° takes +Z to +X.
InventoryPositionDto Turn(const InventoryPositionDto& local, std::int32_t quarterTurns) {
    // The double modulo brings negative turns into 0..3, since C++ % keeps the sign: -1 gives -1 +
    // 4 = 3, the same as three turns forward. Swapping and negating components keeps the result
    // exact, with no sine or cosine rounding.
    switch (((quarterTurns % 4) + 4) % 4) {
        case 1: return {local.Z, local.Y, -local.X};
        case 2: return {-local.X, local.Y, -local.Z};
        case 3: return {-local.Z, local.Y, local.X};
        default: return local;
    }
}

InventoryRotationDto TurnRotation(const InventoryRotationDto& local, std::int32_t quarterTurns) {
    const double half = 0.25 * std::numbers::pi * static_cast<double>(((quarterTurns % 4) + 4) % 4);
    const float y = static_cast<float>(std::sin(half));
    const float w = static_cast<float>(std::cos(half));
    // (0, y, 0, w) × local
    return {w * local.X + y * local.Z, w * local.Y + y * local.W, w * local.Z - y * local.X,
            w * local.W - y * local.Y};
}

InventoryPositionDto Plus(const InventoryPositionDto& a, const InventoryPositionDto& b) {
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}

}  // namespace

std::optional<std::string> ConstructionProductAccess::BlockReason(
    const Shared::BuildableDefinition& definition, const std::optional<ConstructionShelfFixture>& fixture,
    const std::vector<ConstructionProductEntry>* products, const std::function<bool(std::string_view)>& canOrder) {
    // The order of the checks decides which text the player sees: missing product data is reported
    // before a missing fixture, and only with both present can the product answer be given.
    if (definition.Category() != Shared::BuildableCategory::Shelf) {
        return std::nullopt;
    }
    // A null list means the products have not arrived, while an empty list is a real answer and
    // falls through to the last text.
    if (!products || !canOrder) {
        return "商品同步中";
    }
    if (!fixture) {
        return "货架配置不可用";
    }
    for (const auto& product : *products) {
        // One product is enough, but it must pass all three tests: same storage type, accepted by
        // the fixture, and orderable. A fixture without an Accepts function matches nothing.
        if (product.ShelfStorageType == fixture->StorageType && fixture->Accepts &&
            fixture->Accepts(product.ProductId) && canOrder(product.ProductId)) {
            return std::nullopt;
        }
    }
    return "商品未解锁";
}

// The catalog and the inventory are kept as plain pointers and not owned, so both must outlive
// this object.
ConstructionOwnedContent::ConstructionOwnedContent(Shared::BuildableCatalog* catalog, Inventory* inventory,
                                                   ShelfFixtureSource shelves, StoreDayOwnedContent storeDay)
    : _catalog(catalog), _inventory(inventory), _shelves(std::move(shelves)), _storeDay(std::move(storeDay)) {
    if (!catalog) {
        throw Foundation::ArgumentNullError("catalog");
    }
    if (!inventory) {
        throw Foundation::ArgumentNullError("inventory");
    }
}

// The callbacks capture this object by address, so it must stay alive and in place for as long as
// the authority can call them. Each wraps its plan in an engaged optional, even when the plan
// changes nothing.
Server::ConstructionAuthorityRuntime::OwnedContentHooks ConstructionOwnedContent::Hooks() {
    return {
        [this](std::string_view actor, const Shared::BuildableInstanceDto& building) {
            return std::optional<OwnedPlan>(PlanCreate(actor, building));
        },
        [this](std::string_view actor, const Shared::BuildableInstanceDto& building) {
            return std::optional<OwnedPlan>(PlanMove(actor, building));
        },
        [this](std::string_view actor, const Shared::BuildableInstanceDto& building) {
            return std::optional<OwnedPlan>(PlanDestroy(actor, building));
        },
    };
}

std::shared_ptr<Shared::BuildableDefinition> ConstructionOwnedContent::Definition(std::string_view id,
                                                                                  const char* unknownText) {
    // The caller supplies the error text because an unknown id means different things: a bad id in
    // a query, or a standing instance whose definition is gone.
    std::shared_ptr<Shared::BuildableDefinition> definition;
    if (!_catalog->TryGet(id, definition) || !definition) {
        throw Foundation::InvalidOperationError(unknownText);
    }
    return definition;
}

bool ConstructionOwnedContent::IsCheckout(std::string_view definitionId) {
    const auto definition = Definition(definitionId, "Unknown buildable definition.");
    for (const auto& binding : definition->FeatureBindings()) {
        if (binding.FeatureType == Shared::BuildableFeatureType::Checkout) {
            return true;
        }
    }
    return false;
}

bool ConstructionOwnedContent::TryGetInventoryShelfMetadata(std::string_view definitionId, std::int32_t& storageType,
                                                            std::int32_t& laneCount) {
    // The outputs are cleared first, so a caller that gets false reads zeros instead of stale
    // values.
    storageType = 0;
    laneCount = 0;
    const auto definition =
        Definition(definitionId, "Construction instance references an unknown buildable definition.");
    const Shared::BuildableFeatureBinding* shelf = nullptr;
    for (const auto& binding : definition->FeatureBindings()) {
        if (binding.FeatureType != Shared::BuildableFeatureType::InventoryShelf) {
            continue;
        }
        // The loop runs on after the first match so that a second shelf binding is caught; one
        // building maps to exactly one inventory shelf.
        if (shelf) {
            throw Foundation::InvalidOperationError("A buildable cannot contain multiple InventoryShelf bindings.");
        }
        shelf = &binding;
    }
    if (!shelf) {
        return false;
    }
    if (definition->Prefab().empty()) {
        throw Foundation::InvalidOperationError("Inventory shelf buildable requires a prefab.");
    }
    const auto fixture = _shelves ? _shelves(*definition) : std::nullopt;
    // The binding and the prefab's fixture each name a shelf definition, and the lane count is
    // taken from the fixture only when both names agree. A missing shelf source or fixture fails
    // the same way.
    if (!fixture || fixture->ShelfDefinitionId != shelf->DefinitionId) {
        throw Foundation::InvalidOperationError("Inventory shelf buildable binding disagrees with its prefab.");
    }
    if (fixture->LaneCount < 1) {
        throw Foundation::InvalidOperationError("Inventory shelf buildable prefab has no shelf lanes.");
    }
    if (fixture->StorageType < 0 || fixture->StorageType > 2) {
        throw Foundation::InvalidOperationError("Inventory shelf buildable uses an unsupported storage type.");
    }
    storageType = fixture->StorageType;
    laneCount = fixture->LaneCount;
    return true;
}

// Drone pad, rack and stall are recognised by id alone, before the catalog is consulted, so they
// never reach the throwing lookups below. Checkout is tested before shelf, so a definition with
// both bindings counts as a checkout.
ConstructionOwnedContent::Kind ConstructionOwnedContent::KindOf(std::string_view definitionId) {
    if (definitionId == "buildable.drone.pad") {
        return Kind::DronePad;
    }
    if (Shared::StockroomConstruction::IsRack(definitionId)) {
        return Kind::BoxRack;
    }
    if (Shared::OutdoorConstruction::IsStall(definitionId)) {
        return Kind::BeggingStall;
    }
    if (IsCheckout(definitionId)) {
        return Kind::Checkout;
    }
    std::int32_t storage = 0;
    std::int32_t lanes = 0;
    return TryGetInventoryShelfMetadata(definitionId, storage, lanes) ? Kind::InventoryShelf : Kind::Other;
}

std::vector<std::string> ConstructionOwnedContent::LaneIds(std::string_view instanceId, std::int32_t count) {
    std::vector<std::string> ids;
    for (std::int32_t i = 0; i < count; ++i) {
        // Indices below 10 are padded to two digits: count 11 gives lane.00 up to lane.09 and then
        // lane.10.
        ids.push_back(std::string(instanceId) + "/lane/lane." + (i < 10 ? "0" : "") + std::to_string(i));
    }
    return ids;
}

OwnedPlan ConstructionOwnedContent::PlanCreate(std::string_view actor, const Shared::BuildableInstanceDto& instance) {
    switch (KindOf(instance.DefinitionId)) {
        case Kind::Checkout:
            return Ask(_storeDay.CreateCheckoutStation, instance.InstanceId);
        case Kind::InventoryShelf: {
            // KindOf has already validated this metadata but returns only the kind, so it is read
            // again for the storage type and lane count.
            std::int32_t storage = 0;
            std::int32_t lanes = 0;
            TryGetInventoryShelfMetadata(instance.DefinitionId, storage, lanes);
            const auto at = CellCentre(instance.Pose);
            // The building's instance id doubles as the shelf's id. PlanMove and PlanDestroy pass
            // the same id, which is how they find this shelf again.
            return _inventory->PlanCreateEmptyShelf(instance.InstanceId, actor, instance.InstanceId, storage,
                                                    LaneIds(instance.InstanceId, lanes), at.X, at.Y, at.Z);
        }
        default:
            return Unchanged();
    }
}

OwnedPlan ConstructionOwnedContent::PlanMove(std::string_view actor, const Shared::BuildableInstanceDto& instance) {
    switch (KindOf(instance.DefinitionId)) {
        case Kind::DronePad:
            return Ask(_storeDay.ChangeDronePad, instance.InstanceId);
        case Kind::BoxRack: {
            const auto standing = _authority ? _authority->TryGetBuildable(instance.InstanceId) : std::nullopt;
            // A rack that stays at its pose needs no inventory plan. When no authority is bound or
            // the rack is not found there, the comparison is skipped and the move is planned.
            if (standing && standing->Pose == instance.Pose) {
                return Unchanged();
            }
            const Shared::GridPoseDto destination = instance.Pose;
            // The slots are computed from the requested pose, because ResolveSlot would answer
            // with the pose the authority still holds. The destination is captured by value, so
            // the callback does not depend on the caller's instance.
            return _inventory->PlanMoveRack(actor, instance.InstanceId, [this, destination](std::string_view slotId) {
                return SlotAtPose(slotId, destination);
            });
        }
        case Kind::BeggingStall:
            return Ask(_storeDay.MoveBeggingStall, instance.InstanceId);
        case Kind::Checkout:
            return Ask(_storeDay.MoveCheckoutStation, instance.InstanceId);
        case Kind::InventoryShelf: {
            const auto at = CellCentre(instance.Pose);
            return _inventory->PlanMoveShelf(instance.InstanceId, actor, instance.InstanceId, at.X, at.Y, at.Z);
        }
        case Kind::Other:
            break;
    }
    return Unchanged();
}

OwnedPlan ConstructionOwnedContent::PlanDestroy(std::string_view actor, const Shared::BuildableInstanceDto& instance) {
    switch (KindOf(instance.DefinitionId)) {
        case Kind::BoxRack:
            return _inventory->PlanChangeEmptyRack(instance.InstanceId);
        case Kind::BeggingStall:
            return Ask(_storeDay.MoveBeggingStall, instance.InstanceId);
        case Kind::Checkout:
            return Ask(_storeDay.RemoveCheckoutStation, instance.InstanceId);
        case Kind::InventoryShelf:
            return _inventory->PlanDestroyShelfAndContents(instance.InstanceId, actor, instance.InstanceId);
        default:
            return Unchanged();
    }
}

void ConstructionOwnedContent::ConfigureBoxStorage(std::vector<ConstructionRackSlot> slots) {
    // The count is checked before anything is stored, so a refused call leaves the earlier slots
    // and resolvers in place.
    if (slots.size() != RackSlotCount) {
        throw Foundation::InvalidOperationError("Missing rack slot bindings.");
    }
    _rackSlots = std::move(slots);
    // Both callbacks capture this object by address, so it has to outlive the inventory's use of
    // them. They read the rack poses when called, so a moved rack needs no new registration.
    _inventory->ConfigureBoxStorageResolver(
        [this](std::string_view slotId, bool requireAvailable) { return ResolveSlot(slotId, requireAvailable); },
        [this] { return SlotIds(); });
}

std::optional<Inventory::BoxStorageSlot> ConstructionOwnedContent::SlotAtPose(std::string_view slotId,
                                                                             const Shared::GridPoseDto& pose) const {
    std::string rack;
    std::int32_t index = -1;
    // The parsed index is used directly as a zero-based position in _rackSlots. Before
    // ConfigureBoxStorage has run the list is empty, so every id gives none.
    if (!Shared::StockroomConstruction::TryParseSlot(slotId, rack, index) || index < 0 ||
        static_cast<std::size_t>(index) >= _rackSlots.size()) {
        return std::nullopt;
    }
    const auto& local = _rackSlots[static_cast<std::size_t>(index)];
    const auto base = CellCentre(pose);
    // Turn first, then shift, because the targets are relative to the rack's origin. For a rack at
    // cell (10, -6) with one quarter turn, local (1, 0.5, 2) turns to (2, 0.5, -1) and lands at
    // (7, 0.5, -4).
    return Inventory::BoxStorageSlot{Plus(base, Turn(local.Position, pose.QuarterTurns)),
                                     Plus(base, Turn(local.Access, pose.QuarterTurns)),
                                     TurnRotation(local.Rotation, pose.QuarterTurns)};
}

std::optional<Inventory::BoxStorageSlot> ConstructionOwnedContent::ResolveSlot(std::string_view slotId,
                                                                              bool requireAvailable) const {
    // Cart slots are recognised first and go to the store day, so they resolve even when no
    // construction authority is bound.
    if (Features::Inventory::Shared::InventoryWireContract::CartIndex(slotId) >= 0) {
        return _storeDay.PlayerCartSlot ? _storeDay.PlayerCartSlot(slotId, requireAvailable) : std::nullopt;
    }
    std::string rack;
    std::int32_t index = -1;
    if (!_authority || !Shared::StockroomConstruction::TryParseSlot(slotId, rack, index)) {
        return std::nullopt;
    }
    const auto instance = _authority->TryGetBuildable(rack);
    if (!instance || !Shared::StockroomConstruction::IsRack(instance->DefinitionId)) {
        return std::nullopt;
    }
    // The usable-slot limit and the rack's operational state apply only when availability is asked
    // for. Without it, a slot beyond the current limit still resolves, so its position can be
    // found on a standing rack.
    if (requireAvailable && (index >= RackSlots() || !_authority->IsFacilityOperational(rack))) {
        return std::nullopt;
    }
    return SlotAtPose(slotId, instance->Pose);
}

std::vector<std::string> ConstructionOwnedContent::SlotIds() const {
    std::vector<std::string> ids;
    if (!_authority) {
        return ids;
    }
    for (const auto& building : _authority->CaptureSnapshot().Instances) {
        if (!Shared::StockroomConstruction::IsRack(building.DefinitionId)) {
            continue;
        }
        // Ids are numbered from 1 and stop at the usable count: with the default of 9, a rack
        // lists .slot.1 to .slot.9. Racks that are not operational are listed too; ResolveSlot
        // tests that separately.
        for (std::int32_t slot = 1; slot <= RackSlots(); ++slot) {
            ids.push_back(building.InstanceId + ".slot." + std::to_string(slot));
        }
    }
    return ids;
}

bool ConstructionOwnedContent::ShelfAcceptsProduct(std::string_view shelfId, std::string_view productId) {
    const auto instance = _authority ? _authority->TryGetBuildable(shelfId) : std::nullopt;
    std::shared_ptr<Shared::BuildableDefinition> definition;
    // Every missing link, from the instance to the shelf source, answers false instead of
    // throwing, unlike the planners, which throw on an unknown definition.
    if (!instance || !_catalog->TryGet(instance->DefinitionId, definition) || !definition || !_shelves) {
        return false;
    }
    const auto fixture = _shelves(*definition);
    return fixture && fixture->Accepts && fixture->Accepts(productId);
}

std::string ConstructionOwnedContent::PlacementBlockReason(std::string_view definitionId,
                                                           const std::vector<ConstructionProductEntry>* products,
                                                           const std::function<bool(std::string_view)>& canOrder) {
    std::shared_ptr<Shared::BuildableDefinition> definition;
    if (!_catalog->TryGet(definitionId, definition) || !definition) {
        return "建筑配置不可用";
    }
    const auto fixture = _shelves ? _shelves(*definition) : std::nullopt;
    // An empty string means nothing blocks the placement.
    return ConstructionProductAccess::BlockReason(*definition, fixture, products, canOrder).value_or("");
}

std::vector<Shared::BuildableInstanceDto> ConstructionOwnedContent::InitialLayout(
    const std::vector<Features::Inventory::Shared::ShelfFixtureStateDto>& shelves, bool withStarterRack) {
    std::vector<Shared::BuildableInstanceDto> layout;
    const auto cell = [](float metres) {
        // Under the default rounding mode 1.25 m doubles to 2.5 and becomes cell 2, while 1.75 m
        // doubles to 3.5 and becomes cell 4.
        const double doubled = std::nearbyint(static_cast<double>(metres) * 2.0);  // halves to even
        // NaN and infinity become cell 0, and the clamp to ±10000 cells (±5000 m) keeps the cast
        // to a 32-bit integer within range, as an out-of-range cast would be undefined.
        return std::isfinite(doubled) ? static_cast<std::int32_t>(std::clamp(doubled, -1e4, 1e4)) : 0;
    };
    for (const auto& shelf : shelves) {
        Shared::BuildableInstanceDto instance;
        // The building takes over the inventory shelf's own id, so later move and destroy plans
        // address the shelf that already exists.
        instance.InstanceId = shelf.ShelfEntityId;
        instance.DefinitionId = shelf.StorageType == Features::Inventory::Shared::InventoryStorageType::Refrigerated
                                    ? "buildable.shelf.refrigerated.basic"
                                    : "buildable.shelf.ambient.basic";
        instance.Pose = Shared::GridPoseDto("store.main", cell(shelf.Position.X), cell(shelf.Position.Z), 0);
        layout.push_back(std::move(instance));
    }
    if (withStarterRack) {
        layout.push_back(Shared::StockroomConstruction::CreateStarterRack());
    }
    return layout;
}

}  // namespace Quorvane::Pellowick::Construction::Session
