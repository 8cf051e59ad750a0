// Physics ownership: the settle command 213, the recovery owner, the recovery of a departed player's boxes and
// tools, and the authority's handling of physics batches.

#include <cmath>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "core/multiplayer/bootstrap/network_physics_authority_adapter.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server {

using Commands::AuthorityCommandPlan;
using Multiplayer::Physics::NetworkPhysicsValidationError;
using Shared::InventorySystemActors;
using Shared::InventoryWireContract;

namespace {

// Well inside the 64 free system plans CanAdvanceSystemSimulation asks for; the rest wait for a later pass.
constexpr std::int32_t MaximumFallenBoxesPerPass = 16;

// Gives the error a readable name for the exceptions thrown by PlanPeerExpired. The switch has no
// default label, so a compiler that warns about unhandled enumerators can point out a new one; a
// value outside the enum ends up as Unknown.
const char* ErrorName(NetworkPhysicsValidationError error) noexcept {
    switch (error) {
        case NetworkPhysicsValidationError::None:
            return "None";
        case NetworkPhysicsValidationError::InvalidIdentity:
            return "InvalidIdentity";
        case NetworkPhysicsValidationError::UnknownEntity:
            return "UnknownEntity";
        case NetworkPhysicsValidationError::InvalidMode:
            return "InvalidMode";
        case NetworkPhysicsValidationError::InvalidOwner:
            return "InvalidOwner";
        case NetworkPhysicsValidationError::StaleEpoch:
            return "StaleEpoch";
        case NetworkPhysicsValidationError::StaleSequence:
            return "StaleSequence";
        case NetworkPhysicsValidationError::InvalidNumber:
            return "InvalidNumber";
        case NetworkPhysicsValidationError::OutOfBounds:
            return "OutOfBounds";
        case NetworkPhysicsValidationError::ExcessiveVelocity:
            return "ExcessiveVelocity";
        case NetworkPhysicsValidationError::ExcessiveJump:
            return "ExcessiveJump";
        case NetworkPhysicsValidationError::SettleNotEligible:
            return "SettleNotEligible";
        case NetworkPhysicsValidationError::OwnerLimit:
            return "OwnerLimit";
        case NetworkPhysicsValidationError::EpochExhausted:
            return "EpochExhausted";
    }
    return "Unknown";
}

// Works on its own copy and returns the slot as it will look after the item is taken away, with
// the revision already raised by one. Callers that need the revision before the change subtract
// one again.
PlayerCarryStateDto Emptied(PlayerCarryStateDto carry) {
    carry.HeldEntityId.clear();
    carry.HeldContentId.clear();
    carry.HeldKind = Shared::NetworkCarryableKind::ProductBox;
    ++carry.Revision;
    return carry;
}

}  // namespace

// Blank input clears the recovery owner, so departed players' bodies are then planned with no
// approved peer. An ID that is not valid throws before the assignment, which leaves the earlier
// owner in place.
void InventoryAuthorityRuntime::SetRecoveryOwnerPlayerId(std::string_view playerId) {
    if (Foundation::Text::IsNullOrWhiteSpace(playerId)) {
        _recoveryOwnerPlayerId.clear();
        return;
    }
    if (!ValidStableId(playerId)) {
        throw Foundation::ArgumentError("Inventory recovery owner IDs must be bounded.", "playerId");
    }
    _recoveryOwnerPlayerId = std::string(playerId);
}

