// Rejection builders, commit building (with the lowering of the delivery stack), staged commit actions and their
// stale checks, stored-box moves and the compaction of a hand-cart column.

#include <functional>
#include <memory>

#include "core/crypto/random.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server {

using Commands::AuthorityCommandPlan;
using Commands::AuthorityCommandRejection;
using Commands::AuthorityCommitAction;
using Commands::AuthorityStalePlanError;
using Shared::InventoryWireContract;

namespace {

// What Staged stores: Stages finds it again inside an action.
struct StagedAction {
    // May be empty. A check only looks at the current state and throws AuthorityStalePlanError
    // when it no longer fits the plan.
    InventoryAuthorityRuntime::CommitCheck Check;
    // May be empty. It runs after the check has passed, so it can write planned values without
    // testing them again.
    std::function<void()> Apply;

    // This runs when a staged action is committed on its own. Join does not come through here: it
    // takes the two stages apart with Stages and orders them itself.
    void operator()() const {
        if (Check) {
            Check();
        }
        if (Apply) {
            Apply();
        }
    }
};

}  // namespace

// Builds an action that keeps check and change apart. A plain lambda doing both would work alone,
// but Join could then no longer run its check ahead of the changes of other parts.
AuthorityCommitAction InventoryAuthorityRuntime::Staged(CommitCheck check, std::function<void()> apply) {
    return StagedAction{std::move(check), std::move(apply)};
}

// Recovers the pair by asking the stored callable for its exact type, so it recognises only
// actions made by Staged.
InventoryAuthorityRuntime::CommitStages InventoryAuthorityRuntime::Stages(const AuthorityCommitAction& action) {
    if (const auto* staged = action.target<StagedAction>()) {
        return {staged->Check, staged->Apply};
    }
    // An action of another type becomes all Apply with no Check. Inside a Join, anything it tests
    // is tested only after the other parts' checks, and perhaps after some of their changes.
    return {nullptr, action};
}

// Runs the checks in order; the first one that throws stops the second.
InventoryAuthorityRuntime::CommitCheck InventoryAuthorityRuntime::Both(CommitCheck first, CommitCheck second) {
    if (!first || !second) {
        // With one check empty the other is returned as it is, and with both empty the result is
        // empty too, which callers of a stage already test for.
        return first ? first : second;
    }
    return [first = std::move(first), second = std::move(second)] {
        first();
        second();
    };
}

InventoryAuthorityRuntime::CommitCheck InventoryAuthorityRuntime::BoxUnchanged(std::string boxId,
                                                                               std::uint32_t revision) const {
    // The closure keeps the id and revision by value and looks the box up again at commit, because
    // a reference into _boxes taken while planning could be gone by then. It also holds this, so
    // it must not run after the runtime is destroyed.
    return [this, boxId = std::move(boxId), revision] {
        const auto box = _boxes.find(boxId);
        // A removed box counts as changed, the same as one whose revision moved on.
        if (box == _boxes.end() || box->second.Revision != revision) {
            throw AuthorityStalePlanError("Inventory box changed since its plan.");
        }
    };
}

InventoryAuthorityRuntime::CommitCheck InventoryAuthorityRuntime::ToolUnchanged(std::string toolId,
                                                                                std::uint32_t revision) const {
    return [this, toolId = std::move(toolId), revision] {
        const auto tool = _worldCarryables.find(toolId);
        if (tool == _worldCarryables.end() || tool->second.Revision != revision) {
            throw AuthorityStalePlanError("Inventory tool changed since its plan.");
        }
    };
}

InventoryAuthorityRuntime::CommitCheck InventoryAuthorityRuntime::CarryUnchanged(std::string playerId,
                                                                                 std::uint32_t revision) const {
    return [this, playerId = std::move(playerId), revision] {
        // The slot is read through GetCarry, so there is no separate case here for a player
        // without an entry.
        if (GetCarry(playerId).Revision != revision) {
            throw AuthorityStalePlanError("Inventory carry slot changed since its plan.");
        }
    };
}

InventoryAuthorityRuntime::CommitCheck InventoryAuthorityRuntime::LaneUnchanged(std::string shelfId, std::size_t index,
                                                                                std::string laneId,
                                                                                std::uint32_t revision) const {
    // A lane is addressed by its position in the shelf, so the position alone does not prove
    // identity. The lane id is compared as well, in case the shelf now holds another lane at that
    // index.
    return [this, shelfId = std::move(shelfId), index, laneId = std::move(laneId), revision] {
        const auto shelf = _shelves.find(shelfId);
        // The order of these tests matters: the shelf must exist and the index be in range before
        // Lanes is indexed.
        if (shelf == _shelves.end() || index >= shelf->second.Lanes.size() ||
            shelf->second.Lanes[index].LaneId != laneId || shelf->second.Lanes[index].Revision != revision) {
            throw AuthorityStalePlanError("Inventory lane changed since its plan.");
        }
    };
}

