// Placing, moving and selling buildings and buying expansions: the plans of commands 240 to 243.

#include <algorithm>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/construction/server/construction_authority_runtime.hpp"
#include "features/construction/shared/construction_json.hpp"
#include "features/construction/shared/construction_wire_contract.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "features/construction/shared/store_expansion_purchase.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"

namespace Quorvane::Pellowick::Construction::Server {
namespace {

using Commands::AuthorityCommandRejection;
using Commands::AuthorityStalePlanError;
using Features::Economy::Shared::EconomyCurrencyId;
using Features::Economy::Shared::EconomyTransactionReason;
using Shared::BuildableInstanceDto;
using Shared::ConstructionCommitKind;
using Shared::ConstructionPlacementError;
using Shared::ConstructionWireContract;
using Texts = ConstructionAuthorityTexts;

// Turns requests to place, move, sell and expand into plans that change nothing until they commit.
// Each method checks permission and request first, then the game rules, then gathers the economy
// plan and the plan for content the building owns, as far as it needs them. Combine merges these
// with the construction change into one commit; the expansion purchase builds its own. Commits
// recheck _revision before acting and store the next one, so of two plans made at the same
// revision the second to commit throws as stale. Notice may finally wrap the accepted plan with a
// message.
AuthorityCommandPlan Invalid(std::string_view text) {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::InvalidPayload, std::string(text));
}

AuthorityCommandPlan Conflict(std::string_view text) {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, std::string(text));
}

AuthorityCommandPlan Denied() {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::PermissionDenied,
                                        std::string(Texts::PermissionDenied));
}

// Cents as yuan with at most two decimals and no trailing zeros ("0.##").
std::string Yuan(std::int64_t cents) {
    const bool negative = cents < 0;
    // Negating in unsigned arithmetic gives the right magnitude even for the smallest 64-bit
    // value, whose signed negation would overflow.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / 100);
    const std::uint64_t fraction = magnitude % 100;
    if (fraction != 0) {
        text += '.';
        // The tens digit is written even when it is zero, otherwise 1205 cents would read 12.5
        // instead of 12.05. The second digit is dropped when zero: 1250 gives 12.5, and 1200 gives
        // 12 with no point.
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) {
            text += static_cast<char>('0' + fraction % 10);
        }
    }
    return text;
}

}  // namespace

// Computes the next number without storing it; the commit does that. It throws at the maximum
// rather than wrapping to 0, because stale plans are recognised by comparing revisions and a
// reused number could let one through.
std::uint32_t ConstructionAuthorityRuntime::NextRevision() const {
    if (_revision == UINT32_MAX) {
        throw Foundation::OverflowError("The construction state revision cannot advance.");
    }
    return _revision + 1;
}

// Joins up to three changes into one plan. Callers pass economy and owned plans that were already
// accepted, since nothing here looks at Accepted. Events go out in the order economy,
// construction, owned content, while the commits run economy, owned content, construction.
AuthorityCommandPlan ConstructionAuthorityRuntime::Combine(const AuthorityCommandPlan& economy,
                                                           const AuthorityCommandPlan& owned,
                                                           std::function<void()> validate, std::function<void()> commit,
                                                           const Shared::ConstructionCommitDto& event) const {
    std::vector<Commands::Protocol::DomainEventRecord> events = economy.Events();
    events.push_back(Commands::Protocol::DomainEventRecord{Shared::ConstructionWireTypeIds::CommitEvent,
                                                           Shared::ConstructionWireTypeIds::SchemaVersion,
                                                           Shared::ConstructionJson::Write(event)});
    events.insert(events.end(), owned.Events().begin(), owned.Events().end());
    // The commit actions are copied out so that the lambda does not depend on the two plans, which
    // are references to the caller's objects and may be gone when the commit runs.
    const Commands::AuthorityCommitAction economyCommit = economy.Commit();
    const Commands::AuthorityCommitAction ownedCommit = owned.Commit();
    return AuthorityCommandPlan::Accept(
        [validate = std::move(validate), economyCommit, ownedCommit, commit = std::move(commit)] {
            // The whole change is checked against the state as it is now before any part of it runs.
            validate();
            if (economyCommit) {
                economyCommit();
            }
            if (ownedCommit) {
                ownedCommit();
            }
            // The construction commit runs last and stores the new _revision, so the other two
            // commits still see the old grid and leases.
            commit();
        },
        std::move(events));
}

