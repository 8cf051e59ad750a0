// The local player's side of combat: the swing request and the presentation of its own knock-down.

#include <algorithm>
#include <set>

#include "core/protocol/mapping/record_json.hpp"
#include "engine/core/layer_claim.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/renderer.hpp"
#include "features/checkout/cashier/checkout_physics_raycaster.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/customers/scene/customer_presentation_scene_root.hpp"
#include "features/customers/scene/customer_render_visibility.hpp"
#include "features/customers/street/client/street_population_replica.hpp"
#include "features/customers/street/client/street_population_scene_root.hpp"
#include "features/events/scene/combat_knockdown_presenter.hpp"
#include "features/events/scene/combat_scene_settings.hpp"
#include "features/events/ui/broom_attack_target.hpp"
#include "features/events/ui/combat_hit_voice.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/wiring/combat/combat_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Combat::Shared::CombatWire;
using Features::Combat::Shared::KnockdownPhase;
using Features::Customers::Client::IsRenderingForcedOff;
using Features::Customers::Client::SetRenderingForcedOff;

namespace {

// Recovering still counts as down, so input, controller and view are given back only once the
// replica says Standing or has no entry.
bool IsDown(KnockdownPhase phase) { return phase == KnockdownPhase::Down || phase == KnockdownPhase::Recovering; }

// The local hand: it comes with the local player, which may stand in the scene only after the binding.
Features::Interaction::PlayerCarrySlot* HandOf(Engine::ObjectRef<Features::Interaction::PlayerCarrySlot>& carry,
                                               const std::optional<Engine::Scene>& scene) {
    // The found hand is written back into the caller's reference, so the scene is searched only
    // while that reference yields nothing. Without a bound scene the answer is null.
    if (carry.Get() == nullptr && scene) {
        if (auto* found = scene->FindLastComponent<Features::Interaction::PlayerCarrySlot>()) {
            carry = Engine::ObjectRef(found);
        }
    }
    return carry.Get();
}


}  // namespace

void CombatWiring::BindScene(StoreDaySceneContext& context) {
    // Binding again starts from nothing, so a second scene does not leave the first one's
    // subscriptions, targets or hidden renderers behind.
    UnbindCombat();
    auto scene = context.GameplayScene();
    auto* player = scene.FindLastComponent<Features::Player::Client::PlayerFeatureRoot>();
    if (player == nullptr) {
        return;  // nobody to present (a headless device)
    }
    _scene = scene;
    _player = Engine::ObjectRef(player);
    if (auto* carry = scene.FindLastComponent<Features::Interaction::PlayerCarrySlot>()) {
        _carry = Engine::ObjectRef(carry);
    }
    // Hits collected before this scene was bound are dropped, so they do not sound or show late in
    // it.
    _replica->ClearHitFeedback();
    // Must come before any target is registered: RegisterTarget hands a figure to the presenter
    // only if the presenter already exists.
    BindPresenter(context);
    // Neither list counts as read yet, so the first RefreshActors walks both customers and
    // pedestrians even if their revisions have not moved since the last scene.
    _customerRevision = NotSeen;
    _streetRevision = NotSeen;
    _remoteAdded = player->RemotePlayerInitialized().Subscribe([this](Features::Player::Client::RemotePlayerPresenter& p) {
        RegisterTarget(CombatWire::Key(false, p.PlayerId()), p.Object(), false, false, p.PlayerId());
    });
    _remoteRemoving = player->RemotePlayerRemoving().Subscribe(
        [this](Features::Player::Client::RemotePlayerPresenter& p) { RemoveActor(CombatWire::Key(false, p.PlayerId())); });
    // The subscription above covers players who arrive later, this loop those already present. A
    // player met by both is registered once, because RegisterTarget ignores a known key.
    for (auto* remote : player->Object().GetComponentsInChildren<Features::Player::Client::RemotePlayerPresenter>(true)) {
        auto* avatar = player->LocalPlayer();
        // The local player's own body is a RemotePlayerPresenter too; without this test the player
        // would be offered a swing at itself.
        if (!remote->PlayerId().empty() && (avatar == nullptr || avatar->Body() != remote)) {
            RegisterTarget(CombatWire::Key(false, remote->PlayerId()), remote->Object(), false, false,
                           remote->PlayerId());
        }
    }
    _present = player->PresentationTicked().Subscribe([this](float seconds) { TickCombat(seconds); });
}

