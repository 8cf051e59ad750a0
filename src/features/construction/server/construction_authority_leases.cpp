// Move leases (command 244, their clock and expiry) and the starter drone pad.

#include <algorithm>
#include <unordered_set>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/construction/server/construction_authority_runtime.hpp"
#include "features/construction/shared/construction_wire_contract.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"

namespace Quorvane::Pellowick::Construction::Server {
namespace {

using Commands::AuthorityCommandRejection;
using Commands::AuthorityStalePlanError;
using Shared::BuildableInstanceDto;
using Shared::ConstructionCommitKind;
using Shared::ConstructionPlacementError;
using Shared::ConstructionWireContract;
using Shared::GridCell;
using Shared::StockroomConstruction;
using Texts = ConstructionAuthorityTexts;

// Plans the granting, renewing and releasing of exclusive leases on buildings being moved, and
// finds a place for the first drone pad. Planning leaves the state untouched: each plan carries a
// validation, a commit and an event, joined by Combine, and the validation compares _revision with
// the value seen while planning, so an overtaken plan throws. Leases live in _leases and run on
// _previewClock, which TickMovePreviews advances; expiry goes through the same release plan as a
// player's request. The pad search serves two routes: a direct grid write before activation and a
// revisioned plan.
AuthorityCommandPlan Invalid(std::string_view text) {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::InvalidPayload, std::string(text));
}

// Above this many cells FindMissingDronePad skips its scan and tries the starter pose alone, which
// bounds the memory and the sorting.
constexpr std::int64_t MaximumCandidateCells = 200'000;

}  // namespace

// Without a lease the caller must present an empty lease id, so a player whose lease has ended is
// refused while still sending the old id. With a lease both owner and id must match: if P1 holds
// L1, then (P1, L1) passes, while (P1, empty) and (P2, L1) fail. PlanMove and PlanSell use the
// same test.
bool ConstructionAuthorityRuntime::CanEditPreview(std::string_view actorPlayerId, std::string_view instanceId,
                                                  std::string_view leaseId) const {
    const auto found = _leases.find(instanceId);
    if (found == _leases.end()) {
        return leaseId.empty();
    }
    const auto& state = found->second.State;
    return state.OwnerPlayerId.value_or("") == actorPlayerId && state.LeaseId.value_or("") == leaseId;
}

// Lease events carry the full list rather than a difference. The exclusion lets a plan describe
// the state after a lease ends while _leases still holds it; an empty id excludes nothing.
std::vector<Shared::ConstructionMovePreviewDto> ConstructionAuthorityRuntime::CaptureMovePreviews(
    std::string_view excludedInstanceId) const {
    std::vector<Shared::ConstructionMovePreviewDto> previews;
    for (const auto& [id, lease] : _leases) {
        if (excludedInstanceId.empty() || id != excludedInstanceId) {
            previews.push_back(lease.State);
        }
    }
    return previews;
}