// A missing hook and a hook that returns nothing both mean that there is no content to handle, and
// the change goes ahead. A hook can stop the change by returning a rejected plan, which is why
// callers test Accepted on the result.
AuthorityCommandPlan ConstructionAuthorityRuntime::OwnedContent(const OwnedContentHook& hook,
                                                                std::string_view actorPlayerId,
                                                                const BuildableInstanceDto& building) const {
    if (hook) {
        if (auto plan = hook(actorPlayerId, building)) {
            return std::move(*plan);
        }
    }
    return AuthorityCommandPlan::AcceptNoChange();
}

// The hook may return a replacement plan; without a hook or a replacement the given plan is
// returned unchanged.
AuthorityCommandPlan ConstructionAuthorityRuntime::Notice(AuthorityCommandPlan plan, std::string_view actorPlayerId,
                                                          std::string text) const {
    if (_operationNotice) {
        if (auto noticed = _operationNotice(plan, actorPlayerId, text)) {
            return std::move(*noticed);
        }
    }
    return plan;
}

// Turns a grid error into a Conflict with text for the player. It expects a real error, as callers
// handle None beforehand. The limit message takes its number from the rule, and a blocked passage
// is worded by area, outdoor stall or store; other errors use their general text.
AuthorityCommandPlan ConstructionAuthorityRuntime::ValidationAnswer(ConstructionPlacementError error,
                                                                    const Shared::BuildableRuntimeRule& rule,
                                                                    const Shared::GridPoseDto& pose) const {
    switch (error) {
        case ConstructionPlacementError::InstanceLimit:
            return Conflict("已达到全店放置上限（" + std::to_string(rule.MaximumInstances) + "个）。");
        case ConstructionPlacementError::ProtectedPassage:
            return Conflict(pose.AreaId == Shared::OutdoorConstruction::AreaId ? Texts::StallPassage
                                                                               : Texts::StorePassage);
        case ConstructionPlacementError::CriticalAccessDisconnected:
            return Conflict(Texts::ExitCutOff);
        default:
            return Conflict(Shared::ToString(error));
    }
}

// Applies to the stockroom area alone, and a missing boundary callback means that nothing is
// locked. The boundary column itself is still open: with a boundary of 10, a solid cell at X 10
// passes and one at X 11 makes the pose locked.
bool ConstructionAuthorityRuntime::IsLockedStockroom(const Shared::BuildableRuntimeRule& rule,
                                                     const Shared::GridPoseDto& pose) const {
    if (pose.AreaId != Shared::StockroomConstruction::AreaId || !_lockedStockroomBoundary) {
        return false;
    }
    const std::int32_t boundary = _lockedStockroomBoundary();
    const auto cells = Shared::ConstructionGrid::Transform(rule.SolidCells, pose);
    return std::any_of(cells.begin(), cells.end(), [&](const Shared::GridCell& cell) { return cell.X > boundary; });
}

// The acting player is left out, so standing on the spot oneself does not block the building. When
// no positions are available the check answers no instead of refusing the request.
bool ConstructionAuthorityRuntime::IsOccupiedByOther(std::string_view actorPlayerId,
                                                     const Shared::BuildableRuntimeRule& rule,
                                                     const Shared::GridPoseDto& pose) const {
    if (!_positions) {
        return false;
    }
    const auto players = _positions->CaptureReadyPlayers();
    if (!players) {
        return false;
    }
    return std::any_of(players->begin(), players->end(), [&](const ConstructionPlayerPosition& player) {
        return player.PlayerId != actorPlayerId && Shared::ConstructionPlayerOccupancy::IntersectsSolid(
                                                       &rule, pose, player.X, player.Z, 0.0F, 0.0F, CellSizeMeters);
    });
}

