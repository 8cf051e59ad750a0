// The customer presentation's life cycle: binding, the replica's events, admission of a customer's character,
// its removal and walk out, and the per-frame tick.

#include "features/customers/scene/customer_presentation_scene_root.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/transform.hpp"
#include "features/customers/scene/customer_animator_states.hpp"
#include "features/customers/scene/customer_character_art.hpp"
#include "features/customers/scene/customer_payment_reach.hpp"
#include "features/customers/scene/rules/customer_bag_rules.hpp"
#include "features/inventory/shelves/shelf_fixture.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "features/inventory/shelves/shelf_lane_presentation.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Engine::Vec3;
using Shared::CustomerActivityPhase;
using Shared::CustomerEntityChangeKind;
using Shared::CustomerEntityStateDto;

constexpr std::string_view LogArea = "Customers";

// Millimetres to metres, in floats: 2500 becomes 2.5.
Vec3 OriginPosition(const Shared::CustomerAdmissionOriginDto& origin) {
    return Vec3(static_cast<float>(origin.XMillimeters), static_cast<float>(origin.YMillimeters),
                static_cast<float>(origin.ZMillimeters)) /
           1000.0f;
}

}  // namespace

CustomerPresentationSceneRoot::~CustomerPresentationSceneRoot() = default;

void CustomerPresentationSceneRoot::Configure(Settings settings) { _settings = std::move(settings); }

// Runs one piece of work and logs whatever it throws, so that a failure stays with one customer or
// step and the caller carries on. The work after the throw is skipped, not retried. The text in
// "what" completes the logged sentence.
void CustomerPresentationSceneRoot::Guard(std::string_view what, const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        GetEngine().Log().Exception(LogArea, std::current_exception(), this);
        GetEngine().Log().Warning(LogArea,
                                  "Customer presentation kept going after a failure in " + std::string(what) + ".");
    }
}

// Logs a gap the first time its exact text is seen and keeps the texts in the order they came.
// Callers may therefore report the same gap for customer after customer without flooding the log.
void CustomerPresentationSceneRoot::Report(const std::string& gap) {
    if (_reported.insert(gap).second) {
        _reports.push_back(gap);
        GetEngine().Log().Warning(LogArea, "Customer content gap, drawn as a placeholder: " + gap, this);
    }
}

Engine::SceneObject& CustomerPresentationSceneRoot::PresentationParent() {
    return _settings.PresentationParent != nullptr ? *_settings.PresentationParent : Object();
}