// Plans the moment a simulated box or tool comes to rest and its sleeping pose becomes reliable
// state. Nothing is changed here: the new state is built on a copy, and the maps and the physics
// service are written when the staged step runs. The request's box fields also serve for tools.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanSettlePhysics(
    const std::string& sender, const std::optional<Shared::SettleProductBoxPhysicsRequestDto>& request) {
    // Epoch 0 and sequence 0 are refused as missing values before anything is looked up.
    if (!request || !ValidRequest(request->RequestId) || !request->BoxEntityId ||
        !ValidStableId(*request->BoxEntityId) || request->OwnershipEpoch == 0 || request->PhysicsSequence == 0) {
        return Invalid();
    }
    const std::string& id = *request->BoxEntityId;
    const auto box = _boxes.find(id);
    const auto tool = _worldCarryables.find(id);
    // With a simulation host set, a settle is denied for any box and for tools that use persistent
    // host physics. The box branch further down is therefore reached only while no host is set.
    if (!_boxSimulationHostPlayerId.empty() &&
        (box != _boxes.end() ||
         (tool != _worldCarryables.end() && InventoryWireContract::UsesPersistentHostPhysics(&tool->second)))) {
        return Denied("Persistent world bodies retain host simulation authority while sleeping.");
    }
    std::optional<Shared::PhysicsStateDto> next;
    NetworkPhysicsValidationError error{};
    // The physics service is asked before the revisions are compared, so a sender who does not own
    // the body is told so even if the expected revision is out of date too.
    if (!_physics->TryPlanSettle(sender, id, request->OwnershipEpoch, request->PhysicsSequence, next, error)) {
        // A wrong owner or an old epoch means the sender has no right to settle the body, hence
        // Denied. Other reasons are reported as a conflict.
        if (error == NetworkPhysicsValidationError::InvalidOwner ||
            error == NetworkPhysicsValidationError::StaleEpoch) {
            return Denied("Player does not own this physics epoch.");
        }
        return Conflict("Authority has not accepted the requested sleeping physics frame.");
    }
    if (box != _boxes.end()) {
        if (box->second.Revision != request->ExpectedBoxRevision) {
            return Conflict("Box revision changed.");
        }
        // Both counters must have room for one more step. A revision of 4294967295 would wrap to 0
        // and look older than the copies clients already hold.
        if (!CanIncrement({box->second.Revision, box->second.PhysicsOwnershipEpoch()})) {
            return Conflict("Inventory revision or physics epoch exhausted.");
        }
        ProductBoxStateDto settled = box->second;
        settled.Physics = next;
        ++settled.Revision;
        auto commit =
            NewCommit(request->RequestId, InventoryOperationKind::PhysicsSettled, sender, std::nullopt, settled);
        // The check names the revision seen while planning, so a box changed in between does not
        // match. The staged step captures the new state by value, because the iterator and the
        // locals are gone by the time it runs, and it updates the map and the physics service
        // together.
        return Accept(std::move(commit), Staged(BoxUnchanged(box->first, box->second.Revision), [this, settled] {
                          _boxes.insert_or_assign(settled.BoxEntityId, settled);
                          _physics->ApplyReliableState(*settled.Physics);
                      }));
    }
    // The physics service can be supplied from outside and may know a body that is neither a box
    // nor a tool of this inventory.
    if (tool == _worldCarryables.end()) {
        return InvalidEntity();
    }
    if (tool->second.Revision != request->ExpectedBoxRevision) {
        return Conflict("Carryable revision changed.");
    }
    // A tool may have no physics state; its epoch then counts as 0 for the overflow check.
    const std::uint32_t epoch = tool->second.Physics ? tool->second.Physics->AuthorityEpoch : 0;
    if (!CanIncrement({tool->second.Revision, epoch})) {
        return Conflict("Inventory revision or physics epoch exhausted.");
    }
    NetworkCarryableStateDto settled = tool->second;
    settled.Physics = next;
    ++settled.Revision;
    auto commit = NewCommit(request->RequestId, InventoryOperationKind::PhysicsSettled, sender, std::nullopt, settled);
    return Accept(std::move(commit), Staged(ToolUnchanged(tool->first, tool->second.Revision), [this, settled] {
                      _worldCarryables.insert_or_assign(settled.EntityId, settled);
                      _physics->ApplyReliableState(*settled.Physics);
                  }));
}

// Puts a held box at its holder's last known position, raised by the recovery offset. If the
// position is unknown or the raised point is not finite or out of bounds, the box keeps the
// position it had. The rotation is left alone.
void InventoryAuthorityRuntime::ApplyHeldRecoveryPose(std::string_view playerId, ProductBoxStateDto& box) const {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    if (!_positions->TryGetPlayerPosition(playerId, x, y, z)) {
        return;
    }
    const Shared::PhysicsPositionDto candidate{x, y + HeldBoxRecoveryHeightOffset, z};
    if (Finite(std::optional<Shared::PhysicsPositionDto>(candidate))) {
        box.SetPosition(candidate);
    }
}

