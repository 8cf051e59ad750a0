// How replica changes reach the scene: snapshots, commits, spawned and removed
// boxes, the reliable ownership of boxes and tools, and the carry proxies.

#include <algorithm>
#include <cmath>
#include <utility>

#include "presentation/audio/audio_services.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/inventory/shared/product_definition.hpp"
#include "features/inventory/scene/inventory_scene_binding.hpp"
#include "features/inventory/view/boxes/network_carryable_entity.hpp"
#include "features/inventory/view/boxes/product_box_entity.hpp"
#include "presentation/multiplayer_scene/network_physics_body.hpp"
#include "presentation/multiplayer_scene/network_spawner.hpp"
#include "engine/render/renderer.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

namespace {

using InventoryShared::InventoryOperationKind;
using Multiplayer::Physics::NetworkPhysicsBodyRole;
using Multiplayer::Scene::NetworkEntity;

// The defaults, origin and identity rotation, are what a carryable gets when its replicated state
// lacks a usable position or rotation.
struct ReliablePose {
    Engine::Vec3 Position{0.0f};
    Engine::Quat Rotation = Engine::IdentityRotation();
};

// Position and rotation fall back separately: a state with a rotation but no position yields the
// origin with that rotation, and no state at all yields the plain defaults.
ReliablePose PoseOf(const std::optional<InventoryShared::PhysicsStateDto>& physics) {
    ReliablePose pose;
    if (!physics) {
        return pose;
    }
    if (physics->Position) {
        pose.Position = {physics->Position->X, physics->Position->Y, physics->Position->Z};
    }
    if (physics->Rotation) {
        // The quaternion is built with W first, so the order of these four arguments matters.
        Engine::Quat rotation{physics->Rotation->W, physics->Rotation->X, physics->Rotation->Y, physics->Rotation->Z};
        float length = std::sqrt(rotation.w * rotation.w + rotation.x * rotation.x + rotation.y * rotation.y +
                                 rotation.z * rotation.z);
        // Normalises by dividing by the length, so (w 0, x 0, y 0, z 2) has length 2 and becomes
        // (0, 0, 0, 1). An all-zero rotation would divide by zero, and a NaN or infinite component
        // gives a length that is not finite; both keep the identity rotation instead.
        if (std::isfinite(length) && length >= 1e-6f) {
            pose.Rotation =
                Engine::Quat{rotation.w / length, rotation.x / length, rotation.y / length, rotation.z / length};
        }
    }
    return pose;
}

// The body becomes unavailable at the pose, unless it already is at this epoch and nothing forces it.
void EnterUnavailable(Multiplayer::Physics::NetworkPhysicsBody& body, Engine::Vec3 position, Engine::Quat rotation,
                      std::uint32_t epoch, bool forced) {
    // A body that is already unavailable at this epoch keeps the pose it had, even if the one
    // passed in differs; only a forced call or a new epoch moves it.
    if (!forced && body.Role() == NetworkPhysicsBodyRole::Unavailable && body.AuthorityEpoch() == epoch) {
        return;
    }
    body.EnterUnavailable(position, rotation, epoch);
}

// Puts the carryable into the local player's hand; false when there is no slot or it refuses (try again later).
bool TakeIntoLocalHand(Features::Interaction::PlayerCarrySlot* slot, Features::Interaction::CarryableEntity& carryable,
                       const ReliablePose& pose) {
    // Both callers answer false by marking the item dirty again, so a slot that appears later
    // still receives it.
    if (slot == nullptr) {
        return false;
    }
    // An item already in the hand counts as success, which makes repeated calls for the same carry
    // harmless.
    if (slot->HeldEntity() != &carryable) {
        // An item that was hidden or held elsewhere is first made available at its reliable pose,
        // and only then offered to the slot. If the slot refuses, it stays available until the
        // retry.
        if (!carryable.IsAvailable()) {
            carryable.ApplyAuthoritativeAvailable(pose.Position, pose.Rotation);
        }
        if (!slot->ApplyAuthoritativeCarry(&carryable)) {
            return false;
        }
    }
    return true;
}

// A carryable lying free in the world: dropped from the local hand or made available at its pose, and its body
// given the reliable state when its role or epoch changed.
void PresentFreeInWorld(Multiplayer::Physics::NetworkPhysicsBody& body,
                        Features::Interaction::CarryableEntity& carryable,
                        Features::Interaction::PlayerCarrySlot* slot, const ReliablePose& pose,
                        const std::optional<InventoryShared::PhysicsStateDto>& physics, const std::string& owner,
                        const std::string& localPlayerId, std::uint32_t epoch, bool forced) {
    // An empty owner means the body has come to rest and nobody simulates it. With local player
    // "p1", owner "p1" gives the dynamic role and owner "p2" the observer role.
    const auto desired = owner.empty()                 ? NetworkPhysicsBodyRole::SettledKinematic
                         : owner == localPlayerId      ? NetworkPhysicsBodyRole::LocalAuthorityDynamic
                                                       : NetworkPhysicsBodyRole::ObserverKinematic;
    // Worked out before the carryable is dropped or made available, so it compares the body as it
    // was on entry.
    const bool changed = forced || desired != body.Role() || body.AuthorityEpoch() != epoch;
    // A drop from the local hand goes on to the reliable state below even when role and epoch
    // match.
    if (slot != nullptr && slot->HeldEntity() == &carryable) {
        slot->ApplyAuthoritativeDrop(&carryable, pose.Position, pose.Rotation);
    } else {
        // With nothing changed and the item already lying free, the body is left alone. Otherwise
        // each commit that merely alters a box's contents would pull it back to the last reliable
        // pose.
        if (!changed && carryable.IsAvailable()) {
            return;
        }
        carryable.ApplyAuthoritativeAvailable(pose.Position, pose.Rotation);
        // The carryable was unavailable but the body's role and epoch already match, so restoring
        // it at the pose is enough.
        if (!changed) {
            return;
        }
    }
    if (physics) {
        body.ApplyReliableState(*physics, localPlayerId, true, true);
    }
}

// A box is free only when it sits in no cart slot (CartIndex is negative) and no player, employee
// or drone holds it. Any one of these sends ApplyBoxOwnership down its hidden, unavailable path.
bool IsFreeInWorld(const InventoryShared::ProductBoxStateDto& box) {
    return InventoryShared::InventoryWireContract::CartIndex(box.BoxStorageSlotId) < 0 && box.HeldByPlayerId.empty() &&
           box.HeldByEmployeeId.empty() && box.HeldByDroneId.empty();
}

// Switches the renderers instead of the object's active flag, so a tool that is drawn by a proxy
// can stay active.
void SetRenderersVisible(Engine::SceneObject& object, bool visible) {
    for (auto* renderer : object.GetComponentsInChildren<Engine::Renderer>(true)) {
        renderer->SetEnabled(visible);
    }
}

// The result points into the snapshot passed in, so it must not outlive that snapshot or a change
// to its box list. An unknown id gives null.
const InventoryShared::ProductBoxStateDto* FindBox(const InventoryShared::InventorySnapshotDto& snapshot,
                                                   std::string_view id) {
    for (const auto& box : snapshot.Boxes) {
        if (box.BoxEntityId == id) {
            return &box;
        }
    }
    return nullptr;
}

}  // namespace

