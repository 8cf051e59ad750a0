#pragma once

// How a product on the counter falls, lands and stays on its slot with real
// physics: prepared kinematic and hidden, released once (dropped straight or
// tossed onto its slot in about 0.3 s), put back above the slot when knocked
// more than 16 cm sideways or 20 cm down, stopped (kinematic, not clickable)
// before it flies into the bag. On the product root; adds the rigid body.

#include <memory>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "features/checkout/scene/checkout_product_visual.hpp"

namespace Quorvane::Pellowick::Engine::Physics {
class RigidBody;
}

namespace Quorvane::Pellowick::Features::Customers::Client {

class CheckoutProductMotion final : public Engine::Component {
public:
    static constexpr std::string_view LayerName = "CheckoutProduct";
    static constexpr float Mass = 0.15f;
    static constexpr float TossSeconds = 0.3f;
    static constexpr float MaximumDrift = 0.16f;
    static constexpr float MaximumFall = 0.2f;
    static constexpr float RecoverHeight = 0.12f;
    static constexpr float SettleSeconds = 4.0f;
    static constexpr float SettleSpeedSquared = 0.015f;

    CheckoutProductMotion() = default;

    Engine::Vec3 LandingPoint() const noexcept { return _landingPoint; }
    void SetLandingPoint(Engine::Vec3 point) noexcept { _landingPoint = point; }
    CheckoutProductVisual* VisualSizing() const noexcept { return _visual.get(); }
    void SetVisualSizing(std::unique_ptr<CheckoutProductVisual> visual) { _visual = std::move(visual); }
    bool Released() const noexcept { return _released; }
    Engine::Physics::RigidBody* Body() const;
    float Age() const noexcept { return _age; }

    // Click box off, a kinematic body, the "CheckoutProduct" layer (when the project has it), hidden.
    void Prepare();
    // Once: at `origin` with `rotation`, shown, clickable, dynamic; `toss` arcs it onto the landing point.
    void Release(Engine::Vec3 origin, Engine::Quat rotation, bool toss);
    // A new landing point; placed 2 cm above it, dynamic again with no velocity when already released.
    void Relocate(Engine::Vec3 point, Engine::Quat rotation);
    // Kinematic, every collider and click target off, renderers shown.
    void StopPhysics();
    // Every active renderer under the product on or off.
    void SetVisible(bool visible);
    // Per frame, for a released dynamic product: puts it back when it strays; lets it rest when it has settled.
    void Tick(float deltaSeconds);

private:
    Engine::Vec3 _landingPoint{0.0f};
    std::unique_ptr<CheckoutProductVisual> _visual;
    bool _released = false;
    Engine::ObjectRef<Engine::Component> _body;   // a RigidBody
    Engine::ObjectRef<Engine::Component> _shape;  // the "Interaction" child's BoxCollider
    float _age = 0.0f;
    bool _resting = false;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
