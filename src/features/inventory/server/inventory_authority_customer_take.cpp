// Shelf stock for customers, thieves and curbside orders: customer takes (pending until they commit or their plan
// is dropped), stolen goods returned to their lane or as boxes beside it, order takes by players and employees, and
// packed goods turned back into boxes.

#include <algorithm>
#include <limits>
#include <memory>
#include <set>
#include <utility>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server {

using Commands::AuthorityCommandPlan;
using Shared::ShelfFixtureStateDto;
using Shared::ShelfLaneStateDto;

namespace {

// Handed to IsNear as a plain distance, unlike the employee limit below, which is already squared.
constexpr float PlayerOrderReach = 10.0f;
constexpr float EmployeeOrderReachSquared = 10.5625f;  // 3.25 m
// Largest quantity one return may name; a larger one is refused as a whole, not cut down.
constexpr std::int32_t MaximumStolenReturn = 32;

// Returns an index rather than a pointer, because commit closures outlive the lookup and must find
// the lane again through the shelf id.
std::optional<std::size_t> LaneIndex(const ShelfFixtureStateDto& shelf, std::string_view laneId) {
    const auto found = std::find_if(shelf.Lanes.begin(), shelf.Lanes.end(),
                                    [&](const ShelfLaneStateDto& lane) { return lane.LaneId == laneId; });
    if (found == shelf.Lanes.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - shelf.Lanes.begin());
}

// One customer take counted as pending on its lane. Its commit action holds it; when the last copy of the action
// goes without the commit having run (the plan was refused, found stale or never queued), the count drops again.
class PendingTake final {
public:
    PendingTake(std::weak_ptr<InventoryAuthorityRuntime*> authority, std::string shelfId, std::string laneId)
        : _authority(std::move(authority)), _shelfId(std::move(shelfId)), _laneId(std::move(laneId)) {}
    // A copy would lower the count a second time when destroyed. Copies of the commit action
    // therefore share one token through a shared_ptr.
    PendingTake(const PendingTake&) = delete;
    PendingTake& operator=(const PendingTake&) = delete;
    ~PendingTake() {
        try {
            Finish();
        } catch (...) {  // the count is advisory once the authority cannot change it
        }
    }

    // The take committed, or was dropped: it no longer counts.
    void Finish() {
        // The flag is set before the count is touched, so a second call does nothing, including
        // the one the destructor makes after a commit.
        if (std::exchange(_finished, true)) {
            return;
        }
        // Once the runtime is gone the lock fails and there is no count left to correct.
        if (const auto authority = _authority.lock()) {
            auto& runtime = **authority;
            // The count is kept from going below zero, which would make the lane look fuller than
            // it is.
            runtime.SetPendingCustomerTakes(_shelfId, _laneId,
                                            std::max(0, runtime.PendingCustomerTakes(_shelfId, _laneId) - 1));
        }
    }

private:
    // A weak reference, so an action still waiting somewhere does not keep the lifetime object
    // alive.
    std::weak_ptr<InventoryAuthorityRuntime*> _authority;
    std::string _shelfId;
    std::string _laneId;
    bool _finished = false;
};

}  // namespace