// Checks the request first, then takes one of three paths: release when Active is false, renewal
// when Renew is set, otherwise a new grant. A missing request is held to the permission check
// before it is refused as invalid.
AuthorityCommandPlan ConstructionAuthorityRuntime::PlanMovePreview(
    std::string_view actorPlayerId, const std::optional<Shared::ConstructionMovePreviewRequest>& request) {
    // Releasing a lease never needs the permission: it only gives a building back.
    if ((!request || request->Active) && !CanManage(actorPlayerId)) {
        return AuthorityCommandPlan::Reject(AuthorityCommandRejection::PermissionDenied,
                                            std::string(Texts::PermissionDenied));
    }
    if (!request || !request->RequestId || !ConstructionWireContract::IsAcceptedId(*request->RequestId) ||
        !request->LeaseId || !ConstructionWireContract::IsAcceptedId(*request->LeaseId) || actorPlayerId.empty() ||
        !request->InstanceId || !TryGetBuildable(*request->InstanceId)) {
        return Invalid(Texts::PreviewExpired);
    }
    const std::string& id = *request->InstanceId;
    const std::string& leaseId = *request->LeaseId;
    const auto held = _leases.find(id);
    // This also refuses the lease's own player when the lease id differs, so a new id cannot take
    // over a lease that is still running.
    if (held != _leases.end() && !CanEditPreview(actorPlayerId, id, leaseId)) {
        return Invalid(Texts::PreviewOtherPlayer);
    }
    if (!request->Active) {
        // Releasing a lease that is already gone is accepted without an event, so a repeated
        // release, or one arriving after the expiry, is no error.
        return held != _leases.end() ? ReleaseMovePreview(id) : AuthorityCommandPlan::AcceptNoChange();
    }
    if (request->Renew) {
        // The end is inclusive, as in TickMovePreviews: with ExpiresAt at 9000, a renewal at 8999
        // is planned and one at 9000 is refused, even if the tick has not yet removed the lease.
        if (held == _leases.end() || _previewClock >= held->second.ExpiresAt) {
            return Invalid(Texts::PreviewRenewExpired);
        }
        Shared::ConstructionCommitDto event;
        event.MovePreviews = CaptureMovePreviews();
        // The lease list stays the same, yet the renewal takes a new revision, so plans made
        // before it commits become stale.
        event.Revision = NextRevision();
        event.Kind = ConstructionCommitKind::MovePreviewChanged;
        const std::uint32_t planned = _revision;
        const std::uint32_t revision = event.Revision;
        const std::string owner(actorPlayerId);
        return Combine(
            AuthorityCommandPlan::AcceptNoChange(), AuthorityCommandPlan::AcceptNoChange(),
            [this, planned, id, owner, leaseId] {
                if (_revision != planned || !_leases.contains(id) || !CanEditPreview(owner, id, leaseId)) {
                    throw AuthorityStalePlanError("Construction lease changed before its renewal.");
                }
            },
            [this, id, revision] {
                // The term counts from the commit, not from planning, so time spent between the
                // two does not shorten it.
                _leases.at(id).ExpiresAt = _previewClock + PreviewLeaseMilliseconds;
                _revision = revision;
            },
            event);
    }
    // Asking again for a held lease leaves ExpiresAt as it was; extending it takes Renew.
    if (held != _leases.end()) {
        return AuthorityCommandPlan::AcceptNoChange();  // the actor already holds this lease
    }
    // A player may hold one lease at a time. A lease on this building was ruled out just above, so
    // a match here belongs to another building.
    const auto holdsAnother = std::any_of(_leases.begin(), _leases.end(), [&](const auto& entry) {
        return entry.second.State.OwnerPlayerId.value_or("") == actorPlayerId;
    });
    if (holdsAnother) {
        return Invalid(Texts::PreviewFinishCurrent);
    }
    if (_leases.size() >= MaximumMoveLeases) {
        return Invalid(Texts::PreviewBusy);
    }
    const BuildableInstanceDto building = *TryGetBuildable(id);
    // The move hook sees the building at its present pose and can refuse before a lease exists. If
    // it accepts, its commit runs together with the grant.
    AuthorityCommandPlan owned = OwnedContent(_hooks.Move, actorPlayerId, building);
    if (!owned.Accepted()) {
        return owned;
    }
    Shared::ConstructionMovePreviewDto lease{id, std::string(actorPlayerId), leaseId};
    Shared::ConstructionCommitDto event;
    event.MovePreviews = CaptureMovePreviews();
    // The new lease enters _leases at commit, so the event's list has to add it by hand.
    event.MovePreviews->push_back(lease);
    event.Revision = NextRevision();
    event.Kind = ConstructionCommitKind::MovePreviewChanged;
    const std::uint32_t planned = _revision;
    const std::uint32_t revision = event.Revision;
    return Combine(
        AuthorityCommandPlan::AcceptNoChange(), owned,
        [this, planned, id] {
            if (_revision != planned || _leases.contains(id) || !TryGetBuildable(id)) {
                throw AuthorityStalePlanError("Construction lease changed before it was granted.");
            }
        },
        [this, lease, revision] {
            _leases[*lease.InstanceId] = MoveLease{lease, _previewClock + PreviewLeaseMilliseconds};
            // Suspension starts with the lease and is lifted by the commits that erase it:
            // release, move and sale.
            SetSuspended(*lease.InstanceId, true);
            _revision = revision;
        },
        event);
}

// Makes no ownership check of its own: PlanMovePreview has done it by then, and the expiry tick
// acts for no player. The lease must still exist at commit.
AuthorityCommandPlan ConstructionAuthorityRuntime::ReleaseMovePreview(std::string_view instanceId) {
    const std::string id(instanceId);
    Shared::ConstructionCommitDto event;
    event.MovePreviews = CaptureMovePreviews(id);
    event.Revision = NextRevision();
    event.Kind = ConstructionCommitKind::MovePreviewChanged;
    const std::uint32_t planned = _revision;
    const std::uint32_t revision = event.Revision;
    return Combine(
        AuthorityCommandPlan::AcceptNoChange(), AuthorityCommandPlan::AcceptNoChange(),
        [this, planned, id] {
            // If a player's release and an expiry are both planned for one lease, the first commit
            // advances _revision and the second throws here.
            if (_revision != planned || !_leases.contains(id)) {
                throw AuthorityStalePlanError("Construction lease already ended.");
            }
        },
        [this, id, revision] {
            _leases.erase(id);
            SetSuspended(id, false);
            _revision = revision;
        },
        event);
}