// Rebuilds the scene from the whole replica: drops boxes that are gone, adds missing ones, then
// refreshes contents and lanes. Poses and ownership are only marked dirty here;
// ApplyReliableOwnershipChanges applies them later.
void InventorySceneBinding::ApplySnapshot() {
    if (_disposed) {
        return;
    }
    auto snapshot = _source->Capture();
    _physicsReset.Raise();
    for (const auto& [id, bin] : _trashBins) {
        if (auto* live = bin.Get(); live != nullptr) {
            live->StopDisposalEffects();
        }
    }
    std::set<std::string, std::less<>> held;
    for (const auto& box : snapshot.Boxes) {
        held.insert(box.BoxEntityId);
    }
    // RemoveBox erases from _boxes, so a loop running directly over that map would lose its
    // iterator.
    for (const auto& id : BoundBoxIds()) {
        if (!held.contains(id)) {
            RemoveBox(id);
        }
    }
    // Tracking starts again from nothing, so boxes that have left the delivery stack since the
    // last snapshot do not linger in it.
    if (_stackViews != nullptr) {
        _stackViews->Clear();
    }
    for (const auto& box : snapshot.Boxes) {
        // A box in a delivery column is handed to the stack views and gets no entity here. Without
        // stack views, stacked boxes become ordinary entities too.
        if (box.DeliveryColumn > 0 && _stackViews != nullptr) {
            _stackViews->Track(box, false);
        } else {
            EnsureBoxEntity(&box);
        }
    }
    // Runs after the spawning loop so that new boxes are included. Boxes known only to the stack
    // views have no entity and are skipped.
    for (const auto& box : snapshot.Boxes) {
        auto* entity = TryGetBox(box.BoxEntityId);
        if (entity == nullptr) {
            continue;
        }
        // The layout is invalidated before ConfigureBox sets the contents, so the box is laid out
        // afresh even if its numbers are the same as before.
        if (auto* presentation = entity->Presentation(); presentation != nullptr) {
            presentation->InvalidateLayout();
        }
        ConfigureBox(box);
        // Forced, because after a snapshot the reliable pose must win even where role and epoch
        // happen to match.
        MarkBoxDirty(box.BoxEntityId, true);
    }
    for (const auto& tool : snapshot.WorldCarryables) {
        _dirtyWorldCarryables.insert(tool.EntityId);
        _forceReliablePoseCarryables.insert(tool.EntityId);
    }
    for (const auto& shelf : snapshot.Shelves) {
        for (const auto& lane : shelf.Lanes) {
            if (auto* bound = TryGetLane(shelf.ShelfEntityId, lane.LaneId); bound != nullptr) {
                bound->InvalidateLayout();
                bound->ApplyNetworkState(lane);
            }
        }
    }
    _remoteCarryDirty = true;
}

