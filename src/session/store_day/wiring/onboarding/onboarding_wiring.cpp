/*
 * Paces the first natural litter, thief and car of a new store and records their appearance in the
 * same plan that brings them about. ConfigureAuthority hangs gates into the services and the
 * customer runtime, which ask before such an event is created, and an observer of the admissions
 * step that advances the introduction clock. Augment then looks through accepted plans and lets
 * Observe write what happened into the next onboarding state. Without an authority the gates stand
 * open and plans pass unchanged. A saved state is checked against the saved day, car and customers
 * before it is restored.
 */
#include "session/store_day/wiring/onboarding/onboarding_wiring.hpp"

#include <algorithm>
#include <exception>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/curbside/shared/curbside_records.hpp"
#include "features/curbside/shared/curbside_wire.hpp"
#include "features/customers/day/customer_day_authority_runtime.hpp"
#include "features/customers/shared/customer_entity_records.hpp"
#include "features/staff/cleaning/shared/cleaning_records.hpp"
#include "features/staff/cleaning/shared/cleaning_wire.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/event_glances.hpp"
#include "session/store_day/spine/plan_event_digest.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

namespace Customers = Features::Customers::Shared;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
using Features::Curbside::Shared::CurbsidePhase;
using Features::StoreDay::Shared::StoreDayPhase;
using Features::Tutorial::Shared::StoreIntroEvent;
using Features::Tutorial::Shared::StoreOnboardingSave;
using Features::Tutorial::Shared::StoreOnboardingState;

namespace {

// The values are bit flags, so several kinds can be held in one set. An empty kind is never held.
bool Holds(StoreIntroEvent set, StoreIntroEvent kind) {
    return (static_cast<std::int32_t>(set) & static_cast<std::int32_t>(kind)) != 0;
}

// A missing section gives no value, which is valid for a store saved without onboarding. A section
// that is present but unreadable, or has no state in it, throws, and a state that was read still
// has to pass its own checks. Validation and restoring share this path.
std::optional<StoreOnboardingSave> SavedOnboarding(const StoreCheckpointState& checkpoint) {
    const auto* section = checkpoint.FindOptional(StoreCheckpointSections::Onboarding);
    if (section == nullptr) {
        return std::nullopt;
    }
    StoreOnboardingSave save;
    if (!RecordJson::TryReadObject(section->Payload, save) || !save.State) {
        throw Foundation::ArgumentError("Missing store onboarding checkpoint.", "checkpoint");
    }
    save.State->Validate();
    return save;
}

// Whether the onboarding may take the event: a customer commit only for a natural thief's entry or exit or a
// completed purchase (one whose text does not tell is read whole), a litter change, a car.
bool MayIntroduce(const Networking::Protocol::DomainEventRecord& event, PlanEventDigest& events) {
    if (!event.Payload) {
        return false;
    }
    switch (event.TypeId) {
    case Customers::CustomerEntityWireContract::CommitEventTypeId: {
        // The glance tells enough about a customer commit without reading the whole record, which
        // matters because such commits pass through here for each accepted plan.
        const auto glance = events.CustomerGlance(event);
        if (!glance) {
            return true;
        }
        if (!glance->HasCustomer || glance->DevelopmentSpawn) {
            return false;
        }
        // Other changes of a thief's visit are of no interest: the entry begins the introduction
        // and the exit ends it.
        if (glance->VisitKind == Customers::CustomerVisitKind::Thief) {
            return glance->Kind == Customers::CustomerEntityChangeKind::Entered ||
                   glance->Kind == Customers::CustomerEntityChangeKind::Departed;
        }
        return glance->CompletesPurchase();
    }
    // Passed on unread. Observe decides later whether the litter or the car was a natural one.
    case Features::Cleaning::Shared::CleaningWire::Event:
    case Features::Curbside::Shared::CurbsideWire::Event:
        return true;
    default:
        return false;
    }
}

}  // namespace

OnboardingWiring::OnboardingWiring(StoreDayContext& session)
    : _session(session), _replica(Features::Tutorial::Client::StoreOnboardingReplica::Create()) {
    // The services hold a plain pointer into the replica this object owns, so the destructor has
    // to take it back.
    _session.Services().OnboardingView = _replica.get();
}

