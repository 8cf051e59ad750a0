#pragma once

// The local player's hand: holds at most one carryable and keeps it posed at the
// first-person view socket (or at a presentation proxy while one is bound).
// Plain carryables are picked up and dropped locally at once; authority-backed
// ones only as the host decides, through the ApplyAuthoritative* calls of the
// features' replica code. CarryChanged follows every change of the held item.
//
// The view hold socket comes from the caller (the local avatar's socket, bound
// by whoever owns the interaction runtime).

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "core/foundation/event.hpp"
#include "features/interaction/carry/carryable_entity.hpp"

namespace Quorvane::Pellowick::Features::Interaction {

class PlayerCarrySlot final : public Engine::Component {
public:
    PlayerCarrySlot() = default;

    CarryableEntity* HeldEntity() const noexcept { return _heldEntity.Get(); }
    bool HasHeldEntity() const noexcept { return _heldEntity.IsAlive(); }
    Engine::Transform* ViewHoldSocket() const noexcept;
    Engine::Transform* PresentationProxy() const noexcept;
    Foundation::Event<>& CarryChanged() noexcept { return _carryChanged; }

    // The entity exists, lies in the world and the slot holds nothing.
    bool CanAccept(const CarryableEntity* entity) const noexcept;
    // Local pick-up.
    bool TryCarry(CarryableEntity* entity);
    // Raises ArgumentNullError naming "viewHoldSocket" for null.
    void BindViewHoldSocket(Engine::Transform* viewHoldSocket);
    // While set, the held item copies the proxy's pose; null unbinds it.
    void BindPresentationProxy(Engine::Transform* proxy);
    // Every presentation frame: pose the held item at the proxy or the socket.
    void TickHeldPresentation();
    // Local drop, or the drop request of an authority-backed item; true when
    // dropped or requested.
    bool TryDropHeld(Engine::Vec3 position, Engine::Quat rotation);

    // The host's decisions, applied by the features' replica code.
    bool ApplyAuthoritativeCarry(CarryableEntity* entity);
    bool ApplyAuthoritativeDrop(CarryableEntity* entity, Engine::Vec3 position, Engine::Quat rotation);
    // The entity leaves the hand without being put down in the world.
    bool ApplyAuthoritativeRelease(CarryableEntity* entity);

protected:
    // A slot destroyed while holding puts the item down where it is, without CarryChanged.
    void OnDestroy() override;

private:
    void Hold(CarryableEntity* entity);
    void Clear();

    Engine::ObjectRef<CarryableEntity> _heldEntity;
    Engine::ObjectRef<Engine::SceneObject> _viewHoldSocket;
    Engine::ObjectRef<Engine::SceneObject> _presentationProxy;
    Foundation::Event<> _carryChanged;
};

}  // namespace Quorvane::Pellowick::Features::Interaction