// Applies one change in a fixed order: entities are created or removed first, contents and lanes
// next, and ownership is left as dirty marks. The later steps look entities up by id, so a box
// that is spawned in step 1 is already there for them.
void InventorySceneBinding::HandleCommit(const InventoryShared::InventoryCommitDto& commit) {
    if (_disposed) {
        return;
    }
    const auto* box = commit.Box ? &*commit.Box : nullptr;
    // 1. Boxes entering or leaving the delivery stack.
    if (box != nullptr) {
        if (commit.Operation == InventoryOperationKind::BoxCreated) {
            if (box->DeliveryColumn > 0 && _stackViews != nullptr) {
                _stackViews->Track(*box, true);
            } else {
                EnsureBoxEntity(box);
            }
        } else if (box->DeliveryColumn == 0 && _stackViews != nullptr && _stackViews->Remove(box->BoxEntityId)) {
            EnsureBoxEntity(box);
        }
    }
    // 2. Boxes lowered in their column.
    for (const auto& id : commit.LoweredBoxes) {
        if (_stackViews != nullptr) {
            _stackViews->Lower(id, _engine.Time().UnscaledTime());
        }
        // The commit carries only ids for lowered boxes, so the new state is read from the source.
        InventoryShared::ProductBoxStateDto lowered;
        auto* entity = TryGetBox(id);
        if (entity != nullptr && _source->TryGetBox(id, lowered)) {
            // Must be read before ApplyBoxOwnership moves the entity. A box going from height 1.2
            // to 0.8 then animates a fall of 0.4.
            float before = entity->GetTransform().Position().y;
            // The empty carry state rules out the local-hand branch, and the force flag moves the
            // box although its role and epoch may not have changed.
            ApplyBoxOwnership(lowered, {}, true);
            entity->AnimateStackFall(before - PoseOf(lowered.Physics).Position.y);
        }
    }
    // 3. Disposals.
    if (commit.Operation == InventoryOperationKind::BoxDisposed ||
        commit.Operation == InventoryOperationKind::EmployeeBoxDisposed ||
        commit.Operation == InventoryOperationKind::CartEmptyBoxesDisposed) {
        // The list of removed ids takes precedence; the single id is used only when there is no
        // list.
        if (commit.RemovedBoxEntityIds) {
            for (const auto& id : *commit.RemovedBoxEntityIds) {
                RemoveBox(id);
            }
        } else if (commit.RemovedBoxEntityId) {
            RemoveBox(*commit.RemovedBoxEntityId);
        }
        if (commit.DisposalBinEntityId) {
            if (auto* bin = TryGetTrashBin(*commit.DisposalBinEntityId); bin != nullptr) {
                bin->PlayDisposalEffect();
            }
        }
    }
    // 4 to 6. Shelves and lanes, restocks, everything else.
    bool handled = false;
    switch (commit.Operation) {
        case InventoryOperationKind::CustomerTake:
        case InventoryOperationKind::TheftReturned:
        case InventoryOperationKind::ReturnToBox:
        case InventoryOperationKind::LaneLabelCleared:
            if (commit.Lane && TryGetLane(commit.ShelfEntityId, commit.Lane->LaneId) != nullptr) {
                ApplyLane(commit.ShelfEntityId, *commit.Lane);
                if (box != nullptr) {
                    ConfigureBox(*box);
                }
                handled = true;
            }
            break;
        case InventoryOperationKind::ShelfCreated:
        case InventoryOperationKind::ShelfMoved:
            if (commit.Shelf) {
                for (const auto& lane : commit.Shelf->Lanes) {
                    ApplyLane(commit.Shelf->ShelfEntityId, lane);
                }
                handled = true;
            }
            break;
        // The full rebuild replaces all remaining steps. It sets the dirty marks itself, so
        // returning here loses none.
        case InventoryOperationKind::ShelfCapacityUpgraded:
            ApplySnapshot();
            return;
        default:
            break;
    }
    if (!handled) {
        if (commit.Operation == InventoryOperationKind::Restock ||
            commit.Operation == InventoryOperationKind::EmployeeRestock) {
            // ApplyRestock updates both box and lane. When it cannot find one of them, the box's
            // own count is still brought up to date.
            if (!ApplyRestock(commit) && box != nullptr) {
                ConfigureBox(*box);
            }
        } else if (box != nullptr) {
            ConfigureBox(*box);
        }
    }
    // 7. Ownership and carry proxies follow at the next tick.
    if (box != nullptr && box->DeliveryColumn > 0 && TryGetBox(box->BoxEntityId) == nullptr) {
        return;
    }
    if (box != nullptr && !box->BoxEntityId.empty()) {
        // Not forced, so a box lying free is moved only if its role or epoch changed. A force
        // request already pending for this id is kept, since marking never clears one.
        MarkBoxDirty(box->BoxEntityId, false);
    }
    if (commit.WorldCarryable && !commit.WorldCarryable->EntityId.empty()) {
        _dirtyWorldCarryables.insert(commit.WorldCarryable->EntityId);
    }
    _remoteCarryDirty = true;
}

