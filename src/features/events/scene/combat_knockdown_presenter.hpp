#pragma once

// The knock-downs of a scene's characters on every device, driven from the combat replica: each Changed copies
// the replica's states, and each presentation frame plays the new hits' voice and effect, then takes every
// actor through Standing -> Down -> Recovering -> Standing with its CharacterKnockdown (made at its first
// knock-down from the scene settings' clips). A new hit number restarts from Down; a Removed state is ignored;
// an actor whose state left the replica stands up where it lies. Runtime thread, once per rendered frame.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/animation/animator.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "features/events/client/combat_replica.hpp"
#include "features/events/scene/combat_scene_settings.hpp"
#include "features/events/ui/character_knockdown.hpp"
#include "presentation/audio/audio_services.hpp"
#include "presentation/visual_effects/visual_effect_player.hpp"

namespace Quorvane::Pellowick::Features::Combat::Scene {

class CombatKnockdownPresenter {
public:
    struct Timings {
        std::int32_t DownMilliseconds = 0;
        std::int32_t RecoveryMilliseconds = 0;
    };

    // ArgumentNullError naming "settings". Once the settings are destroyed no hit shows and no new knock-down
    // starts.
    CombatKnockdownPresenter(CombatSceneSettings* settings, Timings timings);
    CombatKnockdownPresenter(const CombatKnockdownPresenter&) = delete;
    CombatKnockdownPresenter& operator=(const CombatKnockdownPresenter&) = delete;
    ~CombatKnockdownPresenter();

    // The milliseconds a phase is shown for an actor (a player's outfit shortens them); as given when unset.
    std::function<std::int32_t(const std::string& key, std::int32_t milliseconds)> Duration;
    // Every drained hit, before its voice and effect (the session's world impact sound).
    std::function<void(const Shared::KnockdownState& hit)> HitDrained;
    // An actor went down (true) or stood up (false).
    std::function<void(const std::string& key, bool down)> KnockdownChanged;
    // Puts an actor's animator into its standing pose before it gets up (a stopped thief's escaping pose);
    // returns whether it did. Unset: the pose it stood in before it fell.
    std::function<bool(const std::string& key)> PrepareRecoveryPose;

    // Unbinds first (the actors go); takes the replica's Changed, drops its pending hits and copies its states.
    // The effect player and the audio may be null (no effect, no voice).
    void Bind(std::shared_ptr<Client::CombatReplica> replica, VisualEffects::VisualEffectPlayer* effects,
              Audio::IAudioPlayback* audio);
    // Removes every actor (ending its knock-down) and gives Changed back.
    void Unbind();

    // key = CombatWire::Key. ArgumentNullError naming "root"; ArgumentError naming "animator" for an animator
    // that is not on the root or below it. An actor already known is kept.
    void AddActor(const std::string& key, Engine::Transform* root, Engine::Animation::Animator* animator,
                  bool femaleVoice);
    void RemoveActor(const std::string& key);

    // `view` is the local view (the hit effect faces it), or null.
    void Tick(float deltaSeconds, bool ready, const Engine::Transform* view);

    const UI::CharacterKnockdown* Knockdown(std::string_view key) const;
    bool HasActor(std::string_view key) const { return _actors.find(key) != _actors.end(); }

private:
    struct Actor {
        Engine::ObjectRef<Engine::SceneObject> Root;
        Engine::Animation::Animator* Animator = nullptr;
        bool FemaleVoice = false;
        std::unique_ptr<UI::CharacterKnockdown> Body;
        std::uint32_t Hit = 0;
        Shared::KnockdownPhase Phase = Shared::KnockdownPhase::Standing;
    };

    void Refresh();
    void Feedback(bool ready, const Engine::Transform* view);
    void Apply(const std::string& key, Actor& actor, const Shared::KnockdownState& state);
    void Begin(const std::string& key, Actor& actor, const Shared::KnockdownState& state);
    void Recover(const std::string& key, Actor& actor, const Shared::KnockdownState& state);
    void EndAt(const std::string& key, Actor& actor, Engine::Vec3 position);
    float Seconds(const std::string& key, std::int32_t milliseconds) const;

    Engine::ObjectRef<CombatSceneSettings> _settings;
    Timings _timings;
    std::shared_ptr<Client::CombatReplica> _replica;
    VisualEffects::VisualEffectPlayer* _effects = nullptr;
    Audio::IAudioPlayback* _audio = nullptr;
    std::map<std::string, Shared::KnockdownState, std::less<>> _views;
    std::map<std::string, Actor, std::less<>> _actors;
};

}  // namespace Quorvane::Pellowick::Features::Combat::Scene