// Connects the presentation to the replica and the local player. All the checks come before the
// first assignment, so a refused call leaves the members as they were. The first rebuild comes
// last because it needs the replica, the bubbles and the navigation mode already set; it brings in
// the customers who entered before the binding.
void CustomerPresentationSceneRoot::Bind(std::shared_ptr<CustomerEntityReplica> replica,
                                         ICustomerScenePlayer* playerFeatureRoot, bool simulateNavigation) {
    if (IsBound()) {
        throw Foundation::InvalidOperationError("Customer presentation is already bound.");
    }
    if (!replica) {
        throw Foundation::ArgumentNullError("replica");
    }
    if (playerFeatureRoot == nullptr) {
        throw Foundation::ArgumentNullError("playerFeatureRoot");
    }
    if (!_settings.VisualCatalog) {
        throw Foundation::InvalidOperationError("Customer presentation requires a visual catalog.");
    }
    if (_settings.VisualCatalog->CharacterCount() == 0) {
        throw Foundation::InvalidOperationError("Customer visual catalog contains no characters.");
    }
    if (SpawnPoint() == nullptr || ExitPoint() == nullptr || _settings.EntryPoint == nullptr) {
        throw Foundation::InvalidOperationError("Customer presentation requires spawn and entry points.");
    }
    _simulateNavigation = simulateNavigation;
    _bubbles = std::make_unique<CustomerBubblePresenter>(
        _settings.BubbleTemplate, playerFeatureRoot->LocalPlayerCamera(),
        [this](std::string_view id, Shared::CustomerFeedbackReason reason, int hits, bool recovery) {
            return SeasonalPhrases(id, reason, hits, recovery);
        });
    // The panel is optional. Without it no presenter is made, and the later steps test for that.
    if (auto* panel = _feedbackPanel.Get()) {
        _feedback.emplace(panel);
        _feedback->Present(std::nullopt);
        // The callback uses the feedback presenter without a check, so the presenter has to
        // outlive the bubbles; Unbind disposes of the bubbles first for that reason. A new line
        // restarts the countdown that TickPresentation runs down to clear the panel.
        _bubbles->SetLineShown([this](std::string_view, std::string_view text) {
            _feedback->Present(CustomerFeedbackView::PanelText(text));
            _feedbackLeft = CustomerBubbleSchedule::Duration;
        });
    }
    _replica = std::move(replica);
    _player = playerFeatureRoot;
    // The handlers run inside Guard, so a failure while drawing a customer does not travel back
    // into the replica that raised the event.
    _entityChanged = _replica->EntityChanged().Subscribe([this](const Shared::CustomerEntityCommitDto& commit) {
        Guard("a customer change", [&] { HandleEntityChanged(commit); });
    });
    _snapshotApplied =
        _replica->SnapshotApplied().Subscribe([this] { Guard("a customer snapshot", [&] { Rebuild(); }); });
    _presentationTicked = _player->PresentationTicked().Subscribe(
        [this](float seconds) { Guard("the customer frame", [&] { TickPresentation(seconds); }); });
    _localPlayerInitialized = _player->LocalPlayerInitialized().Subscribe([this] { BindBubbleCamera(); });
    for (const auto& gap : _settings.VisualCatalog->Audit()) {
        Report(gap);
    }
    Guard("the first customer rebuild", [&] { Rebuild(); });
}

void CustomerPresentationSceneRoot::BindBubbleCamera() {
    if (_bubbles && _player != nullptr) {
        _bubbles->SetCamera(_player->LocalPlayerCamera());
    }
}

// Undoes Bind and destroys the characters, those walking out included. Subscriptions are dropped
// before the state they use, so no handler runs on a half-cleared object. The calls for the
// bubbles and the feedback are conditional, which lets this run on a root that was not bound.
void CustomerPresentationSceneRoot::Unbind() {
    ResetSeasonal();
    ShelfResolver = nullptr;
    _stations.clear();
    // Read before the replica is released below; the street is unbound only if this root had been
    // bound.
    const bool wasBound = IsBound();
    if (wasBound && _settings.StreetPopulation != nullptr) {
        _settings.StreetPopulation->Unbind();
    }
    _entityChanged.Reset();
    _snapshotApplied.Reset();
    _presentationTicked.Reset();
    _localPlayerInitialized.Reset();
    if (_bubbles) {
        _bubbles->Dispose();
        _bubbles.reset();
    }
    if (_feedback) {
        _feedback->Present(std::nullopt);
        _feedback.reset();
    }
    _feedbackLeft = 0.0f;
    _pendingAdmissions.clear();
    _motion.Clear();
    _replica.reset();
    _player = nullptr;
    for (auto& [id, view] : _views) {
        DestroyView(*view);
    }
    _views.clear();
    for (auto& view : _retiringViews) {
        DestroyView(*view);
    }
    _retiringViews.clear();
}

CustomerPresentationSceneRoot::CustomerView* CustomerPresentationSceneRoot::FindActive(std::string_view id) const {
    const auto found = _views.find(id);
    return found == _views.end() ? nullptr : found->second.get();
}

// Looks from the most recently retired view backwards, so the latest one would win if an id
// occurred twice.
CustomerPresentationSceneRoot::CustomerView* CustomerPresentationSceneRoot::FindRetiringView(
    std::string_view id) const {
    for (auto at = _retiringViews.rbegin(); at != _retiringViews.rend(); ++at) {
        if ((*at)->EntityId == id) {
            return at->get();
        }
    }
    return nullptr;
}