// Makes one plan for each box or tool that the departed player held or simulated, and returns an
// empty list for an invalid ID. The state stays as it is until the plans are applied. If one item
// cannot be recovered the method throws, so the caller gets no partial list that would leave some
// items tied to a player who is gone.
std::vector<AuthorityCommandPlan> InventoryAuthorityRuntime::PlanPeerExpired(std::string_view playerId) {
    std::vector<AuthorityCommandPlan> plans;
    if (!ValidStableId(playerId)) {
        return plans;
    }
    const std::string departed(playerId);
    // If the departed player was the recovery owner, the bodies must not be handed back to that
    // same player, so the approved owner becomes empty.
    const std::string approved = _recoveryOwnerPlayerId == departed ? std::string() : _recoveryOwnerPlayerId;
    IdMap<Shared::PhysicsStateDto> recovered;
    // These are the recovered states for bodies the player was simulating. They are keyed by
    // entity ID so that the two loops below can look up their own items.
    for (auto& state : _physics->PlanPeerRecovery(departed, approved)) {
        recovered.insert_or_assign(state.EntityId, std::move(state));
    }
    // Empties the slot only if it names the item being recovered. If the slot points at something
    // else it stays untouched, and the plan then covers the item alone.
    const auto heldCarry = [&](const std::string& itemId) -> std::optional<PlayerCarryStateDto> {
        const auto slot = _carry.find(departed);
        if (slot == _carry.end() || slot->second.HeldEntityId != itemId) {
            return std::nullopt;
        }
        return Emptied(slot->second);
    };
    // The item type is generic, so boxes and tools share the same request ID, operation kind and
    // system actor in their commits.
    const auto commitOf = [](std::optional<PlayerCarryStateDto> carry, auto item) {
        return NewCommit(std::string(InventorySystemActors::PhysicsOwnerRecoveryRequestId),
                         InventoryOperationKind::PhysicsOwnerRecovered, std::string(InventorySystemActors::Authority),
                         std::move(carry), std::optional<decltype(item)>(std::move(item)));
    };

    for (const auto& [id, box] : _boxes) {
        // Being held takes priority over being simulated: a held box gets a new pose at its
        // holder, while one that was merely simulated takes the state the physics service
        // recovered for it.
        const bool held = box.HeldByPlayerId == departed;
        if (!held && box.PhysicsOwnerPlayerId() != departed) {
            continue;
        }
        if (!CanIncrement({box.Revision})) {
            throw Foundation::InvalidOperationError("Inventory box revision is exhausted.");
        }
        ProductBoxStateDto next = box;
        if (held) {
            // Must come before the transfer is planned, because the transfer is given the position
            // and rotation that the box has at that point.
            ApplyHeldRecoveryPose(departed, next);
            std::optional<Shared::PhysicsStateDto> state;
            NetworkPhysicsValidationError error{};
            if (!_physics->TryPlanAuthorityTransfer(id, next.PhysicsOwnershipEpoch(), approved, next.Position(),
                                                    next.Rotation(), state, error)) {
                throw Foundation::InvalidOperationError(std::string("Network physics held-owner recovery failed: ") +
                                                        ErrorName(error) + ".");
            }
            next.Physics = state;
        } else {
            const auto state = recovered.find(id);
            // Inventory says the player owns this body but the physics service returned no
            // recovery for it. The two disagree, and skipping the box would leave it with an
            // absent owner.
            if (state == recovered.end()) {
                throw Foundation::InvalidOperationError("Network physics peer recovery omitted an owned entity.");
            }
            next.Physics = state->second;
        }
        next.HeldByPlayerId.clear();
        ++next.Revision;
        auto carry = held ? heldCarry(id) : std::nullopt;
        auto commit = commitOf(carry, next);
        auto check = BoxUnchanged(id, box.Revision);
        if (carry) {
            // The slot copy already has its new revision. If the live slot is at 4, the copy says
            // 5, and the check has to compare against 4.
            check = Both(std::move(check), CarryUnchanged(carry->PlayerId, carry->Revision - 1));
        }
        // The emptied slot and the released box are written in the same step. Applied separately,
        // there would be a moment with a slot naming a box that nobody holds, a state the world
        // import refuses.
        plans.push_back(Accept(std::move(commit), Staged(std::move(check), [this, carry, next] {
                                   if (carry) {
                                       _carry.insert_or_assign(carry->PlayerId, *carry);
                                   }
                                   _boxes.insert_or_assign(next.BoxEntityId, next);
                                   _physics->ApplyReliableState(*next.Physics);
                               })));
    }

    for (const auto& [id, tool] : _worldCarryables) {
        const bool held = tool.HeldByPlayerId == departed;
        // A tool without physics state counts as having no owner, so it is picked up here only if
        // the player held it.
        const std::string owner = tool.Physics ? tool.Physics->SimulationOwnerPeerId : std::string();
        if (!held && owner != departed) {
            continue;
        }
        if (!CanIncrement({tool.Revision})) {
            throw Foundation::InvalidOperationError("Carryable revision is exhausted.");
        }
        NetworkCarryableStateDto next = tool;
        if (held) {
            // A held tool may lack physics state, so a default one supplies the epoch and rotation
            // for the transfer. Its position is used only when the player's position is unknown.
            const Shared::PhysicsStateDto stored = tool.Physics.value_or(Shared::PhysicsStateDto{});
            std::optional<Shared::PhysicsPositionDto> position = stored.Position;
            float x = 0.0f;
            float y = 0.0f;
            float z = 0.0f;
            if (_positions->TryGetPlayerPosition(departed, x, y, z)) {
                position = Shared::PhysicsPositionDto{x, y + HeldBoxRecoveryHeightOffset, z};
            }
            std::optional<Shared::PhysicsStateDto> state;
            NetworkPhysicsValidationError error{};
            if (!_physics->TryPlanAuthorityTransfer(id, stored.AuthorityEpoch, approved, position, stored.Rotation,
                                                    state, error)) {
                throw Foundation::InvalidOperationError(std::string("Network physics carryable recovery failed: ") +
                                                        ErrorName(error) + ".");
            }
            next.Physics = state;
        } else {
            const auto state = recovered.find(id);
            if (state == recovered.end()) {
                throw Foundation::InvalidOperationError("Network physics peer recovery omitted an owned carryable.");
            }
            next.Physics = state->second;
        }
        next.HeldByPlayerId.clear();
        ++next.Revision;
        auto carry = held ? heldCarry(id) : std::nullopt;
        auto commit = commitOf(carry, next);
        // Same pairing as for boxes: the tool's old revision is checked, together with the slot's
        // old revision when the slot is being emptied.
        auto check = ToolUnchanged(id, tool.Revision);
        if (carry) {
            check = Both(std::move(check), CarryUnchanged(carry->PlayerId, carry->Revision - 1));
        }
        plans.push_back(Accept(std::move(commit), Staged(std::move(check), [this, carry, next] {
                                   if (carry) {
                                       _carry.insert_or_assign(carry->PlayerId, *carry);
                                   }
                                   _worldCarryables.insert_or_assign(next.EntityId, next);
                                   _physics->ApplyReliableState(*next.Physics);
                               })));
    }
    return plans;
}