void InventorySceneBinding::ApplyLane(const std::string& shelfEntityId,
                                      const InventoryShared::ShelfLaneStateDto& lane) {
    if (auto* bound = TryGetLane(shelfEntityId, lane.LaneId); bound != nullptr) {
        bound->ApplyNetworkState(lane);
    }
}

// Moves restocked units to the lane in one of two ways, depending on whether the box is being
// carried. Returns false, with nothing changed, if box or lane is missing from the commit or not
// bound in the scene.
bool InventorySceneBinding::ApplyRestock(const InventoryShared::InventoryCommitDto& commit) {
    if (!commit.Box || !commit.Lane) {
        return false;
    }
    auto* entity = TryGetBox(commit.Box->BoxEntityId);
    auto* lane = TryGetLane(commit.ShelfEntityId, commit.Lane->LaneId);
    if (entity == nullptr || lane == nullptr) {
        return false;
    }
    const auto& box = *commit.Box;
    auto landed = CreateLandingFeedback(commit);
    std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
    // ApplyBoxOwnership hides the world view of a box in someone's hands, so its units cannot be
    // seen leaving the entity itself.
    bool carried = !box.HeldByEmployeeId.empty() || !box.HeldByPlayerId.empty();
    if (carried && entity->TryGetProduct(product) && product) {
        std::vector<Engine::ObjectRef<Engine::SceneObject>> flying;
        InventoryRestockPrediction prediction;
        // Only the existence of a prediction matters here, not its contents. With none for this
        // request, units are detached from the carrier's proxy and flown to the shelf; with one,
        // the list stays empty and the request and actor ids go to the lane.
        if (!_source->TryGetStockingPrediction(commit.RequestId, commit.ActorPlayerId, prediction) && _remoteProxies) {
            flying = _remoteProxies->DetachUnitsForTransfer(box.HeldByPlayerId, commit.TransferredQuantity);
        }
        ConfigureBox(box);
        lane->ApplyCommittedRestockPresentation(*product, *commit.Lane, commit.TransferredQuantity, std::move(flying),
                                                std::move(landed), commit.RequestId, commit.ActorPlayerId);
        return true;
    }
    // Also reached when a carried box has no resolvable product; the lane then works from the
    // entity and the new box state.
    lane->ApplyCommittedRestock(*entity, box, *commit.Lane, commit.TransferredQuantity, std::move(landed),
                                commit.RequestId, commit.ActorPlayerId);
    return true;
}

// Gives an empty callback unless the local player did the restocking, at least one unit moved, and
// both audio and source are ready. Restocks by employees or other players therefore make no sound
// through this path.
ISceneShelfLane::UnitLanded InventorySceneBinding::CreateLandingFeedback(
    const InventoryShared::InventoryCommitDto& commit) {
    if (_audio == nullptr || !_source->IsReady() || commit.Operation != InventoryOperationKind::Restock ||
        commit.ActorPlayerId != _source->LocalPlayerId() || commit.TransferredQuantity < 1) {
        return {};
    }
    // The callback can run after this binding is gone, so it holds a weak reference to the alive
    // flag beside the raw this pointer.
    std::weak_ptr<bool> alive = _alive;
    auto generation = _audioGeneration;
    return [this, alive, generation] {
        auto live = alive.lock();
        // The order of the tests matters: the alive flag comes first, and the short circuit keeps
        // members from being read through a dead this. A changed audio generation silences
        // callbacks made before the change.
        if (!live || !*live || _disposed || generation != _audioGeneration || !_source->IsReady() ||
            _audio == nullptr) {
            return;
        }
        Audio::AudioPlaybackExtensions::PlaySound(_audio, std::string(RestockUnitSound), RestockUnitVolume);
    };
}

