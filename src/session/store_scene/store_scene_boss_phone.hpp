#pragma once

// The boss's phone "[BossPhone]" in the utility room west of the shop floor: our flat-shaded side table against
// the room's rear wall, facing the street, with the desk phone on it (body, handset, a call lamp above it) and the BossPhoneDevice the
// store day's phone wiring looks for. Its root stands on the floor in front of the wall, so the wiring's answer
// reach (from the player's last pose to the device) is measured over the floor. The phone is aimed at through its
// own solid parts: the InteractionTarget on the root ("老板电话", "接听 / 记录") takes the device as its action.
// The lamp is hidden until something shows a call waiting (SetRinging). Built before the navigation mesh.

#include <functional>

#include "core/foundation/event.hpp"
#include "engine/core/component.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"
#include "features/progression/guidance/ui/boss_phone_views.hpp"
#include "session/store_scene/store_scene_art.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

// Blinks the phone's lamp while `ringing` answers true (every BlinkSeconds on, then off); hidden otherwise.
class StoreSceneBossPhoneLamp final : public Engine::Component {
public:
    static constexpr double BlinkSeconds = 0.4;

    void Configure(Engine::SceneObject* lamp) noexcept { _lamp = lamp; }
    // Empty: the lamp stays dark.
    void SetRinging(std::function<bool()> ringing);
    bool Lit() const noexcept { return _lit; }

private:
    void Frame();

    Engine::SceneObject* _lamp = nullptr;
    std::function<bool()> _ringing;
    Foundation::Subscription _frame;
    double _elapsed = 0.0;
    bool _lit = false;
};

struct StoreSceneBossPhone {
    // The table's foot against the utility room's rear wall (the room spans x -15.15..-12.15, z -8.75..-4.75; its
    // doorway in the shop's west wall at z -7.45..-6.05).
    static constexpr Engine::Vec3 Position{-13.65F, 0.0F, -5.1F};
    static constexpr float TableHeight = 0.8F;
    // The target's reach: as far as the host lets a player answer (the interaction's own reach is shorter).
    static constexpr float ReachMeters = 2.8F;
    static constexpr const char* TargetId = "store.boss-phone";

    Engine::SceneObject* Root = nullptr;
    Engine::SceneObject* Handset = nullptr;
    Engine::SceneObject* Lamp = nullptr;
    Features::Tutorial::Client::BossPhoneDevice* Device = nullptr;
    StoreSceneBossPhoneLamp* LampView = nullptr;

    static StoreSceneBossPhone Build(Engine::Scene scene, const StoreSceneArt& art);
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
