/*
 * Tracks which carryable is in the hand and tells listeners when that changes. Local calls change
 * the item and the slot together, while for a host-backed item TryDropHeld only sends a request
 * and an ApplyAuthoritative call does the change later. The item's own state is changed first,
 * then the slot's reference, and the event comes last, so listeners see the finished result.
 */
#include "features/interaction/carry/player_carry_slot.hpp"

#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Interaction {

namespace {

Engine::Transform* TransformOf(const Engine::ObjectRef<Engine::SceneObject>& node) {
    auto* object = node.Get();
    return object != nullptr ? &object->GetTransform() : nullptr;
}

}  // namespace

Engine::Transform* PlayerCarrySlot::ViewHoldSocket() const noexcept { return TransformOf(_viewHoldSocket); }

Engine::Transform* PlayerCarrySlot::PresentationProxy() const noexcept { return TransformOf(_presentationProxy); }

bool PlayerCarrySlot::CanAccept(const CarryableEntity* entity) const noexcept {
    return entity != nullptr && entity->IsAlive() && entity->IsAvailable() && !HasHeldEntity();
}

bool PlayerCarrySlot::TryCarry(CarryableEntity* entity) {
    auto* socket = ViewHoldSocket();
    // The entry into the held state comes last because it is the step with side effects; a refusal
    // by the earlier tests leaves the item as it was.
    if (!CanAccept(entity) || socket == nullptr || !entity->TryEnterHeldState(socket)) {
        return false;
    }
    Hold(entity);
    return true;
}

void PlayerCarrySlot::BindViewHoldSocket(Engine::Transform* viewHoldSocket) {
    if (viewHoldSocket == nullptr) {
        throw Foundation::ArgumentNullError("viewHoldSocket");
    }
    _viewHoldSocket = &viewHoldSocket->Object();
    // Poses a held item at the new socket at once, without waiting for the next frame.
    TickHeldPresentation();
}

void PlayerCarrySlot::BindPresentationProxy(Engine::Transform* proxy) {
    _presentationProxy = proxy != nullptr ? &proxy->Object() : nullptr;
    TickHeldPresentation();
}

void PlayerCarrySlot::TickHeldPresentation() {
    auto* held = HeldEntity();
    if (held == nullptr) {
        return;
    }
    // The proxy sets the pose of the item itself, with no grip offset, and wins over the socket
    // while it exists. If the proxy is destroyed, the item goes back to the socket.
    if (auto* proxy = PresentationProxy(); proxy != nullptr) {
        held->GetTransform().SetPositionAndRotation(proxy->Position(), proxy->Rotation());
    } else if (auto* socket = ViewHoldSocket(); socket != nullptr) {
        held->UpdateHeldPose(socket);
    }
}

bool PlayerCarrySlot::TryDropHeld(Engine::Vec3 position, Engine::Quat rotation) {
    auto* held = HeldEntity();
    if (held == nullptr) {
        return false;
    }
    if (auto* action = held->AuthoritativeAction(); action != nullptr) {
        // Nothing is cleared and no event is raised here; the item stays in the hand until
        // ApplyAuthoritativeDrop or ApplyAuthoritativeRelease arrives.
        return action->TryRequestDrop(*this, position, rotation);
    }
    if (!held->TryDrop(position, rotation)) {
        return false;
    }
    Clear();
    _carryChanged.Raise();
    return true;
}

bool PlayerCarrySlot::ApplyAuthoritativeCarry(CarryableEntity* entity) {
    auto* socket = ViewHoldSocket();
    if (entity == nullptr || !entity->IsAlive() || socket == nullptr) {
        return false;
    }
    // A repeated decision for the same item succeeds without a second event. A different item is
    // refused while the hand is full.
    if (HeldEntity() == entity) {
        return true;
    }
    if (HasHeldEntity() || !entity->IsAvailable() || !entity->TryEnterHeldState(socket)) {
        return false;
    }
    Hold(entity);
    return true;
}

bool PlayerCarrySlot::ApplyAuthoritativeDrop(CarryableEntity* entity, Engine::Vec3 position, Engine::Quat rotation) {
    if (entity == nullptr || !entity->IsAlive()) {
        return false;
    }
    if (HeldEntity() == entity) {
        entity->TryDrop(position, rotation);
        Clear();
        _carryChanged.Raise();
        return true;
    }
    // The item is not in this hand: if it already lies in the world it is only moved, otherwise
    // its physics is restored too. Neither case raises CarryChanged.
    if (entity->IsAvailable()) {
        return entity->ApplyAuthoritativeAvailable(position, rotation);
    }
    return entity->TryDrop(position, rotation);
}

bool PlayerCarrySlot::ApplyAuthoritativeRelease(CarryableEntity* entity) {
    if (entity == nullptr || !entity->IsAlive() || HeldEntity() != entity) {
        return false;
    }
    // The item can have become available while the slot still refers to it. It is switched off
    // again here, so after a release it is unavailable with its colliders disabled.
    if (entity->IsAvailable()) {
        entity->CaptureAndDisablePhysics();
        entity->_isAvailable = false;
    }
    Clear();
    _carryChanged.Raise();
    return true;
}

void PlayerCarrySlot::OnDestroy() {
    if (auto* held = HeldEntity(); held != nullptr) {
        const auto& item = held->GetTransform();
        // Goes straight to the item, not through TryDropHeld, so no host request is sent and
        // physics is restored even for a host-backed item.
        held->TryDrop(item.Position(), item.Rotation());
    }
    Clear();
}

void PlayerCarrySlot::Hold(CarryableEntity* entity) {
    _heldEntity = entity;
    _carryChanged.Raise();
}

void PlayerCarrySlot::Clear() { _heldEntity.Reset(); }

}  // namespace Quorvane::Pellowick::Features::Interaction
