// Shelf stock for customers, thieves and curbside orders: customer takes (pending until they commit), stolen
// goods returned to their lane, order takes by players and employees, and packed goods turned back into boxes.

#include <algorithm>
#include <limits>
#include <set>

#include "core/foundation/errors.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server {

using Commands::AuthorityCommandPlan;
using Shared::ShelfFixtureStateDto;
using Shared::ShelfLaneStateDto;

namespace {

constexpr float PlayerOrderReach = 10.0f;
constexpr float EmployeeOrderReachSquared = 10.5625f;  // 3.25 m
constexpr std::int32_t MaximumStolenReturn = 32;

std::optional<std::size_t> LaneIndex(const ShelfFixtureStateDto& shelf, std::string_view laneId) {
    const auto found = std::find_if(shelf.Lanes.begin(), shelf.Lanes.end(),
                                    [&](const ShelfLaneStateDto& lane) { return lane.LaneId == laneId; });
    if (found == shelf.Lanes.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - shelf.Lanes.begin());
}

}  // namespace

bool InventoryAuthorityRuntime::TryPlanCustomerTake(std::string_view customerId, std::string_view shelfId,
                                                    std::string_view laneId, std::optional<ServicePlan>& plan,
                                                    std::string& failureReason) {
    plan.reset();
    failureReason.clear();
    const auto fail = [&](const char* code) {
        failureReason = code;
        return false;
    };
    if (!ValidStableId(customerId) || !ValidStableId(shelfId) || !ValidStableId(laneId)) {
        return fail("invalid-target");
    }
    const auto shelf = _shelves.find(shelfId);
    if (shelf == _shelves.end()) {
        return fail("shelf-missing");
    }
    const auto index = LaneIndex(shelf->second, laneId);
    if (!index) {
        return fail("lane-missing");
    }
    const ShelfLaneStateDto& lane = shelf->second.Lanes[*index];
    const std::int32_t pending = PendingCustomerTakes(shelfId, laneId);
    if (static_cast<std::int64_t>(lane.Quantity) - pending < 1 || lane.ProductId.empty() ||
        UnreservedShelfUnits(lane.ProductId) < 1) {
        return fail("out-of-stock");
    }
    const auto taken = static_cast<std::uint32_t>(pending) + 1u;
    if (pending >= std::numeric_limits<std::int32_t>::max() || lane.Revision > MaximumRevision - taken) {
        return fail("revision-exhausted");
    }
    // Each take planned before the earlier ones commit describes the lane after all of them.
    ShelfLaneStateDto next = lane;
    next.Quantity = lane.Quantity - pending - 1;
    next.Revision = lane.Revision + taken;
    SetPendingCustomerTakes(shelfId, laneId, pending + 1);

    InventoryCommitDto commit;
    commit.RequestId = std::string(customerId);
    commit.ActorPlayerId = std::string(customerId);
    commit.Operation = InventoryOperationKind::CustomerTake;
    commit.ShelfEntityId = std::string(shelfId);
    commit.Lane = next;
    commit.TransferredQuantity = 1;
    plan =
        Accept(std::move(commit), [this, id = std::string(shelfId), lane = std::string(laneId), index = *index, next] {
            _shelves.at(id).Lanes.at(index) = next;
            SetPendingCustomerTakes(id, lane, std::max(0, PendingCustomerTakes(id, lane) - 1));
        });
    return true;
}

bool InventoryAuthorityRuntime::TryPlanReturnStolen(std::string_view customerId, std::string_view shelfId,
                                                    std::string_view laneId, std::string_view productId,
                                                    std::int32_t quantity, std::int32_t& returned,
                                                    std::optional<ServicePlan>& plan) {
    returned = 0;
    plan = AuthorityCommandPlan::AcceptNoChange();
    if (quantity < 1 || quantity > MaximumStolenReturn || !ValidStableId(customerId)) {
        return false;
    }
    if (shelfId.empty() || laneId.empty()) {
        return true;
    }
    const auto shelf = _shelves.find(shelfId);
    if (shelf == _shelves.end()) {
        return true;
    }
    const auto index = LaneIndex(shelf->second, laneId);
    if (!index) {
        return true;
    }
    const ShelfLaneStateDto& lane = shelf->second.Lanes[*index];
    if (PendingCustomerTakes(shelfId, laneId) > 0 || lane.Revision == MaximumRevision) {
        return false;
    }
    if (lane.ProductId != productId || lane.Quantity >= lane.Capacity) {
        return true;
    }
    returned = std::min(quantity, lane.Capacity - lane.Quantity);
    ShelfLaneStateDto next = lane;
    next.Quantity += returned;
    ++next.Revision;

    InventoryCommitDto commit;
    commit.RequestId = std::string(customerId);
    commit.ActorPlayerId = std::string(customerId);
    commit.Operation = InventoryOperationKind::TheftReturned;
    commit.ShelfEntityId = std::string(shelfId);
    commit.Lane = next;
    commit.TransferredQuantity = returned;
    plan = Accept(std::move(commit), [this, id = std::string(shelfId), index = *index, planned = lane.Revision, next] {
        auto& current = _shelves.at(id).Lanes.at(index);
        if (current.Revision != planned) {
            throw Foundation::InvalidOperationError("Stolen goods return plan became stale.");
        }
        current = next;
    });
    return true;
}

