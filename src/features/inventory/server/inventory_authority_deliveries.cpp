// Box creation (deliveries and returned goods), the choice of the delivery-stack column, and loading a box into
// the player's hand cart.

#include <algorithm>
#include <array>

#include "core/crypto/random.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server {

using Commands::AuthorityCommandPlan;
using Shared::InventoryWireContract;

namespace {

// Measured from the player to the box's live position, not to the cart.
constexpr float CartLoadReach = 10.0f;
constexpr std::int32_t DeliveryColumnGroup = 8;

}  // namespace

// Shared by PlanCreateProductBox and PlanDeliveryStackBox. It validates the request and builds the
// box and its physics body as local copies. _boxes and the physics registry change only inside the
// action handed to Staged, so a rejected plan leaves nothing behind.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanNewBox(std::string_view requestId, std::string_view actorId,
                                                           std::string_view boxId, std::string_view productId,
                                                           std::optional<std::string> simulatingPlayerId,
                                                           std::int32_t quantity, const InventoryPositionDto& position,
                                                           bool natural, std::int32_t deliveryColumn) {
    // Column 0 marks a box outside the delivery stack. For such a box a configured simulation host
    // replaces whatever player the caller named. This runs before the id checks, so the
    // replacement is validated as well.
    if (deliveryColumn == 0 && !_boxSimulationHostPlayerId.empty()) {
        simulatingPlayerId = _boxSimulationHostPlayerId;
    }
    if (!ValidSystemRequest(requestId) || !ValidStableId(actorId) || !ValidStableId(boxId) ||
        !ValidStableId(productId) || !Finite(std::optional<InventoryPositionDto>(position)) ||
        (simulatingPlayerId && !ValidStableId(*simulatingPlayerId))) {
        return Invalid();
    }
    const auto rule = _products.find(productId);
    if (rule == _products.end()) {
        return InvalidEntity();
    }
    // -1 asks for a full box. With a ShelfCapacity of 12, the values 1 to 12 and -1 pass, while 0
    // and 13 are refused, so no box is created empty.
    if (quantity != -1 && (quantity < 1 || quantity > rule->second.ShelfCapacity)) {
        return Invalid();
    }
    // Boxes, world carryables and shelves share one id space, so the new id must be absent from
    // all three maps.
    if (_boxes.contains(boxId) || _worldCarryables.contains(boxId) || _shelves.contains(boxId)) {
        return Conflict("Delivery entity already exists.");
    }
    // The physics side keeps its own registry, which can hold an id that none of the maps above
    // list.
    std::optional<Shared::PhysicsStateDto> existing;
    if (_physics->TryCaptureState(boxId, false, existing)) {
        return Conflict("Delivery physics entity already exists.");
    }
    ProductBoxStateDto box;
    box.BoxEntityId = std::string(boxId);
    box.ProductId = std::string(productId);
    box.StorageType = rule->second.StorageType;
    box.DeliveryColumn = deliveryColumn;
    box.Capacity = rule->second.ShelfCapacity;
    box.RemainingQuantity = quantity == -1 ? box.Capacity : quantity;
    box.CareerNatural = natural;
    box.IsOpen = false;
    box.Revision = 1;
    Shared::PhysicsStateDto body;
    body.EntityId = box.BoxEntityId;
    body.SimulationMode = Shared::PhysicsSimulationMode::OwnerSimulated;
    body.AuthorityEpoch = 1;
    body.Position = Shared::PhysicsPositionDto{position.X, position.Y, position.Z};
    body.Rotation = Shared::PhysicsRotationDto{};
    body.SimulationOwnerPeerId = simulatingPlayerId.value_or(std::string());
    // A body with no simulation owner starts asleep, and one with an owner starts awake for that
    // player to simulate. Stack boxes take the first path because PlanDeliveryStackBox passes no
    // player.
    body.Sleeping = body.SimulationOwnerPeerId.empty();
    // This stores a copy, so the body has to be complete here; later edits to the local would not
    // reach the box that is validated and committed.
    box.Physics = body;
    ValidateBox(box);

    auto commit =
        NewCommit(std::string(requestId), InventoryOperationKind::BoxCreated, std::string(actorId), std::nullopt, box);
    // Repeats the identity tests against the state at commit time, because another plan may have
    // claimed the id since this one was made. The id is captured by value, as the string views
    // passed in may be gone by then.
    auto check = [this, id = box.BoxEntityId] {
        std::optional<Shared::PhysicsStateDto> registered;
        if (_boxes.contains(id) || _worldCarryables.contains(id) || _shelves.contains(id) ||
            _physics->TryCaptureState(id, false, registered)) {
            throw Commands::AuthorityStalePlanError("Delivery identity changed before commit.");
        }
    };
    return Accept(std::move(commit), Staged(std::move(check), [this, box] {
                      // The body is registered first, so an exception there leaves no box record
                      // without physics. emplace would silently keep an existing entry, which is
                      // why the check above must have proved the id free.
                      _physics->RegisterEntity(*box.Physics, _createdBoxPhysicsPolicy);
                      _boxes.emplace(box.BoxEntityId, box);
                  }));
}