// The scene's combat settings make the other characters' knock-downs seen; without them the hits are dropped.
void CombatWiring::BindPresenter(StoreDaySceneContext& context) {
    auto scene = context.GameplayScene();
    auto* settings = Features::Combat::Scene::CombatSceneSettings::Find(scene);
    if (settings == nullptr) {
        return;
    }
    const auto& balance = _session.StoreBalance().Combat;
    _settings = Engine::ObjectRef(settings);
    _presenter = std::make_unique<Features::Combat::Scene::CombatKnockdownPresenter>(
        settings, Features::Combat::Scene::CombatKnockdownPresenter::Timings{balance.DownMilliseconds,
                                                                              balance.RecoveryMilliseconds});
    // The sound is raised by one metre: a hit at {2, 0, 5} is heard at {2, 1, 5}. A state without
    // three components makes no sound.
    _presenter->HitDrained = [this](const KnockdownState& hit) {
        if (hit.Position.size() == 3) {
            _session.PlayWorldFeedback("combat.impact", hit.Position[0], hit.Position[1] + 1.0f, hit.Position[2],
                                       0.5f);
        }
    };
    // A player's outfit shortens the times shown on its body as the host shortens the real ones.
    _presenter->Duration = [this](const std::string& key, std::int32_t milliseconds) {
        // Key(false, "") is the bare "p:" prefix, so this separates players from "c:" keys.
        // Removing those two characters gives the player id, for example "p:7" becomes "7".
        const bool player = key.starts_with(CombatWire::Key(false, ""));  // the local body's too
        return player ? _session.Services().ShownRecovery(key.substr(2), milliseconds) : milliseconds;
    };
    _presenter->KnockdownChanged = [this](const std::string& key, bool down) { KnockdownShown(key, down); };
    _presenter->PrepareRecoveryPose = [this](const std::string& key) { return PrepareRecoveryPose(key); };
    _audio.Target = [scene]() -> Audio::IAudioPlayback* {
        auto* ui = scene.FindLastComponent<Ui::InGameUiRoot>();
        return ui != nullptr ? ui->AudioPlayback() : nullptr;
    };
    // Bound last, when the callbacks and the audio target are set. The presenter is given the
    // address of _audio, which therefore has to outlive it.
    _presenter->Bind(_replica, Runtime::GameRuntimeBehaviour::SceneEffectsOf(context.EngineInstance(), scene),
                     &_audio);
}

// A knocked-down remote player is posed by its knock-down, not by its replicated poses, and holds nothing in
// view; a customer's or passer-by's speech bubble follows its head while it lies.
void CombatWiring::KnockdownShown(const std::string& key, bool down) {
    // The local player's body is known to the presenter but has no entry in _actors, so its
    // changes end at the null root below; BeginLocalKnockdown and EndLocalKnockdown handle it
    // instead.
    const auto found = _actors.find(key);
    auto* target = found != _actors.end() ? found->second.Target.Get() : nullptr;
    // The stored object is the "BroomInteraction" child, so the character itself is its parent.
    // Moving that child elsewhere in the hierarchy would break this lookup.
    auto* root = target != nullptr && target->GetTransform().Parent() != nullptr
                     ? &target->GetTransform().Parent()->Object()
                     : nullptr;
    if (root == nullptr) {
        return;
    }
    auto& actor = found->second;
    const std::string id = key.substr(2);
    if (actor.Player) {
        auto* presenter = root->GetComponent<Features::Player::Client::RemotePlayerPresenter>();
        if (presenter == nullptr) {
            return;
        }
        presenter->SetExternalPoseControl(down);
        if (down) {
            if (auto* socket = presenter->RemoteCarrySocket()) {
                actor.Carry = Engine::ObjectRef(socket);
                // The socket's earlier state is kept and given back on standing up, so a socket
                // that was already off is not switched on by a knock-down.
                actor.CarryActive = socket->ActiveSelf();
                socket->SetActive(false);
            }
        } else if (auto* socket = actor.Carry.Get()) {
            socket->SetActive(actor.CarryActive);
            actor.Carry = {};
        }
        return;
    }
    auto* customers = _session.CustomerPresentation();
    if (customers == nullptr) {
        return;
    }
    Engine::SceneObject* head = nullptr;
    // The head stays null when the figure gets up or has no head bone, and that null is passed on
    // as well, so a bubble does not go on with the head of an earlier fall.
    if (down) {
        if (auto* animator = root->GetComponentInChildren<Engine::Animation::Animator>(true)) {
            if (auto* bone = animator->GetBoneTransform(Engine::Animation::HumanBone::Head)) {
                head = &bone->Object();
            }
        }
    }
    customers->SetFeedbackHead(id, head);
}

