/*
 * Lets a player store a box in one rack slot or take it out, by sending requests to the inventory
 * runtime. Configure must come before Bind, which checks the id and both points and then
 * subscribes to commits and snapshots. Those events merely set a dirty flag; RefreshAvailability
 * re-reads the occupant, decides whether the slot is usable and switches the collider to match.
 * TryInteract works from that cached state, and sending a request does not change the occupant,
 * which waits for the runtime to report the result.
 */
#include "features/inventory/storage/box_storage_slot_target.hpp"

#include <algorithm>
#include <utility>

#include "core/crypto/random.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/inventory/view/boxes/product_box_entity.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
namespace {

// The slot refers to scene objects rather than transforms; TransformOf fetches the transform anew
// on each call and gives null once the object no longer resolves.
Engine::SceneObject* ObjectOf(Engine::Transform* transform) {
    return transform != nullptr ? &transform->Object() : nullptr;
}

Engine::Transform* TransformOf(const Engine::ObjectRef<Engine::SceneObject>& object) {
    auto* found = object.Get();
    return found != nullptr ? &found->GetTransform() : nullptr;
}

}  // namespace

void BoxStorageSlotTarget::SetSceneValues(Engine::Transform* anchor, Engine::Transform* access) {
    _sceneAnchor = ObjectOf(anchor);
    _sceneAccess = ObjectOf(access);
}

Engine::Transform* BoxStorageSlotTarget::SceneAnchor() const noexcept { return TransformOf(_sceneAnchor); }
Engine::Transform* BoxStorageSlotTarget::SceneAccess() const noexcept { return TransformOf(_sceneAccess); }
Engine::Transform* BoxStorageSlotTarget::Anchor() const noexcept { return TransformOf(_anchor); }
Engine::Transform* BoxStorageSlotTarget::Access() const noexcept { return TransformOf(_access); }

void BoxStorageSlotTarget::Configure(std::string_view slotId, Engine::Transform* anchor, Engine::Transform* access) {
    _slotId = std::string(slotId);
    _anchor = ObjectOf(anchor);
    _access = ObjectOf(access);
    if (auto* volume = Volume()) {
        volume->SetIsTrigger(true);
        volume->SetCenter(VolumeCenter());
        volume->SetSize(VolumeSize());
        // The collider stays off until a refresh finds the slot usable.
        volume->SetEnabled(false);
    }
    if (auto* target = Target()) {
        target->ConfigureMetadata(_slotId, SlotDisplayName, ConfiguredActionText, &GetTransform(), MaxDistance);
    }
}

std::optional<std::string> BoxStorageSlotTarget::StoredBoxEntityId() const {
    if (_occupant.has_value() && _occupant->IsInBoxStorage()) {
        return _occupant->BoxEntityId;
    }
    return std::nullopt;
}

void BoxStorageSlotTarget::Bind(std::shared_ptr<IStorageInventoryRuntime> runtime) {
    if (!Shared::InventoryWireContract::IsValidStableId(_slotId) || Anchor() == nullptr || Access() == nullptr) {
        throw Foundation::InvalidOperationError("Box storage slot requires explicit ID, anchor and access bindings.");
    }
    // A bad id or missing point throws before this, so an existing binding survives. A null
    // runtime throws after it, so Bind(nullptr) leaves the slot unbound.
    Unbind();
    if (runtime == nullptr) {
        throw Foundation::ArgumentNullError("runtime");
    }
    _runtime = std::move(runtime);
    // The handlers capture this, so the subscriptions must end before the component does;
    // OnDestroy sees to that through Unbind.
    _commitSubscription = _runtime->CommitApplied().Subscribe(
        [this](const Shared::InventoryCommitDto& commit) { OnCommitApplied(commit); });
    _snapshotSubscription = _runtime->SnapshotApplied().Subscribe([this] { _dirty = true; });
    // Boxes may already be in the runtime, so the first refresh has to read the slot without
    // waiting for an event.
    _dirty = true;
    _volume = Object().GetComponent<Engine::Physics::BoxCollider>();
    SetVolumeEnabled(false);
}

void BoxStorageSlotTarget::Unbind() {
    _commitSubscription.Reset();
    _snapshotSubscription.Reset();
    _runtime.reset();
    _available = false;
    // The old occupant stays readable until the next refresh, which finds no runtime and clears
    // it.
    _dirty = true;
    SetVolumeEnabled(false);
    SwitchHighlightOff();
}

void BoxStorageSlotTarget::OnCommitApplied(const Shared::InventoryCommitDto& commit) {
    if (commit.Box.has_value() && commit.Box->BoxStorageSlotId == _slotId) {
        _dirty = true;
        return;
    }
    if (!_occupant.has_value()) {
        return;
    }
    const std::string& occupant = _occupant->BoxEntityId;
    const auto& removed = commit.RemovedBoxEntityIds;
    // A box that moved out no longer names this slot, so the test above misses it and the
    // occupant's id has to be compared as well.
    if ((commit.Box.has_value() && commit.Box->BoxEntityId == occupant) || commit.RemovedBoxEntityId == occupant ||
        (removed.has_value() && std::find(removed->begin(), removed->end(), occupant) != removed->end())) {
        _dirty = true;
    }
}

