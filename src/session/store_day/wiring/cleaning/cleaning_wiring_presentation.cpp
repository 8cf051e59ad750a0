// The litter views, the swept feedback and the local player's sweep.

#include <algorithm>
#include <exception>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "engine/core/engine_instance.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "features/staff/cleaning/shared/cleaning_wire.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "presentation/visual_effects/visual_effect_player.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/wiring/cleaning/cleaning_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Cleaning::Shared::CleaningWire;
using Features::Cleaning::View::CleaningSceneSettings;
using Features::Cleaning::View::LitterView;
using Features::Player::Client::PlayerFeatureRoot;


// Unbinding first means a second bind starts with no views, swing or cooldown from the earlier
// scene. A return or throw before the members are set leaves the wiring unbound.
void CleaningWiring::BindScene(StoreDaySceneContext& context) {
    UnbindCleaning();
    if (!_rules) {
        return;
    }
    const auto scene = context.GameplayScene();
    auto* settings = scene.FindLastComponent<CleaningSceneSettings>();
    auto* player = scene.FindLastComponent<PlayerFeatureRoot>();
    // Tested before the settings, so a scene lacking both ends in a warning and not in the
    // SceneMissing error.
    if (player == nullptr) {
        // A headless device (its scene may still carry the litter art): nobody sweeps here and nothing is shown.
        _session.LogWarning("The scene has no PlayerFeatureRoot: litter is not shown.");
        return;
    }
    if (settings == nullptr) {
        throw Foundation::InvalidOperationError(std::string(SceneMissing));
    }
    // Runs before any scene member is assigned, so a throw here leaves nothing half bound.
    settings->Validate(*_rules);
    _engine = &context.EngineInstance();
    _cleaningEffects = Runtime::GameRuntimeBehaviour::SceneEffectsOf(context.EngineInstance(), scene);
    _settings = settings;
    _player = player;
    _hand = scene.FindLastComponent<Features::Interaction::PlayerCarrySlot>();
    // A start value meant to differ from the replica's version, so that the first PresentCleaning
    // builds the views.
    _litterVersion = 0xFFFFFFFFu;
    _replica->ClearPresentation();
    _present = player->PresentationTicked().Subscribe([this](float seconds) { PresentCleaning(seconds); });
    // Shows the litter at once instead of on the next frame; zero seconds leaves the cooldown as
    // it is.
    PresentCleaning(0.0);
}

void CleaningWiring::UnbindScene() { UnbindCleaning(); }

void CleaningWiring::UnbindCleaning() {
    SetCleaningHold(false);
    // Needed besides the line above: SetCleaningHold returns early when no hold is on, yet a
    // single swing started by RequestClean may still be running.
    StopCleaningSwing();
    _present = {};
    for (auto& [id, view] : _litterViews) {
        // The scene may have destroyed the object already, or asked for it, so both are checked.
        // Deactivating before Destroy takes the litter out of play straight away.
        if (auto* litter = view.Get(); litter != nullptr && !litter->Object().IsDestroyRequested()) {
            litter->Object().SetActive(false);
            litter->Object().Destroy();
        }
    }
    _litterViews.clear();
    _player = {};
    _settings = {};
    _hand = {};
    _engine = nullptr;
    _cleaningEffects = nullptr;
    _cooldown = 0.0f;
    _replica->ClearPresentation();
}

Features::Interaction::PlayerCarrySlot* CleaningWiring::Hand() const { return _hand.Get(); }

// False for no hand, an empty hand and any other held item alike.
bool CleaningWiring::HoldsBroom() const {
    auto* hand = Hand();
    auto* held = hand != nullptr ? hand->HeldEntity() : nullptr;
    return held != nullptr && held->ContentId() == CleaningWire::Broom;
}

// Empty until the local player's avatar exists; callers then treat the viewer as unknown.
std::optional<Engine::Vec3> CleaningWiring::LocalPosition() const {
    auto* player = _player.Get();
    auto* avatar = player != nullptr ? player->LocalPlayer() : nullptr;
    if (avatar == nullptr) {
        return std::nullopt;
    }
    return avatar->GetTransform().Position();
}