void InventorySceneBinding::ConfigureBox(const InventoryShared::ProductBoxStateDto& box) {
    auto* entity = TryGetBox(box.BoxEntityId);
    if (entity == nullptr) {
        return;
    }
    // A capacity of at least 1 keeps the clamp range valid. Capacity 10 with 12 remaining shows
    // 10, capacity 0 with 3 remaining shows 1 of 1, and a negative remainder shows 0.
    auto capacity = std::max(1, box.Capacity);
    entity->ConfigureState(std::clamp(box.RemainingQuantity, 0, capacity), capacity, box.IsOpen);
}

// Force is only ever added here. A later unforced mark does not cancel it; it lasts until the box
// is processed or removed.
void InventorySceneBinding::MarkBoxDirty(const std::string& id, bool force) {
    _dirtyOwnershipBoxes.insert(id);
    if (force) {
        _forceReliablePoseBoxes.insert(id);
    }
}

// Does nothing for a box that is already bound, so callers may repeat it freely. A failure after
// spawning is rolled back and rethrown, leaving no half-registered box.
void InventorySceneBinding::EnsureBoxEntity(const InventoryShared::ProductBoxStateDto* box) {
    if (box == nullptr || _boxes.contains(box->BoxEntityId)) {
        return;
    }
    if (!_deliverySpawner) {
        throw Foundation::InvalidOperationError("A replicated delivery requires InventoryDeliverySceneSettings.");
    }
    const auto& id = box->BoxEntityId;
    auto pose = PoseOf(box->Physics);
    auto* root = _deliveryRoot.Get();
    auto& entity = _deliverySpawner->SpawnDynamic(id, DeliveryPrefabId, pose.Position, pose.Rotation,
                                                  root != nullptr ? &root->GetTransform() : nullptr);
    try {
        auto& object = entity.Object();
        auto* boxEntity = object.GetComponent<BoxEntity>();
        auto* body = object.GetComponent<PhysicsBody>();
        if (boxEntity == nullptr || body == nullptr || boxEntity->Carryable() == nullptr) {
            throw Foundation::InvalidOperationError(
                "Delivery prefab requires a box and OwnerSimulated network physics.");
        }
        // The carryable gets the same id that keys _boxes, because ApplyReliableOwnershipChanges
        // looks up the held item's id in that map.
        boxEntity->Carryable()->ConfigureIdentity(id, Features::Interaction::CarryableKind::ProductBox, box->ProductId);
        boxEntity->SetNetworkRuntime(_source.get());
        auto capacity = std::max(1, box->Capacity);
        boxEntity->ConfigureState(std::clamp(box->RemainingQuantity, 0, capacity), capacity, box->IsOpen);
        _boxes.emplace(id, Engine::ObjectRef<BoxEntity>(boxEntity));
        _physics.emplace(id, Engine::ObjectRef<PhysicsBody>(body));
        // Membership here makes RemoveBox return the box to the spawner instead of destroying its
        // object directly.
        _dynamicBoxIds.insert(id);
        AddPhysicsId(id);
        // Only the force mark is set, not the dirty mark. It takes effect the next time the box is
        // marked dirty, which ApplySnapshot and HandleCommit do themselves.
        _forceReliablePoseBoxes.insert(id);
    } catch (...) {
        // Erasing an id that was never added does nothing, so the same cleanup fits a failure at
        // any point after the spawn.
        _boxes.erase(id);
        _physics.erase(id);
        _dynamicBoxIds.erase(id);
        RemovePhysicsId(id);
        _deliverySpawner->Despawn(id);
        throw;
    }
}

// Gives a stacked box a real entity on demand and places it at once, without waiting for the dirty
// pass. The empty carry state means it is never put into the local hand from here.
void InventorySceneBinding::ShowDetailedStack(const InventoryShared::ProductBoxStateDto& box) {
    if (_disposed) {
        return;
    }
    EnsureBoxEntity(&box);
    ApplyBoxOwnership(box, {}, true);
}

// Releases only if the slot holds exactly this item, so removing or hiding one carryable never
// empties a hand that holds another.
void InventorySceneBinding::ReleaseFromCarrySlot(Features::Interaction::CarryableEntity* carryable) {
    auto* slot = _carrySlot.Get();
    if (slot != nullptr && carryable != nullptr && slot->HeldEntity() == carryable) {
        slot->ApplyAuthoritativeRelease(carryable);
    }
}

