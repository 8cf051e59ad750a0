/*
 * Shows the replica's knock-down states on the characters of a scene. The replica's Changed
 * callback only copies the states into _views; the visible work waits for Tick, which first plays
 * the drained hits and then brings each actor in line with its copied state. Apply compares that
 * state with the hit number and phase last recorded for the actor and passes it on to Begin,
 * Recover or EndAt. Bind must come before AddActor, since binding removes the actors already
 * there.
 */
#include "features/events/scene/combat_knockdown_presenter.hpp"

#include <exception>
#include <utility>
#include <vector>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "features/events/scene/combat_hit_feedback.hpp"
#include "features/events/scene/combat_scene_settings.hpp"

namespace Quorvane::Pellowick::Features::Combat::Scene {

using Shared::KnockdownPhase;
using Shared::KnockdownState;

namespace {

constexpr std::string_view LogArea = "Combat";

Engine::Vec3 At(const KnockdownState& state) { return {state.Position[0], state.Position[1], state.Position[2]}; }

// The knock-down holds the root; the root's life covers the animator's only when the animator is under it.
bool Under(const Engine::Transform& node, const Engine::Transform& root) {
    for (const auto* at = &node; at; at = at->Parent()) {
        if (at == &root) {
            return true;
        }
    }
    return false;
}

}  // namespace

CombatKnockdownPresenter::CombatKnockdownPresenter(CombatSceneSettings* settings, Timings timings)
    : _settings(settings), _timings(timings) {
    if (!settings) {
        throw Foundation::ArgumentNullError("settings");
    }
}

// The replica is shared and may outlive this presenter, so its Changed callback, which captures
// this, has to be cleared here.
CombatKnockdownPresenter::~CombatKnockdownPresenter() { Unbind(); }

void CombatKnockdownPresenter::Bind(std::shared_ptr<Client::CombatReplica> replica,
                                    VisualEffects::VisualEffectPlayer* effects, Audio::IAudioPlayback* audio) {
    Unbind();
    _replica = std::move(replica);
    _effects = effects;
    _audio = audio;
    if (_replica) {
        // Hits that were waiting before the binding are dropped, so they do not all sound at the
        // first frame. Their states are still copied by the Refresh below.
        _replica->ClearHitFeedback();
        _replica->Changed = [this] { Refresh(); };
    }
    Refresh();
}

void CombatKnockdownPresenter::Unbind() {
    // The keys are copied first because RemoveActor erases from _actors, which would invalidate
    // the iterator of a loop running over the map itself.
    std::vector<std::string> keys;
    for (const auto& [key, actor] : _actors) {
        keys.push_back(key);
    }
    for (const auto& key : keys) {
        RemoveActor(key);
    }
    if (_replica) {
        _replica->ClearHitFeedback();
        _replica->Changed = nullptr;
    }
    _replica.reset();
    _effects = nullptr;
    _audio = nullptr;
    _views.clear();
}

void CombatKnockdownPresenter::AddActor(const std::string& key, Engine::Transform* root,
                                        Engine::Animation::Animator* animator, bool femaleVoice) {
    if (!root) {
        throw Foundation::ArgumentNullError("root");
    }
    if (animator && !Under(animator->GetTransform(), *root)) {
        throw Foundation::ArgumentError("The animator must sit on the actor's root or below it.", "animator");
    }
    // A known key keeps its first root, animator and voice; to change them the actor must be
    // removed and added again.
    if (_actors.find(key) != _actors.end()) {
        return;
    }
    Actor actor;
    actor.Root = &root->Object();
    actor.Animator = animator;
    actor.FemaleVoice = femaleVoice;
    _actors.emplace(key, std::move(actor));
}

void CombatKnockdownPresenter::RemoveActor(const std::string& key) {
    const auto found = _actors.find(key);
    if (found == _actors.end()) {
        return;
    }
    auto& actor = found->second;
    // An active knock-down ends at the root's present position, so the actor is not moved when it
    // is removed. If the root is already gone there is nothing to place, and only the body is
    // disposed.
    if (auto* root = actor.Root.Get(); root && actor.Body && actor.Body->Active()) {
        EndAt(key, actor, root->GetTransform().Position());
    }
    if (actor.Body) {
        actor.Body->Dispose();
    }
    _actors.erase(found);
}

void CombatKnockdownPresenter::Tick(float deltaSeconds, bool ready, const Engine::Transform* view) {
    // Hits are drained before the actors are updated, so the effect is placed at the root's
    // position from before this frame's knock-down moves it.
    Feedback(ready, view);
    for (auto it = _actors.begin(); it != _actors.end();) {
        auto& [key, actor] = *it;
        auto* root = actor.Root.Get();
        if (!root) {
            it = _actors.erase(it);  // the character is gone with its animator
            continue;
        }
        // A state of phase Removed still counts as present here: Apply leaves the actor alone and
        // its body goes on ticking. Only a key missing from _views makes the actor stand up.
        if (const auto state = _views.find(key); state != _views.end()) {
            Apply(key, actor, state->second);
        } else if (actor.Body && actor.Body->Active()) {
            EndAt(key, actor, root->GetTransform().Position());
        }
        // The body ticks after Apply, so a knock-down begun in this frame already advances by this
        // frame's time.
        if (actor.Body) {
            actor.Body->Tick(deltaSeconds);
        }
        ++it;
    }
}

const UI::CharacterKnockdown* CombatKnockdownPresenter::Knockdown(std::string_view key) const {
    const auto found = _actors.find(key);
    return found == _actors.end() ? nullptr : found->second.Body.get();
}

void CombatKnockdownPresenter::Refresh() {
    _views.clear();
    if (!_replica) {
        return;
    }
    for (auto& state : _replica->Capture()) {
        // The key is taken before the state is moved into the map, as it is computed from the
        // state.
        auto key = state.Key();
        _views.emplace(std::move(key), std::move(state));
    }
}

void CombatKnockdownPresenter::Feedback(bool ready, const Engine::Transform* view) {
    if (!_replica) {
        return;
    }
    // Draining happens even when nothing can be shown, so a hit that arrives while not ready is
    // not voiced later. HitDrained also hears of hits on targets that have no actor here.
    for (const auto& hit : _replica->DrainHitFeedback()) {
        if (HitDrained) {
            HitDrained(hit);
        }
        const auto actor = _actors.find(hit.Key());
        auto* settings = _settings.Get();
        if (actor == _actors.end() || !settings) {
            continue;
        }
        // Only the voice waits for ready. A voice that throws is logged, and the effect below is
        // still played.
        if (ready && settings->HitAudio && _audio) {
            try {
                _audio->PlayLocal(CombatHitFeedback::HitSound(*settings->HitAudio, hit, actor->second.FemaleVoice));
            } catch (const std::exception& error) {
                settings->GetEngine().Log().Warning(LogArea,
                                                    std::string("Combat hit voice could not play: ") + error.what());
            }
        }
        if (auto* root = actor->second.Root.Get(); root && _effects) {
            CombatHitFeedback::PlayEffect(*_effects, *settings, root->GetTransform(), view);
        }
    }
}

void CombatKnockdownPresenter::Apply(const std::string& key, Actor& actor, const KnockdownState& state) {
    if (state.Phase == KnockdownPhase::Removed) {
        return;
    }
    // Hit number and phase together tell whether a state is new. After (1, Down), a second (1,
    // Down) does nothing, (1, Recovering) goes on to Recover, and (2, Down) begins again.
    const bool sameHit = state.Hit == actor.Hit;
    if (sameHit && state.Phase == actor.Phase) {
        return;
    }
    if (state.Phase == KnockdownPhase::Standing) {
        if (actor.Body && actor.Body->Active()) {
            EndAt(key, actor, At(state));
        }
        actor.Hit = state.Hit;
        actor.Phase = state.Phase;
        return;
    }
    // Someone who joins while the target is getting up has no active body yet, so Begin runs first
    // and Recover then takes over in the same call.
    if (!sameHit || !actor.Body || !actor.Body->Active()) {
        Begin(key, actor, state);
    }
    Recover(key, actor, state);
}

void CombatKnockdownPresenter::Begin(const std::string& key, Actor& actor, const KnockdownState& state) {
    // Hit and phase are recorded before the body is made, so if that fails the same state does not
    // try again and log again on each frame.
    actor.Hit = state.Hit;
    actor.Phase = state.Phase;
    // The body is made once and reused for later hits, so it keeps the clips from the settings of
    // that moment, and PrepareRecoveryPose must be set before an actor's first knock-down to be
    // used for it.
    if (!actor.Body) {
        auto* settings = _settings.Get();
        if (!settings) {
            return;  // the scene's settings are gone with the scene
        }
        try {
            UI::CharacterKnockdown::PrepareRecoveryPose prepare;
            if (PrepareRecoveryPose) {
                prepare = [this, key] { return PrepareRecoveryPose && PrepareRecoveryPose(key); };
            }
            actor.Body = std::make_unique<UI::CharacterKnockdown>(&actor.Root->GetTransform(), actor.Animator,
                                                                  settings->GettingUp, settings->Falling,
                                                                  std::move(prepare));
        } catch (const std::exception& error) {
            settings->GetEngine().Log().Warning(LogArea, std::string("Knock-down cannot play: ") + error.what());
            return;
        }
    }
    actor.Root->GetTransform().SetPosition(At(state));
    // A state that is already Recovering has no time left on the ground, so it begins with 0. With
    // 500 ms left of a 2000 ms phase the body starts 1.5 s into it.
    const float remaining =
        state.Phase == KnockdownPhase::Down ? static_cast<float>(state.RemainingMilliseconds) / 1000.0F : 0.0F;
    actor.Body->Begin({state.Velocity[0], state.Velocity[1], state.Velocity[2]}, remaining,
                      Seconds(key, _timings.DownMilliseconds), true);
    // A new hit on an actor that is already down reports true again, with no false in between.
    if (KnockdownChanged) {
        KnockdownChanged(key, true);
    }
}

void CombatKnockdownPresenter::Recover(const std::string& key, Actor& actor, const KnockdownState& state) {
    // The phase is recorded even when no recovery starts, so that Apply recognises the state as
    // seen.
    actor.Phase = state.Phase;
    if (state.Phase != KnockdownPhase::Recovering || !actor.Body || !actor.Body->Active() || actor.Body->Recovering()) {
        return;
    }
    actor.Body->Recover(At(state), static_cast<float>(state.RemainingMilliseconds) / 1000.0F,
                        Seconds(key, _timings.RecoveryMilliseconds));
}

// The callers check that the body is active first, so each call reports one actor standing up. The
// position is written after End so that it is the one that stays.
void CombatKnockdownPresenter::EndAt(const std::string& key, Actor& actor, Engine::Vec3 position) {
    if (actor.Body) {
        actor.Body->End();
    }
    if (auto* root = actor.Root.Get()) {
        root->GetTransform().SetPosition(position);
    }
    if (KnockdownChanged) {
        KnockdownChanged(key, false);
    }
}

// Duration changes the full length of a phase but not the remaining time sent by the host. If it
// halves 2000 ms, this returns 1.0.
float CombatKnockdownPresenter::Seconds(const std::string& key, std::int32_t milliseconds) const {
    return static_cast<float>(Duration ? Duration(key, milliseconds) : milliseconds) / 1000.0F;
}

}  // namespace Quorvane::Pellowick::Features::Combat::Scene