const CustomerPresentationSceneRoot::CustomerView* CustomerPresentationSceneRoot::FindView(std::string_view id) const {
    return FindActive(id);
}

const CustomerPresentationSceneRoot::CustomerView* CustomerPresentationSceneRoot::FindRetiring(
    std::string_view id) const {
    return FindRetiringView(id);
}

// Brings the views in line with a full snapshot instead of making them anew: known customers are
// retargeted, new ones spawned, and those absent from the snapshot removed. Motion received
// earlier is dropped first, since the snapshot may carry poses of its own.
void CustomerPresentationSceneRoot::Rebuild() {
    if (!IsBound()) {
        return;
    }
    _motion.Clear();
    for (auto& [id, view] : _views) {
        view->HasMotion = false;
    }
    _pendingAdmissions.clear();
    const auto snapshot = _replica->Capture();
    std::set<std::string, std::less<>> active;
    for (const auto& state : snapshot.ActiveCustomers) {
        active.insert(state.EntityId);
        Guard("customer " + state.EntityId, [&] {
            if (auto* view = FindActive(state.EntityId)) {
                ApplyTarget(*view, state, true);
            } else if (state.AdmissionOrigin) {
                // A customer with an admission origin waits for the next tick, where the street
                // may hand over its pedestrian. The stored value says whether the admission came
                // from a snapshot (true) or from a live entry (false), and is passed on to
                // SpawnAdmitted.
                _pendingAdmissions[state.EntityId] = true;
            } else {
                SpawnAdmitted(state, false, true);
            }
            if (auto* view = FindActive(state.EntityId); view != nullptr && _bubbles) {
                _bubbles->Apply(state, view->Transform.Get(), true);
            }
        });
    }
    // The ids are gathered first because Remove erases from the map being walked.
    std::vector<std::string> gone;
    for (const auto& [id, view] : _views) {
        if (!active.contains(id)) {
            gone.push_back(id);
        }
    }
    for (const auto& id : gone) {
        Remove(id);
    }
    // Poses are read once the views are settled. Customers still pending have no view at this
    // point; TickPresentation applies pending motion again right after it has admitted them.
    if (snapshot.MotionPages) {
        Guard("the snapshot's customer poses", [&] {
            const auto poses =
                Shared::CustomerMotionWire::DecodeSnapshot(snapshot.StateRevision, *snapshot.MotionPages);
            ReceiveMotion(snapshot.StateRevision, poses);
        });
    }
    _replica->ConsumeMotionBaseline();
    ApplyPendingMotion();
}

// Applies one live change from the replica. Commits for entries, departures and updates that carry
// no customer are ignored, as are kinds not listed here.
void CustomerPresentationSceneRoot::HandleEntityChanged(const Shared::CustomerEntityCommitDto& commit) {
    if (!IsBound()) {
        return;
    }
    switch (commit.Kind) {
        case CustomerEntityChangeKind::Reset: {
            _motion.Clear();
            _pendingAdmissions.clear();
            // With a street the active customers go through Remove and can walk out, while those
            // already leaving go on undisturbed. Without one there is nowhere to walk to, so
            // active and leaving characters are destroyed at once. The ids are copied because
            // Remove changes the map.
            if (_settings.StreetPopulation != nullptr) {
                std::vector<std::string> ids;
                for (const auto& [id, view] : _views) {
                    ids.push_back(id);
                }
                for (const auto& id : ids) {
                    Remove(id);
                }
            } else {
                for (auto& [id, view] : _views) {
                    if (_bubbles) {
                        _bubbles->Remove(id);
                    }
                    DestroyView(*view);
                }
                _views.clear();
                for (auto& view : _retiringViews) {
                    DestroyView(*view);
                }
                _retiringViews.clear();
            }
            break;
        }
        case CustomerEntityChangeKind::Entered:
            if (!commit.Customer) {
                break;
            }
            // Made on the next tick rather than here, so that a pedestrian can be taken over;
            // false marks a live entry.
            if (commit.Customer->AdmissionOrigin) {
                _pendingAdmissions[commit.Customer->EntityId] = false;
            } else {
                SpawnAdmitted(*commit.Customer, false, false);
            }
            break;
        case CustomerEntityChangeKind::Departed:
            if (commit.Customer) {
                // A customer may depart before its character was made. Without this erase its
                // admission would stay pending after the departure.
                _pendingAdmissions.erase(commit.Customer->EntityId);
                Remove(commit.Customer->EntityId);
            }
            break;
        case CustomerEntityChangeKind::Updated:
            if (!commit.Customer) {
                break;
            }
            if (auto* view = FindActive(commit.Customer->EntityId)) {
                UpdateTarget(*view, *commit.Customer);
            } else if (!_pendingAdmissions.contains(commit.Customer->EntityId)) {
                // A customer whose character could not be made before gets one now.
                SpawnAdmitted(*commit.Customer, false, false);
            }
            break;
        default:
            break;
    }
}