// A recorded price wins, even when it is 0. Without one, the id prefix given by PlanPlace marks a
// bought building and the current table price stands in; other buildings count as paid 0. For
// example, a building without a record and with the id "buildable.ab" and a table price of 5000 is
// refunded on the basis of 5000, whereas the starter pad is recorded with 0.
std::int64_t ConstructionAuthorityRuntime::RefundOf(const BuildableInstanceDto& building,
                                                    const Shared::BuildableRuntimeRule& rule) const {
    std::int64_t paid = 0;
    if (building.PaidCents) {
        paid = *building.PaidCents;
    } else if (building.InstanceId.starts_with("buildable.")) {
        // Bought before the paid price was recorded: the price the table names.
        paid = rule.PurchasePriceCents;
    }
    // RefundCents works from the rule's purchase price, so a copy carries the amount paid while
    // the shared rule stays unchanged. The clamp keeps a negative record from turning the refund
    // into a charge.
    Shared::BuildableRuntimeRule share = rule;
    share.PurchasePriceCents = std::max<std::int64_t>(paid, 0);
    return share.RefundCents();
}

// The checks run from the request itself to the unlocks, the grid and the players, and the first
// failure decides the answer. The optional override takes the place of the usual create hook for
// this call.
AuthorityCommandPlan ConstructionAuthorityRuntime::PlanPlace(
    std::string_view actorPlayerId, const std::optional<Shared::PlaceBuildableRequest>& request,
    const OwnedContentHook* createOverride) {
    if (!CanManage(actorPlayerId)) {
        return Denied();
    }
    // A missing request yields a null rule, so the definition id is not read before the request
    // has been tested.
    const Shared::RulePtr rule = request ? TryGetRule(request->DefinitionId) : nullptr;
    if (!request || !ConstructionWireContract::IsAcceptedId(request->RequestId) ||
        Foundation::Text::IsNullOrWhiteSpace(request->DefinitionId) || !rule ||
        !ConstructionWireContract::IsAcceptedPose(request->Pose)) {
        return Invalid(Texts::PlaceInvalid);
    }
    const Shared::GridPoseDto pose = ConstructionWireContract::Normalized(request->Pose);
    const bool dronePad = request->DefinitionId == Shared::StockroomConstruction::DroneDefinition;
    // A player can buy just the second drone pad. It needs the unlock, an existing first pad and a
    // free second id; a missing unlock callback counts as locked.
    if (dronePad && (!_secondDroneUnlocked || !_secondDroneUnlocked() || !HasDronePad() ||
                     TryGetBuildable(Shared::StockroomConstruction::SecondDroneId))) {
        return Invalid(Texts::SecondDroneUnavailable);
    }
    if (rule->Retired) {
        return Invalid(Texts::Retired);
    }
    if (_placementBlockReason) {
        // An empty reason means that placing is allowed; other text is shown to the player as the
        // refusal.
        if (const std::string reason = _placementBlockReason(request->DefinitionId); !reason.empty()) {
            return Invalid(reason);
        }
    }
    if (IsLockedStockroom(*rule, pose)) {
        return Invalid(Texts::StockroomLocked);
    }
    if (const auto error = _grid.Validate(rule.get(), pose, {}, false); error != ConstructionPlacementError::None) {
        return ValidationAnswer(error, *rule, pose);
    }
    if (IsOccupiedByOther(actorPlayerId, *rule, pose)) {
        return Conflict(Texts::PlayerInTheWay);
    }
    // The "buildable." prefix matters later, because RefundOf uses it to recognise bought
    // buildings. The second pad gets its fixed id, which lets HasDronePad tell it from the first.
    // The price is stored with the building, so a later change to the table does not alter its
    // refund.
    BuildableInstanceDto building{dronePad ? std::string(Shared::StockroomConstruction::SecondDroneId)
                                           : "buildable." + Crypto::NewRandomHexId128(),
                                  request->DefinitionId, pose, rule->PurchasePriceCents};
    // A free building skips the economy. Otherwise the request id is handed on as the transaction
    // id, and the spend takes effect within the joint commit.
    AuthorityCommandPlan economy =
        rule->PurchasePriceCents != 0
            ? _economy->PlanSpend(request->RequestId, EconomyCurrencyId::Primary, rule->PurchasePriceCents,
                                  EconomyTransactionReason::EquipmentPurchase, actorPlayerId)
            : AuthorityCommandPlan::AcceptNoChange();
    if (!economy.Accepted()) {
        return economy;
    }
    // An override that is present but empty is ignored, and the usual create hook is used.
    AuthorityCommandPlan owned =
        OwnedContent(createOverride && *createOverride ? *createOverride : _hooks.Create, actorPlayerId, building);
    if (!owned.Accepted()) {
        return owned;
    }
    const std::uint32_t revision = NextRevision();
    Shared::ConstructionCommitDto event;
    event.Revision = revision;
    event.Kind = ConstructionCommitKind::Placed;
    event.Instance = building;
    const std::uint32_t planned = _revision;
    auto plan = Combine(
        economy, owned,
        [this, planned, rule, building] {
            // The grid is validated again at this point because the joint commit pays first and
            // places last; a pose that no longer fits must stop the plan before the money is
            // spent.
            if (_revision != planned ||
                _grid.Validate(rule.get(), building.Pose, {}, false) != ConstructionPlacementError::None) {
                throw AuthorityStalePlanError("Construction placement changed before commit.");
            }
        },
        [this, rule, building, revision] {
            if (const auto error = _grid.Add(&building, rule, false); error != ConstructionPlacementError::None) {
                throw Foundation::InvalidOperationError("Validated placement failed during commit: " +
                                                        std::string(Shared::ToString(error)));
            }
            _revision = revision;
        },
        event);
    return Notice(std::move(plan), actorPlayerId, "建造了建筑，花费 ¥" + Yuan(rule->PurchasePriceCents));
}