// Plans one unit leaving a lane. Unlike the order takes below, several of these may be pending on
// one lane at once; each builds on the result of those before it and is expected to commit in that
// order.
bool InventoryAuthorityRuntime::TryPlanCustomerTake(std::string_view customerId, std::string_view shelfId,
                                                    std::string_view laneId, std::optional<ServicePlan>& plan,
                                                    std::string& failureReason) {
    // Cleared first, so a failed call leaves no plan from an earlier one, only a reason code.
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
    // Pending units are still in the stored quantity and must be subtracted: with 3 on the lane
    // and 3 pending, nothing is left to take. The wider type keeps the subtraction from
    // overflowing. The product must also have a unit on the shelves that is not reserved.
    if (static_cast<std::int64_t>(lane.Quantity) - pending < 1 || lane.ProductId.empty() ||
        UnreservedShelfUnits(lane.ProductId) < 1) {
        return fail("out-of-stock");
    }
    // The number of revisions the lane will have gone through once this take commits, counting the
    // pending ones. It is computed unsigned so that the addition is defined even at the largest
    // pending count, which the next test refuses.
    const auto taken = static_cast<std::uint32_t>(pending) + 1u;
    // The limit is lowered instead of the revision raised, so the comparison itself cannot wrap.
    if (pending >= std::numeric_limits<std::int32_t>::max() || lane.Revision > MaximumRevision - taken) {
        return fail("revision-exhausted");
    }
    // Each take planned before the earlier ones commit describes the lane after all of them.
    ShelfLaneStateDto next = lane;
    // With quantity 5, revision 10 and 2 takes pending, this take leaves quantity 2 at revision
    // 13.
    next.Quantity = lane.Quantity - pending - 1;
    next.Revision = lane.Revision + taken;
    // The lane as the earlier pending takes leave it; the commit finds it so or refuses as stale.
    ShelfLaneStateDto expected = lane;
    // In the same example the commit expects quantity 3 at revision 12.
    expected.Quantity = lane.Quantity - pending;
    expected.Revision = lane.Revision + static_cast<std::uint32_t>(pending);
    // The count rises at planning, not at commit, so the next call already sees one unit fewer.
    SetPendingCustomerTakes(shelfId, laneId, pending + 1);
    auto token = std::make_shared<PendingTake>(_lifetime, std::string(shelfId), std::string(laneId));

    InventoryCommitDto commit;
    commit.RequestId = std::string(customerId);
    commit.ActorPlayerId = std::string(customerId);
    commit.Operation = InventoryOperationKind::CustomerTake;
    commit.ShelfEntityId = std::string(shelfId);
    commit.Lane = next;
    commit.TransferredQuantity = 1;
    // The whole lane is compared, not just its revision. If an earlier pending take was dropped,
    // the lane never reaches the expected state and this plan is refused as stale.
    auto check = [this, id = std::string(shelfId), index = *index, expected] {
        const auto found = _shelves.find(id);
        if (found == _shelves.end() || index >= found->second.Lanes.size() || found->second.Lanes[index] != expected) {
            throw Commands::AuthorityStalePlanError("Customer take plan became stale.");
        }
    };
    // The action owns the token, so discarding the plan uncommitted is enough to release the
    // pending unit.
    plan = Accept(std::move(commit), Staged(std::move(check), [this, id = std::string(shelfId), index = *index, next,
                                                               token = std::move(token)] {
                      // The lane is written before the token finishes. From then on the stored
                      // quantity contains the take, and leaving it pending would subtract the same
                      // unit twice.
                      _shelves.at(id).Lanes.at(index) = next;
                      token->Finish();
                  }));
    return true;
}

// Puts stolen units back on their lane as far as they fit and plans boxes for the rest. False
// means the return is refused in this state; true with a returned count of 0 means there was
// nothing to change.
bool InventoryAuthorityRuntime::TryPlanReturnStolen(std::string_view customerId, std::string_view shelfId,
                                                    std::string_view laneId, std::string_view productId,
                                                    std::int32_t quantity, std::int32_t& returned,
                                                    std::optional<ServicePlan>& plan) {
    returned = 0;
    // The early exits below rely on this default: the caller then holds a valid plan that does
    // nothing.
    plan = AuthorityCommandPlan::AcceptNoChange();
    if (quantity < 1 || quantity > MaximumStolenReturn || !ValidStableId(customerId)) {
        return false;
    }
    // Goods without a known lane, or whose shelf or lane is gone, are not an error. The call
    // succeeds and returns no units.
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
    // Pending customer takes have fixed the exact lane they expect, so a return committed in
    // between would make them stale. The caller gets false instead.
    if (PendingCustomerTakes(shelfId, laneId) > 0 || lane.Revision == MaximumRevision) {
        return false;
    }
    // Only a lane that still holds the same product takes units back. With capacity 12, quantity
    // 10 and 5 units returned, 2 fit and 3 are boxed. A full or overfull lane gives 0.
    const std::int32_t onLane =
        lane.ProductId == productId ? std::clamp(lane.Capacity - lane.Quantity, 0, quantity) : 0;
    std::vector<AuthorityCommandPlan> parts;
    if (onLane > 0) {
        ShelfLaneStateDto next = lane;
        next.Quantity += onLane;
        ++next.Revision;
        InventoryCommitDto commit;
        commit.RequestId = std::string(customerId);
        commit.ActorPlayerId = std::string(customerId);
        commit.Operation = InventoryOperationKind::TheftReturned;
        commit.ShelfEntityId = std::string(shelfId);
        commit.Lane = next;
        commit.TransferredQuantity = onLane;
        // Built from the revision at planning, so a lane that was changed or replaced since then
        // refuses the return.
        auto check = [this, id = std::string(shelfId), index = *index, laneId = lane.LaneId, planned = lane.Revision] {
            const auto found = _shelves.find(id);
            if (found == _shelves.end() || index >= found->second.Lanes.size() ||
                found->second.Lanes[index].LaneId != laneId || found->second.Lanes[index].Revision != planned) {
                throw Commands::AuthorityStalePlanError("Stolen goods return plan became stale.");
            }
        };
        parts.push_back(
            Accept(std::move(commit), Staged(std::move(check), [this, id = std::string(shelfId), index = *index, next] {
                       _shelves.at(id).Lanes.at(index) = next;
                   })));
    }
    // The rest would vanish with the thief: it comes back as boxes at the shelf, and leaves the stocked units.
    const std::int32_t boxed = quantity - onLane;
    // On failure no box is added to the parts, so the units that fit on the lane can still be
    // returned alone.
    const bool boxesMade = boxed > 0 && TryPlanReturnedStolenBoxes(customerId, shelf->second, productId, boxed, parts);
    // Counts only what the plan really brings back. In the example above it is 5 with boxes and 2
    // without them.
    returned = onLane + (boxesMade ? boxed : 0);
    if (parts.empty()) {
        return true;
    }
    auto joined = parts.size() == 1 ? std::move(parts.front()) : Join(std::move(parts));
    // Only boxed units are taken off the ledger, here -3; those put back on the lane stay stocked.
    // The ledger change is tied to the joined plan, so it goes with the boxes.
    plan = boxesMade ? WithStockingLedgerChanges(std::move(joined), LedgerChanges{{std::string(productId), -boxed}})
                     : std::move(joined);
    return true;
}