OnboardingWiring::~OnboardingWiring() {
    auto& services = _session.Services();
    services.OnboardingView = nullptr;
    services.NaturalLitterAllowed = nullptr;
    services.FirstNaturalLitterDue = nullptr;
    services.NaturalCarAllowed = nullptr;
}

// Gives the current store day but never less than 1, so a store still at day 0, or without a day
// authority, counts as being in its first day.
std::int32_t OnboardingWiring::Day() const {
    auto* day = _session.StoreDayAuthority();
    return std::max(1, day != nullptr ? day->CaptureSnapshot().DayNumber : 1);
}

void OnboardingWiring::ConfigureAuthority() {
    const auto& table = _session.StoreBalance().Onboarding;
    _rules = std::make_shared<const Features::Tutorial::Shared::StoreOnboardingRules>(
        table.FirstLitterOpenMilliseconds, table.FirstLitterAfterCheckoutMilliseconds,
        table.FirstEventQuietMilliseconds);
    _authority = std::make_unique<Features::Tutorial::Server::StoreOnboardingAuthority>(*_session.AuthorityServer(),
                                                                                        _rules);
    auto& services = _session.Services();
    services.NaturalLitterAllowed = [this] { return CanIntroduceNaturalLitter(); };
    // The cleaning forces the first natural litter until it is seen; the first car waits its turn like a thief.
    services.FirstNaturalLitterDue = [this] {
        return _authority && !Holds(_authority->Capture().Seen, StoreIntroEvent::Litter);
    };
    // The gates are symmetrical: the car's passes on whether a thief is about, and the thief's
    // below whether a car is, so the authority can keep the two introductions apart.
    services.NaturalCarAllowed = [this] {
        return !_authority || _authority->CanIntroduce(StoreIntroEvent::Curbside, NaturalThiefActive());
    };
    auto& customers = *_session.Customers();
    // A step hook may already be installed, so it is kept and called from the new one. Replacing
    // it outright would silently cut off its owner.
    auto previousStep = customers.CaptureNormalAdmissionsStep;
    customers.CaptureNormalAdmissionsStep = [this, previousStep]() -> Features::Customers::Server::CustomerDayRuntimeModule::Observer {
        // Kept here, not in the observer (one step is pending at a time): the observer takes no allocation.
        auto before = previousStep ? previousStep() : nullptr;
        if (!_authority) {
            return before;
        }
        _stepBefore = std::move(before);
        // State and day are taken as the step begins. The observer runs when the step ends and
        // hands them over with the elapsed time, so the time is counted from where the step
        // started even if the state has changed meanwhile.
        _stepStart = _authority->Capture();
        _stepDay = Day();
        return [this](std::int32_t milliseconds) {
            // The earlier observer runs first and outside the try block, so the catch below covers
            // the onboarding clock alone.
            if (_stepBefore) {
                _stepBefore(milliseconds);
            }
            // A failure of the introduction clock costs this step's open time and a warning, and
            // does not break the customer step that called the observer.
            try {
                _authority->AdvanceOpenTime(_stepDay, milliseconds, _stepStart);
            } catch (const std::exception& error) {
                _session.LogWarning(std::string("Onboarding open time skipped: ") + error.what());
            }
        };
    };
    auto& runtime = customers.Runtime();
    auto previousGate = runtime.CanAdmitNaturalEvent;
    runtime.CanAdmitNaturalEvent = [this, previousGate](const Features::StoreDay::Server::CustomerArrivalPlanEntry& entry) {
        // A refusal by the earlier gate is final. The onboarding can narrow what is admitted but
        // not widen it.
        if (previousGate && !previousGate(entry)) {
            return false;
        }
        return !_authority || _authority->CanIntroduce(StoreIntroEvent::Thief, NaturalCarActive());
    };
    // Stays true until a thief has been recorded as seen, and is false without an authority, so
    // that no thief is then asked for.
    runtime.NeedsFirstNaturalThief = [this] {
        return _authority && !Holds(_authority->Capture().Seen, StoreIntroEvent::Thief);
    };
}