// Works with or without a lease: an unleased building needs an empty lease id, a leased one its
// owner and id. A successful move also ends the lease.
AuthorityCommandPlan ConstructionAuthorityRuntime::PlanMove(
    std::string_view actorPlayerId, const std::optional<Shared::MoveBuildableRequest>& request) {
    if (!CanManage(actorPlayerId)) {
        return Denied();
    }
    if (!request || !ConstructionWireContract::IsAcceptedId(request->RequestId) ||
        Foundation::Text::IsNullOrWhiteSpace(request->InstanceId) ||
        !ConstructionWireContract::IsAcceptedPose(request->Pose)) {
        return Invalid(Texts::MoveInvalid);
    }
    std::optional<BuildableInstanceDto> current;
    Shared::RulePtr rule;
    // The rule comes from the grid together with the building, so a move does not look up the
    // definition or test whether it is retired.
    if (!_grid.TryGet(request->InstanceId, current, rule)) {
        return Conflict(Texts::Missing);
    }
    if (!CanEditPreview(actorPlayerId, request->InstanceId, request->LeaseId)) {
        return Invalid(Texts::LeasedByOther);
    }
    const Shared::GridPoseDto pose = ConstructionWireContract::Normalized(request->Pose);
    if (IsLockedStockroom(*rule, pose)) {
        return Invalid(Texts::StockroomLocked);
    }
    // The building's own id goes along with the pose so that its present cells do not count as an
    // obstacle; a shift by one cell would otherwise collide with itself.
    if (const auto error = _grid.Validate(rule.get(), pose, request->InstanceId, false);
        error != ConstructionPlacementError::None) {
        return ValidationAnswer(error, *rule, pose);
    }
    if (IsOccupiedByOther(actorPlayerId, *rule, pose)) {
        return Conflict(Texts::PlayerInTheWay);
    }
    // Dropping a building where it stood is still a full plan, because its commit ends the lease
    // and the suspension. It just gives no notice.
    const bool moved = !(pose == current->Pose);
    // Copying the instance keeps its id and recorded price, so moving does not change a later
    // refund.
    BuildableInstanceDto building = *current;
    building.Pose = pose;
    AuthorityCommandPlan owned = OwnedContent(_hooks.Move, actorPlayerId, building);
    if (!owned.Accepted()) {
        return owned;
    }
    const std::uint32_t revision = NextRevision();
    Shared::ConstructionCommitDto event;
    // The commit will erase this building's lease, so the event already lists the others without
    // it.
    event.MovePreviews = CaptureMovePreviews(building.InstanceId);
    event.Revision = revision;
    event.Kind = ConstructionCommitKind::Moved;
    event.Instance = building;
    const std::uint32_t planned = _revision;
    const std::string id = building.InstanceId;
    auto plan = Combine(
        AuthorityCommandPlan::AcceptNoChange(), owned,
        [this, planned, rule, id, pose] {
            if (_revision != planned || !TryGetBuildable(id) ||
                _grid.Validate(rule.get(), pose, id, false) != ConstructionPlacementError::None) {
                throw AuthorityStalePlanError("Construction move changed before commit.");
            }
        },
        [this, id, pose, revision] {
            if (const auto error = _grid.Move(id, pose); error != ConstructionPlacementError::None) {
                throw Foundation::InvalidOperationError("Validated move failed during commit: " +
                                                        std::string(Shared::ToString(error)));
            }
            // Erasing does nothing when the move was made without a lease. Lease and suspension
            // end in the same commit as the new pose, so no separate release request is needed.
            _leases.erase(id);
            SetSuspended(id, false);
            _revision = revision;
        },
        event);
    return moved ? Notice(std::move(plan), actorPlayerId, "移动了建筑") : plan;
}

