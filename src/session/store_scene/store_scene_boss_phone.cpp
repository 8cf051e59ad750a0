/*
 * Builds the boss's phone on its table and blinks its call lamp. Build assembles the solid parts,
 * the device, the lamp component and the interaction target under one root, and returns pointers
 * to the main ones. The lamp stays dark until SetRinging supplies a callback, which Frame then
 * asks once per frame.
 */
#include "session/store_scene/store_scene_boss_phone.hpp"

#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/box_parts.hpp"
#include "features/interaction/targets/interaction_target.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

using Engine::Vec3;

// Replaces any earlier callback and its frame subscription. Whatever the callback captures must
// live until the next call here or the end of this component.
void StoreSceneBossPhoneLamp::SetRinging(std::function<bool()> ringing) {
    _ringing = std::move(ringing);
    _elapsed = 0.0;
    _frame = _ringing ? SubscribeFrame(Engine::FrameSlot::ApplicationPresentation, [this] { Frame(); })
                      : Foundation::Subscription{};
    // With no subscription Frame will not run again, so the lamp has to be put out here.
    if (!_ringing) {
        _lit = false;
        if (_lamp != nullptr) {
            _lamp->SetActive(false);
        }
    }
}

void StoreSceneBossPhoneLamp::Frame() {
    const bool ringing = _ringing && _ringing();
    // Starting again from zero makes each call begin with the lamp on. Unscaled time keeps the
    // blink independent of the game's time scale.
    _elapsed = ringing ? _elapsed + GetEngine().Time().UnscaledDeltaTime() : 0.0;
    // Even intervals are lit: 0.3 s / 0.4 gives 0, on; 0.5 s gives 1, off; 0.9 s gives 2, on
    // again.
    const bool lit = ringing && static_cast<long long>(_elapsed / BlinkSeconds) % 2 == 0;
    if (lit != _lit) {
        _lit = lit;
        if (_lamp != nullptr) {
            _lamp->SetActive(lit);
        }
    }
}

StoreSceneBossPhone StoreSceneBossPhone::Build(Engine::Scene scene, const StoreSceneArt& art) {
    const auto lit = std::make_shared<Engine::Shader>("Pellowick/Lit");
    const auto body = Engine::FlatMaterial(lit, "BossPhoneBody", {0.12F, 0.12F, 0.14F, 1.0F});
    const auto lamp = Engine::FlatMaterial(lit, "BossPhoneLamp", {1.0F, 0.25F, 0.2F, 1.0F});

    StoreSceneBossPhone built;
    auto& root = scene.CreateObject("[BossPhone]");
    root.GetTransform().SetPosition(Position);
    // The phone faces the room's doorway side (the street, -z).
    root.GetTransform().SetLocalEulerAngles({0.0F, 180.0F, 0.0F});
    built.Root = &root;

    // The table and the phone on it are solid: the player aims at them, customers never come in here.
    StoreSceneArt::Box(root, "Table", {0.0F, TableHeight * 0.5F, 0.0F}, {0.7F, TableHeight, 0.45F}, art.Rack, true);
    auto& phone = root.CreateChild("Phone");
    phone.GetTransform().SetLocalPosition({0.0F, TableHeight, 0.0F});
    StoreSceneArt::Box(phone, "Body", {0.0F, 0.04F, 0.0F}, {0.22F, 0.08F, 0.18F}, art.Panel, true);
    auto& handset = phone.CreateChild("Handset");
    handset.GetTransform().SetLocalPosition({0.0F, 0.1F, -0.02F});
    Engine::AddBoxPart(handset, "Grip", {0.0F, 0.0F, 0.0F}, {0.24F, 0.045F, 0.06F}, body, false);
    built.Handset = &handset;
    auto& light = phone.CreateChild("CallLamp");
    // The bulb's underside is at 0.1 - 0.04 / 2 = 0.08, exactly the top of the phone's body.
    light.GetTransform().SetLocalPosition({0.08F, 0.1F, 0.06F});
    Engine::AddBoxPart(light, "Bulb", {0.0F, 0.0F, 0.0F}, {0.04F, 0.04F, 0.04F}, lamp, false);
    // Must match the component's initial unlit state: Frame touches the lamp only on a change, so
    // a lamp left active would glow before any call.
    light.SetActive(false);
    built.Lamp = &light;

    built.Device = &root.AddComponent<Features::Tutorial::Client::BossPhoneDevice>();
    built.Device->Lamp = &light;
    built.LampView = &root.AddComponent<StoreSceneBossPhoneLamp>();
    built.LampView->Configure(&light);
    // After the device, so the target takes the device as its action.
    root.AddComponent<Features::Interaction::InteractionTarget>().ConfigureMetadata(
        TargetId, built.Device->DisplayName(), built.Device->ActionText(), &handset.GetTransform(), ReachMeters);
    return built;
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