void BoxStorageSlotTarget::RefreshAvailability(Interaction::PlayerCarrySlot* carrySlot,
                                               const Engine::Transform* player) {
    // However many events arrive between two refreshes, they cost one read of the runtime.
    if (_dirty) {
        _occupant = _runtime != nullptr ? _runtime->GetBoxInStorageSlot(_slotId) : std::nullopt;
        _dirty = false;
    }
    auto* anchor = Anchor();
    // The null tests must precede the calls and positions that rely on them. Reach is measured to
    // the anchor, not the access point, and includes the limit: 3.2 m is near enough, 3.3 m is
    // not.
    _available = _runtime != nullptr && IsActiveAndEnabled() && carrySlot != nullptr &&
                 carrySlot->IsActiveAndEnabled() && player != nullptr && anchor != nullptr &&
                 glm::distance(player->Position(), anchor->Position()) <= MaxDistance && CanTransfer(carrySlot);
    SetVolumeEnabled(_available);
    if (!_available) {
        SwitchHighlightOff();
    }
}

std::optional<std::string> BoxStorageSlotTarget::BoxToStore(Interaction::PlayerCarrySlot* carrySlot) const {
    if (carrySlot == nullptr) {
        return std::nullopt;
    }
    // Whatever is held settles the answer: a held tool yields nothing to store, even when the
    // driven cart has a box.
    if (auto* held = carrySlot->HeldEntity()) {
        // A carton of the scene, or a hand's stand-in carried under the name the host's carry record gives it.
        std::string id;
        if (auto* box = held->Object().GetComponent<ProductBoxEntity>()) {
            id = box->BoxEntityId();
        } else if (held->Kind() == Interaction::CarryableKind::ProductBox) {
            id = held->EntityId();
        }
        return id.empty() ? std::nullopt : std::optional<std::string>(std::move(id));
    }
    return _runtime != nullptr ? _runtime->FindDrivenCartBox() : std::nullopt;
}

bool BoxStorageSlotTarget::CanTransfer(Interaction::PlayerCarrySlot* carrySlot) const {
    // An occupied slot can only be emptied, and that takes empty hands; there is no swap. An
    // occupant that is not in box storage, such as one an employee carries, blocks taking and
    // storing alike.
    if (_occupant.has_value()) {
        return _occupant->IsInBoxStorage() && carrySlot != nullptr && !carrySlot->HasHeldEntity();
    }
    return BoxToStore(carrySlot).has_value();
}

bool BoxStorageSlotTarget::CanInteract(Interaction::PlayerCarrySlot* carrySlot) {
    // CanTransfer is asked again because the hands may have changed since the last refresh.
    return _available && _runtime != nullptr && carrySlot != nullptr && CanTransfer(carrySlot);
}

bool BoxStorageSlotTarget::TryInteract(Interaction::PlayerCarrySlot* carrySlot) {
    if (!CanInteract(carrySlot)) {
        return false;
    }
    // Unscaled time keeps the gap the same whatever the game's time scale is.
    const double now = GetEngine().Time().UnscaledTime();
    if (now < _nextRequestAt) {
        return false;
    }
    const std::string requestId = Crypto::NewRandomHexId128();
    bool sent = false;
    if (_occupant.has_value()) {
        sent = _runtime->TryPickup(requestId, _occupant->BoxEntityId);
    } else if (auto box = BoxToStore(carrySlot)) {
        sent = _runtime->TryStoreBox(requestId, *box, _slotId);
    }
    if (!sent) {
        return false;
    }
    // The gap starts only after a request the runtime took: one sent at 10.0 s blocks the slot
    // until 10.25 s, while a refusal can be retried at once.
    _nextRequestAt = now + RequestGapSeconds;
    return true;
}

std::string BoxStorageSlotTarget::ActionText() const {
    return std::string(_occupant.has_value() ? TakeText : StoreText);
}

std::string BoxStorageSlotTarget::ActionIconKey() const { return _occupant.has_value() ? "interact" : "insert"; }

void BoxStorageSlotTarget::SetInteractionHighlighted(bool highlighted) {
    _highlighted = highlighted;
    if (highlighted && !_outline.Exists()) {
        if (auto* volume = Volume()) {
            // The outline is built on the first highlight. Bounds takes half extents, so the width
            // of 0.94 is passed as 0.47.
            _outline.EnsureBuilt(Object(), Engine::Bounds{volume->Center(), volume->Size() * 0.5f});
        }
    }
    _outline.SetVisible(_highlighted && _available);
}

bool BoxStorageSlotTarget::OwnsInteractionCollider(const Engine::Physics::Collider& collider) const {
    return &collider == Volume();
}

// The binding and its subscriptions stay, so after re-enabling a refresh can make the slot
// available again without a new Bind.
void BoxStorageSlotTarget::OnDisable() {
    _available = false;
    SetVolumeEnabled(false);
    _outline.SetVisible(false);
}

void BoxStorageSlotTarget::OnDestroy() {
    // Unbind still reaches the outline through the highlight, so the outline is released after it.
    Unbind();
    _outline.Release();
}

void BoxStorageSlotTarget::SetVolumeEnabled(bool enabled) {
    if (auto* volume = Volume()) {
        volume->SetEnabled(enabled);
    }
}

void BoxStorageSlotTarget::SwitchHighlightOff() {
    if (auto* target = Target()) {
        target->SetHighlighted(false);
    }
    // This covers a highlight that is still set after the target was told, for example when the
    // object has no target.
    if (_highlighted) {
        SetInteractionHighlighted(false);
    }
}

Engine::Physics::BoxCollider* BoxStorageSlotTarget::Volume() const {
    // Before the first Bind nothing is cached, and Configure already needs the collider, hence the
    // lookup below.
    if (auto* volume = _volume.Get()) {
        return volume;
    }
    return Object().GetComponent<Engine::Physics::BoxCollider>();
}

Interaction::InteractionTarget* BoxStorageSlotTarget::Target() const {
    return Object().GetComponent<Interaction::InteractionTarget>();
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