// Removes a building, pays back its refund and lets the destroy hook deal with its contents in one
// commit.
AuthorityCommandPlan ConstructionAuthorityRuntime::PlanSell(
    std::string_view actorPlayerId, const std::optional<Shared::SellBuildableRequest>& request) {
    if (!CanManage(actorPlayerId)) {
        return Denied();
    }
    if (!request || !ConstructionWireContract::IsAcceptedId(request->RequestId) ||
        Foundation::Text::IsNullOrWhiteSpace(request->InstanceId)) {
        return Invalid(Texts::SellInvalid);
    }
    std::optional<BuildableInstanceDto> building;
    Shared::RulePtr rule;
    if (!_grid.TryGet(request->InstanceId, building, rule)) {
        return Conflict(Texts::Missing);
    }
    // This covers the first and the second pad alike, since the test looks at the definition and
    // not at the instance id.
    if (building->DefinitionId == Shared::StockroomConstruction::DroneDefinition) {
        return Invalid(Texts::DronePadNotForSale);
    }
    if (!CanEditPreview(actorPlayerId, request->InstanceId, request->LeaseId)) {
        return Invalid(Texts::LeasedByOther);
    }
    // The destroy hook is asked while the building is still in the grid and can refuse the sale.
    // Its commit also runs before the removal.
    AuthorityCommandPlan owned = OwnedContent(_hooks.Destroy, actorPlayerId, *building);
    if (!owned.Accepted()) {
        return owned;
    }
    const std::int64_t refund = RefundOf(*building, *rule);
    // A refund of 0 skips the economy, and the notice at the end then speaks of removal instead of
    // a sale.
    AuthorityCommandPlan economy = refund != 0
                                       ? _economy->PlanCredit(request->RequestId, EconomyCurrencyId::Primary, refund,
                                                              EconomyTransactionReason::EquipmentRefund, actorPlayerId)
                                       : AuthorityCommandPlan::AcceptNoChange();
    if (!economy.Accepted()) {
        return economy;
    }
    const std::uint32_t revision = NextRevision();
    Shared::ConstructionCommitDto event;
    event.MovePreviews = CaptureMovePreviews(building->InstanceId);
    event.Revision = revision;
    event.Kind = ConstructionCommitKind::Sold;
    // A sale names the removed id in place of an instance, as the building no longer exists after
    // the commit.
    event.RemovedInstanceId = building->InstanceId;
    const std::uint32_t planned = _revision;
    const std::string id = building->InstanceId;
    auto plan = Combine(
        economy, owned,
        [this, planned, id] {
            // A matching _revision means that the refund computed while planning still belongs to
            // the building as it stands.
            if (_revision != planned || !TryGetBuildable(id)) {
                throw AuthorityStalePlanError("Construction sale changed before commit.");
            }
        },
        [this, id, revision] {
            std::optional<BuildableInstanceDto> removed;
            Shared::RulePtr removedRule;
            if (!_grid.Remove(id, removed, removedRule)) {
                throw Foundation::InvalidOperationError("Validated buildable disappeared during sell commit.");
            }
            // A building can be sold by the player who is moving it, so its lease has to go too; a
            // leftover entry would keep that player from taking another.
            _leases.erase(id);
            SetSuspended(id, false);
            _revision = revision;
        },
        event);
    return Notice(std::move(plan), actorPlayerId, refund != 0 ? "出售了建筑，返还 ¥" + Yuan(refund) : "拆除了建筑");
}