bool CombatWiring::PrepareRecoveryPose(const std::string& key) {
    const auto found = _actors.find(key);
    auto* customers = _session.CustomerPresentation();
    // Only store customers have a pose prepared here; players, pedestrians and unknown keys answer
    // false.
    if (found == _actors.end() || found->second.Player || found->second.Street || customers == nullptr) {
        return false;
    }
    return customers->PrepareCombatRecoveryPose(key.substr(2));
}

void CombatWiring::RegisterTarget(const std::string& key, Engine::SceneObject& root, bool customer, bool street,
                                  const std::string& id) {
    // Callers may offer the same character repeatedly: a known key keeps its first target, and an
    // empty id gets none.
    if (_actors.find(key) != _actors.end() || id.empty()) {
        return;
    }
    // As a child of the character the target moves with it, and KnockdownShown finds the character
    // again through this parent link.
    auto& object = root.CreateChild("BroomInteraction");
    // The swing targets have a layer of their own that the counter's clicks pass through (the default one in a
    // project whose layers are all named).
    object.SetLayer(std::max(0, Engine::ClaimLayer(root.GetEngine().Layers(),
                                                   Features::Customers::Client::CheckoutPhysicsRaycaster::CharacterInteractionLayerName)));
    // Street is asked first because pedestrians are registered with customer set too and would
    // otherwise get the customer's label.
    const char* label = street ? "行人" : customer ? "顾客" : "玩家";
    auto& swing = object.AddComponent<Features::Combat::UI::BroomAttackTarget>();
    // The id is captured by value, since the one passed in may belong to a list that is gone when
    // the player swings. Whether a swing is possible is worked out at each question, not at
    // registration.
    swing.Bind(
        label, [this, customer, id] { return CanAttack(customer, id); },
        [this, customer, id] { return Attack(customer, id); },
        [this] { return _session.Services().LocalArrestsBarehanded(); });
    // A customer or passer-by may be handed a flyer instead, while the local player holds some.
    if (const auto& flyer = _session.Services().CharacterFlyerAction; flyer && (customer || street)) {
        swing.SetContextAction(flyer(object, id));
    }
    // With its centre at 0.9 m, half of its 1.8 m height, the capsule reaches from the character's
    // origin to 1.8 m above it.
    object.AddComponent<Engine::Physics::CapsuleCollider>(0.3f, 1.8f, Engine::Vec3(0.0f, 0.9f, 0.0f));
    object.AddComponent<Features::Interaction::InteractionTarget>().ConfigureMetadata(
        key, label, Features::Combat::UI::BroomAttackTarget::SwingText, &object.GetTransform(),
        _session.StoreBalance().Combat.ReachMeters);
    // Entered before the presenter learns of the figure, so a callback with this key finds its
    // actor. Pedestrians have customer set and so are not marked as players.
    _actors[key] = {Engine::ObjectRef(&object), street, !customer, {}, true};
    if (_presenter) {
        auto* animator = root.GetComponentInChildren<Engine::Animation::Animator>(true);
        // A figure without a humanoid animator still offers a swing, but no fall is shown on it.
        if (animator != nullptr && animator->IsHuman()) {
            // The character's voice comes from its body: the scene's settings name the female voices' meshes.
            // Those the presenter was made with: no walk of the scene for every customer and passer-by.
            const auto* settings = _scene ? _settings.Get() : nullptr;
            const bool female =
                settings != nullptr && Features::Combat::UI::UsesFemaleVoice(root, settings->FemaleVoiceMeshes);
            _presenter->AddActor(key, &root.GetTransform(), animator, female);
        }
    }
}

void CombatWiring::RemoveActor(const std::string& key) {
    const auto found = _actors.find(key);
    if (found == _actors.end()) {
        return;
    }
    if (_presenter) {
        _presenter->RemoveActor(key);  // ends a knock-down where the body lies, the actor still known
    }
    // The target may already have gone with its character; then only the entry is left to drop.
    if (auto* object = found->second.Target.Get()) {
        object->Destroy();
    }
    _actors.erase(found);
}