AuthorityCommandPlan InventoryAuthorityRuntime::PlanExternalOrderTake(std::string_view playerId,
                                                                      std::string_view requestId,
                                                                      std::string_view shelfId, std::string_view laneId,
                                                                      std::string_view productId) {
    if (!ValidStableId(playerId) || !ValidRequest(requestId) || !ValidStableId(shelfId) || !ValidStableId(laneId) ||
        !ValidStableId(productId)) {
        return Invalid();
    }
    const auto shelf = _shelves.find(shelfId);
    if (shelf == _shelves.end()) {
        return Invalid();
    }
    const auto index = LaneIndex(shelf->second, laneId);
    if (!index || !IsNear(playerId, shelf->second.Position, PlayerOrderReach)) {
        return Denied("请靠近货架取货");
    }
    return PlanOrderLaneTake(playerId, requestId, shelf->second, *index, productId);
}

AuthorityCommandPlan InventoryAuthorityRuntime::PlanEmployeeOrderTake(
    std::string_view employeeId, std::string_view requestId, std::string_view shelfId, std::string_view laneId,
    std::string_view productId, const std::optional<InventoryPositionDto>& position) {
    if (!ValidStableId(employeeId) || !ValidRequest(requestId) || !ValidStableId(shelfId) || !ValidStableId(laneId) ||
        !ValidStableId(productId) || !Finite(position)) {
        return Invalid();
    }
    const auto shelf = _shelves.find(shelfId);
    if (shelf == _shelves.end()) {
        return Invalid();
    }
    const auto index = LaneIndex(shelf->second, laneId);
    const float dx = position->X - shelf->second.Position.X;
    const float dy = position->Y - shelf->second.Position.Y;
    const float dz = position->Z - shelf->second.Position.Z;
    if (!index || dx * dx + dy * dy + dz * dz > EmployeeOrderReachSquared) {
        return Denied("请走近货架取货");
    }
    return PlanOrderLaneTake(employeeId, requestId, shelf->second, *index, productId);
}

AuthorityCommandPlan InventoryAuthorityRuntime::PlanOrderLaneTake(std::string_view actorId, std::string_view requestId,
                                                                  const ShelfFixtureStateDto& shelf,
                                                                  std::size_t laneIndex, std::string_view productId) {
    // Order takes consume the units reserved for them, so unreserved units do not matter here.
    const ShelfLaneStateDto& lane = shelf.Lanes[laneIndex];
    if (lane.ProductId != productId || lane.Quantity < 1 || lane.Revision == MaximumRevision ||
        PendingCustomerTakes(shelf.ShelfEntityId, lane.LaneId) > 0) {
        return Conflict("货架库存已变化");
    }
    ShelfLaneStateDto next = lane;
    --next.Quantity;
    ++next.Revision;
    InventoryCommitDto commit;
    commit.RequestId = std::string(requestId);
    commit.ActorPlayerId = std::string(actorId);
    commit.Operation = InventoryOperationKind::CustomerTake;
    commit.ShelfEntityId = shelf.ShelfEntityId;
    commit.Lane = next;
    commit.TransferredQuantity = 1;
    return Accept(std::move(commit),
                  [this, id = shelf.ShelfEntityId, laneIndex, next] { _shelves.at(id).Lanes.at(laneIndex) = next; });
}

AuthorityCommandPlan InventoryAuthorityRuntime::PlanReturnPackedGoods(
    std::string_view requestId, const std::optional<std::vector<std::optional<InventoryReturnedGoodsBox>>>& boxes) {
    if (!ValidRequest(requestId) || !boxes) {
        return Invalid();
    }
    if (boxes->empty()) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    std::set<std::string, std::less<>> seen;
    for (const auto& entry : *boxes) {
        if (!entry || !ValidStableId(entry->BoxEntityId) || !seen.insert(entry->BoxEntityId).second ||
            !ValidStableId(entry->ProductId)) {
            return Invalid();
        }
        const auto rule = _products.find(entry->ProductId);
        if (rule == _products.end() || entry->Quantity < 1 || entry->Quantity > rule->second.ShelfCapacity) {
            return Invalid();
        }
    }
    std::vector<AuthorityCommandPlan> parts;
    LedgerChanges changes;
    for (const auto& entry : *boxes) {
        auto part = PlanNewBox(requestId, requestId, entry->BoxEntityId, entry->ProductId, std::nullopt,
                               entry->Quantity, InventoryPositionDto{entry->X, entry->Y, entry->Z}, true, 0);
        if (!part.Accepted()) {
            return part;
        }
        parts.push_back(std::move(part));
        changes[entry->ProductId] -= entry->Quantity;
    }
    return WithStockingLedgerChanges(Join(std::move(parts)), changes);
}

AuthorityCommandPlan InventoryAuthorityRuntime::PlanReturnPackedGoods(std::string_view requestId,
                                                                      std::string_view boxId,
                                                                      std::string_view productId, std::int32_t quantity,
                                                                      float x, float y, float z) {
    return PlanReturnPackedGoods(
        requestId, std::vector<std::optional<InventoryReturnedGoodsBox>>{
                       InventoryReturnedGoodsBox{std::string(boxId), std::string(productId), quantity, x, y, z}});
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