void ConstructionAuthorityRuntime::TickMovePreviews(std::int64_t milliseconds) {
    // Negative time counts as zero, so the clock cannot run backwards. It advances before the
    // early return, so leases keep ageing while system plans are queued.
    _previewClock += std::max<std::int64_t>(0, milliseconds);
    // Waiting for the queue to empty keeps the same expiry from being queued again on the next
    // tick, and avoids planning against a revision that a queued plan may change.
    if (!_server || _server->Commands().QueuedSystemPlanCount() > 0) {
        return;
    }
    for (const auto& [id, lease] : _leases) {
        const Pellowick::Server::Replication::AuthorityPeer* peer = nullptr;
        const bool ownerReady = _server->Peers().TryGet(lease.State.OwnerPlayerId.value_or(""), peer) && peer &&
                                peer->State == Pellowick::Server::Replication::AuthorityPeerSyncState::Ready;
        // An owner who is unknown or not Ready loses the lease at once, without waiting for
        // ExpiresAt.
        if (!ownerReady || _previewClock >= lease.ExpiresAt) {
            _server->Commands().EnqueueSystemPlan(
                "construction-preview-expired-" + id + "-" + std::to_string(_revision), ReleaseMovePreview(id));
            // One release per tick: a second plan made now would pin the same _revision and go
            // stale as soon as the first commits.
            return;
        }
    }
}

// The second pad is left out because it is a separate purchase; a grid holding just that one still
// counts as lacking its first pad.
bool ConstructionAuthorityRuntime::HasDronePad() const {
    bool found = false;
    _grid.VisitInstances([&found](const BuildableInstanceDto& building) {
        found = found || (building.DefinitionId == StockroomConstruction::DroneDefinition &&
                          building.InstanceId != StockroomConstruction::SecondDroneId);
    });
    return found;
}