void CombatWiring::RefreshActors() {
    auto* customers = _session.CustomerPresentation();
    const auto& replica = _session.CustomerReplica();
    if (customers != nullptr && replica && replica->StateRevision() != _customerRevision) {
        // Noted before the walk, so that a character not yet shown can set it back to NotSeen and
        // have the whole list read again next frame.
        _customerRevision = replica->StateRevision();
        std::set<std::string, std::less<>> present;
        for (const auto& customer : replica->Capture().ActiveCustomers) {
            const auto key = CombatWire::Key(true, customer.EntityId);
            // Marked as present before the check for known actors; otherwise every customer
            // registered earlier would be taken for gone below.
            present.insert(key);
            Engine::SceneObject* root = nullptr;
            Engine::Animation::Animator* animator = nullptr;
            if (_actors.find(key) != _actors.end()) {
                continue;
            }
            if (customers->TryGetCharacter(customer.EntityId, root, animator) && root != nullptr) {
                RegisterTarget(key, *root, true, false, customer.EntityId);
            } else {
                _customerRevision = NotSeen;  // not shown yet: asked again next frame
            }
        }
        // Keys are collected first because RemoveActor erases from the map being walked. Players
        // and pedestrians are left out: this list says nothing about them, and they would all be
        // removed.
        std::vector<std::string> gone;
        for (const auto& [key, actor] : _actors) {
            if (!actor.Player && !actor.Street && !present.contains(key)) {
                gone.push_back(key);
            }
        }
        for (const auto& key : gone) {
            RemoveActor(key);
        }
    }
    auto* street = _session.Services().StreetScene;
    const auto* pedestrians = _session.Services().StreetReplica;
    if (street != nullptr && pedestrians && pedestrians->Version() != _streetRevision) {
        _streetRevision = pedestrians->Version();
        std::set<std::string, std::less<>> present;
        // The same pass for the street. Pedestrians share the "c:" prefix with customers, so the
        // Street flag is what tells the two lists' actors apart; return here moves on to the next
        // pedestrian.
        pedestrians->VisitStates([&](const Features::Customers::Shared::StreetPedestrianState& pedestrian) {
            const auto key = CombatWire::Key(true, pedestrian.Id);
            present.insert(key);
            Engine::SceneObject* root = nullptr;
            if (_actors.find(key) != _actors.end()) {
                return;
            }
            if (street->TryGetCharacter(pedestrian.Id, root) && root != nullptr) {
                RegisterTarget(key, *root, true, true, pedestrian.Id);
            } else {
                _streetRevision = NotSeen;
            }
        });
        std::vector<std::string> gone;
        for (const auto& [key, actor] : _actors) {
            if (actor.Street && !present.contains(key)) {
                gone.push_back(key);
            }
        }
        for (const auto& key : gone) {
            RemoveActor(key);
        }
    }
}

void CombatWiring::UnbindScene() { UnbindCombat(); }

void CombatWiring::UnbindCombat() {
    // Subscriptions go first, so no tick or newly arrived player touches the actors while they are
    // taken apart.
    _present = {};
    _remoteAdded = {};
    _remoteRemoving = {};
    std::vector<std::string> keys;
    for (const auto& [key, actor] : _actors) {
        keys.push_back(key);
    }
    // Done while the presenter still exists, so a fall in progress is ended and its effects on the
    // character undone before the target is destroyed.
    for (const auto& key : keys) {
        RemoveActor(key);
    }
    if (_presenter) {
        _presenter->Unbind();
        _presenter.reset();
        _settings = {};
    }
    // Emptied only after the presenter, which plays through _audio, is gone.
    _audio.Target = {};
    if (_localDown) {
        // Must run before _player is cleared, since it gives that player its input, controller and
        // body back. Without a state the player is not moved but stays where it lies.
        EndLocalKnockdown(std::nullopt);
    }
    RestoreCombatCarry();
    _player = {};
    _carry = {};
    _scene.reset();
    _attackCooldown = 0.0f;
}

std::optional<CombatWiring::KnockdownState> CombatWiring::LocalState() const {
    // Before the session knows the local player's id there is nothing to look up, so the player
    // counts as standing.
    const auto& local = _session.LocalPlayerId();
    if (local.empty()) {
        return std::nullopt;
    }
    return _replica->Find(false, local);
}

