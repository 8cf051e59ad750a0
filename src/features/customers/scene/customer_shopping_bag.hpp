#pragma once

// An ordinary customer's shopping bag, on the customer's character object: it
// sits folded in the pocket while the customer enters, unfolds into the left
// hand when the customer starts shopping, is carried there, and is lent to the
// checkout counter while the customer is served at the head of a queue (the
// counter parks it, pours the products out of it, makes it pulse as products
// land in it and gives it back). Pure presentation: it exists on every device
// and sends nothing. Main thread only; animations run on the engine's tweens.
//
// States: stowed (model inactive) -> unfolding -> in the hand -> claimed (open;
// parked, pouring or pulsing) -> back in the hand (closed) -> claimed again.

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/tween.hpp"
#include "engine/render/renderer.hpp"
#include "features/checkout/scene/checkout_customer_views.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

class CustomerShoppingBag final : public Engine::Component, public ICheckoutShoppingBag {
public:
    static constexpr std::string_view ModelName = "ShoppingBagVisual";
    static constexpr std::string_view GripName = "ShoppingBagGrip";
    static constexpr double JumpSeconds = 0.45;
    static constexpr float JumpHeight = 0.18f;
    static constexpr double ShakeSeconds = 0.22;
    static constexpr double PauseSeconds = 0.3;
    static constexpr double ParkSeconds = 0.32;
    static constexpr double PulseSeconds = 0.1;

    // Makes the grip point under the hand (70 % of the way to the left middle finger on a humanoid rig) and
    // the model from the template, closed; the model is active only when not stowed.
    void Initialize(std::shared_ptr<const Engine::ObjectTemplate> bagTemplate, Engine::Transform* hand, bool stowed);

    // Places the model in the hand; the scene root calls it every frame while the customer is drawn.
    void TickCarry();
    // A stowed bag grows from nothing to full size in 0.45 s while it moves from the pocket to the hand.
    void RevealFromPocket();
    // Hides or shows an unclaimed bag with its customer.
    void SetCustomerVisible(bool visible);
    // Shows the model's child "Open" and hides "Closed", or the reverse; either may be missing.
    void SetOpen(bool open);

    // ICheckoutShoppingBag: lending to a counter.
    bool IsOwnedBy(const Engine::Component& counter) const override;
    void Claim(Engine::Component& counter) override;
    void Release(Engine::Component& counter) override;
    void Park(Engine::Vec3 position, Engine::Quat rotation) override;
    // Jumps to `invertedBottom` upside down (turned 180 degrees about its X axis from `stationRotation`), runs
    // `releaseProducts`, is shaken, pauses and moves to `parkedBottom` upright: 1.29 s in all.
    void Pour(std::function<void()> releaseProducts, Engine::Vec3 invertedBottom, Engine::Quat stationRotation,
              Engine::Vec3 parkedBottom) override;
    bool Ready() const override { return _ready; }
    // 0.38 m above the model's origin along its up axis, where the counter aims products.
    Engine::Vec3 Mouth() const override;
    void Pulse() override;

    // Unclaimed (true with no owner while unclaimed).
    bool IsUnclaimed() const noexcept { return !_owner.IsAlive(); }
    // Gives the bag back unconditionally: closed, in the hand.
    void ReturnToHand();
    // Stops the pour and the pulse; the model's scale becomes the unfold progress and the bag is ready.
    void StopMotion();

    Engine::SceneObject* Model() const noexcept { return _model.Get(); }
    Engine::SceneObject* Grip() const noexcept { return _grip.Get(); }
    bool IsStowed() const noexcept { return _stowed; }
    float UnfoldProgress() const noexcept { return _unfoldProgress; }
    bool RenderersHidden() const noexcept { return _renderersHidden; }
    // The grip point's world position, or the hand's without one.
    Engine::Vec3 CarryGripPosition() const;

protected:
    void OnDisable() override;
    void OnDestroy() override;

private:
    void ApplyVisibility();
    void FinishUnfold();

    Engine::ObjectRef<Engine::SceneObject> _model;
    Engine::ObjectRef<Engine::SceneObject> _hand;
    Engine::ObjectRef<Engine::SceneObject> _grip;
    Engine::ObjectRef<Engine::Component> _owner;
    Engine::Tween _motion;
    Engine::Tween _pulse;
    Engine::Tween _unfold;
    std::vector<Engine::ObjectRef<Engine::Renderer>> _renderers;
    bool _ready = true;
    bool _stowed = false;
    bool _customerVisible = true;
    bool _renderersHidden = false;
    bool _restoreAfterDisable = false;
    float _unfoldProgress = 1.0f;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