void CleaningWiring::PresentCleaning(double seconds) {
    // Negative time counts as zero and the cooldown stops at zero: with 0.5 s left, a frame of 0.6
    // s gives 0, not -0.1.
    _cooldown = std::max(0.0f, _cooldown - static_cast<float>(std::max(0.0, seconds)));
    auto* player = _player.Get();
    if (player != nullptr && _hand.Get() == nullptr) {
        // The hand comes with the local player, which may stand in the scene only after the binding.
        if (auto* hand = player->Object().GetScene().FindLastComponent<Features::Interaction::PlayerCarrySlot>()) {
            _hand = hand;
        }
    }
    auto* client = _session.Client();
    const bool ready = client != nullptr && client->IsReady();
    // Releasing the hold also stops its looping swing, so blocked input or a lost connection
    // cannot leave the broom moving.
    if (player == nullptr || player->IsInteractionInputBlocked() || !ready) {
        SetCleaningHold(false);
    }
    // Separate from the hold, because a single swing runs without one. Dropping the broom in
    // mid-swing ends the motion here.
    if ((player != nullptr && player->IsKnockedDown()) || !HoldsBroom()) {
        StopCleaningSwing();
    }
    if (_replica->Version() != _litterVersion) {
        _litterVersion = _replica->Version();
        RebuildViews();
    }
    const auto viewer = LocalPosition();
    Features::Cleaning::Shared::LitterState swept;
    // The queue is emptied even when a sweep cannot be shown. Leaving entries in it would play old
    // sweeps late, once the client is ready or the player appears.
    while (_replica->TryDequeueCleaned(swept)) {
        if (!ready || !viewer || !CleaningWire::Position(swept.Position)) {
            continue;
        }
        const Engine::Vec3 at{swept.Position[0], swept.Position[1], swept.Position[2]};
        const Engine::Vec3 offset = at - *viewer;
        // Compares squares to spare a root, with the limit included: an offset of (6, 0, 8) gives
        // 36 + 64 = 100 and is heard, while (6, 0, 9) gives 117 and is not.
        if (glm::dot(offset, offset) <= FeedbackSquaredMetres) {
            // Only the sparkle depends on an effect player; the sound is played either way.
            if (_cleaningEffects != nullptr) {
                _cleaningEffects->Play(CleanedEffect, at + Engine::Vec3(0.0f, 0.04f, 0.0f),
                                       Engine::AngleAxis(swept.Yaw, Engine::UpAxis()));
            }
            _session.PlayWorldFeedback(CleanedSound, at.x, at.y, at.z, CleanedSoundVolume);
        }
    }
    for (auto& [id, view] : _litterViews) {
        if (auto* litter = view.Get()) {
            litter->PresentDistance(viewer);
        }
    }
}

// Works in two passes: first it adds views for mirrored litter that has none, then it removes
// views whose litter or object is gone. Views are matched by litter id, so one that stays is not
// created or placed again.
void CleaningWiring::RebuildViews() {
    auto* settings = _settings.Get();
    if (settings == nullptr || _engine == nullptr) {
        return;
    }
    const auto litter = _replica->Capture();
    for (const auto& item : litter) {
        if (_litterViews.contains(item.Id) || !CleaningWire::Position(item.Position)) {
            continue;
        }
        // Declared outside the try so that the handler can destroy an object whose Bind threw.
        LitterView* view = nullptr;
        try {
            auto& object = _engine->Instantiate(*settings->GetTemplate(item.ContentId), settings->GetTransform());
            object.SetName(item.Id);
            view = object.GetComponent<LitterView>();
            // A template without a LitterView cannot be swept or tracked, so its fresh object is
            // removed at once.
            if (view == nullptr) {
                object.Destroy();
                continue;
            }
            // The callbacks outlive this loop, so each keeps its own copy of the id. They also
            // hold this, which is why UnbindCleaning destroys the views before the wiring goes.
            const std::string id = item.Id;
            view->Bind(id, _rules->CleanReachMeters,
                       {[this, id] { return CanCleanLocally(id); }, [this, id] { return RequestClean(id); },
                        [this] { return LocalCanCleanBarehanded && LocalCanCleanBarehanded(); },
                        [this] { return LocalCleaningHoldSeconds(); },
                        [this](bool holding) { SetCleaningHold(holding); }});
        } catch (const std::exception& error) {
            // A litter kind the scene cannot show: the litter stays swept-able by others, unseen here.
            _session.LogWarning(std::string("Litter not shown: ") + error.what());
            if (view != nullptr) {
                view->Object().Destroy();
            }
            continue;
        }
        view->GetTransform().SetPositionAndRotation(
            {item.Position[0], item.Position[1], item.Position[2]},
            Engine::AngleAxis(item.Yaw, Engine::Vec3(0.0f, 1.0f, 0.0f)));
        _litterViews.emplace(item.Id, Engine::ObjectRef(view));
    }
    // Erasing returns the next iterator, so the loop steps forward only for views it keeps.
    for (auto it = _litterViews.begin(); it != _litterViews.end();) {
        if (_replica->Contains(it->first) && it->second.Get() != nullptr) {
            ++it;
            continue;
        }
        if (auto* view = it->second.Get(); view != nullptr && !view->Object().IsDestroyRequested()) {
            view->Object().SetActive(false);
            view->Object().Destroy();
        }
        it = _litterViews.erase(it);
    }
}