bool CombatWiring::IsLocalKnockedDown() const {
    const auto state = LocalState();
    return state && IsDown(state->Phase);
}

bool CombatWiring::CanAttack(bool customer, std::string_view id) const {
    auto* player = _player.Get();
    auto* client = _session.Client();
    if (player == nullptr || player->IsKnockedDown() || player->IsSeated() || _attackCooldown > 0.0f ||
        client == nullptr || !client->IsReady() || !CombatWire::ValidId(id)) {
        return false;
    }
    // Only customers and pedestrians are measured here; for remote players this function tests no
    // distance.
    if (customer) {
        auto* avatar = player->LocalPlayer();
        const auto actor = _actors.find(CombatWire::Key(true, id));
        auto* target = actor != _actors.end() ? actor->second.Target.Get() : nullptr;
        if (avatar == nullptr || target == nullptr) {
            return false;
        }
        const auto at = target->GetTransform().Position();
        const auto from = avatar->GetTransform().Position();
        const float reach = _session.StoreBalance().Combat.ReachMeters;
        const float dx = at.x - from.x;
        const float dy = at.y - from.y;
        const float dz = at.z - from.z;
        // Squares are compared, which saves the root, and the height difference counts too. With a
        // reach of 2 m, dx = 1 and dz = 1 give 2 against 4, which is in reach; a target exactly at
        // the reach also passes.
        if (dx * dx + dy * dy + dz * dz > reach * reach) {
            return false;
        }
    }
    const auto state = _replica->Find(customer, id);
    // A character without an entry in the replica counts as standing. One that is down or
    // recovering cannot be struck again.
    return !state || state->Phase == KnockdownPhase::Standing;
}

bool CombatWiring::Attack(bool customer, std::string_view id) {
    if (!CanAttack(customer, id)) {
        return false;
    }
    auto* hand = HandOf(_carry, _scene);
    auto* held = hand != nullptr ? hand->HeldEntity() : nullptr;
    const bool broom = held != nullptr && held->ContentId() == CombatWire::BroomContentId;
    // Empty hands need a hand that was found: a missing carry slot allows neither kind of attack.
    // CanAttack does not look at the hand, so this is where the means of attack is tested.
    const bool barehanded = hand != nullptr && held == nullptr && _session.Services().LocalArrestsBarehanded();
    const auto* composition = _session.Composition();
    if ((!broom && !barehanded) || composition == nullptr || !composition->Client()) {
        return false;
    }
    Features::Combat::Shared::BroomAttackRequest request;
    request.TargetId = std::string(id);
    request.Customer = customer;
    // Straight ahead along z is the fallback when there is no view to take a direction from.
    request.Direction = {0.0f, 0.0f, 1.0f};
    // _player.Get() needs no test of its own, because CanAttack has just refused a missing player.
    if (auto* avatar = _player.Get()->LocalPlayer(); avatar != nullptr && avatar->ViewTransform() != nullptr) {
        const auto forward = avatar->ViewTransform()->Forward();
        request.Direction = {forward.x, forward.y, forward.z};
    }
    Pellowick::Client::Entry::ClientIntent intent;
    intent.TypeId = CombatWire::Attack;
    intent.SchemaVersion = CombatWire::Schema;
    intent.Payload = Networking::Protocol::Mapping::RecordJson::Write(request);
    // An intent that could not be submitted returns before the cooldown starts, so the player may
    // try again at once.
    if (!composition->Client()->TrySubmitIntent(intent)) {
        return false;
    }
    // Milliseconds become seconds, so 800 ms would block the next swing for 0.8 s. This only paces
    // the local player.
    _attackCooldown = static_cast<float>(_session.StoreBalance().Combat.CooldownMilliseconds) / 1000.0f;
    return true;
}

void CombatWiring::ExitCombatWorkModes() {
    if (ExitConstructionMode) {
        ExitConstructionMode();  // the device's mode, bound with or without a scene here
    }
    if (!_scene) {
        return;
    }
    for (auto* station : _scene->FindComponents<Features::Customers::Client::CheckoutStationTestController>()) {
        station->ExitCheckout();
    }
    for (auto* ui : _scene->FindComponents<Ui::InGameUiRoot>()) {
        ui->CloseAllTransientViews();
    }
}