// Splits the quantity into boxes stacked above the shelf position. The caller's list is touched
// only when the whole quantity could be planned.
bool InventoryAuthorityRuntime::TryPlanReturnedStolenBoxes(std::string_view customerId,
                                                           const ShelfFixtureStateDto& shelf,
                                                           std::string_view productId, std::int32_t quantity,
                                                           std::vector<AuthorityCommandPlan>& boxes) {
    const auto rule = _products.find(productId);
    // A capacity below 1 must be refused here, because the loop below counts down by it and would
    // never end with 0.
    if (rule == _products.end() || rule->second.ShelfCapacity < 1 || !ValidStableId(productId)) {
        return false;
    }
    // Collected separately, so a box refused halfway leaves the caller's list as it was.
    std::vector<AuthorityCommandPlan> planned;
    InventoryPositionDto position = shelf.Position;
    position.Y += HeldBoxRecoveryHeightOffset;
    // With 10 units and a capacity of 4 this plans boxes of 4, 4 and 2.
    for (std::int32_t left = quantity; left > 0; left -= rule->second.ShelfCapacity) {
        // Each box gets a fresh random id, so repeated returns by one customer do not share box
        // ids.
        auto box = PlanNewBox(customerId, customerId, "box.returned." + Crypto::NewRandomHexId128(), productId,
                              std::nullopt, std::min(left, rule->second.ShelfCapacity), position, true, 0);
        if (!box.Accepted()) {
            return false;
        }
        planned.push_back(std::move(box));
        // The next box starts one layer higher, so boxes of one return do not overlap.
        position.Y += ProductBoxStateDto::LayerHeight;
    }
    for (auto& box : planned) {
        boxes.push_back(std::move(box));
    }
    return true;
}

// Plans a player's take for an order. The distance is judged by IsNear from the player id, not
// from a position in the call.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanExternalOrderTake(std::string_view playerId,
                                                                      std::string_view requestId,
                                                                      std::string_view shelfId, std::string_view laneId,
                                                                      std::string_view productId) {
    if (!ValidStableId(playerId) || !ValidSystemRequest(requestId) || !ValidStableId(shelfId) ||
        !ValidStableId(laneId) || !ValidStableId(productId)) {
        return Invalid();
    }
    const auto shelf = _shelves.find(shelfId);
    if (shelf == _shelves.end()) {
        return Invalid();
    }
    const auto index = LaneIndex(shelf->second, laneId);
    // An unknown lane gives the same answer as standing too far away, while an unknown shelf is an
    // invalid request.
    if (!index || !IsNear(playerId, shelf->second.Position, PlayerOrderReach)) {
        return Denied("请靠近货架取货");
    }
    return PlanOrderLaneTake(playerId, requestId, shelf->second, *index, productId);
}