// Two cooldowns must both have run out: the one RequestClean starts and the broom's own. What the
// hand holds is not tested here but in RequestClean.
bool CleaningWiring::CanCleanLocally(std::string_view litterId) const {
    auto* client = _session.Client();
    auto* player = _player.Get();
    return client != nullptr && client->IsReady() && player != nullptr && player->LocalPlayer() != nullptr &&
           !player->IsKnockedDown() && !player->IsSeated() && _cooldown <= 0.0f &&
           _session.Services().SwingCooldown() <= 0.0f && _replica->Contains(litterId);
}

bool CleaningWiring::RequestClean(std::string_view litterId) {
    if (!CanCleanLocally(litterId)) {
        return false;
    }
    // Without a broom the hand must exist and be empty, and the outfit must allow it. Carrying
    // anything else refuses the sweep even with such an outfit.
    if (!HoldsBroom()) {
        auto* hand = Hand();
        if (hand == nullptr || hand->HasHeldEntity() || !LocalCanCleanBarehanded || !LocalCanCleanBarehanded()) {
            return false;
        }
    }
    const auto* composition = _session.Composition();
    if (composition == nullptr || !composition->Client()) {
        return false;
    }
    Pellowick::Client::Entry::ClientIntent intent;
    intent.TypeId = CleaningWire::Clean;
    intent.SchemaVersion = CleaningWire::Schema;
    intent.Payload = Networking::Protocol::Mapping::RecordJson::Write(
        Features::Cleaning::Shared::CleanLitterRequest{std::string(litterId)});
    // The cooldown below starts only once the intent is accepted, so a refused one can be tried
    // again immediately.
    if (!composition->Client()->TrySubmitIntent(intent)) {
        return false;
    }
    // The rules are present here: without them BindScene never sets _player, and CanCleanLocally
    // has already refused. A rule of 750 ms, for example, gives 0.75 s.
    _cooldown = static_cast<float>(_rules->CleanCooldownMilliseconds) / 1000.0f;
    if (LocalCleaningHoldSeconds() <= 0.0f) {
        PlayCleaningSwing(false);  // no hold ran, so no swing either
    }
    return true;
}

float CleaningWiring::LocalCleaningHoldSeconds() const {
    return LocalHoldSeconds ? LocalHoldSeconds() : DefaultHoldSeconds;
}

void CleaningWiring::SetCleaningHold(bool holding) {
    // Acts only on a change, so repeated calls with the same value neither restart the loop nor
    // cut off a single swing.
    if (holding == _holding) {
        return;
    }
    _holding = holding;
    if (holding) {
        PlayCleaningSwing(true);
    } else {
        StopCleaningSwing();
    }
}

void CleaningWiring::PlayCleaningSwing(bool loop) {
    // Must come before the rest rotation is read: stopping puts the socket back at rest. Otherwise
    // a swing begun during another would take a tilted pose as its rest and leave the broom askew.
    StopCleaningSwing();
    auto* player = _player.Get();
    auto* avatar = player != nullptr ? player->LocalPlayer() : nullptr;
    auto* hand = Hand();
    // The avatar's view hold socket, else the one the hand holds its entity at.
    Engine::SceneObject* socket = avatar != nullptr ? avatar->ViewHoldSocket() : nullptr;
    if (socket == nullptr && hand != nullptr && hand->ViewHoldSocket() != nullptr) {
        socket = &hand->ViewHoldSocket()->Object();
    }
    // Nothing in the hand: the bare-handed motion is the outfit's, and none is shown here.
    if (socket == nullptr || _engine == nullptr || hand == nullptr || !hand->HasHeldEntity()) {
        return;
    }
    auto& transform = socket->GetTransform();
    _socket = socket;
    _rest = transform.LocalRotation();
    auto& tweens = _engine->Tweens();
    _swing = tweens.CreateSequence();
    // One pass takes 0.12 + 0.14 + 0.14 = 0.4 s and ends at the rest rotation, so a loop starts
    // over without a jump.
    _swing.Append(tweens.LocalRotate(transform, _rest * Engine::Euler(35.0f, -25.0f, -10.0f), 0.12))
        .Append(tweens.LocalRotate(transform, _rest * Engine::Euler(35.0f, 25.0f, 10.0f), 0.14))
        .Append(tweens.LocalRotate(transform, _rest, 0.14));
    _swing.SetLoops(loop ? -1 : 1);
    _swing.SetLink(*socket);
    // At the end the socket is already at rest, so only the references are dropped. A looping
    // swing is ended through StopCleaningSwing instead.
    _swing.OnComplete([this] {
        _swing = {};
        _socket = {};
    });
}

void CleaningWiring::StopCleaningSwing() {
    if (_swing.IsValid()) {
        // The member is emptied before Kill, so anything that runs during the kill already finds
        // no swing.
        auto swing = std::exchange(_swing, Engine::Sequence{});
        swing.Kill();
    }
    // After a swing that ran to its end _socket is empty, and no rotation is written.
    if (auto* socket = _socket.Get()) {
        socket->GetTransform().SetLocalRotation(_rest);
    }
    _socket = {};
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
