// Restocking and returning units (commands 212 and 215), clearing lane labels (216), the stocking profile, the
// stocking bonus, unreserved shelf units and the stocking ledger.

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/inventory/shared/inventory_capacity_rules.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server {

using Commands::AuthorityCommandPlan;
using Shared::InventoryStockingLedgerDto;
using Shared::InventoryWireContract;
using Shared::NetworkCarryableKind;

namespace {

constexpr float Reach = InventoryWireContract::MaximumInteractionDistance;
// Lets a click arrive a little early, as client and host clocks drift.
constexpr double PacingTolerance = 0.080001;

// The separator keeps apart pairs that would otherwise join to the same text: shelf a with lane bc
// gives a|bc, shelf ab with lane c gives ab|c. Ids must not contain the separator themselves.
std::string LaneKey(std::string_view shelfId, std::string_view laneId) {
    std::string key(shelfId);
    key += '|';
    key += laneId;
    return key;
}

// Folds text into h one UTF-16 code unit at a time, xor first and then multiply. Text that cannot
// be decoded counts as U+FFFD. The loop ends only because DecodeNext moves offset forward.
std::uint64_t HashUtf16(std::uint64_t h, std::string_view text) {
    constexpr std::uint64_t Prime = 0x100000001b3ull;
    std::size_t offset = 0;
    while (offset < text.size()) {
        char32_t c = Foundation::Text::DecodeNext(text, offset).value_or(U'\uFFFD');
        if (c >= 0x10000) {
            // Splits a code point above the basic plane into its surrogate pair: U+1F600 leaves
            // 0xF600, which gives 0xD83D and then 0xDE00.
            c -= 0x10000;
            h = (h ^ (0xD800u + (c >> 10))) * Prime;
            h = (h ^ (0xDC00u + (c & 0x3FFu))) * Prime;
        } else {
            h = (h ^ c) * Prime;
        }
    }
    return h;
}

}  // namespace

// Validates the default as well as a supplied profile, so a caller does not have to check the
// units, chance or interval itself.
Shared::InventoryStockingProfile InventoryAuthorityRuntime::StockingProfile(std::string_view playerId) const {
    auto profile =
        _stockingProfileForPlayer ? _stockingProfileForPlayer(playerId) : Shared::InventoryStockingProfile::Default();
    profile.Validate();
    return profile;
}

// Decides on one extra unit from the box state, without a random generator. The same box id,
// product, remaining quantity and chance give the same result, so planning a click again cannot
// reroll it. An accepted stocking click lowers the quantity, which gives the next click a new
// draw.
std::int32_t InventoryAuthorityRuntime::StockingBonus(const ProductBoxStateDto& box, std::int32_t chancePercent) {
    if (chancePercent < 1) {
        return 0;
    }
    if (chancePercent >= 100) {
        return 1;
    }
    constexpr std::uint64_t Prime = 0x100000001b3ull;
    std::uint64_t h = 0x1d1a625ce27bdeb6ull;
    h = HashUtf16(h, box.BoxEntityId);
    // Marks the end of the box id, so that moving characters from one id to the other changes the
    // hash input.
    h *= Prime;
    h = HashUtf16(h, box.ProductId);
    h ^= static_cast<std::uint64_t>(static_cast<std::int64_t>(box.RemainingQuantity)) * 0x9e3779b97f4a7c15ull;
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebull;
    h ^= h >> 31;
    // The remainder runs from 0 to 99, so a chance of 25 grants the unit for 0 to 24.
    return h % 100 < static_cast<std::uint64_t>(chancePercent) ? 1 : 0;
}

// Counts the shelf units of a product that neither customers nor external orders have claimed.
// Lanes with 5 and 3 units, 2 pending takes and 4 reserved units give 5 + 3 - 2 - 4 = 2; a
// shortfall gives 0.
std::int32_t InventoryAuthorityRuntime::UnreservedShelfUnits(std::string_view productId) const {
    constexpr std::int64_t Max = std::numeric_limits<std::int32_t>::max();
    const std::int64_t reserved = _externalOrderReservedUnits ? _externalOrderReservedUnits(productId) : 0;
    // With nothing reserved, the result means no limit and is not a count of stock; the shelves
    // are not read.
    if (reserved <= 0) {
        return static_cast<std::int32_t>(Max);
    }
    std::int64_t units = 0;
    for (const auto& [shelfId, shelf] : _shelves) {
        for (const auto& lane : shelf.Lanes) {
            if (lane.ProductId == productId) {
                units += static_cast<std::int64_t>(lane.Quantity) - PendingCustomerTakes(shelfId, lane.LaneId);
            }
        }
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(units - reserved, 0, Max));
}

// Sets the absolute number for a lane rather than adding to it. While it is above zero,
// PlanRestock and PlanClearLaneLabel refuse the lane, so it must go back to 0 when the takes end.
void InventoryAuthorityRuntime::SetPendingCustomerTakes(std::string_view shelfId, std::string_view laneId,
                                                        std::int32_t count) {
    if (count < 0) {
        throw Foundation::ArgumentOutOfRangeError("count", count, "Pending customer takes cannot be negative.");
    }
    if (count == 0) {
        _pendingCustomerTakes.erase(LaneKey(shelfId, laneId));
    } else {
        _pendingCustomerTakes.insert_or_assign(LaneKey(shelfId, laneId), count);
    }
}

std::int32_t InventoryAuthorityRuntime::PendingCustomerTakes(std::string_view shelfId, std::string_view laneId) const {
    const auto found = _pendingCustomerTakes.find(LaneKey(shelfId, laneId));
    return found == _pendingCustomerTakes.end() ? 0 : found->second;
}

// Plans a transfer in either direction; returnToBox turns box-to-shelf into shelf-to-box. No
// inventory state is written here: the method works on copies and hands a check and a write step
// to AcceptStocking. Malformed requests are refused first, then unknown entities, outdated
// revisions and broken stocking rules.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanRestock(
    const Commands::AuthorityCommandContext& context, const std::optional<Shared::RestockInventoryRequestDto>& request,
    bool returnToBox) {
    const std::string& sender = context.TrustedSenderPlayerId();
    if (!request || !ValidRequest(request->RequestId) || !request->BoxEntityId ||
        !ValidStableId(*request->BoxEntityId) || !ValidStableId(request->ShelfEntityId) || !request->LaneId ||
        !ValidStableId(*request->LaneId)) {
        return Invalid();
    }
    const auto boxFound = _boxes.find(*request->BoxEntityId);
    const auto shelfFound = _shelves.find(request->ShelfEntityId);
    if (boxFound == _boxes.end() || shelfFound == _shelves.end()) {
        return InvalidEntity();
    }
    const ProductBoxStateDto& box = boxFound->second;
    const Shared::ShelfFixtureStateDto& shelf = shelfFound->second;
    const auto laneFound = std::find_if(shelf.Lanes.begin(), shelf.Lanes.end(),
                                        [&](const auto& lane) { return lane.LaneId == *request->LaneId; });
    if (laneFound == shelf.Lanes.end()) {
        return InvalidEntity();
    }
    const Shared::ShelfLaneStateDto& lane = *laneFound;
    const auto laneIndex = static_cast<std::size_t>(laneFound - shelf.Lanes.begin());
    const PlayerCarryStateDto carry = GetCarry(sender);
    if (carry.Revision != request->ExpectedCarryRevision || box.Revision != request->ExpectedBoxRevision ||
        lane.Revision != request->ExpectedLaneRevision) {
        return Conflict("Carry slot, box, or lane revision changed.");
    }
    const bool labelled = lane.ProductId == box.ProductId;
    // Stocking straight from the cart needs empty hands and a lane already labelled with this
    // product. Relabelling an empty lane and returning units both need the box in hand.
    const bool fromCart =
        !returnToBox && carry.HeldEntityId.empty() && labelled && box.IsOnPlayerCart(CartCapacity(sender));
    // The carry slot and the box must agree on holder and product; a match on one side alone is
    // not enough.
    const bool holds = carry.HeldEntityId == box.BoxEntityId && carry.HeldKind == NetworkCarryableKind::ProductBox &&
                       carry.HeldContentId == box.ProductId && box.HeldByPlayerId == sender;
    if (!fromCart && !holds) {
        return Denied("Player does not hold the requested box.");
    }
    if (!box.PhysicsOwnerPlayerId().empty()) {
        return Conflict("A carried box cannot retain physics ownership.");
    }
    if (!IsNear(sender, shelf.Position, Reach)) {
        return Denied("Player is too far from the shelf.");
    }
    if (!returnToBox && !CanStockProduct(shelf.ShelfEntityId, box.ProductId)) {
        return Denied("该货架不支持此类商品。");
    }
    if (box.StorageType != shelf.StorageType) {
        return Denied("Product storage type is incompatible with the shelf.");
    }
    if (PendingCustomerTakes(shelf.ShelfEntityId, lane.LaneId) > 0) {
        return Conflict("Shelf lane is processing a customer take.");
    }
    // An empty lane with another label can be taken over, but only by stocking. A return needs the
    // matching label, or units would land in a box of another product.
    if (!labelled && (returnToBox || lane.Quantity >= 1)) {
        return Conflict("Shelf lane is bound to another product.");
    }
    const auto rule = _products.find(box.ProductId);
    if (rule == _products.end()) {
        return Conflict("Product definition is missing.");
    }
    if (rule->second.StorageType != shelf.StorageType || rule->second.StorageType != box.StorageType) {
        return Denied("Product storage type is incompatible with the shelf.");
    }
    const std::int32_t capacity =
        Shared::InventoryCapacityRules::Effective(rule->second.ShelfCapacity, _shelfCapacityPercent);
    if (labelled && lane.Capacity != capacity) {
        return Conflict("Shelf lane capacity does not match ProductDefinition.ShelfCapacity.");
    }
    // The test above already refused quantities of 1 or more, so what remains for this one is a
    // negative count.
    if (!labelled && lane.Quantity != 0) {
        return Conflict("An unassigned shelf lane cannot contain inventory.");
    }
    const auto profile = StockingProfile(sender);
    const double receivedAt = context.ReceivedAtSeconds;
    const auto next = _nextStockingAt.find(sender);
    if (returnToBox) {
        if (lane.Quantity < 1 || box.RemainingQuantity >= box.Capacity) {
            return Conflict("Source is empty or destination is full.");
        }
        if (UnreservedShelfUnits(box.ProductId) < 1) {
            return Conflict("商品已为汽车订单预留。");
        }
    } else {
        if (box.RemainingQuantity < 1 || lane.Quantity < 0 || lane.Quantity > capacity - 1) {
            return Conflict("Source is empty or destination is full.");
        }
        // If the next click is due at 12.0, one received at 11.95 passes and one at 11.9 is
        // refused. Infinite, NaN and negative times are refused before they can reach
        // _nextStockingAt. Returns are not paced.
        if (!std::isfinite(receivedAt) || receivedAt < 0.0 ||
            (next != _nextStockingAt.end() && receivedAt + PacingTolerance < next->second)) {
            return Conflict("请稍后继续上货。");
        }
    }
    // Checked before both increments below, so that neither revision can wrap.
    if (!CanIncrement({box.Revision, lane.Revision})) {
        return Conflict("Inventory cannot be transferred.");
    }
    // Both sides cap the click. With 3 units per click, a bonus of 1, 10 units in the box and a
    // lane at 10 of 12, it moves min(4, min(10, 2)) = 2. A return moves one unit whatever the
    // profile says.
    const std::int32_t moved =
        returnToBox ? 1
                    : std::min(profile.UnitsPerClick() + StockingBonus(box, profile.ExtraChancePercent()),
                               std::min(box.RemainingQuantity, capacity - lane.Quantity));
    ProductBoxStateDto nextBox = box;
    nextBox.IsOpen = true;
    nextBox.RemainingQuantity += returnToBox ? moved : -moved;
    ++nextBox.Revision;
    Shared::ShelfLaneStateDto nextLane = lane;
    // Label and capacity are set together, as the next click on this lane is refused if its
    // capacity differs from the computed one.
    if (!labelled) {
        nextLane.ProductId = box.ProductId;
        nextLane.Capacity = capacity;
    }
    nextLane.Quantity += returnToBox ? -moved : moved;
    ++nextLane.Revision;

    auto commit = NewCommit(request->RequestId,
                            returnToBox ? InventoryOperationKind::ReturnToBox : InventoryOperationKind::Restock, sender,
                            fromCart ? std::nullopt : std::optional<PlayerCarryStateDto>(carry), nextBox);
    commit.ShelfEntityId = shelf.ShelfEntityId;
    commit.Lane = nextLane;
    commit.TransferredQuantity = moved;
    // Box and lane must still have their planned revisions at commit, or the copies made here
    // would overwrite newer changes.
    auto check = Both(BoxUnchanged(box.BoxEntityId, box.Revision),
                      LaneUnchanged(shelf.ShelfEntityId, laneIndex, lane.LaneId, lane.Revision));
    auto action = Staged(std::move(check), [this, nextBox, shelfId = shelf.ShelfEntityId, laneIndex, nextLane] {
        _boxes.insert_or_assign(nextBox.BoxEntityId, nextBox);
        _shelves.at(shelfId).Lanes.at(laneIndex) = nextLane;
    });
    // A negative value tells AcceptStocking to leave the pacing entry alone, as for returns.
    double nextAllowedAt = -1.0;
    if (!returnToBox) {
        const double current = next == _nextStockingAt.end() ? 0.0 : next->second;
        // Counting from the later of arrival and due time keeps early clicks from gaining speed.
        // With a 500 ms interval and a due time of 12.0, a click at 11.95 sets 12.5, not 12.45;
        // one at 20.0 sets 20.5.
        nextAllowedAt = std::max(receivedAt, current) + profile.IntervalMilliseconds() / 1000.0;
    }
    return AcceptStocking(std::move(commit), std::move(action), nextAllowedAt);
}