void InventorySceneBinding::RemoveDynamicBox(std::string_view boxEntityId) {
    auto spawned = _dynamicBoxIds.find(boxEntityId);
    if (spawned == _dynamicBoxIds.end()) {
        return;
    }
    // Copied before the erase, since the iterator's string dies with its node and the id is needed
    // for every lookup below.
    std::string id = *spawned;
    _dynamicBoxIds.erase(spawned);
    // Has to come before the erase from _boxes, because TryGetBox must still find the entity to
    // free the hand and detach the runtime.
    if (auto* entity = TryGetBox(id); entity != nullptr) {
        ReleaseFromCarrySlot(entity->Carryable());
        entity->SetNetworkRuntime(nullptr);
        entity->Object().SetActive(false);
    }
    _boxes.erase(id);
    _physics.erase(id);
    RemovePhysicsId(id);
    _dirtyOwnershipBoxes.erase(id);
    _forceReliablePoseBoxes.erase(id);
    if (_deliverySpawner) {
        _deliverySpawner->Despawn(id);
    }
}

// Spawned boxes go back through the spawner. Others are unregistered from the network and
// destroyed here. An unknown id changes no box, but the physics reset is still raised and the
// proxies are still rebuilt.
void InventorySceneBinding::RemoveBox(std::string_view boxEntityId) {
    if (_dynamicBoxIds.contains(boxEntityId)) {
        RemoveDynamicBox(boxEntityId);
    } else if (auto found = _boxes.find(boxEntityId); found != _boxes.end()) {
        // A copy of the key, because the view passed in may refer to text owned by the entries
        // erased below.
        std::string id = found->first;
        if (auto* entity = found->second.Get(); entity != nullptr) {
            ReleaseFromCarrySlot(entity->Carryable());
            entity->SetNetworkRuntime(nullptr);
            if (auto* network = entity->Object().GetComponent<NetworkEntity>(); network != nullptr) {
                network->Unregister();
                // Drops this entity from the registered list, along with any entries whose object
                // has already died.
                std::erase_if(_registeredNetworkEntities, [network](const auto& registered) {
                    return registered.Get() == network || !registered.IsAlive();
                });
            }
            entity->Object().SetActive(false);
            entity->Object().Destroy();
        }
        _boxes.erase(id);
        _physics.erase(id);
        RemovePhysicsId(id);
        _dirtyOwnershipBoxes.erase(id);
        _forceReliablePoseBoxes.erase(id);
    }
    _physicsReset.Raise();
    _remoteCarryDirty = true;
}

// Works off the dirty marks in order: the local hand is emptied of anything it should no longer
// hold, then boxes, then tools, then the carry proxies. It returns at once when nothing is marked.
void InventorySceneBinding::ApplyReliableOwnershipChanges() {
    if (_dirtyOwnershipBoxes.empty() && _dirtyWorldCarryables.empty() && !_remoteCarryDirty) {
        return;
    }
    auto carry = _source->GetCarry(_source->LocalPlayerId());
    if (auto* slot = _carrySlot.Get(); slot != nullptr && slot->HeldEntity() != nullptr) {
        const auto& heldId = slot->HeldEntity()->EntityId();
        // Only items bound by this class are released; something else in the player's hand is left
        // there.
        bool bound = _boxes.contains(heldId) || _worldCarryables.contains(heldId);
        if (bound && heldId != carry.HeldEntityId) {
            slot->ApplyAuthoritativeRelease(slot->HeldEntity());
        }
    }
    // The set is swapped out before the loop because ApplyBoxOwnership may mark a box dirty again.
    // That mark lands in the new empty set and waits for the next call, rather than changing the
    // set being walked.
    auto boxes = std::exchange(_dirtyOwnershipBoxes, {});
    for (const auto& id : boxes) {
        InventoryShared::ProductBoxStateDto box;
        // The box has left the replica, so its force mark goes too; otherwise it would apply to a
        // later box with the same id.
        if (!_source->TryGetBox(id, box)) {
            _forceReliablePoseBoxes.erase(id);
            continue;
        }
        // Consumed before the call, so that a failed take into the hand can set the mark again and
        // keep it for the retry.
        bool forced = _forceReliablePoseBoxes.erase(id) > 0;
        ApplyBoxOwnership(box, carry, forced);
    }
    auto tools = std::exchange(_dirtyWorldCarryables, {});
    for (const auto& id : tools) {
        InventoryShared::NetworkCarryableStateDto tool;
        if (!_source->TryGetWorldCarryable(id, tool)) {
            _forceReliablePoseCarryables.erase(id);
            continue;
        }
        bool forced = _forceReliablePoseCarryables.erase(id) > 0;
        ApplyToolOwnership(tool, carry, forced);
    }
    if (_remoteCarryDirty) {
        _remoteCarryDirty = false;
        RebuildCarryProxies(_source->State());
    }
}