InventoryAuthorityRuntime::CommitCheck InventoryAuthorityRuntime::SlotStillFree(std::string slotId,
                                                                                std::string boxId) const {
    // No revision is compared here. The question asked is again SlotAvailable, so unrelated
    // changes to other boxes do not make the plan stale.
    return [this, slotId = std::move(slotId), boxId = std::move(boxId)] {
        if (!SlotAvailable(slotId, boxId)) {
            throw AuthorityStalePlanError("Box storage slot was taken since its plan.");
        }
    };
}

AuthorityCommandPlan InventoryAuthorityRuntime::Invalid() {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::InvalidPayload, "Inventory request is invalid.");
}

// Carries the same rejection kind as Invalid, so only the text tells the two apart.
AuthorityCommandPlan InventoryAuthorityRuntime::InvalidEntity() {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::InvalidPayload, "Inventory entity does not exist.");
}

AuthorityCommandPlan InventoryAuthorityRuntime::Conflict(std::string text) {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, std::move(text));
}

AuthorityCommandPlan InventoryAuthorityRuntime::Denied(std::string text) {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::PermissionDenied, std::move(text));
}

// The two overloads differ only in the type of the last argument. A bare std::nullopt there would
// be ambiguous, so pass a typed value.
InventoryCommitDto InventoryAuthorityRuntime::NewCommit(std::string requestId, InventoryOperationKind operation,
                                                        std::string actorId, std::optional<PlayerCarryStateDto> carry,
                                                        std::optional<ProductBoxStateDto> box) {
    InventoryCommitDto commit;
    commit.RequestId = std::move(requestId);
    commit.Operation = operation;
    commit.ActorPlayerId = std::move(actorId);
    commit.CarrySlot = std::move(carry);
    commit.Box = std::move(box);
    return commit;
}

InventoryCommitDto InventoryAuthorityRuntime::NewCommit(std::string requestId, InventoryOperationKind operation,
                                                        std::string actorId, std::optional<PlayerCarryStateDto> carry,
                                                        std::optional<NetworkCarryableStateDto> tool) {
    InventoryCommitDto commit;
    commit.RequestId = std::move(requestId);
    commit.Operation = operation;
    commit.ActorPlayerId = std::move(actorId);
    commit.CarrySlot = std::move(carry);
    commit.WorldCarryable = std::move(tool);
    return commit;
}

// Serialises the commit into the event and pairs it with the action. When the commit takes a box
// out of a delivery column, the action is wrapped so that the boxes above come down in the same
// commit.
AuthorityCommandPlan InventoryAuthorityRuntime::Accept(InventoryCommitDto commit,
                                                       Commands::AuthorityCommitAction action) {
    if (commit.Box && commit.RemovesBoxFromDeliveryStack()) {
        const auto current = _boxes.find(commit.Box->BoxEntityId);
        if (current != _boxes.end() && current->second.DeliveryColumn > 0) {
            // This must happen before the payload is written below, or the event would still show
            // the box in its old column.
            commit.Box->DeliveryColumn = 0;
            auto [check, apply] = Stages(action);
            // The check is passed on untouched and only the change is extended, so the result can
            // still be split by Stages. The box is captured as it stood at planning, because its
            // old column and position are needed after the stored record has changed.
            action = Staged(std::move(check), [this, apply = std::move(apply), removed = current->second] {
                // The original change goes first. It may write a whole planned box that still
                // carries the old column, as PlanStoredBoxMove does, and would undo a column
                // cleared earlier. It may also erase the box, hence the new lookup.
                if (apply) {
                    apply();
                }
                // The stored record leaves the stack with the committed one.
                if (const auto taken = _boxes.find(removed.BoxEntityId); taken != _boxes.end()) {
                    taken->second.DeliveryColumn = 0;
                }
                // Compares with the captured copy, since the stored record has already left the
                // column. Each box above drops by exactly one layer, and its physics state is
                // applied along with it.
                for (auto& [id, box] : _boxes) {
                    if (id != removed.BoxEntityId && box.IsAbove(removed)) {
                        auto position = box.Position();
                        position.Y -= ProductBoxStateDto::LayerHeight;
                        box.SetPosition(position);
                        _physics->ApplyReliableState(*box.Physics);
                    }
                }
            });
        }
    }
    Networking::Protocol::DomainEventRecord event;
    event.TypeId = InventoryWireContract::CommitEventTypeId;
    event.SchemaVersion = InventoryWireContract::SchemaVersion;
    event.Payload = Networking::Protocol::Mapping::ToJsonText(commit);
    return AuthorityCommandPlan::Accept(std::move(action), {std::move(event)});
}