AuthorityCommandPlan InventoryAuthorityRuntime::PlanCreateProductBox(
    std::string_view requestId, std::string_view actorId, std::string_view boxId, std::string_view productId, float x,
    float y, float z, const std::optional<std::string>& simulatingPlayerId, std::int32_t quantity) {
    // The final 0 means no delivery column, so the configured simulation host, if there is one,
    // takes precedence over simulatingPlayerId.
    return PlanNewBox(requestId, actorId, boxId, productId, simulatingPlayerId, quantity, {x, y, z}, true, 0);
}

// Picks a column from the recorded boxes, works out the height of the next layer and leaves
// validation and creation to PlanNewBox. The ids and quantity are therefore not checked until a
// column has been found.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanDeliveryStackBox(std::string_view requestId,
                                                                     std::string_view actorId, std::string_view boxId,
                                                                     std::string_view productId,
                                                                     const ColumnGround& ground,
                                                                     std::int32_t quantity) {
    constexpr std::int32_t Columns = ProductBoxStateDto::DeliveryColumns;
    std::array<std::int32_t, Columns> counts{};
    for (const auto& [id, box] : _boxes) {
        // Columns are stored from 1, with 0 for boxes outside the stack, so column 1 is counted at
        // index 0. The range test also keeps an unexpected value from indexing outside the array.
        if (box.DeliveryColumn >= 1 && box.DeliveryColumn <= Columns) {
            ++counts[static_cast<std::size_t>(box.DeliveryColumn - 1)];
        }
    }
    // The emptiest usable column, the lowest index among equals; an empty one, or one below the preferred height
    // after a group of eight, ends the walk early.
    std::optional<std::int32_t> best;
    std::optional<InventoryPositionDto> bestGround;
    for (std::int32_t index = 0; index < Columns; ++index) {
        const std::int32_t count = counts[static_cast<std::size_t>(index)];
        // The strict comparison keeps the earlier column on a tie and avoids asking for ground
        // that could not win. With counts 2, 1, 1, 0 and ground everywhere, index 0 is taken, then
        // 1, index 2 is skipped, and index 3 wins and ends the walk. A column without ground never
        // becomes best.
        if (!best || count < counts[static_cast<std::size_t>(*best)]) {
            if (auto point = ground ? ground(index) : std::nullopt) {
                best = index;
                bestGround = point;
                if (count == 0) {
                    break;
                }
            }
        }
        // First tested at index 7. If the best of columns 0 to 7 is still below PreferredLayers,
        // later columns are not considered even when empty; otherwise the walk goes on into the
        // next eight.
        if ((index + 1) % DeliveryColumnGroup == 0 && best &&
            counts[static_cast<std::size_t>(*best)] < ProductBoxStateDto::PreferredLayers) {
            break;
        }
    }
    if (!best) {
        return Conflict("收货区地面不可用");
    }
    InventoryPositionDto position = *bestGround;
    // The count equals the number of layers already there: with three boxes in the column, the new
    // one goes three LayerHeight above the ground point.
    position.Y += ProductBoxStateDto::LayerHeight * static_cast<float>(counts[static_cast<std::size_t>(*best)]);
    // Adding 1 turns the index into the stored column number. It is never 0, so PlanNewBox does
    // not apply the simulation host and the box starts asleep without an owner.
    return PlanNewBox(requestId, actorId, boxId, productId, std::nullopt, quantity, position, true, *best + 1);
}