// The counterpart for employees, where the caller supplies the position to measure from.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanEmployeeOrderTake(
    std::string_view employeeId, std::string_view requestId, std::string_view shelfId, std::string_view laneId,
    std::string_view productId, const std::optional<InventoryPositionDto>& position) {
    // The position is optional and is dereferenced below, so it must pass Finite first.
    if (!ValidStableId(employeeId) || !ValidSystemRequest(requestId) || !ValidStableId(shelfId) ||
        !ValidStableId(laneId) || !ValidStableId(productId) || !Finite(position)) {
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
    // Squares are compared, so no root is needed. An offset of (3, 0, 1) gives 10 and is near
    // enough; (3, 1, 1) gives 11 and is denied.
    if (!index || dx * dx + dy * dy + dz * dz > EmployeeOrderReachSquared) {
        return Denied("请走近货架取货");
    }
    return PlanOrderLaneTake(employeeId, requestId, shelf->second, *index, productId);
}

// Common end of both order takes. It indexes the lane directly, so callers must have found the
// index in this very shelf.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanOrderLaneTake(std::string_view actorId, std::string_view requestId,
                                                                  const ShelfFixtureStateDto& shelf,
                                                                  std::size_t laneIndex, std::string_view productId) {
    // Order takes consume the units reserved for them, so unreserved units do not matter here.
    const ShelfLaneStateDto& lane = shelf.Lanes[laneIndex];
    // Takes are refused while customer takes are pending, because changing the lane now would make
    // those plans stale. The product is compared too, since the lane may have been given another
    // one.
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
    // Order takes carry the same operation as customer takes, so the operation alone does not tell
    // them apart in the event.
    commit.Operation = InventoryOperationKind::CustomerTake;
    commit.ShelfEntityId = shelf.ShelfEntityId;
    commit.Lane = next;
    commit.TransferredQuantity = 1;
    return Accept(std::move(commit), Staged(LaneUnchanged(shelf.ShelfEntityId, laneIndex, lane.LaneId, lane.Revision),
                                            [this, id = shelf.ShelfEntityId, laneIndex, next] {
                                                _shelves.at(id).Lanes.at(laneIndex) = next;
                                            }));
}

// Works in two passes: the whole list is validated before the first box is planned, and the boxes
// then commit together or not at all.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanReturnPackedGoods(
    std::string_view requestId, const std::optional<std::vector<std::optional<InventoryReturnedGoodsBox>>>& boxes) {
    // A missing list is invalid, whereas an empty one below is accepted with nothing to do.
    if (!ValidSystemRequest(requestId) || !boxes) {
        return Invalid();
    }
    if (boxes->empty()) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    // Two entries with one box id would both be planned against the same unchanged state, so a
    // repeat refuses the request.
    std::set<std::string, std::less<>> seen;
    for (const auto& entry : *boxes) {
        if (!entry || !ValidStableId(entry->BoxEntityId) || !seen.insert(entry->BoxEntityId).second ||
            !ValidStableId(entry->ProductId)) {
            return Invalid();
        }
        const auto rule = _products.find(entry->ProductId);
        // Unlike stolen goods, an entry is not split: a quantity above the capacity of one box is
        // refused.
        if (rule == _products.end() || entry->Quantity < 1 || entry->Quantity > rule->second.ShelfCapacity) {
            return Invalid();
        }
    }
    std::vector<AuthorityCommandPlan> parts;
    LedgerChanges changes;
    for (const auto& entry : *boxes) {
        // No player acts here, so the request id also stands in as the actor.
        auto part = PlanNewBox(requestId, requestId, entry->BoxEntityId, entry->ProductId, std::nullopt,
                               entry->Quantity, InventoryPositionDto{entry->X, entry->Y, entry->Z}, true, 0);
        if (!part.Accepted()) {
            return part;
        }
        parts.push_back(std::move(part));
        // Entries of one product add up. Boxes of 4 and 2 units give a single change of -6.
        changes[entry->ProductId] -= entry->Quantity;
    }
    return WithStockingLedgerChanges(Join(std::move(parts)), changes);
}

// Wraps a single box in a list, so it goes through the same validation and ledger change as many.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanReturnPackedGoods(std::string_view requestId,
                                                                      std::string_view boxId,
                                                                      std::string_view productId, std::int32_t quantity,
                                                                      float x, float y, float z) {
    return PlanReturnPackedGoods(
        requestId, std::vector<std::optional<InventoryReturnedGoodsBox>>{
                       InventoryReturnedGoodsBox{std::string(boxId), std::string(productId), quantity, x, y, z}});
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