// Makes a character directly, outside the replica's events: no pedestrian is taken over and the
// state is applied as a live one. A failure is logged, not thrown.
void CustomerPresentationSceneRoot::Spawn(const CustomerEntityStateDto& state) {
    Guard("customer " + state.EntityId, [&] { SpawnAdmitted(state, false, false); });
}

// Builds a root named after the customer with one child, "Visual", and returns the root. The
// figure comes from the catalog by seed or event; if none is chosen, or building it throws, the
// placeholder is used, so the customer is still seen.
Engine::SceneObject& CustomerPresentationSceneRoot::MakeCharacter(const CustomerEntityStateDto& state,
                                                                  std::uint64_t seed) {
    auto& character = PresentationParent().CreateChild("Customer[" + state.EntityId + "]");
    auto chosen = _settings.VisualCatalog->TrySelectVisitorCharacter(seed, state.RandomEventId);
    if (!chosen) {
        // The reported slot is the seed modulo the number of characters: seed 13 with 5 characters
        // names slot 3. The lower bound of 1 keeps the divisor from being zero.
        Report(state.RandomEventId.empty()
                   ? "Character slot " +
                         std::to_string(seed % static_cast<std::uint64_t>(
                                                   std::max(_settings.VisualCatalog->CharacterCount(), 1))) +
                         " is empty."
                   : "Event visual " + state.RandomEventId + " is missing.");
    }
    const auto placeholder =
        _settings.PlaceholderCharacter ? _settings.PlaceholderCharacter : CustomerCharacterArt::Placeholder();
    Engine::SceneObject* visual = nullptr;
    if (chosen) {
        try {
            visual = &GetEngine().Instantiate(*chosen, character.GetTransform(), false);
        } catch (...) {
            GetEngine().Log().Exception(LogArea, std::current_exception(), this);
            Report("Character " + chosen->Name() + " could not be built.");
        }
    }
    if (visual == nullptr) {
        visual = &GetEngine().Instantiate(*placeholder, character.GetTransform(), false);
    }
    visual->SetName("Visual");
    // Clears any offset the figure brought along, so that moving the root places the figure
    // exactly.
    visual->GetTransform().SetLocalPositionAndRotation(Vec3(0.0f), Engine::IdentityRotation());
    return character;
}