bool OnboardingWiring::NaturalCarActive() const {
    const auto car = _session.Services().CurbsideOf(Day());
    // Counts a car of the current day that occupies the curbside and came naturally. An empty
    // place or a car from another source does not hold back the other events.
    return car && car->Phase != CurbsidePhase::Empty && car->CareerNatural;
}

bool OnboardingWiring::NaturalThiefActive() const {
    auto* customers = _session.CustomerEntityAuthority();
    if (customers == nullptr) {
        return false;
    }
    bool thief = false;
    // The visitor sees all active customers, so the flag is combined with its earlier value, or an
    // ordinary customer visited after the thief would clear it.
    customers->VisitActive([&thief](const auto& customer) {
        thief = thief || (customer.VisitKind == Customers::CustomerVisitKind::Thief && !customer.DevelopmentSpawn);
    });
    return thief;
}

bool OnboardingWiring::CanIntroduceNaturalLitter() const {
    if (!_authority) {
        return true;
    }
    const auto state = _authority->Capture();
    // The further conditions apply to the first litter alone. It has to appear while the store is
    // open and admitting customers, and on the day the introduction clock is counting: with the
    // clock at day 2 and the store at day 3 it waits. Once litter has been seen, the authority's
    // answer below is enough.
    if (!Holds(state.Seen, StoreIntroEvent::Litter)) {
        auto* day = _session.StoreDayAuthority();
        if (day == nullptr) {
            return false;
        }
        const auto snapshot = day->CaptureSnapshot();
        if (snapshot.Phase != StoreDayPhase::Open || snapshot.AdmissionsPaused || snapshot.DayNumber != state.Day) {
            return false;
        }
    }
    return _authority->CanIntroduce(StoreIntroEvent::Litter, NaturalCarActive() || NaturalThiefActive());
}

// Returns no value when there is nothing to add, which covers guests, refused plans and plans
// without a relevant event. Otherwise the authority builds the extended plan and calls Observe to
// fill in the next state.
std::optional<IStoreDayFeatureWiring::Plan> OnboardingWiring::Augment(const Plan& plan, PlanEventDigest& events) {
    if (!_authority || !plan.Accepted()) {
        return std::nullopt;
    }
    // The authority answers any other plan with the plan itself.
    const auto& list = plan.Events();
    if (std::none_of(list.begin(), list.end(), [&events](const auto& event) {
            // A plan that already carries an onboarding event goes to the authority as well, even
            // when nothing else in it matters here.
            return event.TypeId == Features::Tutorial::Shared::StoreOnboardingWire::Event || MayIntroduce(event, events);
        })) {
        return std::nullopt;
    }
    return _authority->Augment(plan, [this, &plan, &events](StoreOnboardingState& next) { Observe(plan, next, events); });
}