// Passing no value switches fallen-box recovery off. An invalid position throws before the
// assignment, so the area set earlier remains in use.
void InventoryAuthorityRuntime::SetDropArea(const std::optional<InventoryPositionDto>& dropArea) {
    if (dropArea && !Finite(dropArea)) {
        throw Foundation::ArgumentError("Invalid drop area.", "dropArea");
    }
    _dropArea = dropArea;
}

// Plans the return of boxes that dropped below the world floor to the drop area. Held, stored and
// delivery-column boxes are passed over. A box that cannot be planned is skipped instead of
// throwing, which leaves it for a later pass and does not hold up the others.
std::vector<AuthorityCommandPlan> InventoryAuthorityRuntime::PlanFallenBoxRecovery() {
    std::vector<AuthorityCommandPlan> plans;
    if (!_dropArea) {
        return plans;
    }
    // A local copy that climbs as boxes are planned: the first lands at the drop area itself, the
    // second one layer height above it, the third two. The configured area is not altered, so the
    // next pass starts from the bottom again.
    InventoryPositionDto at = *_dropArea;
    for (const auto& [id, box] : _boxes) {
        if (!box.HeldByPlayerId.empty() || !box.HeldByEmployeeId.empty() || !box.HeldByDroneId.empty() ||
            box.IsInBoxStorage() || box.DeliveryColumn > 0) {
            continue;
        }
        std::uint32_t liveEpoch = 0;
        Shared::PhysicsPositionDto livePosition;
        // Uses the live position from the physics service, since the stored state can lag behind a
        // body that is still falling. The comparison is written with a negation so that a Y that
        // is not a number counts as not fallen; a box exactly at the bound is left alone too.
        if (!_physics->TryReadLivePosition(id, true, liveEpoch, livePosition) ||
            !(livePosition.Y < WorldFloorBound) || !CanIncrement({box.Revision})) {
            continue;
        }
        std::optional<Shared::PhysicsStateDto> next;
        NetworkPhysicsValidationError error{};
        // The transfer uses the epoch just read with the live position and hands the box to the
        // simulation host, or to no peer if none is set. The default rotation drops whatever
        // tumble the box had.
        if (!_physics->TryPlanAuthorityTransfer(id, liveEpoch, _boxSimulationHostPlayerId,
                                                Shared::PhysicsPositionDto{at.X, at.Y, at.Z},
                                                Shared::PhysicsRotationDto{}, next, error)) {
            continue;
        }
        ProductBoxStateDto recovered = box;
        recovered.Physics = next;
        ++recovered.Revision;
        auto commit = NewCommit(std::string(InventorySystemActors::FallenBoxRecoveryRequestId),
                                InventoryOperationKind::PhysicsOwnerRecovered,
                                std::string(InventorySystemActors::Authority), std::nullopt, recovered);
        plans.push_back(Accept(std::move(commit), Staged(BoxUnchanged(id, box.Revision), [this, recovered] {
                                   _boxes.insert_or_assign(recovered.BoxEntityId, recovered);
                                   _physics->ApplyReliableState(*recovered.Physics);
                               })));
        // Raised only after a plan was made, so skipped boxes leave no gaps in the stack.
        at.Y += ProductBoxStateDto::LayerHeight;
    }
    return plans;
}

