/*
 * Turns mirrored dog samples into a moving, animated object. Present runs each frame, but new
 * tweens start only when the sample's clock changes, and the animator is told only when the state
 * name changes. The remembered clock, state name and placed flag carry this from one call to the
 * next, and hiding or disabling the dog resets part of them so that it starts afresh.
 */
#include "features/staff/guard_dog/view/store_dog_view.hpp"

#include <utility>

#include "engine/core/engine_instance.hpp"
#include "features/staff/guard_dog/client/dog_animation.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::View {

namespace {

// Compared with a squared length, which saves a root: 3 m gives 9, and a gap of exactly 3 m is
// still tweened.
constexpr float JumpSquaredMetres = 9.0f;

}  // namespace

void StoreDogView::SetParts(Engine::SceneObject* model, Engine::SceneObject* head, Engine::SceneObject* petAnchor,
                            Engine::SceneObject* hearts, const Engine::Physics::Collider* interactionCollider) {
    _model = model;
    _head = head;
    _petAnchor = petAnchor;
    _heartsObject = hearts;
    _collider = interactionCollider;
}

void StoreDogView::Bind(std::function<bool(Interaction::PlayerCarrySlot*)> available, std::function<bool()> pet,
                        Animate animate) {
    _available = std::move(available);
    _pet = std::move(pet);
    _animate = std::move(animate);
}

void StoreDogView::StopMotion() {
    _move.Kill();
    _turn.Kill();
}

void StoreDogView::Unbind() {
    // Tweens and callbacks are both dropped, so nothing bound by the owner is called after this
    // until Bind runs again.
    StopMotion();
    _available = {};
    _pet = {};
    _animate = {};
    ShowHearts(false);
}

bool StoreDogView::CanInteract(Interaction::PlayerCarrySlot* carrySlot) { return _available && _available(carrySlot); }

bool StoreDogView::TryInteract(Interaction::PlayerCarrySlot* carrySlot) {
    // The checks run in order: an empty or refusing availability callback stops here, and an empty
    // pet callback is never called, which would throw.
    return CanInteract(carrySlot) && _pet && _pet();
}

void StoreDogView::Present(const Shared::DogState& dog, bool ready) {
    auto* head = _head.Get();
    if (auto* anchor = _petAnchor.Get(); anchor && head) {
        anchor->GetTransform().SetPosition(head->GetTransform().Position() + Engine::Vec3(0.0f, 0.08f, 0.0f));
    }
    auto* model = _model.Get();
    if (!ready || !dog.Spawned) {
        if (model) {
            model->SetActive(false);
        }
        // The next visible sample is then placed at once instead of sliding in from where the dog
        // was last seen.
        _placed = false;
        ShowHearts(false);
        return;
    }
    if (model) {
        model->SetActive(true);
    }
    const Engine::Vec3 target(dog.Position[0], dog.Position[1], dog.Position[2]);
    auto& transform = GetTransform();
    const auto rotation = Engine::Euler(0.0f, dog.Yaw, 0.0f);
    if (!_placed) {
        transform.SetPositionAndRotation(target, rotation);
        _placed = true;
    } else if (dog.Clock != _lastClock) {
        // The old tweens go first, as they would otherwise keep pulling towards the previous
        // sample; the new ones start from wherever the dog is now.
        StopMotion();
        const auto offset = target - transform.Position();
        // From x = 2 to x = 9 the squared gap is 49, so the dog jumps; from x = 1 to x = 2 it is
        // 1, so it glides.
        if (offset.x * offset.x + offset.y * offset.y + offset.z * offset.z > JumpSquaredMetres) {
            transform.SetPosition(target);
        } else {
            _move = GetEngine().Tweens().Move(transform, target, 0.2);
            _move.SetEase(Engine::Ease::Linear);
        }
        _turn = GetEngine().Tweens().LocalRotate(transform, rotation, 0.15);
    }
    _lastClock = dog.Clock;
    ShowHearts(dog.Activity == Shared::DogActivity::Pet);
    const std::string state(Client::DogAnimationState(dog));
    // Repeating a cross-fade every frame would keep restarting the clip, so an unchanged state is
    // left alone.
    if (state != _animation) {
        _animation = state;
        if (auto* animator = _animator.Get()) {
            animator->CrossFade(_animation, static_cast<float>(Client::DogCrossFadeSeconds));
        }
        if (_animate) {
            _animate(_animation, Client::DogCrossFadeSeconds);
        }
    }
}

void StoreDogView::ShowHearts(bool on) {
    _hearts = on;
    if (auto* hearts = _heartsObject.Get()) {
        hearts->SetActive(on);
    }
}

void StoreDogView::OnDisable() {
    StopMotion();
    // With no remembered state, the first Present after enabling plays its state again, even if it
    // is the same one as before.
    _animation.clear();
    _lastClock = -1;
    ShowHearts(false);
}

}  // namespace Quorvane::Pellowick::Features::StoreDog::View