// Returns the first candidate pose that passes the grid rules, touches no ready player and keeps
// access cells free. An empty result means either that no pad is needed or that none fits; both
// callers then change nothing.
std::optional<BuildableInstanceDto> ConstructionAuthorityRuntime::FindMissingDronePad(
    const Shared::ConstructionGridAreaRules* area) const {
    const Shared::RulePtr rule = TryGetRule(StockroomConstruction::DroneDefinition);
    if (!area || HasDronePad() || !rule) {
        return std::nullopt;
    }
    std::unordered_set<GridCell> keepClear;
    for (const auto* cells :
         {&area->ReservedAccessCells, &area->CriticalAccessCells, &area->EntranceCells, &area->ExitCells}) {
        keepClear.insert(cells->begin(), cells->end());
    }
    for (const auto& building : _grid.Instances()) {
        if (building.Pose.AreaId != area->AreaId) {
            continue;
        }
        if (const auto placed = TryGetRule(building.DefinitionId)) {
            // Access cells are given relative to the building, so they are turned and shifted to
            // its pose before being kept clear.
            for (const auto& cell : Shared::ConstructionGrid::Transform(placed->AccessCells, building.Pose)) {
                keepClear.insert(cell);
            }
        }
    }
    const BuildableInstanceDto starter = StockroomConstruction::CreateStarterDrone();
    // The starter pose comes first and keeps its own rotation; scanned poses use zero quarter
    // turns.
    std::vector<Shared::GridPoseDto> candidates{
        Shared::GridPoseDto(area->AreaId, starter.Pose.CellX, starter.Pose.CellZ, starter.Pose.QuarterTurns)};
    // Both bounds are inclusive: X from 0 to 9 and Z from 0 to 4 give 10 * 5 = 50 cells. The order
    // of the bounds is tested separately below, since two reversed ranges could multiply to a
    // positive count.
    const std::int64_t cells = (static_cast<std::int64_t>(area->MaxX) - area->MinX + 1) *
                               (static_cast<std::int64_t>(area->MaxZ) - area->MinZ + 1);
    if (area->MinX <= area->MaxX && area->MinZ <= area->MaxZ && cells <= MaximumCandidateCells) {
        std::vector<Shared::GridPoseDto> scan;
        for (std::int64_t x = area->MinX; x <= area->MaxX; ++x) {
            for (std::int64_t z = area->MinZ; z <= area->MaxZ; ++z) {
                if (area->Contains(GridCell{static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)})) {
                    scan.emplace_back(area->AreaId, static_cast<std::int32_t>(x), static_cast<std::int32_t>(z), 0);
                }
            }
        }
        const auto distance = [&](const Shared::GridPoseDto& pose) {
            return std::abs(static_cast<std::int64_t>(pose.CellX) - starter.Pose.CellX) +
                   std::abs(static_cast<std::int64_t>(pose.CellZ) - starter.Pose.CellZ);
        };
        // Nearest to the starter cell wins, measured as X steps plus Z steps: from (4, 4), the
        // cell (5, 5) is at 2 and (4, 7) at 3. The stable sort keeps scan order on ties, so the
        // choice is repeatable.
        std::stable_sort(scan.begin(), scan.end(),
                         [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
        candidates.insert(candidates.end(), scan.begin(), scan.end());
    }
    const auto players = _positions ? _positions->CaptureReadyPlayers() : std::nullopt;
    for (const auto& pose : candidates) {
        if (_grid.Validate(rule.get(), pose, {}, false) != ConstructionPlacementError::None) {
            continue;
        }
        if (players && std::any_of(players->begin(), players->end(), [&](const ConstructionPlayerPosition& player) {
                return Shared::ConstructionPlayerOccupancy::IntersectsSolid(rule.get(), pose, player.X, player.Z, 0.0F,
                                                                            0.0F, CellSizeMeters);
            })) {
            continue;
        }
        const auto solid = Shared::ConstructionGrid::Transform(rule->SolidCells, pose);
        if (std::any_of(solid.begin(), solid.end(), [&](const GridCell& cell) { return keepClear.contains(cell); })) {
            continue;
        }
        BuildableInstanceDto pad{std::string(StockroomConstruction::StarterDroneId),
                                 std::string(StockroomConstruction::DroneDefinition), pose, 0};
        // No first pad exists at this point, but another building may carry the starter id, so a
        // random id avoids a duplicate.
        if (TryGetBuildable(pad.InstanceId)) {
            pad.InstanceId = "drone." + Crypto::NewRandomHexId128();
        }
        return pad;
    }
    return std::nullopt;
}

// Writes straight to the grid, with no event and no new revision, which is why it refuses to run
// during an active session or away from a checkpoint boundary.
void ConstructionAuthorityRuntime::EnsureDronePadBeforeActivation(const Shared::ConstructionGridAreaRules* area) {
    if (_server && (_server->SessionActive() || !_server->Commands().IsAtCheckpointBoundary())) {
        throw Foundation::InvalidOperationError("Initial drone placement requires an inactive checkpoint boundary.");
    }
    if (const auto pad = FindMissingDronePad(area)) {
        if (_grid.Add(&*pad, TryGetRule(pad->DefinitionId), false) != ConstructionPlacementError::None) {
            throw Foundation::InvalidOperationError("Initial drone placement failed.");
        }
    }
}

// The counterpart for a running session: the pad goes in through a plan, so its event and revision
// are published with it.
AuthorityCommandPlan ConstructionAuthorityRuntime::PlanProvideDronePad(const Shared::ConstructionGridAreaRules* area) {
    const auto pad = FindMissingDronePad(area);
    if (!pad) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    const Shared::RulePtr rule = TryGetRule(pad->DefinitionId);
    Shared::ConstructionCommitDto event;
    event.Revision = NextRevision();
    event.Kind = ConstructionCommitKind::Placed;
    event.Instance = *pad;
    const std::uint32_t planned = _revision;
    const std::uint32_t revision = event.Revision;
    const BuildableInstanceDto building = *pad;
    return Combine(
        AuthorityCommandPlan::AcceptNoChange(), AuthorityCommandPlan::AcceptNoChange(),
        [this, planned, rule, building] {
            // HasDronePad is asked again so that two provision plans cannot both add a pad.
            if (_revision != planned || HasDronePad() ||
                _grid.Validate(rule.get(), building.Pose, {}, false) != ConstructionPlacementError::None) {
                throw AuthorityStalePlanError("Drone provision placement changed before commit.");
            }
        },
        [this, rule, building, revision] {
            if (_grid.Add(&building, rule, false) != ConstructionPlacementError::None) {
                throw Foundation::InvalidOperationError("Drone provision placement changed before commit.");
            }
            _revision = revision;
        },
        event);
}

}  // namespace Quorvane::Pellowick::Construction::Server