// Adds ledger progress and labour reporting to a stocking commit. Per product, the ledger holds
// the net units stocked and the highest net reached, and only units beyond that peak count as
// gain. From net 10 and peak 10, returning 1 gives 9 and 10; stocking 3 then gives 12 and 12 with
// a gain of 2. Moving the same units back and forth therefore earns nothing twice.
AuthorityCommandPlan InventoryAuthorityRuntime::AcceptStocking(InventoryCommitDto commit,
                                                               Commands::AuthorityCommitAction action,
                                                               double nextAllowedAt) {
    if (!commit.Box) {
        throw Foundation::ArgumentError("A stocking commit names its box.", "commit");
    }
    const std::string productId = commit.Box->ProductId;
    const auto found = _stockingLedger.find(productId);
    const std::int64_t net = found == _stockingLedger.end() ? 0 : found->second.NetStocked;
    const std::int64_t high = found == _stockingLedger.end() ? 0 : found->second.HighWater;
    std::int64_t change = commit.TransferredQuantity;
    if (commit.Operation == InventoryOperationKind::ReturnToBox) {
        if (commit.TransferredQuantity == std::numeric_limits<std::int32_t>::min()) {
            throw Foundation::OverflowError();
        }
        change = -change;
    }
    std::int64_t newNet = 0;
    if (__builtin_add_overflow(net, change, &newNet)) {
        throw Foundation::OverflowError();
    }
    // Stays 0 while the new net is at or below the peak. The 32-bit limit protects the casts to
    // Units below.
    std::int64_t gain = 0;
    if (newNet > high &&
        (__builtin_sub_overflow(newNet, high, &gain) || gain > std::numeric_limits<std::int32_t>::max())) {
        throw Foundation::OverflowError();
    }
    const InventoryStockingLedgerDto entry{productId, newNet, std::max(high, newNet)};

    // At most one labour record is reported, and only for a gain from a box marked CareerNatural
    // with the matching signal configured. The signal runs during planning, and the event it gives
    // travels with the plan.
    std::optional<Event> extra;
    const bool natural = commit.Box->CareerNatural;
    if (commit.Operation == InventoryOperationKind::Restock && gain > 0 && natural && _careerSignal) {
        CareerLaborRecord labor;
        labor.ActorPlayerId = commit.ActorPlayerId;
        labor.SourceId = commit.RequestId;
        labor.Kind = CareerActionKind::Restock;
        labor.Units = static_cast<std::int32_t>(gain);
        labor.BusinessDay = _careerBusinessDay ? _careerBusinessDay() : 0;
        labor.Natural = natural;
        extra = _careerSignal(labor);
    } else if (commit.Operation == InventoryOperationKind::EmployeeRestock && gain > 0 && natural &&
               _employeeGrowthSignal) {
        EmployeeLaborRecord labor;
        labor.EmployeeId = commit.ActorPlayerId;
        labor.SourceId = "restock:" + commit.RequestId;
        labor.Kind = EmployeeWorkKind::Restock;
        labor.Units = static_cast<std::int32_t>(gain);
        labor.BusinessDay = _employeeGrowthBusinessDay ? _employeeGrowthBusinessDay() : 0;
        labor.Natural = true;
        extra = _employeeGrowthSignal(labor);
    }

    const std::string actor = commit.ActorPlayerId;
    auto [innerCheck, innerApply] = Stages(action);
    // The planned net and peak are compared directly. This catches another box of the same product
    // stocked into another lane in between, which the box and lane revisions would miss.
    auto ledgerCheck = [this, product = entry.ProductId, net, high] {
        const auto current = _stockingLedger.find(product);
        const std::int64_t currentNet = current == _stockingLedger.end() ? 0 : current->second.NetStocked;
        const std::int64_t currentHigh = current == _stockingLedger.end() ? 0 : current->second.HighWater;
        if (currentNet != net || currentHigh != high) {
            throw Commands::AuthorityStalePlanError("Stale stocking progress plan.");
        }
    };
    // Box and lane are written first, then the ledger, then the pacing time, all in one step of
    // the same commit.
    auto apply = [this, innerApply = std::move(innerApply), entry, actor, nextAllowedAt] {
        if (innerApply) {
            innerApply();
        }
        _stockingLedger.insert_or_assign(entry.ProductId, entry);
        if (nextAllowedAt >= 0.0) {
            _nextStockingAt.insert_or_assign(actor, nextAllowedAt);
        }
    };
    auto plan =
        Accept(std::move(commit), Staged(Both(std::move(ledgerCheck), std::move(innerCheck)), std::move(apply)));
    if (!extra) {
        return plan;
    }
    auto events = plan.Events();
    events.push_back(std::move(*extra));
    return AuthorityCommandPlan::Accept(plan.Commit(), std::move(events));
}

