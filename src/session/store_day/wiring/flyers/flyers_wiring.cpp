/*
 * Connects the flyer rules to the running store, as authority on the host and as replica, rack and
 * character actions on every device. A press becomes an intent sent by SubmitFlyer, and _pending
 * holds back further ones until FlyerCompleted sees the result. Hand-outs come back as replica
 * feedback, which PresentFlyers drains every frame and shows on the rack, as a reaction or as a
 * give animation. BindScene needs a rack in the scene and undoes any earlier binding first;
 * UnbindScene takes back the callbacks it placed.
 */
#include "session/store_day/wiring/flyers/flyers_wiring.hpp"

#include <algorithm>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/frame_loop.hpp"
#include "features/customers/scene/customer_presentation_scene_root.hpp"
#include "features/customers/street/client/street_population_scene_root.hpp"
#include "features/customers/street/server/street_population_authority.hpp"
#include "features/flyers/client/flyer_dialogue.hpp"
#include "features/flyers/shared/flyer_wire.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "features/progression/client/business_growth_replica.hpp"
#include "features/progression/shared/business_operating_effects.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/wiring/flyers/flyer_world.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Flyers::Shared::FlyerWire;

FlyersWiring::FlyersWiring(StoreDayContext& session)
    : _session(session), _replica(Features::Flyers::Client::FlyerReplica::Create()) {}

// Both service slots lead back into this object, so they are emptied before it goes.
FlyersWiring::~FlyersWiring() {
    _session.Services().Handouts = nullptr;
    _session.Services().CharacterFlyerAction = nullptr;
}

// ---- host --------------------------------------------------------------------------------------------------------

void FlyersWiring::ConfigureAuthority() {
    _authority = std::make_unique<Features::Flyers::Server::FlyerAuthority>(
        _session.StoreBalance().Flyers, std::make_shared<FlyerWorld>(*this, _session));
    // Read through the session at each call, so an unlock gained during play counts at once.
    _authority->BulkFlyersUnlocked = [this] { return _session.Services().HostEffects().BulkFlyers; };
    _authority->RackTargets = [this] { return RackTargets(); };
    _authority->Warning = [this](std::string_view message) { _session.LogWarning(message); };
    _authority->Register(_session.AuthorityServer());
    // The tick and the inventory callback below use this plain pointer; _authority keeps the
    // ownership.
    auto* authority = _authority.get();
    _session.Services().Handouts = authority;
    // Flyer time advances with the customers' simulation and not with rendered frames. Assigning
    // an empty value to _tick ends the subscription.
    _tick = _session.Customers()->SimulationTicked().Subscribe(
        [authority](std::int32_t milliseconds) { authority->Tick(milliseconds); });
    if (auto* inventory = _session.InventoryAuthority()) {
        // Tells the inventory that a player's hands are taken by things it does not track itself:
        // the cart, a carton from a car order, or flyers.
        inventory->SetIsCarryExternallyOccupied([this, authority](std::string_view playerId) {
            const auto& services = _session.Services();
            return services.PushesCart(playerId) || services.CarriesCarOrderCarton(playerId) ||
                   authority->IsCarriedBy(playerId);
        });
    }
}

// The passers-by the rack could serve, nearest first. No value means there is no rack or no street
// to ask; an empty list means both exist but nobody qualifies.
std::optional<std::vector<std::string>> FlyersWiring::RackTargets() const {
    // The cast is there because FlyerWorld takes a mutable wiring; RackAnchor only reads from it.
    const auto anchor = FlyerWorld(const_cast<FlyersWiring&>(*this), _session).RackAnchor();
    auto* street = _session.Services().Pedestrians;
    if (!anchor || street == nullptr) {
        return std::nullopt;
    }
    struct Candidate {
        double Distance;
        std::string Id;
    };
    std::vector<Candidate> candidates;
    for (const auto& pedestrian : street->Capture()) {
        // Interrupted passers-by are left out, as are those without a full three-number position,
        // which would be indexed out of range below.
        if (pedestrian.Interrupted || pedestrian.Position.size() != 3) {
            continue;
        }
        const double dx = double{pedestrian.Position[0]} - anchor->x;
        const double dy = double{pedestrian.Position[1]} - anchor->y;
        const double dz = double{pedestrian.Position[2]} - anchor->z;
        candidates.push_back({dx * dx + dy * dy + dz * dz, pedestrian.Id});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        // Squared distances sort the same way as real ones. Equal distances fall back to the id,
        // so the order does not depend on how the street listed them: with squares 9, 4 and 4, the
        // two at 4 come first, in id order.
        if (a.Distance != b.Distance) {
            return a.Distance < b.Distance;
        }
        return Foundation::Text::Utf16OrdinalCompare(a.Id, b.Id) < 0;
    });
    std::vector<std::string> ids;
    ids.reserve(candidates.size());
    for (auto& candidate : candidates) {
        ids.push_back(std::move(candidate.Id));
    }
    return ids;
}

void FlyersWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    _authority->RegisterSave(registry);
}

std::vector<std::uint16_t> FlyersWiring::SaveSectionTypeIds() const {
    return {Features::Flyers::Server::FlyerAuthority::SaveTypeId()};
}

// Throws on a bad checkpoint and changes nothing in the running store. A checkpoint without flyer
// data is accepted.
void FlyersWiring::ValidateSavedState(const StoreCheckpointState& checkpoint) {
    if (!checkpoint.Flyers) {
        return;
    }
    Features::Flyers::Shared::FlyerState state;
    state.Day = checkpoint.Flyers->Day;
    state.Used = checkpoint.Flyers->Used;
    FlyerWire::Validate(state);
    // Flyers cannot have been used on a day the store has not reached: flyer day 5 in a checkpoint
    // of day 4 is refused, while day 4 or earlier passes.
    if (checkpoint.Flyers->Day > checkpoint.Day.DayNumber) {
        throw Foundation::ArgumentError("Invalid saved flyer day.", "checkpoint");
    }
}

void FlyersWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    _authority->Restore(checkpoint.Flyers);
}

void FlyersWiring::Dispose() {
    // The subscriptions end first, so neither a tick nor a command result arrives after this.
    _tick = {};
    _results = {};
    _session.Services().Handouts = nullptr;
}

// ---- every device ------------------------------------------------------------------------------------------------

void FlyersWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(&registry);
}

void FlyersWiring::Bind(const Runtime::RuntimeComposition& composition) {
    // A null client entry is kept as null; ClientReady then stays false and nothing is submitted.
    _clientEntry = composition.Client().get();
    if (_clientEntry != nullptr) {
        _results = _clientEntry->CommandCompleted().Subscribe(
            [this](const Pellowick::Client::Entry::ClientCommandResultNotification& done) { FlyerCompleted(done); });
    }
}

bool FlyersWiring::ClientReady() const {
    auto* client = _session.Client();
    return _clientEntry != nullptr && client != nullptr && client->IsReady();
}

std::int32_t FlyersWiring::LocalCount() const { return _replica->Capture().Count(_session.LocalPlayerId()); }

bool FlyersWiring::CanGiveFlyer(std::string_view characterId) const {
    const auto& services = _session.Services();
    // The cheap checks come before the scene lookups. An unset LocalPlayerDown counts as not down,
    // and a request under way or a give still playing hides the offer.
    if (!ClientReady() || _pending || _rack.Get() == nullptr || LocalCount() <= 0 || FlyerGiving() ||
        (services.LocalPlayerDown && services.LocalPlayerDown()) || !_scene.IsValid()) {
        return false;
    }
    const std::string id(characterId);
    Engine::SceneObject* root = nullptr;
    // The character has to be shown on this device, either as a passer-by on the street or as a
    // customer.
    if (services.StreetScene != nullptr && services.StreetScene->TryGetCharacter(id, root) && root != nullptr) {
        return true;
    }
    auto* customers = _scene.FindLastComponent<Features::Customers::Client::CustomerPresentationSceneRoot>();
    Engine::Animation::Animator* animator = nullptr;
    return customers != nullptr && customers->TryGetCharacter(id, root, animator) && root != nullptr;
}

std::string FlyersWiring::RackLabel(std::int32_t dailyLimit, std::int32_t used, std::int64_t held, bool localHolds) {
    if (localHolds) {
        return std::string(ReturnLabel);
    }
    // Widened to 64 bits before subtracting and never below zero. A limit of 20 with 12 used and 3
    // held leaves 5; with 18 used and 5 held the result of -3 is shown as 0.
    const std::int64_t left = std::max<std::int64_t>(0, std::int64_t{dailyLimit} - used - held);
    return std::string(TakePrefix) + std::to_string(left) + std::string(TakeSuffix);
}

