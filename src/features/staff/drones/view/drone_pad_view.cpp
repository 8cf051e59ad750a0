#include "features/staff/drones/view/drone_pad_view.hpp"

#include <utility>

namespace Quorvane::Pellowick::Features::Drones::View {

void DronePadView::SetParts(Engine::SceneObject* dockedPreview, Engine::SceneObject* chargeContact,
                            const Engine::Physics::Collider* interactionCollider) {
    _preview = dockedPreview;
    _chargeContact = chargeContact;
    _collider = interactionCollider;
}

void DronePadView::BindRuntime(Callbacks callbacks) {
    if (auto* preview = _preview.Get()) {
        preview->SetActive(false);
    }
    _callbacks = std::move(callbacks);
}

void DronePadView::Unbind() {
    _callbacks = {};
    _presented.reset();
    StopCharging();
}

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
    _presented = state;
    const bool charging = settled && state.Phase == Shared::DronePhase::Charging;
    if (charging != _charging) {
        _charging = charging;
        MoveContact(charging);
    }
    _indicator = Client::DronePadPresentation::Indicator(state, charging, 1.0f);
    _contact = Client::DronePadPresentation::ContactLight(charging, 1.0f);
}

void DronePadView::StopCharging() {
    _presented.reset();
    _charging = false;
    MoveContact(false);
}

void DronePadView::MoveContact(bool raised) {
    if (auto* contact = _chargeContact.Get()) {
        auto position = contact->GetTransform().LocalPosition();
        position.y = raised ? ContactRaisedY : ContactRestY;
        contact->GetTransform().SetLocalPosition(position);
    }
}

}  // namespace Quorvane::Pellowick::Features::Drones::View
