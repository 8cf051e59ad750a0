#pragma once

// One guard dog in the store scene: moved (0.2 s, linear) and turned (0.15 s) to each new sample, or placed at once
// the first time and beyond 3 m, the petting
// hearts shown exactly while petted, the animation state cross-faded over 0.15 s on the model's animator (and
// handed to the bound animate callback) when it changes, and the interaction target through which the local
// player pets it ("撸狗").

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/animation/animator.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/tween.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "features/staff/guard_dog/shared/dog_records.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::View {

namespace Interaction = ::Quorvane::Pellowick::Features::Interaction;

class StoreDogView final : public Engine::Component,
                           public Interaction::IInteractionAction,
                           public Interaction::IInteractionIconAction,
                           public Interaction::IInteractionVolume {
public:
    using Animate = std::function<void(std::string_view state, double crossFadeSeconds)>;

    // The template's references; each may be missing.
    void SetParts(Engine::SceneObject* model, Engine::SceneObject* head, Engine::SceneObject* petAnchor,
                  Engine::SceneObject* hearts, const Engine::Physics::Collider* interactionCollider);
    // The model's animator with the states "Idle", "Walk", "Run", "Beg", "Pet", "Bark" and "Attack"; may be null.
    void SetAnimator(Engine::Animation::Animator* animator) { _animator = animator; }
    void SetDisplayName(std::string name) { _displayName = std::move(name); }
    // Where the petting prompt attaches (0.08 m above the head); may be null.
    Engine::SceneObject* PetAnchor() const noexcept { return _petAnchor.Get(); }
    void Bind(std::function<bool(Interaction::PlayerCarrySlot*)> available, std::function<bool()> pet, Animate animate);
    void Unbind();

    // Every frame with the mirrored dog; `ready`: the client can exchange ephemeral messages.
    void Present(const Shared::DogState& dog, bool ready);

    bool CanInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override { return _displayName; }
    std::string ActionText() const override { return "撸狗"; }
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }
    std::string ActionIconKey() const override { return "interact"; }
    bool OwnsInteractionCollider(const Engine::Physics::Collider& collider) const override {
        return _collider != nullptr && &collider == _collider;
    }
    bool IsOwnBodyCollider(const Engine::Physics::Collider&) const override { return false; }

    const std::string& AnimationState() const noexcept { return _animation; }
    bool HeartsShown() const noexcept { return _hearts; }

protected:
    void OnDisable() override;
    void OnDestroy() override { Unbind(); }

private:
    void ShowHearts(bool on);
    void StopMotion();

    Engine::ObjectRef<Engine::SceneObject> _model;
    Engine::ObjectRef<Engine::SceneObject> _head;
    Engine::ObjectRef<Engine::SceneObject> _petAnchor;
    Engine::ObjectRef<Engine::SceneObject> _heartsObject;
    Engine::ObjectRef<Engine::Animation::Animator> _animator;
    const Engine::Physics::Collider* _collider = nullptr;
    std::string _displayName = "保安";
    std::function<bool(Interaction::PlayerCarrySlot*)> _available;
    std::function<bool()> _pet;
    Animate _animate;
    bool _placed = false;
    bool _hearts = false;
    std::int64_t _lastClock = -1;
    std::string _animation;
    Engine::Tween _move;
    Engine::Tween _turn;
};

}  // namespace Quorvane::Pellowick::Features::StoreDog::View