// Gives a customer its view, from the first source that applies: an active view is left alone, a
// leaving one is called back, a street pedestrian is taken over if the caller allows it, and
// otherwise a new character is made. Except in the first case it ends by registering the view and
// applying the state.
void CustomerPresentationSceneRoot::SpawnAdmitted(const CustomerEntityStateDto& state, bool transferPedestrian,
                                                  bool snapshot) {
    if (FindActive(state.EntityId) != nullptr) {
        return;
    }
    // A customer who comes back while still walking out keeps the same character, so no second one
    // appears beside it. The pointer is moved out before the erase, which would otherwise destroy
    // the view; the reference stays good because the view itself does not move.
    for (auto at = _retiringViews.end(); at != _retiringViews.begin();) {
        --at;
        if ((*at)->EntityId == state.EntityId) {
            auto view = std::move(*at);
            _retiringViews.erase(at);
            auto& revived = *view;
            _views.emplace(state.EntityId, std::move(view));
            ApplyTarget(revived, state, snapshot);
            return;
        }
    }

    // The origin's seed comes first, so that a newly made character is chosen with the seed the
    // pedestrian had on the street.
    const auto& origin = state.AdmissionOrigin;
    const std::uint64_t seed = origin ? origin->VisualSeed : state.VisualSeed;
    auto* street = _settings.StreetPopulation;
    Engine::SceneObject* character = nullptr;
    bool takenOver = false;
    if (transferPedestrian && origin && street != nullptr &&
        street->TryTakeAdmittedCharacter(origin->PedestrianId, origin->VisualSeed, character) && character != nullptr) {
        takenOver = true;
        character->SetName("Customer[" + state.EntityId + "]");
        character->GetTransform().SetParent(&PresentationParent().GetTransform(), true);
    }
    auto* spawn = GetSpawnPoint(state.VisualSeed);
    const Vec3 resolvedTarget = ToTarget(state);
    // A new character starts at its origin, or at the spawn point if it has none, but only while
    // entering. In any later phase it is put straight at its target, so a customer met mid-visit
    // does not walk in again. The rotation comes from the spawn point in both cases.
    if (!takenOver) {
        character = &MakeCharacter(state, seed);
        Vec3 position = origin ? OriginPosition(*origin) : spawn->GetTransform().Position();
        if (state.Phase != CustomerActivityPhase::Entering) {
            position = resolvedTarget;
        }
        // A pedestrian taken over in a live entry gets no new position and so does not jump. In a
        // snapshot it is placed by phase, like a new character. The origin is certain to exist
        // here, as no takeover happens without one.
        character->GetTransform().SetPositionAndRotation(position, spawn->GetTransform().Rotation());
    } else if (snapshot) {
        character->GetTransform().SetPosition(state.Phase != CustomerActivityPhase::Entering ? resolvedTarget
                                                                                             : OriginPosition(*origin));
    }
    auto* animator = character->GetComponentInChildren<Engine::Animation::Animator>(true);
    if (animator != nullptr) {
        // The position is set by the presentation, so the animation must not add movement of its
        // own.
        animator->SetApplyRootMotion(false);
        animator->SetCullingMode(Engine::Animation::AnimatorCullingMode::CullCompletely);
        auto controller = _settings.VisualCatalog->TrySelectVisitorController(state.RandomEventId);
        if (!controller) {
            // Assigned only if it differs, so a figure already running this controller, as one
            // from the street may be, is not disturbed.
            Report(state.RandomEventId.empty() ? std::string("The locomotion controller is missing.")
                                               : "Event visual " + state.RandomEventId + " is missing.");
        } else if (controller != animator->Controller()) {
            animator->SetController(controller);
        }
        // A character taken over may already carry the component; a second one would set the same
        // arm's goals twice.
        if (animator->Object().GetComponent<CustomerPaymentReach>() == nullptr) {
            animator->Object().AddComponent<CustomerPaymentReach>();
        }
    }

    auto view = std::make_unique<CustomerView>();
    view->Transform = character;
    view->Animator = animator;
    view->EntityId = state.EntityId;
    view->Target = resolvedTarget;
    view->Speed = static_cast<float>(state.WalkSpeedMillimetersPerSecond) / 1000.0f;
    if (_simulateNavigation && Navigation != nullptr) {
        // Placed at the nearest public point near the character; the state's own order follows at once.
        CustomerWalkOrder first;
        first.Target = resolvedTarget;
        first.Speed = view->Speed;
        first.MayWalk = false;
        view->Agent = Navigation->CreateAgent(state.EntityId, character->GetTransform().Position(), first);
        // The agent may start a little away from the position asked for, and a new character is
        // moved to it. One taken over stays put here, so that it does not visibly jump.
        if (view->Agent && !takenOver) {
            character->GetTransform().SetPosition(view->Agent->Pose().Position);
        }
    }
    SetMoving(*view, true);
    AddSeasonalAppearance(*view, seed);
    const auto& bagTemplate = _settings.VisualCatalog->ShoppingBagTemplate();
    // Event visitors carry no bag. The others need a humanoid rig with a left hand bone to hang it
    // on; without that the view simply has no bag.
    if (state.RandomEventId.empty() && bagTemplate && animator != nullptr && animator->IsHuman()) {
        if (auto* hand = animator->GetBoneTransform(Engine::Animation::HumanBone::LeftHand)) {
            auto& bag = character->AddComponent<CustomerShoppingBag>();
            bag.Initialize(bagTemplate, hand, state.Phase == CustomerActivityPhase::Entering);
            view->Bag = &bag;
        }
    }
    // The reference is taken before the pointer moves into the map, as the local pointer is empty
    // afterwards.
    auto& registered = *view;
    _views.emplace(state.EntityId, std::move(view));
    ApplyTarget(registered, state, snapshot);
    // A customer first drawn while already awaiting payment starts in the hold state at its
    // beginning, on layer 1, the payment layer. This follows ApplyTarget so that the state is
    // applied first.
    if (state.CheckoutStage == Shared::CustomerCheckoutStage::AwaitingPayment && animator != nullptr) {
        if (auto* states = animator->Object().GetComponent<CustomerAnimatorStates>()) {
            states->Play(PaymentHoldState, 1, 0.0f);
        }
    }
}

