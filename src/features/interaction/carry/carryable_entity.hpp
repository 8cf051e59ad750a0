#pragma once

// An object a player can pick up and carry. Picking it up switches its colliders
// off and makes its rigid body kinematic without gravity, and records the box
// its enabled solid colliders take up (its drop box, in the item's own frame);
// putting it down restores them at a given pose.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/bounds.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Engine {
class Sprite;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Interaction {

class PlayerCarrySlot;

enum class CarryableKind : std::int32_t { ProductBox = 0, Tool = 1, OrderBox = 2 };

struct CarryableIdentity {
    std::string EntityId;
    CarryableKind Kind = CarryableKind::ProductBox;
    std::string ContentId;

    friend bool operator==(const CarryableIdentity&, const CarryableIdentity&) = default;
};

// Implemented by feature components on a carryable's scene object whose pick-up
// and drop the host decides.
class IAuthoritativeCarryableAction {
public:
    virtual ~IAuthoritativeCarryableAction() = default;
    // True routes pick-up and drop through the host.
    virtual bool UsesAuthority() const = 0;
    // Sends the pick-up request; true when it was sent. The slot does not change yet.
    virtual bool TryRequestPickup(PlayerCarrySlot& carrySlot) = 0;
    // Sends the drop request for that pose; true when it was sent. The slot keeps the item.
    virtual bool TryRequestDrop(PlayerCarrySlot& carrySlot, Engine::Vec3 position, Engine::Quat rotation) = 0;
};

class CarryableEntity final : public Engine::Component {
public:
    static constexpr std::string_view DefaultEntityId = "carryable.test";
    static constexpr std::string_view DefaultProductContentId = "product.test";
    static constexpr std::string_view DefaultToolContentId = "tool.test";
    static constexpr std::string_view DefaultDisplayName = "测试携带物";

    CarryableEntity() = default;

    // Scene set-up: blank ids become the defaults ("product.test" for a product
    // box, "tool.test" otherwise), other ids are trimmed; a blank name becomes the default.
    void SetSceneValues(std::string_view entityId, CarryableKind kind, std::string_view contentId,
                        std::string_view displayName, std::shared_ptr<const Engine::Sprite> icon = nullptr);
    // The point that goes into the hand; the item's own node when unset or destroyed.
    void SetFirstPersonGrip(Engine::Transform* grip);

    const std::string& EntityId() const noexcept { return _entityId; }
    CarryableKind Kind() const noexcept { return _kind; }
    const std::string& ContentId() const noexcept { return _contentId; }
    const std::string& DisplayName() const noexcept { return _displayName; }
    const std::shared_ptr<const Engine::Sprite>& Icon() const noexcept { return _icon; }
    CarryableIdentity Identity() const { return {_entityId, _kind, _contentId}; }
    Engine::Transform& FirstPersonGrip() const noexcept;
    // True while the item lies in the world, false while somebody holds it.
    bool IsAvailable() const noexcept { return _isAvailable; }

    // Identity of a pooled or generated item. Raises InvalidOperationError while
    // held, ArgumentError ("entityId" / "contentId") for blank ids; stores them trimmed.
    void ConfigureIdentity(std::string_view entityId, CarryableKind kind, std::string_view contentId);

    // Through the host when an authoritative action on the object says so, else
    // into `carrySlot` at once.
    bool TryPickup(PlayerCarrySlot* carrySlot);
    bool TryEnterHeldState(Engine::Transform* viewHoldSocket);
    // Puts the grip at the socket with the socket's orientation (while held).
    void UpdateHeldPose(Engine::Transform* viewHoldSocket);
    // Puts a held item down at that pose; false when it is already available.
    bool TryDrop(Engine::Vec3 position, Engine::Quat rotation);
    // The host says another holder has it; the item keeps its pose.
    bool ApplyAuthoritativeUnavailable();
    // The host says it lies in the world at that pose.
    bool ApplyAuthoritativeAvailable(Engine::Vec3 position, Engine::Quat rotation);
    // The drop box (in the item's frame: its position and rotation, no scale) and
    // the layers its colliders collide with; true while held and a box exists.
    bool TryGetDropGeometry(Engine::Bounds& dropBounds, std::uint32_t& collisionMask) const;

    // The first authoritative action on the object that uses the host, or null.
    IAuthoritativeCarryableAction* AuthoritativeAction() const;

private:
    friend class PlayerCarrySlot;

    void CaptureAndDisablePhysics();
    void IncludeDropCollider(const Engine::Physics::Collider& collider);
    void RestorePhysics();

    std::string _entityId{DefaultEntityId};
    CarryableKind _kind = CarryableKind::ProductBox;
    std::string _contentId{DefaultProductContentId};
    std::string _displayName{DefaultDisplayName};
    std::shared_ptr<const Engine::Sprite> _icon;
    Engine::ObjectRef<Engine::SceneObject> _firstPersonGrip;

    bool _isAvailable = true;
    std::vector<Engine::ObjectRef<Engine::Physics::Collider>> _colliders;
    std::vector<bool> _colliderEnabledStates;
    Engine::ObjectRef<Engine::Physics::RigidBody> _rigidbody;
    bool _rigidbodyWasKinematic = false;
    bool _rigidbodyUsedGravity = false;
    Engine::Bounds _dropBounds;
    bool _hasDropBounds = false;
    std::uint32_t _dropCollisionMask = 0;
};

}  // namespace Quorvane::Pellowick::Features::Interaction
