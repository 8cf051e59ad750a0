/*
 * Holds one onboarding state that changes by three routes: the commit of a plan built in Augment,
 * open time credited directly in AdvanceOpenTime, and a restore before the session starts. The
 * first two meet when a quiet period ends. AdvanceOpenTime then queues a plan whose own commit
 * does nothing, remembers its payload and keeps the state protected; Augment recognises that
 * payload and swaps in an event and a commit that lift the protection. Two small adapters serve
 * the same state to snapshots and saves.
 */
#include "features/progression/guidance/server/store_onboarding_authority.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Server {
namespace {

using Shared::OnboardingJson::Write;
using Shared::StoreIntroEvent;
using Shared::StoreOnboardingState;
using Shared::StoreOnboardingWire;

// Holds only a reference and builds the payload on request, so a capture shows the state as it is
// at that moment.
class SnapshotProvider final : public Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const StoreOnboardingAuthority& owner) : _owner(owner) {}
    std::uint16_t SectionTypeId() const override { return StoreOnboardingWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return StoreOnboardingWire::Schema; }
    std::string CapturePayload() override { return _owner.CaptureSnapshotPayload(); }

private:
    const StoreOnboardingAuthority& _owner;
};

class SaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit SaveSource(const StoreOnboardingAuthority& owner) : _owner(owner) {}
    std::uint16_t TypeId() const override { return StoreOnboardingWire::Save; }
    std::uint16_t SchemaVersion() const override { return StoreOnboardingWire::Schema; }
    std::string CapturePayload() override { return _owner.CaptureSavePayload(); }

private:
    const StoreOnboardingAuthority& _owner;
};

}  // namespace

Networking::Protocol::DomainEventRecord OnboardingEvent(const StoreOnboardingState& state) {
    return {StoreOnboardingWire::Event, StoreOnboardingWire::Schema, Write(state)};
}

StoreOnboardingAuthority::StoreOnboardingAuthority(Pellowick::Server::Entry::AuthorityServerEntry& server,
                                                   std::shared_ptr<const Shared::StoreOnboardingRules> rules)
    : _server(server), _rules(std::move(rules)) {
    // Checked before registering, so a failed construction leaves no provider that refers to a
    // dead object.
    if (!_rules) {
        throw Foundation::ArgumentNullError("rules");
    }
    _server.Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
}

void StoreOnboardingAuthority::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<SaveSource>(*this));
}

bool StoreOnboardingAuthority::CanIntroduce(StoreIntroEvent kind, bool otherUrgentEventActive) const {
    return _state.CanIntroduce(kind, *_rules, otherUrgentEventActive);
}

AuthorityCommandPlan StoreOnboardingAuthority::Augment(const AuthorityCommandPlan& plan,
                                                       const ObserveFunction& observe) {
    if (!plan.Accepted() || plan.Events().empty()) {
        return plan;
    }
    auto events = plan.Events();
    const auto quiet = std::find_if(events.begin(), events.end(), [this](const auto& event) {
        return _quietPublicationPending && event.TypeId == StoreOnboardingWire::Event && event.Payload == _quietPayload;
    });
    if (quiet != events.end()) {
        // Built from the current state, not from the queued payload, so anything credited or
        // observed since the plan was queued is kept.
        StoreOnboardingState expired = _state.Copy();
        expired.ProtectedEventId.clear();
        expired.Protected = StoreIntroEvent::None;
        expired.WaitingForEventEnd = false;
        expired.QuietMilliseconds = 0;
        *quiet = OnboardingEvent(expired);
        auto dependency = plan.Commit();
        return AuthorityCommandPlan::Accept(
            [this, dependency = std::move(dependency), expired = std::move(expired)] {
                // The plan's own commit runs first; if it throws, the protection and the pending
                // mark stay as they were.
                if (dependency) {
                    dependency();
                }
                _state = expired;
                _quietPublicationPending = false;
                _quietPayload.clear();
            },
            std::move(events));
    }
    StoreOnboardingState next = _state.Copy();
    if (observe) {
        observe(next);
    }
    next.Validate();
    // Equal JSON means nothing to publish: a second checkout leaves the state as it was, and the
    // sale's plan goes back without an extra event.
    if (Write(next) == Write(_state)) {
        return plan;
    }
    events.push_back(OnboardingEvent(next));
    auto dependency = plan.Commit();
    return AuthorityCommandPlan::Accept(
        [this, dependency = std::move(dependency), next = std::move(next)] {
            if (dependency) {
                dependency();
            }
            _state = next;
        },
        std::move(events));
}

void StoreOnboardingAuthority::AdvanceOpenTime(std::int32_t day, std::int32_t milliseconds,
                                               const std::optional<StoreOnboardingState>& intervalStart) {
    StoreOnboardingState next = _state.Copy();
    bool creditCheckoutAge = true;
    bool creditQuiet = true;
    if (intervalStart) {
        // Time counts towards the checkout age only if the first checkout had been made when the
        // interval began.
        creditCheckoutAge = intervalStart->HasFirstNaturalCheckout;
        // The quiet time is credited only if the same protection held at both ends and its event
        // was already over at the start. If a car leaves midway through a 400 ms interval, none of
        // the 400 is taken off.
        creditQuiet = intervalStart->Protected == _state.Protected &&
                      intervalStart->ProtectedEventId == _state.ProtectedEventId && intervalStart->IsProtected() &&
                      !intervalStart->WaitingForEventEnd;
    }
    // False means that no quiet period ended, so the new time is stored without an event.
    if (!next.AdvanceOpenTime(day, milliseconds, creditCheckoutAge, creditQuiet)) {
        _state = std::move(next);
        return;
    }
    // The held state has 1 ms left, so any credited time would end the quiet again. Such an
    // interval is dropped whole, open time included, until the queued plan commits.
    if (_quietPublicationPending) {
        return;
    }
    std::string payload = Write(next);
    // Queued before any member changes, so an error here leaves the state untouched. The plan
    // takes a copy of the payload, which is moved away only afterwards.
    _server.Commands().EnqueueSystemPlan(
        StoreOnboardingWire::QuietEndedCauseId,
        AuthorityCommandPlan::Accept([] {}, {{StoreOnboardingWire::Event, StoreOnboardingWire::Schema, payload}}));
    _quietPublicationPending = true;
    _quietPayload = std::move(payload);
    // Puts the protection back with 1 ms left, so CanIntroduce does not allow an event before the
    // end has been published.
    next.Protected = _state.Protected;
    next.ProtectedEventId = _state.ProtectedEventId;
    next.QuietMilliseconds = 1;
    _state = std::move(next);
}

void StoreOnboardingAuthority::RestoreBeforeActivation(const std::optional<Shared::StoreOnboardingSave>& save) {
    if (_server.SessionActive() || _server.Commands().Revision() != 0 || !_server.Commands().IsAtCheckpointBoundary()) {
        throw Foundation::InvalidOperationError("Introduction restore requires an inactive checkpoint boundary.");
    }
    if (!save || !save->State) {
        throw Foundation::ArgumentError("Missing store onboarding checkpoint.", "save");
    }
    // Validated before the assignment, so a broken save does not replace the current state.
    save->State->Validate();
    _state = save->State->Copy();
}

std::string StoreOnboardingAuthority::CaptureSnapshotPayload() const { return Write(_state); }

std::string StoreOnboardingAuthority::CaptureSavePayload() const {
    return Write(Shared::StoreOnboardingSave{_state.Copy()});
}

}  // namespace Quorvane::Pellowick::Features::Tutorial::Server