// Merges plans into one that commits as a whole. Rejected parts are not filtered out here, so
// callers must pass accepted plans only.
AuthorityCommandPlan InventoryAuthorityRuntime::Join(std::vector<AuthorityCommandPlan> parts) {
    std::vector<CommitStages> stages;
    std::vector<Networking::Protocol::DomainEventRecord> events;
    for (const auto& part : parts) {
        // A part without a mutation adds no stage, but its events are still kept, in the order of
        // the parts.
        if (!part.IsNoMutation() && part.Commit()) {
            stages.push_back(Stages(part.Commit()));
        }
        events.insert(events.end(), part.Events().begin(), part.Events().end());
    }
    // The parts change different records, so every check can run before the first change.
    auto shared = std::make_shared<const std::vector<CommitStages>>(std::move(stages));
    // Both closures share one immutable list of stages, so copying the joined action does not copy
    // the stages.
    auto check = [shared] {
        for (const auto& stage : *shared) {
            if (stage.Check) {
                stage.Check();
            }
        }
    };
    // Changes run in the order of the parts and are not rolled back, so a reason to refuse belongs
    // in a Check.
    auto apply = [shared] {
        for (const auto& stage : *shared) {
            if (stage.Apply) {
                stage.Apply();
            }
        }
    };
    // The result is staged again, which lets a joined plan be wrapped or joined once more without
    // losing its checks.
    return AuthorityCommandPlan::Accept(Staged(std::move(check), std::move(apply)), std::move(events));
}

// Plans moving a box to a storage slot. It does not test whether the slot is occupied: when a cart
// column closes up, the target may still be held by a box that leaves in the same Join, and all
// checks run before that change.
AuthorityCommandPlan InventoryAuthorityRuntime::PlanStoredBoxMove(
    std::string_view actorId, const ProductBoxStateDto& box, std::string_view slotId,
    const std::optional<BoxStorageSlot>& slot, InventoryOperationKind operation, std::optional<std::string> requestId) {
    // The slot's rotation is normalised first; a slot whose rotation cannot be normalised is
    // treated like a missing one.
    const auto rotation = slot ? TryNormalize(slot->Rotation) : std::nullopt;
    if (!slot || !Finite(slot->Position) || !rotation) {
        return Conflict("货箱格位不存在。");
    }
    std::optional<Shared::PhysicsStateDto> next;
    Multiplayer::Physics::NetworkPhysicsValidationError error{};
    // The revision must have room for one more step before it is raised below.
    if (!CanIncrement({box.Revision}) ||
        !_physics->TryPlanAuthorityTransfer(
            box.BoxEntityId, box.PhysicsOwnershipEpoch(), "",
            Shared::PhysicsPositionDto{slot->Position.X, slot->Position.Y, slot->Position.Z},
            Shared::PhysicsRotationDto{rotation->X, rotation->Y, rotation->Z, rotation->W}, next, error)) {
        return Conflict("货箱状态已变化。");
    }
    ProductBoxStateDto moved = box;
    moved.Physics = next;
    moved.BoxStorageSlotId = std::string(slotId);
    moved.Revision = box.Revision + 1;
    // Moves that follow from another request have no id of their own and get a random one.
    auto commit = NewCommit(requestId ? std::move(*requestId) : Crypto::NewRandomHexId128(), operation,
                            std::string(actorId), std::nullopt, moved);
    return Accept(std::move(commit), Staged(BoxUnchanged(box.BoxEntityId, box.Revision), [this, moved] {
                      _boxes.insert_or_assign(moved.BoxEntityId, moved);
                      _physics->ApplyReliableState(*moved.Physics);
                  }));
}

// Extends a plan that empties a cart slot with moves that close the gap. If one move cannot be
// planned, its rejection is returned and the removal is refused with it.
AuthorityCommandPlan InventoryAuthorityRuntime::LowerCartColumnAfterRemoval(std::string_view actorId,
                                                                            std::int32_t vacatedCartIndex,
                                                                            AuthorityCommandPlan removal) {
    // A negative index means no cart slot was vacated. A rejected removal passes through
    // unchanged.
    if (vacatedCartIndex < 0 || !removal.Accepted()) {
        return removal;
    }
    std::vector<AuthorityCommandPlan> parts;
    std::int32_t vacated = vacatedCartIndex;
    // Slots of one column are two indices apart. With slot 0 vacated and boxes in 2 and 4, the box
    // in 2 goes to 0 and the one in 4 goes to 2.
    for (std::int32_t index = vacatedCartIndex + 2; index < InventoryWireContract::CartSlotCount; index += 2) {
        const std::string slotId = InventoryWireContract::CartSlot(index);
        const ProductBoxStateDto* above = nullptr;
        for (const auto& [id, box] : _boxes) {
            if (box.BoxStorageSlotId == slotId) {
                above = &box;
                break;
            }
        }
        if (above == nullptr) {
            // An empty slot leaves the target where it was. With slot 2 empty, the box in 4 goes
            // straight to 0.
            continue;
        }
        const std::string target = InventoryWireContract::CartSlot(vacated);
        const auto slot = TryStorageSlot(target, false);
        if (!slot) {
            return Conflict("手推车格位不可用。");
        }
        auto move =
            PlanStoredBoxMove(actorId, *above, target, slot, InventoryOperationKind::StorageBoxMoved, std::nullopt);
        if (!move.Accepted()) {
            return move;
        }
        parts.push_back(std::move(move));
        vacated += 2;
    }
    if (parts.empty()) {
        return removal;
    }
    // The removal stays first, so its change and event come before those of the boxes that move
    // into the space.
    parts.insert(parts.begin(), std::move(removal));
    return Join(std::move(parts));
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