// Queues recovery plans on the registered server and returns how many were queued. Without a
// server or a drop area the answer is 0.
std::int32_t InventoryAuthorityRuntime::RecoverFallenBoxes() {
    if (_registeredServer == nullptr || !_dropArea) {
        return 0;
    }
    auto& commands = _registeredServer->Commands();
    // A box still lies below the floor until its queued plan is applied, so planning again before
    // that would queue the same box twice.
    if (!commands.CanAdvanceSystemSimulation()) {
        return 0;  // also while an earlier recovery is still queued
    }
    std::int32_t queued = 0;
    for (auto& plan : PlanFallenBoxRecovery()) {
        // With 20 fallen boxes, 16 are queued and 4 stay where they are. They are planned afresh
        // on the next pass, so dropping their plans here loses nothing.
        if (queued == MaximumFallenBoxesPerPass) {
            break;  // the rest on a later pass
        }
        commands.EnqueueSystemPlan(InventorySystemActors::FallenBoxRecoveryRequestId, plan);
        ++queued;
    }
    return queued;
}

// Turns an incoming physics message into the authority's own version for broadcast. The sender is
// passed separately from the message. On failure the output is empty and the return value is
// false.
bool InventoryAuthorityRuntime::TryCanonicalize(std::string_view trustedSenderPlayerId, double authorityElapsedSeconds,
                                                const std::optional<Networking::Protocol::EphemeralMessage>& incoming,
                                                std::optional<Networking::Protocol::EphemeralMessage>& canonical) {
    // Cleared first, so a caller that reuses the variable cannot send an older message after a
    // refusal.
    canonical.reset();
    if (!incoming) {
        return false;
    }
    Networking::Protocol::EphemeralMessage result;
    // The adapter lives for this one call, so whatever must last between messages has to be kept
    // in the shared physics service.
    Bootstrap::Multiplayer::Physics::NetworkPhysicsAuthorityAdapter adapter(_physics);
    // The adapter writes to a local result, and the caller's variable is filled only on success. A
    // half-written message from a failed call is thrown away.
    if (!adapter.TryCanonicalize(trustedSenderPlayerId, authorityElapsedSeconds, *incoming, result)) {
        return false;
    }
    canonical = std::move(result);
    return true;
}

// Passes a message that was admitted for broadcast on to the physics service through a new
// adapter; with no message it does nothing. Both this call and TryCanonicalize wrap the same
// service, which is how the two steps can share state.
void InventoryAuthorityRuntime::OnCanonicalBroadcastAdmitted(
    const std::optional<Networking::Protocol::EphemeralMessage>& canonical) {
    if (!canonical) {
        return;
    }
    Bootstrap::Multiplayer::Physics::NetworkPhysicsAuthorityAdapter adapter(_physics);
    adapter.OnCanonicalBroadcastAdmitted(*canonical);
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
