// Throwing away the carried box, or every empty box of the pushed hand cart (command 214).

#include <algorithm>

#include "features/inventory/server/inventory_authority_runtime.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server {

using Commands::AuthorityCommandPlan;
using Shared::InventoryWireContract;
using Shared::NetworkCarryableKind;

namespace {
constexpr float Reach = InventoryWireContract::MaximumInteractionDistance;
}  // namespace

// Handles one carried box and hands a request with EmptyCart set to PlanDisposeCart before any
// validation, because the two forms need different fields. On acceptance, the box, its physics
// entity and the player's carry entry change together in one action.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanDispose(
    const std::string& sender, const std::optional<Shared::DisposeBoxRequestDto>& request) {
    if (!request) {
        return Invalid();
    }
    if (request->EmptyCart) {
        return PlanDisposeCart(sender, *request);
    }
    if (!ValidRequest(request->RequestId) || !ValidStableId(request->BoxEntityId) ||
        !ValidStableId(request->BinEntityId)) {
        return Invalid();
    }
    const auto found = _boxes.find(request->BoxEntityId);
    // The bin must exist even when the distance test is waived below, because the commit records
    // its id.
    const auto bin = _disposalTargets.find(request->BinEntityId);
    if (found == _boxes.end() || bin == _disposalTargets.end()) {
        return InvalidEntity();
    }
    const ProductBoxStateDto& box = found->second;
    const PlayerCarryStateDto carry = GetCarry(sender);
    // Compared before the holding test, so a client working from old state gets a conflict rather
    // than a denial.
    if (carry.Revision != request->ExpectedCarryRevision || box.Revision != request->ExpectedBoxRevision) {
        return Conflict("Carry slot or box revision changed.");
    }
    // Possession is recorded on both sides, and they must agree: the carry entry names the box,
    // its kind and product, and the box names the player.
    if (carry.HeldEntityId != box.BoxEntityId || carry.HeldKind != NetworkCarryableKind::ProductBox ||
        carry.HeldContentId != box.ProductId || box.HeldByPlayerId != sender) {
        return Denied("Player does not hold this box.");
    }
    const bool empty = box.RemainingQuantity == 0;
    // Without a permission callback, a box that still has stock cannot be thrown away at all.
    if (!empty && !(_canDiscardStockedBox && _canDiscardStockedBox(sender))) {
        return Denied(std::string(InventoryWireContract::DisposalRequiresManagement));
    }
    // The distance waiver covers empty boxes only; a stocked box needs the bin within reach even
    // for a player with permission.
    const bool anywhere = empty && _canDiscardEmptyBoxAnywhere && _canDiscardEmptyBoxAnywhere(sender);
    if (!anywhere && !IsNear(sender, bin->second, Reach)) {
        return Denied("Player is too far from the disposal target.");
    }
    if (!CanIncrement({carry.Revision, box.Revision})) {
        return Conflict("Revision exhausted.");
    }
    PlayerCarryStateDto cleared = carry;
    // An empty HeldEntityId is what HasEmptyHands tests, so the kind set below carries no meaning
    // once the ids are cleared.
    cleared.HeldEntityId.clear();
    cleared.HeldContentId.clear();
    cleared.HeldKind = NetworkCarryableKind::ProductBox;
    ++cleared.Revision;
    auto commit = NewCommit(request->RequestId, Shared::InventoryOperationKind::BoxDisposed, sender, cleared,
                            std::optional<ProductBoxStateDto>{});
    commit.RemovedBoxEntityId = box.BoxEntityId;
    commit.DisposalBinEntityId = request->BinEntityId;
    auto check = Both(CarryUnchanged(carry.PlayerId, carry.Revision), BoxUnchanged(box.BoxEntityId, box.Revision));
    // The id is copied into the action because box refers into _boxes and would dangle after the
    // erase.
    return Accept(std::move(commit), Staged(std::move(check), [this, cleared, boxId = box.BoxEntityId] {
                      _physics->RemoveEntity(boxId);
                      _boxes.erase(boxId);
                      _carry.insert_or_assign(cleared.PlayerId, cleared);
                  }));
}

