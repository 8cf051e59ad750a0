/*
 * Answers the rack's interaction queries through the callbacks and moves one sheet per recipient
 * from the pickup anchor to that recipient. PlayDistribution launches a flight at once when its
 * recipient resolves and otherwise queues it unlaunched. StepFlights, run by the frame
 * subscription made in OnCreate, then retries the waiting flights and moves the launched ones.
 * Both kinds share _flights and are told apart by Duration, which stays 0 until Launch sets it.
 */
#include "features/flyers/client/flyer_rack_view.hpp"

#include <algorithm>
#include <glm/geometric.hpp>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/physics/collider.hpp"

namespace Quorvane::Pellowick::Features::Flyers::Client {

using Engine::Vec3;

namespace {

constexpr Vec3 RecipientLift{0.0f, 1.25f, 0.0f};

bool IsUsable(const Engine::SceneObject* recipient) {
    return recipient != nullptr && !recipient->IsDestroyRequested() && recipient->ActiveInHierarchy();
}

}  // namespace

void FlyerRackView::SetSceneReferences(Engine::Transform* pickupAnchor, Engine::Physics::Collider* interactionCollider,
                                       std::shared_ptr<const Engine::ObjectTemplate> heldPrefab,
                                       std::shared_ptr<const Engine::ObjectTemplate> carryVisualPrefab,
                                       std::shared_ptr<const Engine::ObjectTemplate> flightSheet) {
    _pickupAnchor = pickupAnchor != nullptr ? &pickupAnchor->Object() : nullptr;
    _interactionCollider = interactionCollider;
    _heldPrefab = std::move(heldPrefab);
    _carryVisualPrefab = std::move(carryVisualPrefab);
    _flightSheet = std::move(flightSheet);
}

Engine::Transform* FlyerRackView::PickupAnchor() const noexcept {
    Engine::SceneObject* anchor = _pickupAnchor.Get();
    return anchor != nullptr ? &anchor->GetTransform() : nullptr;
}

Engine::Physics::Collider* FlyerRackView::InteractionCollider() const noexcept {
    // The downcast holds because SetSceneReferences is the one writer of this reference and takes
    // a Collider.
    return static_cast<Engine::Physics::Collider*>(_interactionCollider.Get());
}

bool FlyerRackView::CanInteract(Interaction::PlayerCarrySlot* carrySlot) {
    return Available ? Available(carrySlot) : false;
}

bool FlyerRackView::TryInteract(Interaction::PlayerCarrySlot* carrySlot) {
    if (!CanInteract(carrySlot)) {
        return false;
    }
    // An unlocked rack without BulkSubmit returns false; it does not fall back to Submit.
    const std::function<bool()>& chosen = BulkUnlocked() ? BulkSubmit : Submit;
    return chosen ? chosen() : false;
}

std::string FlyerRackView::ActionText() const {
    return BulkUnlocked() ? std::string(BulkText) : SecondaryActionText();
}

std::string FlyerRackView::ActionIconKey() const {
    if (BulkUnlocked()) {
        return "flyer_give";
    }
    // The icon follows the label's wording: a label starting with ReturnPrefix gives the return
    // icon, and any other, DefaultLabel included, gives the take icon.
    return ActionText().starts_with(ReturnPrefix) ? "flyer_return" : "flyer_take";
}

bool FlyerRackView::OwnsInteractionCollider(const Engine::Physics::Collider& collider) const {
    return &collider == InteractionCollider();
}

bool FlyerRackView::IsOwnBodyCollider(const Engine::Physics::Collider& collider) const {
    return &collider == InteractionCollider();
}

bool FlyerRackView::CanInteractSecondary(Interaction::PlayerCarrySlot* carrySlot) {
    return CanInteract(carrySlot) && BulkUnlocked();
}

bool FlyerRackView::TryInteractSecondary(Interaction::PlayerCarrySlot* carrySlot) {
    if (!CanInteractSecondary(carrySlot)) {
        return false;
    }
    return Submit ? Submit() : false;
}

std::string FlyerRackView::SecondaryActionText() const {
    std::optional<std::string> label = Label ? Label() : std::nullopt;
    return label.has_value() ? *std::move(label) : std::string(DefaultLabel);
}

// Distance 10 gives 0.45 + 0.35 = 0.8 s; the floor applies below about 1.43 and the ceiling above
// about 32.9. The floor must stay positive, because StepFlight reads Duration 0 as not yet
// launched.
double FlyerRackView::FlightDuration(float distance) {
    return std::clamp(0.45 + 0.035 * static_cast<double>(distance), 0.5, 1.6);
}

// Distance 10 gives a peak height of 1.2; 3.75 or less gives 0.45, and 25 or more gives 3.
float FlyerRackView::FlightArc(float distance) {
    return std::clamp(0.12f * distance, 0.45f, 3.0f);
}

void FlyerRackView::PlayDistribution(const std::vector<std::string>& recipientIds, Resolver resolve) {
    Engine::Transform* anchor = PickupAnchor();
    if (anchor == nullptr || _flightSheet == nullptr || !resolve) {
        return;
    }
    for (const std::string& id : recipientIds) {
        Flight flight;
        flight.RecipientId = id;
        flight.Resolve = resolve;
        flight.Start = anchor->Position();
        flight.StartRotation = anchor->Rotation();
        flight.Yaw = anchor->EulerAngles().y;
        // An unresolved recipient is queued with Duration 0 for StepFlight to retry. The start
        // pose is already taken, so a late launch still leaves from where the anchor stood at this
        // call.
        if (ResolveRecipient(flight) == nullptr || Launch(flight)) {
            _flights.push_back(std::move(flight));
        }
    }
}

Engine::SceneObject* FlyerRackView::ResolveRecipient(Flight& flight) {
    // The cached recipient is reused while it stays usable; after that the resolver is asked
    // again, so a flight can switch to a replacement object for the same id midway.
    if (!IsUsable(flight.Recipient.Get())) {
        Engine::Transform* resolved = flight.Resolve(flight.RecipientId);
        flight.Recipient = resolved != nullptr ? &resolved->Object() : nullptr;
    }
    Engine::SceneObject* recipient = flight.Recipient.Get();
    return IsUsable(recipient) ? recipient : nullptr;
}

// Call only after ResolveRecipient returned non-null for this flight, since the recipient is
// dereferenced here. Duration and arc are fixed from the distance at launch, even if the recipient
// moves later.
bool FlyerRackView::Launch(Flight& flight) {
    const float distance = glm::distance(flight.Start, flight.Recipient.Get()->GetTransform().Position());
    flight.Duration = FlightDuration(distance);
    flight.Arc = FlightArc(distance);
    Engine::SceneObject& sheet =
        GetEngine().Instantiate(*_flightSheet, flight.Start, flight.StartRotation, &Container().GetTransform());
    sheet.SetActive(true);
    flight.Sheet = &sheet;
    return true;
}

Engine::SceneObject& FlyerRackView::Container() {
    if (Engine::SceneObject* container = _container.Get(); container != nullptr && !container->IsDestroyRequested()) {
        return *container;
    }
    Engine::SceneObject& created = Object().CreateChild(std::string(FlightsName));
    _container = &created;
    return created;
}

void FlyerRackView::OnCreate() {
    _frame = SubscribeFrame(Engine::FrameSlot::ApplicationPresentation, [this] { StepFlights(); });
}

void FlyerRackView::StepFlights() {
    const double delta = GetEngine().Time().UnscaledDeltaTime();
    // The list is moved out first, so flights that a resolver starts during the step land in
    // _flights without disturbing this loop; survivors are appended back.
    std::vector<Flight> flights = std::move(_flights);
    _flights.clear();
    for (Flight& flight : flights) {
        if (StepFlight(flight, delta)) {
            _flights.push_back(std::move(flight));
        } else if (Engine::SceneObject* sheet = flight.Sheet.Get()) {
            sheet->Destroy();
        }
    }
}

bool FlyerRackView::StepFlight(Flight& flight, double delta) {
    if (!flight.Sheet.IsAlive()) {
        if (flight.Duration > 0.0) {
            return false;  // the sheet went away with its container
        }
        flight.Waited += delta;
        if (ResolveRecipient(flight) != nullptr) {
            return Launch(flight);
        }
        // The resolver is tried before the deadline is checked: with 0.2 s steps the tries come at
        // 0.2, 0.4 and 0.6 s, and failing the third ends the flight.
        return flight.Waited < ResolveWaitSeconds;
    }
    flight.Elapsed += delta;
    if (flight.Elapsed >= flight.Duration) {
        return false;
    }
    Engine::SceneObject* recipient = ResolveRecipient(flight);
    if (recipient == nullptr) {
        return false;
    }
    const auto p = static_cast<float>(flight.Elapsed / flight.Duration);
    const float e = std::clamp(p, 0.0f, 1.0f);
    // Read anew each step, so the sheet follows a recipient who keeps walking.
    const Vec3 goal = recipient->GetTransform().Position() + RecipientLift;
    // A parabola that is 0 at both ends and reaches Arc halfway: p = 0.5 gives 4 * 0.5 * 0.5 = 1,
    // p = 0.25 gives 0.75 of Arc.
    const Vec3 lift{0.0f, 4.0f * p * (1.0f - p) * flight.Arc, 0.0f};
    const Vec3 position = flight.Start + (goal - flight.Start) * e + lift;
    const float pitch = 15.0f + 20.0f * std::sin(3.0f * std::numbers::pi_v<float> * p);
    flight.Sheet.Get()->GetTransform().SetPositionAndRotation(
        position, Engine::Euler(pitch, flight.Yaw + 65.0f * p, 12.0f));
    return true;
}

void FlyerRackView::Unbind() {
    for (Flight& flight : _flights) {
        if (Engine::SceneObject* sheet = flight.Sheet.Get()) {
            sheet->Destroy();
        }
    }
    _flights.clear();
    if (Engine::SceneObject* container = _container.Get()) {
        container->Destroy();
    }
    _container = nullptr;
    Available = nullptr;
    Submit = nullptr;
    Label = nullptr;
    BulkAvailable = nullptr;
    BulkSubmit = nullptr;
}

// The frame callback captures this, so its subscription is released here.
void FlyerRackView::OnDestroy() {
    _flights.clear();
    _frame.Reset();
}

}  // namespace Quorvane::Pellowick::Features::Flyers::Client