// Picks one of three outcomes: in the local player's hand, free in the world, or held by someone
// else or stored in a cart. The last two also take the box out of the local hand if it is still
// there.
void InventorySceneBinding::ApplyBoxOwnership(const InventoryShared::ProductBoxStateDto& box,
                                              const InventoryShared::PlayerCarryStateDto& carry, bool forced) {
    auto* entity = TryGetBox(box.BoxEntityId);
    auto bodyFound = _physics.find(box.BoxEntityId);
    auto* body = bodyFound != _physics.end() ? bodyFound->second.Get() : nullptr;
    auto* carryable = entity != nullptr ? entity->Carryable() : nullptr;
    if (entity == nullptr || body == nullptr || carryable == nullptr) {
        return;
    }
    entity->SetDeliveryStack(box.DeliveryColumn > 0);
    auto pose = PoseOf(box.Physics);
    auto epoch = box.PhysicsOwnershipEpoch();
    auto* slot = _carrySlot.Get();
    // The empty test keeps an empty carry state, as the lowered-box and detailed-stack callers
    // pass, from matching a box.
    if (!carry.HeldEntityId.empty() && carry.HeldEntityId == box.BoxEntityId) {
        entity->SetWorldPresentationVisible(false);
        if (!TakeIntoLocalHand(slot, *carryable, pose)) {
            // The box is already hidden at this point. The mark brings it back on the next pass
            // with its force flag intact.
            MarkBoxDirty(box.BoxEntityId, forced);
            return;
        }
        // The body takes its current transform rather than the replicated pose, so the box is not
        // pulled out of the hand.
        const auto& transform = body->Object().GetTransform();
        EnterUnavailable(*body, transform.Position(), transform.Rotation(), epoch, forced);
        return;
    }
    if (IsFreeInWorld(box)) {
        entity->SetWorldPresentationVisible(true);
        PresentFreeInWorld(*body, *carryable, slot, pose, box.Physics, box.PhysicsOwnerPlayerId(),
                           _source->LocalPlayerId(), epoch, forced);
        return;
    }
    // Held elsewhere or in a cart: the entity is hidden and the body made unavailable at the
    // reliable pose, since a proxy or cart view draws the box instead.
    ReleaseFromCarrySlot(carryable);
    carryable->ApplyAuthoritativeUnavailable();
    entity->SetWorldPresentationVisible(false);
    EnterUnavailable(*body, pose.Position, pose.Rotation, epoch, forced);
}

void InventorySceneBinding::ApplyToolOwnership(const InventoryShared::NetworkCarryableStateDto& tool,
                                               const InventoryShared::PlayerCarryStateDto& carry, bool forced) {
    auto* entity = TryGetWorldCarryable(tool.EntityId);
    auto bodyFound = _physics.find(tool.EntityId);
    auto* body = bodyFound != _physics.end() ? bodyFound->second.Get() : nullptr;
    auto* carryable = entity != nullptr ? entity->Carryable() : nullptr;
    if (entity == nullptr || body == nullptr || carryable == nullptr) {
        return;
    }
    auto pose = PoseOf(tool.Physics);
    // A tool without physics state counts as epoch 0.
    auto epoch = tool.Physics ? tool.Physics->AuthorityEpoch : 0u;
    auto* slot = _carrySlot.Get();
    auto& object = entity->Object();
    // Puts the tool back for the next pass and keeps its force flag, which the caller has already
    // consumed.
    auto markAgain = [&] {
        _dirtyWorldCarryables.insert(tool.EntityId);
        if (forced) {
            _forceReliablePoseCarryables.insert(tool.EntityId);
        }
    };
    if (!carry.HeldEntityId.empty() && carry.HeldEntityId == tool.EntityId) {
        object.SetActive(true);
        // The local player's own proxy shows it where the local body has a carry socket; a first-person device
        // without one shows the tool itself where the hand holds it.
        Engine::Transform* ownSocket = nullptr;
        Features::Player::Client::RemoteCarryIk* ownIk = nullptr;
        const bool ownProxy = _players && _players->IsAlive() &&
                              _players->TryGetCarryBody(_source->LocalPlayerId(), ownSocket, ownIk) &&
                              ownSocket != nullptr;
        // Exactly one of the two is drawn: the tool's own renderers are off while the proxy can
        // show it, and on otherwise.
        SetRenderersVisible(object, !ownProxy);
        if (!TakeIntoLocalHand(slot, *carryable, pose)) {
            markAgain();
            return;
        }
        EnterUnavailable(*body, object.GetTransform().Position(), object.GetTransform().Rotation(), epoch, forced);
        return;
    }
    // Only a player can hold a tool here, so an empty player id is enough to treat it as free.
    if (tool.HeldByPlayerId.empty()) {
        SetRenderersVisible(object, true);
        PresentFreeInWorld(*body, *carryable, slot, pose, tool.Physics,
                           tool.Physics ? tool.Physics->SimulationOwnerPeerId : std::string(),
                           _source->LocalPlayerId(), epoch, forced);
        return;
    }
    ReleaseFromCarrySlot(carryable);
    carryable->ApplyAuthoritativeUnavailable();
    SetRenderersVisible(object, false);
    EnterUnavailable(*body, pose.Position, pose.Rotation, epoch, forced);
}