// Removes the empty boxes from the cart and moves the remaining ones down to close the gaps. All
// of it is joined into one plan, so the removals and moves are accepted or refused together.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanDisposeCart(const std::string& sender,
                                                                const Shared::DisposeBoxRequestDto& request) {
    // The cart form names no single box, so a box id or a non-zero box revision marks a malformed
    // request.
    if (!ValidRequest(request.RequestId) || !ValidStableId(request.BinEntityId) || !request.BoxEntityId.empty() ||
        request.ExpectedBoxRevision != 0) {
        return Invalid();
    }
    const std::int32_t capacity = CartCapacity(sender);
    const PlayerCarryStateDto carry = GetCarry(sender);
    if (capacity < 1 || capacity > InventoryWireContract::CartSlotCount || !carry.HeldEntityId.empty()) {
        return Denied("请先推车");
    }
    if (carry.Revision != request.ExpectedCarryRevision) {
        return Conflict("携带状态已变化");
    }
    const auto bin = _disposalTargets.find(request.BinEntityId);
    if (bin == _disposalTargets.end()) {
        return InvalidEntity();
    }
    if (!IsNear(sender, bin->second, Reach)) {
        return Denied("请靠近垃圾桶");
    }

    // The boxes on the cart in cart order.
    std::vector<const ProductBoxStateDto*> onCart;
    for (const auto& [id, box] : _boxes) {
        if (box.IsOnPlayerCart(capacity)) {
            onCart.push_back(&box);
        }
    }
    // The map's own order says nothing about cart position. The gap closing below relies on
    // ascending slot indexes.
    std::sort(onCart.begin(), onCart.end(), [](const ProductBoxStateDto* a, const ProductBoxStateDto* b) {
        return InventoryWireContract::CartIndex(a->BoxStorageSlotId) <
               InventoryWireContract::CartIndex(b->BoxStorageSlotId);
    });
    std::vector<std::string> removed;
    std::vector<const ProductBoxStateDto*> remaining;
    CommitCheck unchanged;
    for (const auto* box : onCart) {
        if (box->RemainingQuantity == 0) {
            removed.push_back(box->BoxEntityId);
            // The checks are chained, so a change to any one of the empty boxes before commit
            // stops the whole removal.
            unchanged = Both(std::move(unchanged), BoxUnchanged(box->BoxEntityId, box->Revision));
        } else {
            remaining.push_back(box);
        }
    }
    // A cart with no empty boxes counts as success, and existing gaps are left as they are.
    if (removed.empty()) {
        return AuthorityCommandPlan::AcceptNoChange();
    }

    auto commit = NewCommit(request.RequestId, Shared::InventoryOperationKind::CartEmptyBoxesDisposed, sender,
                            std::nullopt, std::optional<ProductBoxStateDto>{});
    commit.RemovedBoxEntityIds = removed;
    commit.DisposalBinEntityId = request.BinEntityId;
    std::vector<AuthorityCommandPlan> parts;
    // The removal goes first because the moves that follow may target slots these boxes still
    // occupy.
    parts.push_back(Accept(std::move(commit), Staged(std::move(unchanged), [this, removed] {
                               for (const auto& id : removed) {
                                   _physics->RemoveEntity(id);
                                   _boxes.erase(id);
                               }
                           })));

    // Close the gaps: each column (even, then odd) is filled again from its bottom.
    for (std::int32_t bottom = 0; bottom < 2; ++bottom) {
        // With boxes kept at 1, 2 and 4 after slot 0 was emptied, the even pass moves 2 to 0 and 4
        // to 2, and the odd pass leaves 1 alone. Ascending order means a target is never above the
        // box's current index, so each move goes into a slot already vacated.
        std::int32_t target = bottom;
        for (const auto* box : remaining) {
            const std::int32_t index = InventoryWireContract::CartIndex(box->BoxStorageSlotId);
            if (index % 2 != bottom) {
                continue;
            }
            if (index != target) {
                const std::string slotId = InventoryWireContract::CartSlot(target);
                const auto slot = TryStorageSlot(slotId, false);
                if (!slot) {
                    return Conflict("手推车格位不可用");
                }
                auto move = PlanStoredBoxMove(sender, *box, slotId, slot,
                                              Shared::InventoryOperationKind::StorageBoxMoved, request.RequestId);
                // Returning the refused move drops the parts collected so far, including the
                // removal, so no half-tidied cart results.
                if (!move.Accepted()) {
                    return move;
                }
                parts.push_back(std::move(move));
            }
            target += 2;
        }
    }
    return Join(std::move(parts));
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
