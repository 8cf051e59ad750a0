/*
 * Runs guard dogs on the host and shows them on every device. The host's authority advances with
 * the customer simulation, and the host sends a regular pulse through the router. Pose samples
 * from the authority player pass an order check into the replica, and each presented frame matches
 * the replica and the roster against the dog views, creating, updating or removing them. Petting
 * goes the other way: a view's callback submits a command carrying the replica's revision, and the
 * command's result ends the wait. BindScene starts the scene-bound part and UnbindDog undoes it,
 * while replica and authority outlive the scene.
 */
#include "session/store_day/wiring/guard_dog/guard_dog_wiring.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/frame_loop.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "features/staff/guard_dog/shared/dog_wire.hpp"
#include "features/staff/scene/employee_scene_root.hpp"
#include "features/staff/shared/employee_hiring_rules.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/wiring/guard_dog/guard_dog_wiring_world.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Employees::Shared::EmployeeRole;
using Features::Employees::Shared::EmployeeState;
using Features::StoreDog::Shared::DogActivity;
using Features::StoreDog::Shared::DogWire;
using Features::StoreDog::View::StoreDogScene;
using Features::StoreDog::View::StoreDogView;
using Networking::Protocol::EphemeralMessage;

namespace {

// A guard who is paused or about to be dismissed does not count, so PresentDog takes that guard's
// dog away even while the replica still calls it spawned.
bool Working(const EmployeeState& e) {
    return e.Role == EmployeeRole::Security && !e.Paused && !e.DismissRequested;
}

}  // namespace

// The replica exists from construction on, so it can be registered and captured from before a
// scene is bound.
GuardDogWiring::GuardDogWiring(StoreDayContext& session) : _session(session), _replica(Replica::Create()) {}

GuardDogWiring::~GuardDogWiring() { UnbindDog(); }

// ---- host ---------------------------------------------------------------------------------------------------------

void GuardDogWiring::ConfigureAuthority() {
    // The world comes first because the authority is built on it.
    _world = std::make_shared<GuardDogWorld>(_session, *this);
    _authority = std::make_unique<Authority>(_session.AuthorityServer(), _session.StoreBalance().Dog, _world);
    // The two callbacks below hold this raw pointer, so they must be gone before _authority is
    // destroyed or replaced; Dispose drops both.
    auto* authority = _authority.get();
    // A thief carrying goods stays in the store while a working dog barks at, chases or bites it.
    if (auto* customers = _session.CustomerEntityAuthority()) {
        customers->HoldThiefDeparture = [authority](std::string_view thiefId) {
            return authority->IsPursuing(thiefId);
        };
    }
    _tick = _session.Customers()->SimulationTicked().Subscribe(
        [authority](std::int32_t milliseconds) { authority->Tick(milliseconds); });
}

// Ends the simulation subscription and the thief hook, then the scene part. The hook is cleared
// only where an authority was made, since only ConfigureAuthority installs it.
void GuardDogWiring::Dispose() {
    _tick = {};
    if (auto* customers = _session.CustomerEntityAuthority(); customers != nullptr && _authority) {
        customers->HoldThiefDeparture = {};
    }
    UnbindDog();
}

// ---- every device -------------------------------------------------------------------------------------------------

void GuardDogWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(&registry);
}

// Starts by unbinding, so binding again replaces the old scene instead of adding a second set of
// subscriptions and views. Validation runs before any field is set: when it throws, the wiring is
// left unbound.
void GuardDogWiring::BindScene(StoreDaySceneContext& context) {
    UnbindDog();
    const auto scene = context.GameplayScene();
    auto* dogScene = scene.FindLastComponent<StoreDogScene>();
    if (dogScene != nullptr) {
        try {
            // A broken scene object stops the bind with this wiring's own message, whereas an
            // absent one is only logged and the bind goes on.
            dogScene->Validate();
        } catch (const Foundation::InvalidOperationError&) {
            throw Foundation::InvalidOperationError(std::string(SceneMissing));
        }
    } else {
        // A headless device: no dogs to show, but the host still pulses and every device takes the samples.
        _session.LogWarning("The scene has no StoreDogScene: guard dogs are not shown.");
    }
    _scene = scene;
    _engine = &context.EngineInstance();
    _dogScene = dogScene;
    _uiRoot = scene.FindLastComponent<Ui::InGameUiRoot>();
    auto* player = scene.FindLastComponent<Features::Player::Client::PlayerFeatureRoot>();
    _player = player;
    _presentation.Present(player, context.EngineInstance(), [this](float seconds) { PresentDog(seconds); });
    if (const auto* composition = _session.Composition(); composition != nullptr && composition->Client()) {
        _completed = composition->Client()->CommandCompleted().Subscribe(
            [this](const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
                DogCommandCompleted(result);
            });
    }
    if (const auto& router = _session.Router()) {
        _samples = router->AuthorityEphemeralReceived().Subscribe(
            [this](const EphemeralMessage& message) { ReceiveDog(message); });
    }
    // The order check starts afresh with the scene. _sequence is not reset, so the host's pulse
    // numbers go on rising across scenes.
    _received.Reset();
    _pulse = 0.0;
    // Presents once at once, with no time passed, so dogs already in the replica need not wait for
    // the next frame.
    PresentDog(0.0);
}