// The view's flag is read before ApplyTarget, so the goods are played back when the theft turns
// out to be stopped and not for a view already marked so. Rebuild calls ApplyTarget directly,
// which is why a snapshot does not replay them.
void CustomerPresentationSceneRoot::UpdateTarget(CustomerView& view, const CustomerEntityStateDto& state) {
    if (state.Outcome == Shared::CustomerShoppingOutcome::TheftStopped && !view.TheftStopped) {
        PlayReturnedGoods(view, state);
    }
    ApplyTarget(view, state, false);
}

// Shows the goods of a stopped theft going back to their shelves. It collects the lanes concerned,
// then plays one effect per lane with the number of items that lane gets back. With two items from
// one lane and one from another, the first plays 2 and the second 1.
void CustomerPresentationSceneRoot::PlayReturnedGoods(const CustomerView& view, const CustomerEntityStateDto& state) {
    auto* character = view.Transform.Get();
    if (character == nullptr) {
        return;
    }
    std::vector<ShelfLane*> lanes;
    // Several items may come from one lane. Keeping it once matters because the loop below counts
    // all its items, so a repeated lane would play its full number again.
    const auto add = [&lanes](ShelfLane* lane) {
        if (lane != nullptr && std::find(lanes.begin(), lanes.end(), lane) == lanes.end()) {
            lanes.push_back(lane);
        }
    };
    if (ShelfResolver) {
        for (const auto& item : state.Items) {
            if (item.ReturnedToShelf) {
                add(ShelfResolver(item.SourceShelfId, item.SourceLaneId));
            }
        }
    } else {
        // Without a resolver all the lanes found are candidates; those with no matching item count
        // zero and play nothing.
        for (auto* lane : GetEngine().FindComponents<ShelfLane>()) {
            add(lane);
        }
    }
    const auto scene = Object().GetScene();
    // The goods start one unit above the character's position, not at its feet.
    const Vec3 origin = character->GetTransform().Position() + Engine::UpAxis();
    for (auto* lane : lanes) {
        auto* fixture = lane->Fixture();
        std::shared_ptr<const Inventory::Shared::ProductDefinition> product;
        // Passes over lanes without a fixture, lanes of another scene and lanes that give no
        // product to show.
        if (fixture == nullptr || !(lane->Object().GetScene() == scene) || !lane->TryGetProduct(product) || !product) {
            continue;
        }
        std::int32_t returned = 0;
        for (const auto& item : state.Items) {
            // Shelf, lane and product must all match, so an item whose lane now holds a different
            // product is not shown as that product.
            if (item.ReturnedToShelf && item.SourceShelfId == fixture->ShelfEntityId() &&
                item.SourceLaneId == lane->LaneId() && item.ProductId == lane->ProductId()) {
                ++returned;
            }
        }
        auto* presentation = lane->Presentation();
        if (returned >= 1 && presentation != nullptr) {
            presentation->PlayReturnedGoods(*product, lane->Quantity(), lane->Capacity(), returned, origin);
        }
    }
}

