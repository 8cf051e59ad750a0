/*
 * Moves an item between lying in the world and being held, with _isAvailable as the switch.
 * Entering the held state records the collider flags, the body settings and the drop box, then
 * turns physics off; going back sets a pose and replays that record. TryPickup begins the path by
 * asking a host-backed action or the carry slot, and the slot calls back into TryEnterHeldState.
 * Capture and restore must alternate, because a second capture in a row would record the
 * switched-off state as the original one.
 */
#include "features/interaction/carry/carryable_entity.hpp"

#include <array>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine_instance.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"

namespace Quorvane::Pellowick::Features::Interaction {

using Engine::Quat;
using Engine::Vec3;
namespace Physics = Engine::Physics;

namespace {

std::string TrimmedOr(std::string_view text, std::string_view fallback) {
    return Foundation::Text::IsNullOrWhiteSpace(text) ? std::string(fallback)
                                                      : std::string(Foundation::Text::Trim(text));
}

}  // namespace

void CarryableEntity::SetSceneValues(std::string_view entityId, CarryableKind kind, std::string_view contentId,
                                     std::string_view displayName, std::shared_ptr<const Engine::Sprite> icon) {
    _entityId = TrimmedOr(entityId, DefaultEntityId);
    _kind = kind;
    _contentId =
        TrimmedOr(contentId, kind == CarryableKind::ProductBox ? DefaultProductContentId : DefaultToolContentId);
    // A name that is not blank keeps its surrounding spaces, unlike the two ids, which are
    // trimmed.
    _displayName =
        Foundation::Text::IsNullOrWhiteSpace(displayName) ? std::string(DefaultDisplayName) : std::string(displayName);
    _icon = std::move(icon);
}

void CarryableEntity::SetFirstPersonGrip(Engine::Transform* grip) {
    _firstPersonGrip = grip != nullptr ? &grip->Object() : nullptr;
}

Engine::Transform& CarryableEntity::FirstPersonGrip() const noexcept {
    auto* grip = _firstPersonGrip.Get();
    return grip != nullptr ? grip->GetTransform() : GetTransform();
}

// Checks everything before the first write, so a call that throws leaves the old identity whole.
// The display name and icon stay as they were.
void CarryableEntity::ConfigureIdentity(std::string_view entityId, CarryableKind kind, std::string_view contentId) {
    if (!_isAvailable) {
        throw Foundation::InvalidOperationError("A held carryable identity cannot be changed.");
    }
    if (Foundation::Text::IsNullOrWhiteSpace(entityId)) {
        throw Foundation::ArgumentError("A stable entity ID is required.", "entityId");
    }
    if (Foundation::Text::IsNullOrWhiteSpace(contentId)) {
        throw Foundation::ArgumentError("A stable content ID is required.", "contentId");
    }
    _entityId = std::string(Foundation::Text::Trim(entityId));
    _kind = kind;
    _contentId = std::string(Foundation::Text::Trim(contentId));
}

// Asks UsesAuthority afresh on every call, so the answer follows the components' current state.
// With several such actions the first in component order wins.
IAuthoritativeCarryableAction* CarryableEntity::AuthoritativeAction() const {
    for (auto* action : Object().GetComponents<IAuthoritativeCarryableAction>()) {
        if (action->UsesAuthority()) {
            return action;
        }
    }
    return nullptr;
}

// With a host-backed action, true means only that the request went out: the item stays available
// and the slot empty until the host's answer is applied. A failed request does not fall back to a
// local pick-up.
bool CarryableEntity::TryPickup(PlayerCarrySlot* carrySlot) {
    if (auto* action = AuthoritativeAction(); action != nullptr) {
        return carrySlot != nullptr && action->TryRequestPickup(*carrySlot);
    }
    return _isAvailable && carrySlot != nullptr && carrySlot->TryCarry(this);
}

bool CarryableEntity::TryEnterHeldState(Engine::Transform* viewHoldSocket) {
    if (!_isAvailable || viewHoldSocket == nullptr) {
        return false;
    }
    CaptureAndDisablePhysics();
    // Has to be cleared before the pose update, since UpdateHeldPose returns at once while the
    // item is available.
    _isAvailable = false;
    UpdateHeldPose(viewHoldSocket);
    return true;
}

void CarryableEntity::UpdateHeldPose(Engine::Transform* viewHoldSocket) {
    if (_isAvailable || viewHoldSocket == nullptr) {
        return;
    }
    auto& item = GetTransform();
    const auto& grip = FirstPersonGrip();
    // Turns the item by the rotation that takes the grip onto the socket. For a grip fixed to the
    // item with local rotation L, grip = item * L, so the new grip rotation is socket *
    // inverse(grip) * item * L = socket.
    item.SetRotation(viewHoldSocket->Rotation() * glm::inverse(grip.Rotation()) * item.Rotation());
    // Must follow the rotation, because turning the item also swings a grip that sits off its
    // origin. If the turned item is at (0, 0, 0) with its grip at (0, 0, 0.5) and the socket is at
    // (1, 2, 3), the item moves to (1, 2, 2.5) and the grip meets the socket.
    item.SetPosition(item.Position() + (viewHoldSocket->Position() - grip.Position()));
}

bool CarryableEntity::TryDrop(Vec3 position, Quat rotation) {
    if (_isAvailable) {
        return false;
    }
    // The pose is set first, so the colliders come back on at the new place and not at the hand.
    GetTransform().SetPositionAndRotation(position, rotation);
    RestorePhysics();
    _isAvailable = true;
    return true;
}

bool CarryableEntity::ApplyAuthoritativeUnavailable() {
    // A repeated call changes nothing. Capturing again here would store every collider as disabled
    // and the body as kinematic, and the later restore would leave them so.
    if (_isAvailable) {
        CaptureAndDisablePhysics();
        _isAvailable = false;
    }
    return true;
}

bool CarryableEntity::ApplyAuthoritativeAvailable(Vec3 position, Quat rotation) {
    GetTransform().SetPositionAndRotation(position, rotation);
    // An item already in the world is just moved; there is no physics record to replay.
    if (!_isAvailable) {
        RestorePhysics();
        _isAvailable = true;
    }
    return true;
}

// On false both outputs are left untouched. The recorded box outlives a drop, so the _isAvailable
// test is what stops an old one from being handed out.
bool CarryableEntity::TryGetDropGeometry(Engine::Bounds& dropBounds, std::uint32_t& collisionMask) const {
    if (_isAvailable || !_hasDropBounds) {
        return false;
    }
    dropBounds = _dropBounds;
    collisionMask = _dropCollisionMask;
    return true;
}

// Call only while the item is available, with its physics in the normal state. It starts by
// dropping the previous record, so nothing from an earlier hold mixes in.
void CarryableEntity::CaptureAndDisablePhysics() {
    _colliders.clear();
    _colliderEnabledStates.clear();
    _dropBounds = {};
    _hasDropBounds = false;
    _dropCollisionMask = 0;
    for (auto* collider : Object().GetComponentsInChildren<Physics::Collider>(true)) {
        _colliders.emplace_back(collider);
        _colliderEnabledStates.push_back(collider->Enabled());
    }
    for (auto& entry : _colliders) {
        auto* collider = entry.Get();
        // Tested before the collider is switched off below, or none would count. Triggers and
        // inactive children are still recorded and disabled but add nothing to the drop box, so an
        // item with only triggers ends up without one.
        if (collider->Enabled() && collider->Object().ActiveInHierarchy() && !collider->IsTrigger()) {
            IncludeDropCollider(*collider);
        }
        collider->SetEnabled(false);
    }
    _rigidbody = Object().GetComponent<Physics::RigidBody>();
    if (auto* body = _rigidbody.Get(); body != nullptr) {
        _rigidbodyWasKinematic = body->IsKinematic();
        _rigidbodyUsedGravity = body->UseGravity();
        // The velocities are zeroed, not recorded, so RestorePhysics does not give the item its
        // earlier motion back.
        if (!_rigidbodyWasKinematic) {
            body->SetLinearVelocity(Vec3(0.0f));
            body->SetAngularVelocity(Vec3(0.0f));
        }
        body->SetIsKinematic(true);
        body->SetUseGravity(false);
    }
}

void CarryableEntity::IncludeDropCollider(const Physics::Collider& collider) {
    const auto& item = GetTransform();
    // World to the item's own frame: position and rotation, no scale.
    const Engine::Mat4 toItem =
        glm::mat4_cast(glm::inverse(item.Rotation())) * glm::translate(Engine::Mat4(1.0f), -item.Position());
    Engine::Bounds local;
    Engine::Mat4 matrix = toItem;
    // A box collider is measured in its own frame, so its box stays tight however it is turned.
    // Other shapes go through their world bounds, which can come out larger than the shape once
    // turned into the item's frame.
    if (auto* box = dynamic_cast<const Physics::BoxCollider*>(&collider); box != nullptr) {
        local = {box->Center(), box->Size() * 0.5f};
        matrix = toItem * collider.GetTransform().LocalToWorldMatrix();
    } else {
        local = collider.Bounds();
    }
    // The three low bits of the counter choose the sign on x, y and z. Corner 5 is binary 101 and
    // gives (1, -1, 1); with extents (1, 0.5, 0.5) that is the offset (1, -0.5, 0.5).
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 sign((corner & 1) != 0 ? 1.0f : -1.0f, (corner & 2) != 0 ? 1.0f : -1.0f,
                        (corner & 4) != 0 ? 1.0f : -1.0f);
        const Vec3 point = Vec3(matrix * Engine::Vec4(local.Center + local.Extents * sign, 1.0f));
        // The first corner starts the box as a single point. Growing from a default box instead
        // could pull in the item's origin even when no collider reaches it.
        if (!_hasDropBounds) {
            _dropBounds = {point, Vec3(0.0f)};
            _hasDropBounds = true;
        } else {
            _dropBounds.Encapsulate(point);
        }
    }
    const int layer = collider.Object().Layer();
    const auto& world = GetEngine().Physics();
    for (int other = 0; other < Physics::LayerCount; ++other) {
        if (!world.GetIgnoreLayerCollision(layer, other)) {
            // The mask gathers the layers of all counted colliders: if one collides with layers 0
            // and 3 and another with layer 1, the result is binary 1011. The shift needs
            // LayerCount to be at most 32.
            _dropCollisionMask |= 1u << static_cast<unsigned>(other);
        }
    }
}

void CarryableEntity::RestorePhysics() {
    // The two lists run in parallel by index. A collider destroyed during the hold is skipped but
    // keeps its slot, so the later flags still match.
    for (std::size_t i = 0; i < _colliders.size(); ++i) {
        if (auto* collider = _colliders[i].Get(); collider != nullptr) {
            collider->SetEnabled(_colliderEnabledStates[i]);
        }
    }
    if (auto* body = _rigidbody.Get(); body != nullptr) {
        body->SetIsKinematic(_rigidbodyWasKinematic);
        body->SetUseGravity(_rigidbodyUsedGravity);
    }
    _colliders.clear();
    _colliderEnabledStates.clear();
    _rigidbody.Reset();
}

}  // namespace Quorvane::Pellowick::Features::Interaction