void GuardDogWiring::UnbindScene() { UnbindDog(); }

void GuardDogWiring::UnbindDog() {
    // The frame callback and both subscriptions go first, so nothing can call back into the views
    // while they are taken down.
    _presentation.Reset();
    _completed = {};
    _samples = {};
    for (auto& [id, dog] : _dogViews) {
        RemoveDog(dog);
    }
    _dogViews.clear();
    _dogScene = {};
    _player = {};
    _uiRoot = {};
    _scene = {};
    _engine = nullptr;
    _pendingSeconds = 0.0;
}

// Needs both a ready client and a router that can exchange ephemeral messages; PresentDog removes
// all dogs while either is lacking.
bool GuardDogWiring::Ready() const {
    auto* client = _session.Client();
    const auto& router = _session.Router();
    return client != nullptr && client->IsReady() && router && router->CanExchangeEphemeral();
}

std::vector<std::string> GuardDogWiring::PresentedDogs() const {
    std::vector<std::string> ids;
    for (const auto& [id, dog] : _dogViews) {
        ids.push_back(id);
    }
    return ids;
}

// One frame: count down the pet wait, work out which dogs should be visible, remove views that no
// longer belong, then create and update the rest and pulse. Removal comes before the readiness
// check, so losing the connection clears the dogs.
void GuardDogWiring::PresentDog(double seconds) {
    // Clamped at both ends: a negative frame time cannot lengthen the wait, and the wait stops at
    // zero, which PetAvailable tests for.
    _pendingSeconds = std::max(0.0, _pendingSeconds - std::max(0.0, seconds));
    const bool ready = Ready();
    std::map<std::string, EmployeeState, std::less<>> guards;
    for (auto& e : _session.Services().Roster().Employees) {
        if (Working(e)) {
            guards.emplace(e.Id, std::move(e));
        }
    }
    std::vector<DogState> shown;
    for (auto& dog : _replica->CaptureAll()) {
        // A dog needs both sides: spawned in the replica and owned by a working guard. This also
        // guarantees that the guards lookup further down finds its entry.
        if (dog.Spawned && guards.contains(dog.EmployeeId)) {
            shown.push_back(std::move(dog));
        }
    }
    for (auto it = _dogViews.begin(); it != _dogViews.end();) {
        const bool keep = ready && std::any_of(shown.begin(), shown.end(),
                                               [&](const DogState& dog) { return dog.EmployeeId == it->first; });
        // A view whose object was destroyed elsewhere reads as null here. Its entry is erased and,
        // if the dog is still due, the loop below makes a new one in the same frame.
        if (keep && it->second.View.Get() != nullptr) {
            ++it;
            continue;
        }
        RemoveDog(it->second);
        it = _dogViews.erase(it);
    }
    if (!ready) {
        return;
    }
    if (_dogScene.Get() != nullptr) {
        for (const auto& dog : shown) {
            const auto& guard = guards.find(dog.EmployeeId)->second;
            auto found = _dogViews.find(dog.EmployeeId);
            if (found == _dogViews.end()) {
                found = _dogViews.emplace(dog.EmployeeId, CreateDog(guard)).first;
            }
            auto& presentation = found->second;
            auto* view = presentation.View.Get();
            // CreateDog has already stored and applied the first name, so this runs only when a
            // guard is renamed later.
            if (presentation.CustomName != guard.CustomName) {
                presentation.CustomName = guard.CustomName;
                NameDog(presentation, guard);
            }
            view->Present(dog, true);
            if (auto* actor = presentation.Actor.Get()) {
                auto* local = _player.Get() != nullptr ? _player->LocalPlayer() : nullptr;
                actor->TickNameplate(local != nullptr ? local->ViewTransform() : nullptr);
            }
            PresentDogPet(presentation, dog, true);
        }
    }
    // Outside the scene check, so a host without a dog scene still pulses.
    Pulse(seconds);
}