std::string FlyersWiring::Label() const {
    const auto state = _replica->Capture();
    return RackLabel(_session.StoreBalance().Flyers.DailyLimit, state.Used, state.HeldTotal(),
                     state.Count(_session.LocalPlayerId()) > 0);
}

void FlyersWiring::BindScene(StoreDaySceneContext& scene) {
    // Comes before the rack lookup, so a scene without a rack leaves no callbacks from the earlier
    // scene in place.
    UnbindScene();
    auto gameplay = scene.GameplayScene();
    auto* rack = gameplay.FindLastComponent<Features::Flyers::Client::FlyerRackView>();
    if (rack == nullptr) {
        return;
    }
    _rack = Engine::ObjectRef(rack);
    _scene = gameplay;
    _engine = &scene.EngineInstance();
    _uiRoot = Engine::ObjectRef<Engine::Component>(gameplay.FindLastComponent<Ui::InGameUiRoot>());
    if (auto* carry = gameplay.FindLastComponent<Features::Interaction::PlayerCarrySlot>()) {
        _carry = Engine::ObjectRef(carry);
    }
    // The rack can be used with empty hands, to take, or while holding the flyers themselves, to
    // return them. Anything else in the slot blocks it.
    rack->Available = [this](Features::Interaction::PlayerCarrySlot* slot) {
        if (!ClientReady() || _pending || slot == nullptr) {
            return false;
        }
        auto* held = slot->HeldEntity();
        return held == nullptr || held->ContentId() == FlyerWire::ContentId;
    };
    rack->Label = [this]() -> std::optional<std::string> { return Label(); };
    // One press does both jobs; the replicated local count at that moment decides between
    // returning and taking.
    rack->Submit = [this] { return SubmitFlyer(LocalCount() > 0 ? FlyerAction::Return : FlyerAction::Take); };
    // Without a ready progression replica the client effects are not consulted and the bulk action
    // stays hidden.
    rack->BulkAvailable = [this] {
        const auto& services = _session.Services();
        const auto* tree = services.BusinessTreeReplica;
        return tree != nullptr && tree->IsReady() && services.ClientEffects().BulkFlyers;
    };
    rack->BulkSubmit = [this] { return SubmitFlyer(FlyerAction::GiveFromRack); };
    // Called for each character that should offer the action. It adds a child object to the
    // target, so the action lives in the scene and this class keeps only a reference for
    // unbinding.
    _session.Services().CharacterFlyerAction = [this](Engine::SceneObject& target,
                                                      const std::string& characterId) {
        auto& child = target.CreateChild("FlyerAction");
        auto& action = child.AddComponent<FlyerNpcAction>();
        action.Bind(
            characterId, [this](std::string_view id) { return CanGiveFlyer(id); },
            [this](std::string_view id) { return SubmitFlyer(FlyerAction::Give, std::string(id)); },
            [this] { return LocalCount(); });
        // Drops references to characters that have since gone, so the list does not grow over a
        // long day.
        std::erase_if(_npcActions, [](const auto& made) { return made.Get() == nullptr; });
        _npcActions.emplace_back(&action);
        return static_cast<Features::Interaction::IInteractionAction*>(&action);
    };
    // The hand-outs follow the local player's presentation tick where the scene has a player root; a device
    // without one follows the engine's presentation frame.
    if (auto* player = gameplay.FindLastComponent<Features::Player::Client::PlayerFeatureRoot>()) {
        _frame = player->PresentationTicked().Subscribe([this](float) { PresentFlyers(); });
    } else {
        _frame = _engine->Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] { PresentFlyers(); });
    }
    // Hand-outs replicated before this scene was ready are discarded instead of being acted out
    // late.
    _replica->ClearFeedback();
}

void FlyersWiring::UnbindScene() {
    // First, so that no frame is presented while the rest is being taken apart. Each later step
    // copes with nothing being bound, which lets BindScene call this at any time.
    _frame = {};
    _session.Services().CharacterFlyerAction = nullptr;
    for (auto& made : _npcActions) {
        if (auto* action = made.Get()) {
            action->Unbind();  // it stays with its character, doing nothing
        }
    }
    _npcActions.clear();
    _replica->ClearFeedback();
    _handouts.clear();
    ReleaseHeld();
    _carry = {};
    if (auto* rack = _rack.Get()) {
        rack->Unbind();
    }
    _rack = {};
    _uiRoot = {};
    _scene = {};
    _engine = nullptr;
    // A request cut off by the scene change must not keep the next scene's rack blocked.
    _pending = false;
}