// Takes a customer off the active list and, where there is a street and an exit, lets its
// character walk out as a retiring view; otherwise the character is destroyed at once. An unknown
// id is ignored, so a repeated departure does no harm.
void CustomerPresentationSceneRoot::Remove(std::string_view id) {
    const auto found = _views.find(id);
    if (found == _views.end()) {
        return;
    }
    if (_bubbles) {
        _bubbles->Remove(id);
    }
    auto view = std::move(found->second);
    _views.erase(found);
    // Noted before the walk out begins; it is 0 when the replica is already gone.
    view->MinimumMotionRevision = _replica ? _replica->StateRevision() : 0;
    if (auto* bag = view->Bag.Get()) {
        // The bag goes back to the hand so that it leaves with the customer. For a hidden
        // character the visibility is then applied again, since the bag has just changed place.
        bag->ReturnToHand();
        if (!view->DisplayVisible) {
            ApplyDisplayVisibility(*view);
        }
    }
    auto* character = view->Transform.Get();
    auto* exit = ExitPoint();
    if (_settings.StreetPopulation == nullptr || character == nullptr || exit == nullptr) {
        DestroyView(*view);
        return;
    }
    view->Target = ResolveNavigationTarget(exit->GetTransform().Position());
    view->HasTarget = true;
    view->Retiring = {};
    // Progress is measured from where the walk out starts, with the timers just reset.
    view->RetiringProgressPosition = character->GetTransform().Position();
    // Drops what tied the customer to a shelf, a queue slot, a station or a conversation, and
    // lowers the paying arm. Anything left over here could hold the character in the store.
    view->ShelfLookTarget.Reset();
    view->MaintainQueueSlot = false;
    view->WaitingWithoutCheckout = false;
    view->QueueIndex = -1;
    view->CheckoutStationId.clear();
    view->MovementAllowed = true;
    view->Arrived = false;
    SetAnimatorBool(view->Animator.Get(), "PresentPayment", false);
    view->ConversationPaused = false;
    // The order is built from the view's fields, so it has to come after all the changes above.
    if (_simulateNavigation && view->Agent) {
        view->Agent->Apply(OrderOf(*view));
    }
    _retiringViews.push_back(std::move(view));
}

// Releases the agent, then the character if it still exists. The view stays in its container; the
// caller erases it.
void CustomerPresentationSceneRoot::DestroyView(CustomerView& view) {
    view.Agent.reset();
    if (auto* character = view.Transform.Get()) {
        character->Destroy();
    }
}

// Makes the characters that were put off until the tick, from the replica's state as it is now
// rather than as it was on entry. A pending customer no longer in the replica is dropped.
void CustomerPresentationSceneRoot::ApplyPendingAdmissions() {
    if (_pendingAdmissions.empty() || !IsBound()) {
        return;
    }
    // Emptied before the work starts, so an admission added meanwhile waits for the next tick. One
    // that fails is no longer pending, and so a later update of that customer may try again.
    const auto pending = std::exchange(_pendingAdmissions, {});
    for (const auto& state : _replica->Capture().ActiveCustomers) {
        const auto found = pending.find(state.EntityId);
        if (found == pending.end()) {
            continue;
        }
        Guard("customer " + state.EntityId, [&] {
            SpawnAdmitted(state, true, found->second);
            // Only a snapshot admission shows its bubble here, matching what Rebuild does for
            // customers it can draw at once.
            if (auto* view = FindActive(state.EntityId); found->second && view != nullptr && _bubbles) {
                _bubbles->Apply(state, view->Transform.Get(), true);
            }
        });
    }
}

