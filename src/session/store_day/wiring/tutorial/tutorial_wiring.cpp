/*
 * Connects the host's tutorial authority and each device's tutorial replica to the running store
 * session. On the host, published commits flow through ObserveCommit into evidence that the
 * authority takes; on a device, TickPresentation combines the replica's progress with local state
 * into the hint and highlight flags that the getters expose. Saved and new stores both seed the
 * authority before activation. ConfigureAuthority must run before RegisterSave,
 * RestoreBeforeActivation and StartNewStore, because these use the authority without a null check.
 */
#include "session/store_day/wiring/tutorial/tutorial_wiring.hpp"

#include <optional>

#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Tutorial::Shared::TutorialMilestone;
using Features::Tutorial::Shared::TutorialStep;

// The services receive a raw pointer to the replica this object holds, which the destructor takes
// back. The authority stays null until ConfigureAuthority runs.
TutorialWiring::TutorialWiring(StoreDayContext& session)
    : _session(session), _replica(Features::Tutorial::Client::TutorialReplica::Create()) {
    _session.Services().TutorialView = _replica.get();
}

TutorialWiring::~TutorialWiring() {
    // The callback captures this object and the view is a raw pointer, so both are withdrawn
    // before the members they reach are destroyed.
    _session.Services().TutorialMilestones = {};
    _session.Services().TutorialView = nullptr;
}

void TutorialWiring::ConfigureAuthority() {
    // The authority server is dereferenced at once, so the session must already have one.
    _authority = std::make_unique<Features::Tutorial::Server::TutorialAuthority>(*_session.AuthorityServer());
    _session.Services().TutorialMilestones = [this]() -> std::optional<TutorialMilestone> {
        // An empty optional means there is no authority, which a reader can tell apart from an
        // authority with no milestones.
        if (!_authority) {
            return std::nullopt;
        }
        return _authority->Progress();
    };
}

void TutorialWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    _authority->RegisterSave(registry);
}

std::vector<std::uint16_t> TutorialWiring::SaveSectionTypeIds() const {
    return {Features::Tutorial::Shared::TutorialWire::Save};
}

// Runs the whole migration only for its exception and drops the value. RestoreBeforeActivation
// calls the same function, so a checkpoint accepted here gives the same milestones there.
void TutorialWiring::ValidateSavedState(const StoreCheckpointState& checkpoint) { (void)MigrateMilestones(checkpoint); }

void TutorialWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    _authority->RestoreBeforeActivation(static_cast<TutorialMilestone>(MigrateMilestones(checkpoint)));
}

std::uint32_t TutorialWiring::MigrateMilestones(const StoreCheckpointState& checkpoint) {
    // A tutorial section wins outright: even a stored 0 is returned as it is, and nothing is
    // derived from the rest of the checkpoint.
    if (const auto* tutorial = checkpoint.FindOptional(StoreCheckpointSections::Tutorial)) {
        const auto read = Json::Read(tutorial->Payload);
        // Unreadable text, a root that is no object, and a missing or non-integer member all end
        // as an empty value, so the single check below rejects them together.
        const Json::Value* milestones = read.Ok() && read.Root->IsObject() ? read.Root->Find("Milestones") : nullptr;
        const auto value = milestones != nullptr ? milestones->AsInteger<std::int64_t>() : std::nullopt;
        // The value is read as 64 bits so that negative or oversized numbers are caught before the
        // narrowing cast. Both 0 and All pass; -1 and All plus 1 raise.
        if (!value || *value < 0 || *value > static_cast<std::int64_t>(TutorialMilestone::All)) {
            throw Foundation::ArgumentError("Invalid tutorial milestones.", "checkpoint");
        }
        return static_cast<std::uint32_t>(*value);
    }
    const auto& day = checkpoint.Day;
    // One sign of a paid sale is enough. With no transactions and no revenue, a last settlement
    // with 2 paid customers still counts. FirstCheckout is returned without the earlier
    // milestones, and ObserveCommit stops at that same flag.
    if (checkpoint.Customers.Sales.Transactions > 0 || (day.Revenue && day.Revenue->TotalCents > 0) ||
        (day.LastSettlement && day.LastSettlement->PaidCustomers > 0)) {
        return static_cast<std::uint32_t>(TutorialMilestone::FirstCheckout);
    }
    auto milestones = TutorialMilestone::None;
    const auto& inventory = checkpoint.Inventory;
    if (!inventory.Shelves.empty()) {
        milestones = milestones | TutorialMilestone::ShelfBuilt;
    }
    // The initial checkout does not count as built by the player; one station with another id
    // does.
    for (const auto& station : checkpoint.Customers.Stations.Stations) {
        if (station.StationId != ShoppingWorld::InitialCheckoutId) {
            milestones = milestones | TutorialMilestone::CheckoutBuilt;
        }
    }
    // A next order number of 2 is proof by itself; at 1, a box in the inventory serves instead.
    if (checkpoint.Orders.NextOrderNumber > 1 || !inventory.Boxes.empty()) {
        milestones = milestones | TutorialMilestone::Ordered;
    }
    for (const auto& shelf : inventory.Shelves) {
        for (const auto& lane : shelf.Lanes) {
            // An assigned product is enough here, whatever quantity is left, so a lane that has
            // sold out still proves stocking. NewStoreMilestones is stricter and wants units on
            // the lane.
            if (!lane.ProductId.empty()) {
                milestones = milestones | TutorialMilestone::Stocked | TutorialMilestone::Ordered;
            }
        }
    }
    for (const auto& price : checkpoint.Economy.Prices) {
        // A price at revision 0 proves nothing. One changed price proves the gun was picked up as
        // well, though the checkpoint is not searched for the gun.
        if (price.Revision != 0) {
            milestones = milestones | TutorialMilestone::GunPickedUp | TutorialMilestone::PriceConfirmed;
        }
    }
    // Day 3 in preparation counts as opened, and so does day 1 in any later phase.
    if (day.DayNumber > 1 || day.PublishedPhase != Features::StoreDay::Shared::StoreDayPhase::Preparation) {
        milestones = milestones | TutorialMilestone::Opened;
    }
    for (const auto& customer : checkpoint.Customers.Customers) {
        if (customer.State.Phase == Features::Customers::Shared::CustomerActivityPhase::WaitingForCheckout) {
            milestones = milestones | TutorialMilestone::CustomerReady;
        }
    }
    return static_cast<std::uint32_t>(milestones);
}