AuthorityCommandPlan InventoryAuthorityRuntime::PlanCreateStoredProductBoxForDevelopment(
    std::string_view, std::string_view, std::string_view, std::string_view, std::string_view) {
    return Denied("正式版本不支持宣传片布置。");
}

bool InventoryAuthorityRuntime::HasEmptyHands(std::string_view playerId) const {
    return GetCarry(playerId).HeldEntityId.empty();
}

// Moves a loose or racked box into the lowest free cart slot. The player must have empty hands,
// and a box that already sits in a cart slot is refused.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanLoadCartBox(std::string_view playerId, std::string_view requestId,
                                                                std::string_view boxId, std::int32_t cartCapacity,
                                                                const CartSlotPose& cartSlot) {
    if (!ValidStableId(playerId) || !ValidSystemRequest(requestId)) {
        return Invalid();
    }
    const auto found = _boxes.find(boxId);
    if (found == _boxes.end() || !HasEmptyHands(playerId) || !found->second.HeldByPlayerId.empty() ||
        !found->second.HeldByEmployeeId.empty() || !found->second.HeldByDroneId.empty() ||
        InventoryWireContract::CartIndex(found->second.BoxStorageSlotId) >= 0) {
        return Conflict("货箱已被占用");
    }
    const ProductBoxStateDto& box = found->second;
    // A racked box can be taken only while its slot still resolves; a loose box skips this test.
    if (box.IsInBoxStorage() && !TryStorageSlot(box.BoxStorageSlotId, true)) {
        return Conflict("货架当前不可用");
    }
    // Distance is judged from the live physics state, since the pose stored in the box record can
    // lag behind a body that has moved.
    const auto live = LiveState(box.BoxEntityId);
    if (!live || !IsNear(playerId, live->Position, CartLoadReach)) {
        return Denied("请靠近货箱");
    }
    // A negative capacity becomes 0, so the loop does not run and the cart is reported as full.
    const std::int32_t capacity = std::clamp(cartCapacity, 0, InventoryWireContract::CartSlotCount);
    for (std::int32_t index = 0; index < capacity; ++index) {
        const std::string slotId = InventoryWireContract::CartSlot(index);
        if (!SlotAvailable(slotId, box.BoxEntityId)) {
            continue;
        }
        const auto slot = cartSlot ? cartSlot(index) : std::nullopt;
        const auto rotation = slot ? TryNormalize(slot->Rotation) : std::nullopt;
        // The first free slot decides the outcome: if its pose is unusable the plan fails here
        // instead of trying the next slot.
        if (!slot || !Finite(slot->Position) || !rotation) {
            return Conflict("手推车格位不可用。");
        }
        std::optional<Shared::PhysicsStateDto> next;
        Multiplayer::Physics::NetworkPhysicsValidationError error{};
        // The revision is tested before it is incremented below. The empty owner id takes the body
        // away from any simulating player, and the resulting state is only planned into next until
        // the commit applies it.
        if (!CanIncrement({box.Revision}) ||
            !_physics->TryPlanAuthorityTransfer(
                box.BoxEntityId, live->AuthorityEpoch, "",
                Shared::PhysicsPositionDto{slot->Position.X, slot->Position.Y, slot->Position.Z},
                Shared::PhysicsRotationDto{rotation->X, rotation->Y, rotation->Z, rotation->W}, next, error)) {
            return Conflict("货箱状态已变化");
        }
        ProductBoxStateDto loaded = box;
        loaded.Physics = next;
        // A box has a single slot id, so writing the cart slot also gives up the rack slot it came
        // from.
        loaded.BoxStorageSlotId = slotId;
        ++loaded.Revision;
        auto commit = NewCommit(std::string(requestId), InventoryOperationKind::CartBoxLoaded, std::string(playerId),
                                std::nullopt, loaded);
        // Both conditions can change between planning and commit: the box may be taken, or another
        // box may be put into the chosen slot.
        auto check = Both(BoxUnchanged(box.BoxEntityId, box.Revision), SlotStillFree(slotId, box.BoxEntityId));
        return Accept(std::move(commit), Staged(std::move(check), [this, loaded] {
                          _boxes.insert_or_assign(loaded.BoxEntityId, loaded);
                          _physics->ApplyReliableState(*loaded.Physics);
                      }));
    }
    return Conflict("手推车已装满");
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