// One frame, in an order that matters: characters are admitted first, then motion is applied to
// them, then navigation moves the agents, and then the views are ticked, followed by the bubbles
// and the leaving customers.
void CustomerPresentationSceneRoot::TickPresentation(float unscaledDeltaTime) {
    if (!IsBound()) {
        return;
    }
    RefreshSeasonalAppearance();
    // The local player's camera may come after the player (a window's player is made, then its view): asked for
    // again while the bubbles have none, or every bubble would stay hidden.
    if (_bubbles && !_bubbles->HasCamera()) {
        BindBubbleCamera();
    }
    // Written as a negation so that a NaN is turned away along with zero and negative times. The
    // seasonal look and the camera are seen to above even then.
    if (!(unscaledDeltaTime > 0.0f)) {
        return;
    }
    // Clears the panel once: with 0.05 s left, a 0.1 s frame brings the count to -0.05 and clears
    // it, and the next frame no longer gets past the first test.
    if (_feedback && _feedbackLeft > 0.0f && (_feedbackLeft -= unscaledDeltaTime) <= 0.0f) {
        _feedback->Present(std::nullopt);
    }
    ApplyPendingAdmissions();
    ApplyPendingMotion();
    if (_simulateNavigation && Navigation != nullptr) {
        Guard("customer walking", [&] { Navigation->Tick(unscaledDeltaTime); });
    }
    for (auto& [id, view] : _views) {
        // Guarded one by one, so a customer that fails does not stop the others from moving this
        // frame.
        Guard("customer " + id, [&, &customer = view] { TickView(*customer, unscaledDeltaTime); });
    }
    if (_bubbles) {
        _bubbles->Tick(unscaledDeltaTime);
    }
    TickRetiring(unscaledDeltaTime);
}

// Moves the customers who are walking out and drops those who are done. It goes from the back
// because an erase shifts the later entries, which have been handled already.
void CustomerPresentationSceneRoot::TickRetiring(float dt) {
    auto* street = _settings.StreetPopulation;
    for (std::size_t i = _retiringViews.size(); i-- > 0;) {
        auto& view = *_retiringViews[i];
        auto* character = view.Transform.Get();
        // A character destroyed from elsewhere leaves only its view to drop.
        bool drop = character == nullptr;
        if (!drop) {
            Guard("leaving customer " + view.EntityId, [&] { TickView(view, dt); });
            view.Retiring.Seconds += dt;
            view.Retiring.Lifetime += dt;
            view.Retiring.Stalled += dt;
            const Vec3 position = character->GetTransform().Position();
            // The stall time restarts only after a full ProgressMeters from the last mark, so
            // jitter on the spot still counts as being stuck. The other two times keep running.
            if (glm::length(position - view.RetiringProgressPosition) >= CustomerRetiringRules::ProgressMeters) {
                view.RetiringProgressPosition = position;
                view.Retiring.Stalled = 0.0f;
            }
            const float exitDistance = glm::length(position - view.Target);
            // The street is asked about cover only once the character is near the exit.
            const bool concealed = exitDistance < CustomerRetiringRules::ExitReachMeters && street != nullptr &&
                                   street->IsConcealed({position.x, position.y, position.z});
            drop = CustomerRetiringRules::ShouldDrop(!_simulateNavigation, view.Retiring, exitDistance, concealed);
        }
        if (drop) {
            // The view reference points into the entry erased last, so the id and the character
            // have to be dealt with before it.
            _motion.Erase(view.EntityId);
            DestroyView(view);
            _retiringViews.erase(_retiringViews.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