// Attaches ledger changes, given as a signed amount per product, to an existing plan so that both
// commit together. Rejected plans and empty changes pass through untouched. Unlike AcceptStocking,
// it reports no labour even when a peak rises.
AuthorityCommandPlan InventoryAuthorityRuntime::WithStockingLedgerChanges(AuthorityCommandPlan plan,
                                                                          const LedgerChanges& changes) {
    if (!plan.Accepted() || changes.empty()) {
        return plan;
    }
    std::vector<std::pair<InventoryStockingLedgerDto, InventoryStockingLedgerDto>> updates;  // old, new
    for (const auto& [productId, change] : changes) {
        const auto found = _stockingLedger.find(productId);
        InventoryStockingLedgerDto old{productId, 0, 0};
        if (found != _stockingLedger.end()) {
            old = found->second;
        }
        InventoryStockingLedgerDto next = old;
        if (__builtin_add_overflow(old.NetStocked, change, &next.NetStocked)) {
            throw Foundation::OverflowError();
        }
        // The peak only rises: net 6 and peak 9 with a change of -4 become 2 and 9.
        next.HighWater = std::max(old.HighWater, next.NetStocked);
        updates.emplace_back(std::move(old), std::move(next));
    }
    // A plan without a mutation has no stages to take over, so empty ones stand in; hence the test
    // before innerApply is called.
    auto [innerCheck, innerApply] = plan.IsNoMutation() ? CommitStages{} : Stages(plan.Commit());
    auto shared = std::make_shared<const decltype(updates)>(std::move(updates));
    auto ledgerCheck = [this, shared] {
        for (const auto& [old, next] : *shared) {
            const auto current = _stockingLedger.find(old.ProductId);
            const std::int64_t net = current == _stockingLedger.end() ? 0 : current->second.NetStocked;
            const std::int64_t high = current == _stockingLedger.end() ? 0 : current->second.HighWater;
            if (net != old.NetStocked || high != old.HighWater) {
                throw Commands::AuthorityStalePlanError("Stale stocking progress plan.");
            }
        }
    };
    auto apply = [this, innerApply = std::move(innerApply), shared] {
        if (innerApply) {
            innerApply();
        }
        for (const auto& [old, next] : *shared) {
            _stockingLedger.insert_or_assign(next.ProductId, next);
        }
    };
    return AuthorityCommandPlan::Accept(Staged(Both(std::move(ledgerCheck), std::move(innerCheck)), std::move(apply)),
                                        plan.Events());
}