void CombatWiring::TickCombat(double deltaSeconds) {
    // Held at zero: 0.01 s left and a frame of 0.016 s give 0, not a negative rest.
    _attackCooldown = std::max(0.0f, _attackCooldown - static_cast<float>(deltaSeconds));
    // New characters are registered before the knock-downs are presented below, so one that is
    // already down can be shown falling in the same frame.
    RefreshActors();
    const auto& local = _session.LocalPlayerId();
    // A knocked-down player leaves its begging seat before falling, wherever it is shown.
    if (const auto& services = _session.Services(); services.EndBeggingSeat) {
        // Repeated every frame while a player is down. The local player is skipped because
        // BeginLocalKnockdown ends its seat once, together with its work modes.
        for (const auto& state : _replica->Capture()) {
            if (!state.Customer && IsDown(state.Phase) && state.TargetId != local) {
                services.EndSeatOf(state.TargetId);
            }
        }
    }
    // The local player leaves its seat and work modes and gives its view up before its body falls, and stands
    // up before it takes them back.
    RegisterLocalBody();
    const auto state = LocalState();
    const bool down = state && IsDown(state->Phase);
    if (down && !_localDown) {
        BeginLocalKnockdown();
    }
    PresentKnockdowns(static_cast<float>(deltaSeconds));
    if (!down && _localDown) {
        EndLocalKnockdown(state);
    }
    if (_localDown) {
        // Repeated each frame because the held entity can change while the player lies, and the
        // head camera comes after PresentKnockdowns so that it follows this frame's pose.
        HideCombatCarry();
        TickHeadCamera(static_cast<float>(deltaSeconds));
    }
}

void CombatWiring::RegisterLocalBody() {
    auto* player = _player.Get();
    auto* avatar = player != nullptr ? player->LocalPlayer() : nullptr;
    auto* body = avatar != nullptr ? avatar->Body() : nullptr;
    const auto& local = _session.LocalPlayerId();
    if (!_presenter || body == nullptr || local.empty()) {
        return;
    }
    const auto key = CombatWire::Key(false, local);
    auto* animator = body->BodyAnimator();
    // Called every frame until the avatar has a humanoid body; from then on HasActor ends it here,
    // so the search for the scene settings below happens only at registration.
    if (_presenter->HasActor(key) || animator == nullptr || !animator->IsHuman()) {
        return;
    }
    // The whole avatar falls, so the view under it goes down with the body.
    const auto* settings = _scene ? Features::Combat::Scene::CombatSceneSettings::Find(*_scene) : nullptr;
    const bool female =
        settings != nullptr && Features::Combat::UI::UsesFemaleVoice(body->Object(), settings->FemaleVoiceMeshes);
    _presenter->AddActor(key, &avatar->GetTransform(), animator, female);
}

void CombatWiring::TickHeadCamera(float deltaSeconds) {
    auto* player = _player.Get();
    auto* avatar = player != nullptr ? player->LocalPlayer() : nullptr;
    auto* view = avatar != nullptr ? avatar->ViewTransform() : nullptr;
    const auto* body = _presenter && avatar != nullptr
                           ? _presenter->Knockdown(CombatWire::Key(false, _session.LocalPlayerId()))
                           : nullptr;
    // The presenter must have an active fall on the local body; until then, or when no presenter
    // exists, the view is left alone.
    if (view != nullptr && body != nullptr && body->Active()) {
        _headCamera.Tick(*view, *body, avatar->GetTransform(), &avatar->GetEngine().Physics(), deltaSeconds);
    }
}

void CombatWiring::BeginLocalKnockdown() {
    _session.Services().LeaveClaw();
    _session.Services().EndSeatOf(_session.LocalPlayerId());
    ExitCombatWorkModes();
    // Set before the test for a player, so the leaving of seats and modes above happens once per
    // knock-down and not every frame while no player is found.
    _localDown = true;
    auto* player = _player.Get();
    if (player == nullptr) {
        return;
    }
    player->SetKnockdownInputBlocked(true);
    if (auto* avatar = player->LocalPlayer()) {
        if (auto* controller = avatar->Object().GetComponent<Engine::Physics::CharacterController>()) {
            // The controller's earlier state is kept, so one that was already off stays off when
            // the player gets up. The hold socket below is treated the same way.
            _controllerEnabled = controller->Enabled();
            controller->SetEnabled(false);
        }
        if (auto* socket = avatar->ViewHoldSocket()) {
            _holdSocketActive = socket->ActiveSelf();
            socket->SetActive(false);
        }
        // The knock-down poses the own body, not the walk; the view remembers where it stood.
        if (auto* body = avatar->Body()) {
            body->SetExternalPoseControl(true);
        }
        if (auto* view = avatar->ViewTransform()) {
            _headCamera.Begin(*view);
        }
    }
}