// Returns whether the intent was handed over, not whether the host agreed; that is reported later
// through FlyerCompleted. Giving from the rack uses no carried pack, so a give animation does not
// hold it back.
bool FlyersWiring::SubmitFlyer(FlyerAction action, std::optional<std::string> pedestrianId) {
    if (!ClientReady() || _pending || (action != FlyerAction::GiveFromRack && FlyerGiving())) {
        return false;
    }
    Features::Flyers::Shared::FlyerRequest request;
    request.Action = action;
    // The request names the state this device was looking at when the player acted.
    request.Revision = _replica->Capture().Revision;
    request.PedestrianId = std::move(pedestrianId);
    // Set from the outcome of the submission, so an intent that could not be sent leaves the
    // actions usable.
    _pending = _clientEntry->TrySubmitIntent(Pellowick::Client::Entry::ClientIntent{
        FlyerWire::Command, FlyerWire::Schema, Networking::Protocol::Mapping::RecordJson::Write(request)});
    return _pending;
}

void FlyersWiring::FlyerCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& done) {
    // Results of every command arrive here; without this test another feature's result would
    // release a flyer request still under way.
    if (done.Command.CommandTypeId != FlyerWire::Command) {
        return;
    }
    // Cleared before the status is looked at, since a rejection ends the request just as an
    // acceptance does.
    _pending = false;
    if (done.Result.Status != Networking::Protocol::CommandResultStatus::Rejected) {
        return;
    }
    // _uiRoot is stored as a plain component, but BindScene only ever puts an InGameUiRoot in it,
    // which makes this cast valid.
    if (auto* root = static_cast<Ui::InGameUiRoot*>(_uiRoot.Get())) {
        root->Notify(done.Result.Reason, Ui::UiTipKind::Warning);
    }
}

// Finds the figure to aim at by customer id, then by street id, and last among customers admitted
// from that passer-by. The last step matters because a recruited passer-by goes by a new entity
// id.
Engine::Transform* FlyersWiring::ResolveRackRecipient(const std::string& id) const {
    if (!_scene.IsValid()) {
        return nullptr;
    }
    auto* customers = _scene.FindLastComponent<Features::Customers::Client::CustomerPresentationSceneRoot>();
    Engine::SceneObject* root = nullptr;
    Engine::Animation::Animator* animator = nullptr;
    if (customers != nullptr && customers->TryGetCharacter(id, root, animator) && root != nullptr) {
        return &root->GetTransform();
    }
    if (auto* street = _session.Services().StreetScene; street != nullptr && street->TryGetCharacter(id, root) &&
                                                   root != nullptr) {
        return &root->GetTransform();
    }
    // A passer-by who has become a customer.
    if (customers != nullptr) {
        for (const auto& customer : _session.CustomerReplica()->Capture().ActiveCustomers) {
            if (customer.AdmissionOrigin && customer.AdmissionOrigin->PedestrianId == id &&
                customers->TryGetCharacter(customer.EntityId, root, animator) && root != nullptr) {
                return &root->GetTransform();
            }
        }
    }
    return nullptr;
}

// Finds the figure that received a flyer and sets key to the id its reaction is shown under. For a
// recruited target "p7" who is now customer "c3", key becomes "c3"; otherwise it stays the
// target's id.
Engine::SceneObject* FlyersWiring::FlyerRecipient(const Features::Flyers::Shared::FlyerState& handout,
                                                  std::string& key) const {
    key = handout.Target;
    if (!_scene.IsValid()) {
        return nullptr;
    }
    auto* customers = _scene.FindLastComponent<Features::Customers::Client::CustomerPresentationSceneRoot>();
    Engine::SceneObject* root = nullptr;
    Engine::Animation::Animator* animator = nullptr;
    if (handout.Recruited) {
        for (const auto& customer : _session.CustomerReplica()->Capture().ActiveCustomers) {
            if (customer.AdmissionOrigin && customer.AdmissionOrigin->PedestrianId == handout.Target) {
                // Set even if the customer's figure is not shown yet; the search then goes on to
                // the street figure while the reaction already belongs to the customer.
                key = customer.EntityId;
                if (customers != nullptr && customers->TryGetCharacter(key, root, animator)) {
                    return root;
                }
                break;
            }
        }
    }
    auto* street = _session.Services().StreetScene;
    if (street != nullptr && street->TryGetCharacter(handout.Target, root)) {
        return root;
    }
    return nullptr;
}

