#pragma once

// One built drone pad in the store scene: the interaction target that switches its drone on or off (or opens the
// coupon activation), the charging contact that rises (0.45 s) while a settled drone charges and sinks (0.18 s)
// after, the charge sounds, and the status lamp and contact light, pulsing while charging, tinted on their
// renderers. The drone model itself is presented elsewhere.

#include <functional>
#include <optional>
#include <string>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/tween.hpp"
#include "engine/render/renderer.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "features/staff/drones/client/drone_pad_presentation.hpp"
#include "features/staff/drones/shared/drone_records.hpp"

namespace Quorvane::Pellowick::Features::Drones::View {

namespace Interaction = ::Quorvane::Pellowick::Features::Interaction;

class DronePadView final : public Engine::Component,
                           public Interaction::IInteractionAction,
                           public Interaction::IInteractionIconAction,
                           public Interaction::IInteractionVolume {
public:
    static constexpr float ContactRestY = 0.035f;
    static constexpr float ContactRaisedY = 0.118f;

    struct Callbacks {
        std::function<bool()> Available;
        std::function<bool()> Submit;
        std::function<bool()> Unlocked;  // none: no coupon rules
        std::function<std::optional<Shared::DroneState>()> State;
    };

    struct Lamps {
        Engine::Renderer* Indicator = nullptr;
        Engine::Renderer* ContactLight = nullptr;
        Engine::AudioSource* ChargeAudio = nullptr;
        std::shared_ptr<Engine::AudioClip> ChargeStartSound;
        std::shared_ptr<Engine::AudioClip> ChargeReadySound;
    };

    void SetParts(Engine::SceneObject* dockedPreview, Engine::SceneObject* chargeContact,
                  const Engine::Physics::Collider* interactionCollider);
    void SetLamps(const Lamps& lamps);
    // Where the drone rests (its position and yaw are the drone's home); may be null.
    void SetHome(Engine::SceneObject* home) { _home = home; }
    Engine::SceneObject* Home() const noexcept { return _home.Get(); }
    // Hides the editor's docked preview and takes the callbacks.
    void BindRuntime(Callbacks callbacks);
    void Unbind();
    // Every frame with the extrapolated state; `settled`: the model sits on the pad's home.
    void Present(const Shared::DroneState& state, bool settled);

    bool CanInteract(Interaction::PlayerCarrySlot*) override { return _callbacks.Available && _callbacks.Available(); }
    bool TryInteract(Interaction::PlayerCarrySlot* slot) override {
        return CanInteract(slot) && _callbacks.Submit && _callbacks.Submit();
    }
    std::string DisplayName() const override { return Texts().DisplayName; }
    std::string ActionText() const override { return Texts().ActionText; }
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }
    std::string ActionIconKey() const override { return Texts().ActionIconKey; }
    bool OwnsInteractionCollider(const Engine::Physics::Collider& collider) const override {
        return _collider != nullptr && &collider == _collider;
    }
    bool IsOwnBodyCollider(const Engine::Physics::Collider&) const override { return false; }

    bool Charging() const noexcept { return _charging; }
    bool ContactEngaged() const noexcept { return _engaged; }
    Client::DroneColour IndicatorColour() const noexcept { return _indicator; }
    Client::DroneColour ContactColour() const noexcept { return _contact; }

protected:
    void OnDisable() override { StopCharging(); }
    void OnDestroy() override { Unbind(); }

private:
    Client::DronePadTexts Texts() const;
    void StopCharging();
    void MoveContact(bool raised);

    Engine::ObjectRef<Engine::SceneObject> _preview;
    Engine::ObjectRef<Engine::SceneObject> _chargeContact;
    Engine::ObjectRef<Engine::SceneObject> _home;
    Engine::ObjectRef<Engine::Renderer> _indicatorLamp;
    Engine::ObjectRef<Engine::Renderer> _contactLamp;
    Engine::ObjectRef<Engine::AudioSource> _chargeAudio;
    std::shared_ptr<Engine::AudioClip> _chargeStart;
    std::shared_ptr<Engine::AudioClip> _chargeReady;
    const Engine::Physics::Collider* _collider = nullptr;
    Callbacks _callbacks;
    std::optional<Shared::DroneState> _presented;
    bool _charging = false;
    bool _engaged = false;
    float _pulse = 1.0f;
    Engine::Tween _pulseTween;
    Engine::Tween _contactTween;
    Client::DroneColour _indicator;
    Client::DroneColour _contact;
};

}  // namespace Quorvane::Pellowick::Features::Drones::View