void TutorialWiring::StartNewStore(const Features::Inventory::Shared::InventorySnapshotDto& world) {
    _authority->RestoreBeforeActivation(NewStoreMilestones(world));
}

// A world with one box of 10 units and a shelf lane of 5 yields Ordered, BoxDisposed, ShelfBuilt,
// CheckoutBuilt and Stocked. An entirely empty world yields BoxDisposed alone.
TutorialMilestone TutorialWiring::NewStoreMilestones(const Features::Inventory::Shared::InventorySnapshotDto& world) {
    auto milestones = TutorialMilestone::None;
    bool emptyBox = false;
    for (const auto& box : world.Boxes) {
        milestones = milestones | TutorialMilestone::Ordered;
        emptyBox = emptyBox || box.RemainingQuantity <= 0;
    }
    // Having no boxes also means there is no empty one, so the milestone is granted; a single
    // empty box withholds it.
    if (!emptyBox) {
        milestones = milestones | TutorialMilestone::BoxDisposed;
    }
    if (!world.Shelves.empty()) {
        // A new store serves at its own counter from the start: nothing is left to build.
        milestones = milestones | TutorialMilestone::ShelfBuilt | TutorialMilestone::CheckoutBuilt;
    }
    for (const auto& shelf : world.Shelves) {
        for (const auto& lane : shelf.Lanes) {
            if (!lane.ProductId.empty() && lane.Quantity > 0) {
                milestones = milestones | TutorialMilestone::Ordered | TutorialMilestone::Stocked;
            }
        }
    }
    return milestones;
}

void TutorialWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(registry);
}

void TutorialWiring::Bind(const Runtime::RuntimeComposition& composition) {
    // Dropping the old subscription first means a repeated Bind does not observe commits twice,
    // and the early return below leaves none behind.
    _commits = {};
    const auto& router = _session.Router();
    if (!composition.IsHost() || !_authority || !router) {
        return;
    }
    _commits = router->AuthorityCommitPublished().Subscribe(
        [this](const Networking::Protocol::CommitMessage& commit) { ObserveCommit(commit); });
}

void TutorialWiring::ObserveCommit(const Networking::Protocol::CommitMessage& commit) {
    if (!_authority) {
        return;
    }
    // The evidence is a valid milestone set by construction; the authority keeps what it cannot queue, and takes
    // nothing once the first checkout is queued. What it has queued needs no proof again.
    const auto held = _authority->Scheduled();
    // Returns before a single event is looked at, so after the first checkout a commit costs one
    // flag test.
    if (Features::Tutorial::Shared::Has(held, TutorialMilestone::FirstCheckout)) {
        return;
    }
    // The evidence may be None or repeat held flags, since price and opening events are reported
    // without regard to what is known.
    _authority->Observe(TutorialEvidence(commit, held));
}