void FlyersWiring::ShowReaction(const Features::Flyers::Shared::FlyerState& handout) const {
    std::string key;
    // Looked up when the reaction is due and not when the flyer was handed over, because the
    // passer-by may have become a customer while the animation played.
    auto* recipient = FlyerRecipient(handout, key);
    auto* customers = _scene.IsValid()
                          ? _scene.FindLastComponent<Features::Customers::Client::CustomerPresentationSceneRoot>()
                          : nullptr;
    if (customers != nullptr && recipient != nullptr) {
        customers->PresentExternalReaction(key, Features::Flyers::Client::FlyerDialogue::Text(handout.Recruited),
                                           recipient);
    }
}

void FlyersWiring::PresentFlyers() {
    auto* rack = _rack.Get();
    if (rack == nullptr) {
        return;
    }
    const bool ready = ClientReady();
    // After a lost connection the awaited result may not come, so the request is forgotten along
    // with any hand-outs not yet shown.
    if (!ready) {
        _pending = false;
        _replica->ClearFeedback();
        _handouts.clear();
    }
    // Collected before playing, so a hand-out that arrived since the last frame can start in this
    // one.
    CollectHandouts();
    PresentHeld(*rack, ready);
    PlayHandouts();
}

void FlyersWiring::SetCarriedFlyers(CarriedFlyers visualOf) {
    _carried = std::move(visualOf);
    // Without a source of packs nothing queued could ever be played.
    if (!_carried) {
        _handouts.clear();
    }
}

void FlyersWiring::CollectHandouts() {
    auto* rack = _rack.Get();
    if (rack == nullptr) {
        return;
    }
    // Each hand-out goes one way: several rack recipients are thrown flyers by the rack, one
    // without a target shows nothing, one from the rack or without a pack source gets its reaction
    // at once, and the rest wait for the giver's pack.
    for (auto& handout : _replica->DrainFeedback()) {
        if (handout.RackRecipients && !handout.RackRecipients->empty()) {
            rack->PlayDistribution(*handout.RackRecipients,
                                   [this](const std::string& id) { return ResolveRackRecipient(id); });
        } else if (handout.Target.empty()) {
            continue;
        } else if (handout.FromRack || !_carried) {
            ShowReaction(handout);
        } else {
            _handouts.push_back(std::move(handout));
        }
    }
}

bool FlyersWiring::HandoutQueued(std::string_view actor) const {
    return std::any_of(_handouts.begin(), _handouts.end(),
                       [actor](const Features::Flyers::Shared::FlyerState& handout) { return handout.Actor == actor; });
}

void FlyersWiring::PlayHandouts() {
    // Nothing queued is most frames: a fresh queue would allocate its first block.
    if (!_carried || _handouts.empty()) {
        return;
    }
    // The queue is emptied into a local first, because hand-outs that must wait are pushed back
    // onto _handouts during the loop.
    auto queued = std::exchange(_handouts, {});
    for (auto& handout : queued) {
        auto* pack = _carried(handout.Actor);
        if (pack == nullptr) {
            continue;  // nobody shown to hand it over
        }
        // The pack plays one give at a time. A hand-out that finds it busy waits for a later
        // frame, and those of one actor keep their order.
        if (pack->IsGiving()) {
            _handouts.push_back(std::move(handout));
            continue;
        }
        std::string key;
        auto* recipient = FlyerRecipient(handout, key);
        // The callback takes its own copy of the hand-out, since the local queue is gone by the
        // time the animation ends. A recipient who is not shown is passed as null.
        pack->PlayGive(recipient != nullptr ? &recipient->GetTransform() : nullptr,
                       [this, handout] { ShowReaction(handout); });
    }
}

bool FlyersWiring::FlyerGiving() const {
    // Without a pack source or a local pack nothing is being given, so the actions are not held
    // back.
    auto* pack = _carried ? _carried(_session.LocalPlayerId()) : nullptr;
    return pack != nullptr && pack->IsGiving();
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