std::vector<InventoryStockingLedgerDto> InventoryAuthorityRuntime::CaptureStockingLedger() const {
    std::vector<InventoryStockingLedgerDto> entries;
    entries.reserve(_stockingLedger.size());
    for (const auto& [id, entry] : _stockingLedger) {
        entries.push_back(entry);
    }
    return entries;
}

// Replaces the whole ledger, so products must be loaded first. A missing list, more entries than
// products, an unknown or repeated product, and a peak below zero or below net all throw. Net
// itself may be negative: -2 with a peak of 0 is accepted.
void InventoryAuthorityRuntime::RestoreStockingLedger(
    const std::optional<std::vector<InventoryStockingLedgerDto>>& entries) {
    if (!entries || entries->size() > _products.size()) {
        throw Foundation::ArgumentError("Invalid stocking progress ledger.", "entries");
    }
    IdMap<InventoryStockingLedgerDto> ledger;
    for (const auto& entry : *entries) {
        if (!_products.contains(entry.ProductId) || entry.HighWater < 0 || entry.HighWater < entry.NetStocked ||
            !ledger.emplace(entry.ProductId, entry).second) {
            throw Foundation::ArgumentError("Invalid stocking progress ledger entry.", "entries");
        }
    }
    // Moved in after the last entry has passed, so a failed restore keeps the old ledger.
    _stockingLedger = std::move(ledger);
}