GuardDogWiring::DogPresentation GuardDogWiring::CreateDog(const EmployeeState& guard) {
    using Features::Employees::Client::Scene::EmployeeActorView;
    auto& view = _dogScene->CreateDog(guard.Id);
    // The callbacks outlive this call and the guard reference, so they capture a copy of the id
    // and look the dog up again by it.
    const std::string id = guard.Id;
    view.Bind([this, id](Features::Interaction::PlayerCarrySlot* carry) { return PetAvailable(id, carry); },
              [this, id] { return Pet(id); }, [this, id](std::string_view state, double) { DogAnimated(id, state); });
    DogPresentation dog;
    dog.View = Engine::ObjectRef(&view);
    dog.CustomName = guard.CustomName;
    // The name plate: the dog asset's own actor, else the employees' actor asset under the dog.
    auto* actor = view.Object().GetComponentInChildren<EmployeeActorView>(true);
    // Used only when the dog asset brings no actor of its own. Without an employee scene root,
    // catalog or template the dog simply has no name plate.
    if (actor == nullptr && _engine != nullptr && _scene.IsValid()) {
        const auto* root = _scene.FindLastComponent<Features::Employees::Client::Scene::EmployeeSceneRoot>();
        if (root != nullptr && root->Catalog && root->Catalog->ActorTemplate) {
            auto& object = _engine->Instantiate(*root->Catalog->ActorTemplate, view.GetTransform());
            // Clears the template's own offset so that the actor sits exactly on the dog, its
            // parent.
            object.GetTransform().SetLocalPositionAndRotation(Engine::Vec3(0.0f), Engine::IdentityRotation());
            actor = object.GetComponent<EmployeeActorView>();
        }
    }
    if (actor != nullptr) {
        actor->SetNameplateHeight(1.0f);
        dog.Actor = Engine::ObjectRef(actor);
    }
    // Comes last because NameDog also writes to the actor, which has to be stored in dog by then.
    NameDog(dog, guard);
    return dog;
}

void GuardDogWiring::DogAnimated(const std::string& employeeId, std::string_view state) {
    const auto found = _dogViews.find(employeeId);
    auto* view = found != _dogViews.end() ? found->second.View.Get() : nullptr;
    // Every other animation state is silent, as is a dog whose view is gone.
    if (state != "Bark" || view == nullptr) {
        return;
    }
    const auto at = view->GetTransform().Position();
    // Played half a unit above the dog's origin: a dog at height 0 barks from 0.5.
    _session.PlayWorldFeedback(BarkSound, at.x, at.y + 0.5f, at.z, BarkVolume);
}

// Applies the guard's name to the view, the name plate and the interaction target. It runs again
// on a rename, so it reuses a target that is already there instead of adding another.
void GuardDogWiring::NameDog(DogPresentation& dog, const EmployeeState& guard) const {
    auto* view = dog.View.Get();
    if (view == nullptr) {
        return;
    }
    const auto name = Features::Employees::Shared::EmployeeIdentityRules::Name(guard);
    view->SetDisplayName(name);
    if (auto* actor = dog.Actor.Get()) {
        actor->SetDisplayName(name);
    }
    // The target finds the dog view as its action when it is made, so it comes after the view.
    auto* target = view->Object().GetComponent<Features::Interaction::InteractionTarget>();
    if (target == nullptr) {
        target = &view->Object().AddComponent<Features::Interaction::InteractionTarget>();
    }
    // Without a pet anchor the dog's own transform is the point of interaction.
    auto* anchor = view->PetAnchor() != nullptr ? &view->PetAnchor()->GetTransform() : &view->GetTransform();
    target->ConfigureMetadata(guard.Id, name, "撸狗", anchor, _session.StoreBalance().Dog.InteractionMeters);
}

// Ends petting while the view still exists, then unbinds the callbacks that hold this wiring, then
// destroys the object unless that was already requested. The map entry is left for the caller to
// erase.
void GuardDogWiring::RemoveDog(DogPresentation& dog) {
    EndDogPet(dog);
    if (auto* view = dog.View.Get()) {
        view->Unbind();
        if (!view->Object().IsDestroyRequested()) {
            view->Object().Destroy();
        }
    }
    dog.View = {};
}

// A local forecast from roster and replica: the employee is working and the dog is spawned, not
// being petted and not on guard duty. The host can still reject the command.
bool GuardDogWiring::CanPetDogLocally(std::string_view employeeId) const {
    const auto roster = _session.Services().Roster();
    const bool working = std::any_of(roster.Employees.begin(), roster.Employees.end(), [&](const EmployeeState& e) {
        return e.Id == employeeId && !e.Paused && !e.DismissRequested;
    });
    const auto dog = _replica->Capture(employeeId);
    return working && dog && dog->Spawned && dog->Activity != DogActivity::Pet &&
           !Features::StoreDog::Shared::IsGuarding(dog->Activity);
}