void CombatWiring::EndLocalKnockdown(const std::optional<KnockdownState>& state) {
    _localDown = false;
    // Comes before the test for a player, so the hidden entity becomes visible again even if the
    // player has gone.
    RestoreCombatCarry();
    auto* player = _player.Get();
    if (player == nullptr) {
        return;
    }
    if (auto* avatar = player->LocalPlayer()) {
        if (state && state->Position.size() == 3) {
            // The player is put at the host's standing place while its controller is still off,
            // and only then is the controller given its earlier state back. A call without a state
            // skips the move.
            avatar->RestoreLocomotion({state->Position[0], state->Position[1], state->Position[2]});
        }
        if (auto* controller = avatar->Object().GetComponent<Engine::Physics::CharacterController>()) {
            controller->SetEnabled(_controllerEnabled);
        }
        if (auto* socket = avatar->ViewHoldSocket()) {
            socket->SetActive(_holdSocketActive);
        }
        if (auto* view = avatar->ViewTransform()) {
            _headCamera.End(*view);
        }
        if (auto* body = avatar->Body()) {
            body->SetExternalPoseControl(false);
        }
    }
    // Input returns last, when place, controller, view and body are back in order.
    player->SetKnockdownInputBlocked(false);
}

void CombatWiring::HideCombatCarry() {
    auto* hand = HandOf(_carry, _scene);
    auto* held = hand != nullptr ? hand->HeldEntity() : nullptr;
    // The earlier flags are recorded only when the held entity changes. Recording them each frame
    // would store the forced-off flag set below as the earlier one, and the entity would stay
    // hidden after standing up.
    if (held != _hiddenCarry.Get()) {
        RestoreCombatCarry();
        if (held != nullptr) {
            _hiddenCarry = Engine::ObjectRef(held);
            for (auto* renderer : held->Object().GetComponentsInChildren<Engine::Renderer>(true)) {
                _carryVisibility.emplace_back(Engine::ObjectRef(renderer), IsRenderingForcedOff(*renderer));
            }
        }
    }
    for (auto& [renderer, before] : _carryVisibility) {
        if (auto* alive = renderer.Get()) {
            // Set again every frame, so a renderer that was shown by something else in the
            // meantime is hidden again.
            SetRenderingForcedOff(*alive, true);
        }
    }
}

void CombatWiring::RestoreCombatCarry() {
    for (auto& [renderer, before] : _carryVisibility) {
        // Renderers destroyed while hidden are skipped. Clearing the list afterwards makes a
        // second call do nothing, which EndLocalKnockdown and UnbindCombat rely on when they both
        // call this.
        if (auto* alive = renderer.Get()) {
            SetRenderingForcedOff(*alive, before);
        }
    }
    _carryVisibility.clear();
    _hiddenCarry = {};
}

// Each new hit sounds and shows on the figure it struck (the local player's own hit is its knock-down, seen
// through its eyes); every other figure falls, lies and gets up as the replica says, its swing collider off while
// it lies.
void CombatWiring::PresentKnockdowns(float deltaSeconds) {
    if (!_presenter) {
        // With nobody to show them, hits are thrown away each frame so that they do not pile up in
        // the replica.
        _replica->ClearHitFeedback();
        return;
    }
    auto* player = _player.Get();
    auto* avatar = player != nullptr ? player->LocalPlayer() : nullptr;
    auto* client = _session.Client();
    _presenter->Tick(deltaSeconds, client != nullptr && client->IsReady(),
                     avatar != nullptr ? avatar->ViewTransform() : nullptr);
    for (const auto& [key, actor] : _actors) {
        auto* target = actor.Target.Get();
        auto* collider = target != nullptr ? target->GetComponent<Engine::Physics::CapsuleCollider>() : nullptr;
        if (collider != nullptr) {
            const auto* knockdown = _presenter->Knockdown(key);
            // Follows the presented fall rather than the replica, and is set both ways every
            // frame, so the collider comes back by itself once the fall is over. A figure with no
            // knock-down shown keeps its collider on.
            collider->SetEnabled(knockdown == nullptr || !knockdown->Active());
        }
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