// Plans the removal of the product binding from an empty lane. The sender's carry revision is
// compared but not raised, as the pricing gun stays in hand.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanClearLaneLabel(
    const std::string& sender, const std::optional<Shared::ClearLaneLabelRequestDto>& request) {
    if (!request || !ValidRequest(request->RequestId) || !ValidStableId(request->ShelfEntityId) ||
        !ValidStableId(request->LaneId)) {
        return Invalid();
    }
    const auto shelfFound = _shelves.find(request->ShelfEntityId);
    if (shelfFound == _shelves.end()) {
        return InvalidEntity();
    }
    const auto& shelf = shelfFound->second;
    const auto laneFound = std::find_if(shelf.Lanes.begin(), shelf.Lanes.end(),
                                        [&](const auto& lane) { return lane.LaneId == request->LaneId; });
    if (laneFound == shelf.Lanes.end()) {
        return InvalidEntity();
    }
    const Shared::ShelfLaneStateDto& lane = *laneFound;
    const auto laneIndex = static_cast<std::size_t>(laneFound - shelf.Lanes.begin());
    const PlayerCarryStateDto carry = GetCarry(sender);
    if (carry.Revision != request->ExpectedCarryRevision || lane.Revision != request->ExpectedLaneRevision ||
        !CanIncrement({lane.Revision}) || PendingCustomerTakes(shelf.ShelfEntityId, lane.LaneId) > 0) {
        return Conflict("Shelf lane or carry state changed.");
    }
    const auto tool = _worldCarryables.find(carry.HeldEntityId);
    // The carry slot and the tool record must both name the pricing gun, and the record must name
    // the sender as its holder.
    if (carry.HeldKind != NetworkCarryableKind::Tool ||
        carry.HeldContentId != InventoryWireContract::PricingGunContentId || tool == _worldCarryables.end() ||
        tool->second.HeldByPlayerId != sender || tool->second.ContentId != InventoryWireContract::PricingGunContentId ||
        !IsNear(sender, shelf.Position, Reach)) {
        return Denied("A nearby player must hold the pricing gun.");
    }
    if (lane.Quantity != 0 || Foundation::Text::IsNullOrWhiteSpace(lane.ProductId)) {
        return Conflict("Only a labelled empty lane can be cleared.");
    }
    Shared::ShelfLaneStateDto nextLane = lane;
    // An empty product and zero capacity make the lane unassigned again; PlanRestock fills in both
    // when the lane is next stocked.
    nextLane.ProductId.clear();
    nextLane.Capacity = 0;
    ++nextLane.Revision;
    InventoryCommitDto commit;
    commit.RequestId = request->RequestId;
    commit.ActorPlayerId = sender;
    commit.Operation = InventoryOperationKind::LaneLabelCleared;
    commit.ShelfEntityId = shelf.ShelfEntityId;
    commit.Lane = nextLane;
    // A restock committed in between raises the lane revision and makes this plan stale, so a
    // label is not cleared from under new stock.
    return Accept(std::move(commit), Staged(LaneUnchanged(shelf.ShelfEntityId, laneIndex, lane.LaneId, lane.Revision),
                                            [this, shelfId = shelf.ShelfEntityId, laneIndex, nextLane] {
                                                _shelves.at(shelfId).Lanes.at(laneIndex) = nextLane;
                                            }));
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