// Adds the player's side to the dog's: ready client, no pet command pending, standing, not seated,
// and hands empty. A missing player or carry slot counts as unavailable.
bool GuardDogWiring::PetAvailable(std::string_view employeeId, Features::Interaction::PlayerCarrySlot* carry) const {
    auto* client = _session.Client();
    auto* player = _player.Get();
    return client != nullptr && client->IsReady() && _pendingSeconds <= 0.0 && player != nullptr &&
           !player->IsKnockedDown() && !player->IsSeated() && carry != nullptr && !carry->HasHeldEntity() &&
           CanPetDogLocally(employeeId);
}

bool GuardDogWiring::Pet(std::string_view employeeId) {
    auto* client = _session.Client();
    const auto* composition = _session.Composition();
    const auto dog = _replica->Capture(employeeId);
    if (client == nullptr || !client->IsReady() || composition == nullptr || !composition->Client() || !dog) {
        return false;
    }
    Pellowick::Client::Entry::ClientIntent intent;
    intent.TypeId = DogWire::Command;
    intent.SchemaVersion = DogWire::Schema;
    // The request names the dog revision this device last saw, so the request shows which state
    // the player acted on.
    intent.Payload = Networking::Protocol::Mapping::RecordJson::Write(
        Features::StoreDog::Shared::DogPetRequest{dog->Revision, std::string(employeeId)});
    if (!composition->Client()->TrySubmitIntent(intent)) {
        return false;
    }
    // Set only after the intent was submitted, so a failed submit can be tried again at once. The
    // wait also runs out by itself in PresentDog, so an answer that never comes does not block
    // petting for good.
    _pendingSeconds = PetWaitSeconds;
    return true;
}

void GuardDogWiring::DogCommandCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
    if (result.Command.CommandTypeId != DogWire::Command) {
        return;
    }
    // Any result of a pet command ends the wait, accepted or rejected; only a rejection goes on to
    // show its reason.
    _pendingSeconds = 0.0;
    if (result.Completion != Pellowick::Client::Commands::ClientCommandCompletion::Rejected) {
        return;
    }
    if (auto* ui = _uiRoot.Get()) {
        ui->Notify(result.Result.Reason, Ui::UiTipKind::Warning);
    }
}

void GuardDogWiring::Pulse(double seconds) {
    const auto& router = _session.Router();
    // An empty authority id is ruled out first, as two ids that are both still empty would compare
    // equal and make the device take itself for the host.
    if (!_authority || !router || router->AuthorityPlayerId().empty() ||
        router->LocalPlayerId() != router->AuthorityPlayerId()) {
        return;
    }
    _pulse += seconds;
    if (_pulse < PulseSeconds) {
        return;
    }
    // Reset to zero instead of reduced by the interval, so a long frame yields one pulse and not a
    // burst of late ones.
    _pulse = 0.0;
    ++_sequence;
    // The body is an empty object: the pulse itself carries no pose.
    router->TrySetLatestClientEphemeral(EphemeralMessage{"", _sequence, DogWire::Pose, DogWire::Schema, "{}"});
}

void GuardDogWiring::ReceiveDog(const EphemeralMessage& message) {
    if (const auto& router = _session.Router()) {
        ReceiveDog(message, router->AuthorityPlayerId(), router->AuthorityEpoch());
    }
}

void GuardDogWiring::ReceiveDog(const EphemeralMessage& message, std::string_view authorityPlayerId,
                                std::uint32_t authorityEpoch) {
    // Rejects other message types and schemas, and samples whose entity is not the authority
    // player, before they can touch the order check.
    if (message.StateTypeId != DogWire::Pose || message.StateSchemaVersion != DogWire::Schema ||
        message.EntityId != authorityPlayerId) {
        return;
    }
    // Sequences are the authority's own: a restarted or replaced host starts a new floor. A sample the replica
    // refuses leaves the floor where it was.
    auto next = _received;
    if (!next.TryAccept(authorityPlayerId, authorityEpoch, message.Sequence)) {
        return;
    }
    try {
        _replica->ReceivePose(message.Payload);
    } catch (const std::exception&) {
        return;  // a malformed pose sample is dropped
    }
    // Reached only when the replica took the sample, so one malformed sample does not use up its
    // sequence number.
    _received = std::move(next);
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