// Expansions are bought strictly one after the other. Sequence, level, unlock and funds are
// checked in that order, so a player who fails several of them sees the first.
AuthorityCommandPlan ConstructionAuthorityRuntime::PlanPurchaseExpansion(
    std::string_view actorPlayerId, const std::optional<Shared::PurchaseExpansionRequest>& request) {
    if (!CanManage(actorPlayerId)) {
        return Denied();
    }
    if (!_expansionRules || !_expansion || !request || !request->RequestId ||
        !ConstructionWireContract::IsAcceptedId(*request->RequestId)) {
        return Invalid(Texts::ExpansionInvalid);
    }
    const std::int32_t number = request->Number;
    // With 2 expansions opened, only number 3 passes. Adding in 64 bits keeps the sum from
    // overflowing at the largest count.
    if (static_cast<std::int64_t>(number) != static_cast<std::int64_t>(_expansion->OpenedCount) + 1 ||
        number > _expansionRules->Count()) {
        return Conflict(Texts::ExpansionNotNext);
    }
    // Without a callback there is no cap. The cap is inclusive: at 4, number 4 passes and number 5
    // is refused.
    if (_maximumExpansionSequence && _maximumExpansionSequence() < number) {
        return Conflict(Texts::ExpansionLevel);
    }
    // The row is indexed by the expansion number itself, not by number minus one; the check above
    // has limited it to Count.
    const auto& tile = _expansionRules->Rows()[static_cast<std::size_t>(number)];
    if (!Shared::StoreExpansionPurchase::IsUnlocked(tile.UnlockId, _isUnlocked)) {
        return Conflict(Texts::ExpansionUnlock);
    }
    // Only a balance below the price is "资金不足"; the economy's other refusals (a request id it does not take
    // as a transaction id, for one) keep their own kind and reason.
    if (_economy->GetBalance(EconomyCurrencyId::Primary) < tile.PriceCents) {
        return Conflict(Texts::ExpansionFunds);
    }
    AuthorityCommandPlan spend = _economy->PlanSpend(*request->RequestId, EconomyCurrencyId::Primary, tile.PriceCents,
                                                     EconomyTransactionReason::ExpansionInvestment, actorPlayerId);
    if (!spend.Accepted()) {
        return spend;
    }
    // Changes go into a copy, so _expansion keeps its present state if the plan is dropped or
    // turns out to be stale.
    Shared::StoreExpansionProgress next = _expansion->Copy();
    next.OpenedCount = next.PurchasedCount = number;
    // The signature is taken for the new number so that it matches the opened count stored beside
    // it.
    next.GeometrySignature = _expansionRules->GeometrySignature(number);
    const std::uint32_t revision = NextRevision();
    Shared::ConstructionCommitDto event;
    event.Expansion = next;
    event.Revision = revision;
    event.Kind = ConstructionCommitKind::ExpansionChanged;
    // Built without Combine, as there is no owned content to include. The order is the same:
    // economy events first, then the construction event.
    std::vector<Commands::Protocol::DomainEventRecord> events = spend.Events();
    events.push_back(Commands::Protocol::DomainEventRecord{Shared::ConstructionWireTypeIds::CommitEvent,
                                                           Shared::ConstructionWireTypeIds::SchemaVersion,
                                                           Shared::ConstructionJson::Write(event)});
    const std::uint32_t planned = _revision;
    const Commands::AuthorityCommitAction spendCommit = spend.Commit();
    auto plan = AuthorityCommandPlan::Accept(
        [this, planned, spendCommit, next, revision] {
            // Comparing the revision is enough here, because the purchase depends on the opened
            // count and this commit moves both together. It comes before the spend, so a stale
            // plan costs nothing.
            if (_revision != planned) {
                throw AuthorityStalePlanError("Stale expansion plan.");
            }
            spendCommit();
            _expansion = next;
            _revision = revision;
            // The store area is rebuilt from the new progress, so placements checked after this
            // commit see the enlarged store.
            _grid.ReplaceArea(StoreArea(next));
        },
        std::move(events));
    return Notice(std::move(plan), actorPlayerId, "扩建了店铺，花费 ¥" + Yuan(tile.PriceCents));
}

}  // namespace Quorvane::Pellowick::Construction::Server
