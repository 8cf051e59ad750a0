#pragma once

// Opens a bin's lid while a player aims at the bin (its target is highlighted)
// and closes it shortly after: a turn about the lid's local x axis from its
// closed rotation, on unscaled time.

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/tween.hpp"
#include "core/foundation/event.hpp"
#include "features/interaction/targets/interaction_target.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

class TrashBinLidPresentation final : public Engine::Component {
public:
    static constexpr float DefaultOpenAngle = -100.0f;
    static constexpr float DefaultOpenDuration = 0.28f;
    static constexpr float DefaultCloseDuration = 0.32f;
    static constexpr float DefaultCloseDelay = 0.1f;
    static constexpr double MinimumDuration = 0.01;

    TrashBinLidPresentation() = default;

    // Editor values; set before the component is first enabled.
    void SetSceneValues(Interaction::InteractionTarget* target, Engine::Transform* lid,
                        float openAngle = DefaultOpenAngle, float openDuration = DefaultOpenDuration,
                        float closeDuration = DefaultCloseDuration, float closeDelay = DefaultCloseDelay);

    Engine::Transform* Lid() const noexcept;
    bool IsOpenRequested() const noexcept { return _isOpenRequested; }
    // The current opening, in degrees (0 closed).
    float Angle() const noexcept { return _angle; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnHighlightChanged(bool highlighted);
    void ApplyAngle(float angle);

    Engine::ObjectRef<Interaction::InteractionTarget> _target;
    Engine::ObjectRef<Engine::SceneObject> _lid;
    float _openAngle = DefaultOpenAngle;
    float _openDuration = DefaultOpenDuration;
    float _closeDuration = DefaultCloseDuration;
    float _closeDelay = DefaultCloseDelay;
    Engine::Quat _closedRotation = Engine::IdentityRotation();
    Engine::Tween _motion;
    float _angle = 0.0f;
    bool _initialized = false;
    bool _isOpenRequested = false;
    Foundation::Subscription _highlightSubscription;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
