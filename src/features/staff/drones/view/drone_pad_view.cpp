/*
 * Turns the drone state handed in each frame into the pad's contact movement, lamp colours and
 * charge sounds, and answers the interaction prompts through bound callbacks. Present compares the
 * new state with the flags kept from the last call, so tweens and sounds start only on a change
 * while the lamps are repainted every time. Unbinding, disabling and destroying all end in
 * StopCharging, which puts the contact back at rest and forgets the presented state.
 */
#include "features/staff/drones/view/drone_pad_view.hpp"

#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "features/staff/drones/view/drone_visual.hpp"

namespace Quorvane::Pellowick::Features::Drones::View {

// The collider is kept as a bare pointer and only compared by address; with null,
// OwnsInteractionCollider answers false for every collider.
void DronePadView::SetParts(Engine::SceneObject* dockedPreview, Engine::SceneObject* chargeContact,
                            const Engine::Physics::Collider* interactionCollider) {
    _preview = dockedPreview;
    _chargeContact = chargeContact;
    _collider = interactionCollider;
}

void DronePadView::SetLamps(const Lamps& lamps) {
    _indicatorLamp = lamps.Indicator;
    _contactLamp = lamps.ContactLight;
    _chargeAudio = lamps.ChargeAudio;
    _chargeStart = lamps.ChargeStartSound;
    _chargeReady = lamps.ChargeReadySound;
}

void DronePadView::BindRuntime(Callbacks callbacks) {
    if (auto* preview = _preview.Get()) {
        preview->SetActive(false);
    }
    _callbacks = std::move(callbacks);
}

// With the callbacks emptied, CanInteract and TryInteract return false until the next BindRuntime.
void DronePadView::Unbind() {
    _callbacks = {};
    _presented.reset();
    StopCharging();
}

// The lock has three cases: no callback means no coupon rules, false means still locked, true
// means activated. Before the first Present the state comes from the callback instead. The action
// is replaced in the first and last case; a locked pad keeps the presentation's own text.
Client::DronePadTexts DronePadView::Texts() const {
    const std::optional<bool> unlocked =
        _callbacks.Unlocked ? std::optional<bool>(_callbacks.Unlocked()) : std::nullopt;
    auto state = _presented;
    if (!state && _callbacks.State) {
        state = _callbacks.State();
    }
    auto texts = Client::DronePadPresentation::Texts(unlocked, state);
    if (unlocked.value_or(true)) {
        // The action follows the bound state (the one the request is built from).
        const auto bound = _callbacks.State ? _callbacks.State() : std::nullopt;
        const bool enabled = bound && bound->Enabled;
        texts.ActionText = enabled ? "暂停" : "启动";
        texts.ActionIconKey = enabled ? "pause" : "play";
    }
    return texts;
}

void DronePadView::Present(const Shared::DroneState& state, bool settled) {
    const bool presentedBefore = _presented.has_value();
    _presented = state;
    const bool charging = settled && state.Phase == Shared::DronePhase::Charging;
    if (charging != _charging) {
        _charging = charging;
        _pulseTween.Kill();
        _pulse = 1.0f;
        if (charging) {
            // Swings between 1 and 0.35, 0.8 s each way, so a full cycle takes 1.6 s; it repeats
            // until killed.
            _pulseTween = GetEngine()
                              .Tweens()
                              .To([this] { return _pulse; }, [this](float p) { _pulse = p; }, 0.35f, 0.8)
                              .SetEase(Engine::Ease::InOutSine)
                              .SetLoops(-1, Engine::LoopType::Yoyo)
                              .SetLink(*this);
        }
        // The first state after binding or re-enabling makes no sound, so a pad that appears with
        // its drone already charging stays quiet. The ready sound also needs a full battery: a
        // drone leaving at 0.6 is silent.
        if (auto* audio = _chargeAudio.Get(); audio != nullptr && presentedBefore) {
            if (charging && _chargeStart) {
                audio->PlayOneShot(_chargeStart, 0.35f);
            } else if (!charging && state.Battery >= 0.999f && _chargeReady) {
                audio->PlayOneShot(_chargeReady, 0.35f);
            }
        }
    }
    if (charging != _engaged) {
        _engaged = charging;
        MoveContact(charging);
    }
    _indicator = Client::DronePadPresentation::Indicator(state, charging, _pulse);
    _contact = Client::DronePadPresentation::ContactLight(charging, _pulse);
    TintLamp(_indicatorLamp.Get(), _indicator, 0.4f);
    TintLamp(_contactLamp.Get(), _contact, 0.4f);
}

// The contact tween is killed before the height is written, or it would go on moving the contact
// away from rest. Clearing both flags lets the next Present start the pulse and raise the contact
// afresh.
void DronePadView::StopCharging() {
    _pulseTween.Kill();
    _contactTween.Kill();
    _presented.reset();
    _charging = false;
    _engaged = false;
    _pulse = 1.0f;
    if (auto* contact = _chargeContact.Get()) {
        auto position = contact->GetTransform().LocalPosition();
        position.y = ContactRestY;
        contact->GetTransform().SetLocalPosition(position);
    }
    if (auto* audio = _chargeAudio.Get()) {
        audio->Stop();
    }
}

// Starts from wherever the contact is, so a reversal halfway does not jump. Only y changes,
// between 0.035 and 0.118.
void DronePadView::MoveContact(bool raised) {
    _contactTween.Kill();
    if (auto* contact = _chargeContact.Get()) {
        auto position = contact->GetTransform().LocalPosition();
        position.y = raised ? ContactRaisedY : ContactRestY;
        _contactTween = GetEngine()
                            .Tweens()
                            .LocalMove(contact->GetTransform(), position, raised ? 0.45 : 0.18)
                            .SetEase(Engine::Ease::InOutSine)
                            .SetLink(*contact);
    }
}

}  // namespace Quorvane::Pellowick::Features::Drones::View