// Goes through the events in plan order, so an entry and an exit within one plan are applied in
// that order to the same next state.
void OnboardingWiring::Observe(const Plan& plan, StoreOnboardingState& next, PlanEventDigest& events) const {
    const auto& rules = *_rules;
    for (const auto& event : plan.Events()) {
        // The plan was let through because at least one event qualified, so the others still have
        // to be sorted out here.
        if (!MayIntroduce(event, events)) {
            continue;
        }
        if (event.TypeId == Customers::CustomerEntityWireContract::CommitEventTypeId) {
            const auto* commit = events.Read<Customers::CustomerEntityCommitDto>(event);
            if (commit == nullptr || !commit->Customer || commit->Customer->DevelopmentSpawn) {
                continue;
            }
            const auto& customer = *commit->Customer;
            if (customer.VisitKind == Customers::CustomerVisitKind::Thief) {
                if (commit->Kind == Customers::CustomerEntityChangeKind::Entered) {
                    next.Begin(StoreIntroEvent::Thief, customer.EntityId, rules);
                } else if (commit->Kind == Customers::CustomerEntityChangeKind::Departed) {
                    next.End(StoreIntroEvent::Thief, customer.EntityId, rules);
                }
                // A thief's commit ends here, so it can never be taken for a checkout.
                continue;
            }
            auto* authority = _session.CustomerEntityAuthority();
            // The transaction count tells a new sale from a later update of the same customer.
            // With 12 sales recorded, a commit carrying 13 is a checkout, but once 13 are
            // recorded, another update carrying 13 is not counted again.
            if (commit->Kind == Customers::CustomerEntityChangeKind::Updated &&
                customer.CheckoutStage == Customers::CustomerCheckoutStage::Completed &&
                customer.Outcome == Customers::CustomerShoppingOutcome::Purchased && customer.TotalPriceCents > 0 &&
                commit->Sales && authority != nullptr &&
                commit->Sales->Transactions > authority->CaptureSales().Transactions) {
                next.ObserveCheckout();
            }
        } else if (event.TypeId == Features::Cleaning::Shared::CleaningWire::Event) {
            const auto* change = events.Read<Features::Cleaning::Shared::CleaningChange>(event);
            // Litter is recorded when it appears or changes. Its removal is ignored, so unlike a
            // thief or a car it has no end to report.
            if (change != nullptr && !change->Removed && change->Litter.CareerNatural) {
                next.Begin(StoreIntroEvent::Litter, change->Litter.Id, rules);
            }
        } else if (event.TypeId == Features::Curbside::Shared::CurbsideWire::Event) {
            const auto* car = events.Read<Features::Curbside::Shared::CurbsideState>(event);
            if (car == nullptr) {
                continue;
            }
            // An empty curbside ends the introduction for that order id without asking whether the
            // car was natural. Beginning one is stricter: the car must be natural and not brought
            // by an advertisement.
            if (car->Phase == CurbsidePhase::Empty) {
                next.End(StoreIntroEvent::Curbside, car->OrderId(), rules);
            } else if (car->CareerNatural && !car->AdPromoted) {
                next.Begin(StoreIntroEvent::Curbside, car->OrderId(), rules);
            }
        }
    }
}

void OnboardingWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    _authority->RegisterSave(registry);
}

std::vector<std::uint16_t> OnboardingWiring::SaveSectionTypeIds() const {
    return {Features::Tutorial::Shared::StoreOnboardingWire::Save};
}

void OnboardingWiring::ValidateSavedState(const StoreCheckpointState& checkpoint) {
    const auto save = SavedOnboarding(checkpoint);
    if (!save) {
        return;
    }
    const auto& state = *save->State;
    // The introduction clock may lag behind the store but not lead it: a clock at day 6 in a store
    // saved at day 5 is refused.
    if (state.Day > checkpoint.Day.DayNumber) {
        throw Foundation::ArgumentError("Introduction clock is ahead of store day.", "checkpoint");
    }
    // From here on the state claims that a certain event is still going on. That event must be in
    // the checkpoint too, otherwise the introduction would wait for an end that cannot come.
    if (!state.WaitingForEventEnd) {
        return;
    }
    // The car must match in order id as well as being natural and present, since another car's
    // departure would not end this introduction.
    if (state.Protected == StoreIntroEvent::Curbside) {
        const auto& car = checkpoint.Curbside;
        if (!car || !car->Order.CareerNatural || car->Order.Phase == CurbsidePhase::Empty ||
            car->Order.OrderId() != state.ProtectedEventId) {
            throw Foundation::ArgumentError("Introduction references a missing natural car.", "checkpoint");
        }
        return;
    }
    const auto& saved = checkpoint.Customers.Customers;
    // Any protected kind other than the car is looked for among the saved natural thieves, by
    // entity id.
    if (std::none_of(saved.begin(), saved.end(), [&](const auto& customer) {
            return customer.State.VisitKind == Customers::CustomerVisitKind::Thief &&
                   !customer.State.DevelopmentSpawn && customer.State.EntityId == state.ProtectedEventId;
        })) {
        throw Foundation::ArgumentError("Introduction references a missing natural thief.", "checkpoint");
    }
}

void OnboardingWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    // Without a saved section the authority keeps the state it was created with, so an older store
    // starts its introductions afresh.
    if (auto save = SavedOnboarding(checkpoint)) {
        _authority->RestoreBeforeActivation(save);
    }
}

void OnboardingWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(registry);
}

// Nothing is released at this point. The views and gates are withdrawn from the services by the
// destructor.
void OnboardingWiring::Dispose() {}

}  // namespace Quorvane::Pellowick::Session::StoreDay