// Shows a proxy for each carrying player whose body has a socket, then hides the rest. The local
// player is included, so that the carry slot can be bound to the same proxy.
void InventorySceneBinding::RebuildCarryProxies(const InventoryShared::InventorySnapshotDto& snapshot) {
    if (!_players || !_players->IsAlive()) {
        return;
    }
    auto localId = _source->LocalPlayerId();
    auto prediction = _source->PendingStockingPrediction();
    std::set<std::string, std::less<>> showingBox;
    std::set<std::string, std::less<>> showingTool;
    for (const auto& carry : snapshot.CarrySlots) {
        if (carry.PlayerId.empty() || carry.HeldEntityId.empty()) {
            continue;
        }
        Engine::Transform* socket = nullptr;
        Features::Player::Client::RemoteCarryIk* carryIk = nullptr;
        if (!_players->TryGetCarryBody(carry.PlayerId, socket, carryIk) || socket == nullptr) {
            continue;
        }
        if (carry.HeldKind == InventoryShared::NetworkCarryableKind::ProductBox) {
            const auto* box = FindBox(snapshot, carry.HeldEntityId);
            // The carry slot and the box must agree on the holder. When they differ, the player is
            // left out of the set and the proxy is hidden below.
            if (box == nullptr || box->HeldByPlayerId != carry.PlayerId || !_remoteProxies) {
                continue;
            }
            const auto* shown = box;
            // The local player sees the predicted contents while a stocking request for this box
            // is pending; other players' boxes show the replicated state.
            if (carry.PlayerId == localId && prediction && prediction->Box.BoxEntityId == box->BoxEntityId) {
                shown = &prediction->Box;
            }
            if (_remoteProxies->Show(carry.PlayerId, socket, *shown, carryIk)) {
                showingBox.insert(carry.PlayerId);
            }
        } else if (carry.HeldKind == InventoryShared::NetworkCarryableKind::Tool) {
            auto tool = std::find_if(snapshot.WorldCarryables.begin(), snapshot.WorldCarryables.end(),
                                     [&](const auto& candidate) { return candidate.EntityId == carry.HeldEntityId; });
            auto* entity = TryGetWorldCarryable(carry.HeldEntityId);
            if (tool == snapshot.WorldCarryables.end() || tool->HeldByPlayerId != carry.PlayerId || entity == nullptr ||
                !_remoteCarryableProxies) {
                continue;
            }
            if (_remoteCarryableProxies->Show(carry.PlayerId, socket, entity, carryIk)) {
                showingTool.insert(carry.PlayerId);
            }
        }
    }
    // A player who switched from a box to a tool is missing from the box set, so the old box proxy
    // disappears here in the same pass.
    if (_remoteProxies) {
        _remoteProxies->HideExcept(showingBox);
    }
    if (_remoteCarryableProxies) {
        _remoteCarryableProxies->HideExcept(showingTool);
    }
    if (auto* slot = _carrySlot.Get(); slot != nullptr) {
        // A box proxy wins over a tool proxy. With neither, null is bound, so the slot does not
        // keep a proxy from an earlier carry.
        Engine::Transform* proxy = _remoteProxies ? _remoteProxies->GetPresentation(localId) : nullptr;
        if (proxy == nullptr && _remoteCarryableProxies) {
            proxy = _remoteCarryableProxies->GetPresentation(localId);
        }
        slot->BindPresentationProxy(proxy);
    }
}

// Finds where stocked units should visibly start: the box in the cart if there is one, else the
// local player's carried box proxy. May return null.
Engine::Transform* InventorySceneBinding::StockingSourcePresentation(std::string_view boxEntityId) const {
    // The cart lookup is an optional callback, so it is tested before being called.
    if (CartBoxPresentation) {
        if (auto* cart = CartBoxPresentation(boxEntityId); cart != nullptr) {
            return cart;
        }
    }
    return _remoteProxies ? _remoteProxies->GetPresentation(_source->LocalPlayerId()) : nullptr;
}

Features::Inventory::Client::ProductBoxEntity* InventorySceneBinding::CartStockingBox(
    std::string_view productId) const {
    auto boxId = _source->FindDrivenCartBox(productId);
    // Null either when the driven cart has no box for this product or when that box is not bound
    // in the scene.
    return boxId ? TryGetBox(*boxId) : nullptr;
}

}  // namespace Quorvane::Pellowick::Session::Inventory