TutorialHintInputs TutorialWiring::CaptureHintInputs() const {
    TutorialHintInputs in;
    const auto* client = _session.Client();
    in.ClientReady = client != nullptr && client->IsReady();
    in.TutorialReady = _replica->IsReady();
    in.Progress = _replica->Progress();
    // The service is asked only once the client is ready.
    in.BossCallDue = in.ClientReady && _session.Services().BossCallWaiting();
    const auto& board = _session.Services().BoardAgreementDue;
    // A waiting boss call suppresses the board, so the two are never both due. The callable may be
    // unset and is tested before it is called.
    in.BoardAgreementDue = in.ClientReady && !in.BossCallDue && board && board();
    // The remaining fields keep their defaults, which is harmless because TutorialHintText does
    // not read them in this state.
    if (!in.ClientReady || !in.TutorialReady) {
        return in;
    }
    const auto step = _replica->Step();
    // Boxes and orders are captured only for the two steps whose text depends on them, as this
    // runs every frame. A new step that uses Held, the loose box flags or OrderUndelivered must be
    // added here, or it will see defaults.
    if (step == TutorialStep::Stock || step == TutorialStep::DisposeBox) {
        const auto& inventory = _session.Inventory();
        const auto& mirror = inventory ? inventory->Replica() : nullptr;
        if (mirror) {
            const auto carry = mirror->GetCarry(_session.LocalPlayerId());
            Features::Inventory::Shared::ProductBoxStateDto held;
            if (carry.HeldEntityId.empty()) {
                in.Held = TutorialHeld::Nothing;
            } else if (carry.HeldKind == Features::Inventory::Shared::NetworkCarryableKind::ProductBox &&
                       mirror->TryGetBox(carry.HeldEntityId, held)) {
                in.Held = held.RemainingQuantity > 0 ? TutorialHeld::BoxWithUnits : TutorialHeld::EmptyBox;
            } else {
                // Also reached for a product box that the mirror cannot find, since its remaining
                // quantity is then unknown.
                in.Held = TutorialHeld::SomethingElse;
            }
            for (const auto& box : mirror->Capture().Boxes) {
                // A box is loose when no player, employee or drone holds it. The conditional below
                // selects which flag to set: 3 units left sets LooseBoxWithUnits, 0 sets
                // LooseEmptyBox, and different boxes can set both.
                if (box.HeldByPlayerId.empty() && box.HeldByEmployeeId.empty() && box.HeldByDroneId.empty()) {
                    (box.RemainingQuantity > 0 ? in.LooseBoxWithUnits : in.LooseEmptyBox) = true;
                }
            }
        }
        if (const auto& orders = _session.Orders()) {
            for (const auto& order : orders->Capture().Orders) {
                in.OrderUndelivered = in.OrderUndelivered || !order.Completed();
            }
        }
    }
    // Customers are likewise captured only for the steps that ask about them, and one waiting
    // customer is enough.
    if (step == TutorialStep::WaitForCustomer || step == TutorialStep::Checkout) {
        if (const auto& customers = _session.CustomerReplica()) {
            for (const auto& customer : customers->Capture().ActiveCustomers) {
                in.CustomerWaitingAtCounter =
                    in.CustomerWaitingAtCounter ||
                    customer.Phase == Features::Customers::Shared::CustomerActivityPhase::WaitingForCheckout;
            }
        }
    }
    return in;
}

void TutorialWiring::TickPresentation(double) {
    const auto in = CaptureHintInputs();
    _hint.assign(TutorialHintText(in));  // into the text kept from the last frame: nothing allocated a frame
    _bossCall = in.BossCallDue;
    _board = in.BoardAgreementDue;
    const auto& day = _session.Replica();
    // The day read in place every frame.
    const auto* snapshot = day ? &day->State() : nullptr;
    // The guidance lines of the tutorial's steps each point at something; the finished tutorial points at nothing.
    const bool complete = in.TutorialReady && _replica->Step() == TutorialStep::Complete;
    // The last argument is false only when the tutorial is complete and neither the boss call nor
    // the board is due. On day 2 in preparation that highlights the panel; a waiting boss call
    // turns it off again. Without a day replica it stays off.
    _doorPanel = snapshot != nullptr &&
                 TutorialOpeningReminder(in.ClientReady, snapshot->DayNumber,
                                         snapshot->Phase == Features::StoreDay::Shared::StoreDayPhase::Preparation,
                                         !(complete && !in.BossCallDue && !in.BoardAgreementDue));
    if (_doorPanel && complete) {
        _hint.clear();
    }
}

// Clears only what was presented. The commit subscription stays, so a host goes on collecting
// evidence without a scene, and the next TickPresentation fills these fields again.
void TutorialWiring::UnbindScene() {
    _hint.clear();
    _doorPanel = false;
    _bossCall = false;
    _board = false;
}

// Ends commit observation only; the authority, the replica and the service entries last until the
// destructor.
void TutorialWiring::Dispose() { _commits = {}; }

}  // namespace Quorvane::Pellowick::Session::StoreDay
