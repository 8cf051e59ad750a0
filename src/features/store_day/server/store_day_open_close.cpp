// Commands 230 (open the store, or resume admissions) and 231 (pause admissions).

#include <algorithm>
#include <exception>
#include <limits>

#include "core/foundation/errors.hpp"
#include "features/store_day/server/store_day_authority_handlers.hpp"
#include "features/store_day/server/store_day_authority_runtime.hpp"
#include "features/store_day/shared/store_day_json.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Server {

using Commands::AuthorityCommandRejection;
using Shared::StoreDayDecodeStatus;
using Shared::StoreDayPhase;
using Shared::StoreDayWireContract;

using Detail::ManagementRequired;
using Detail::MaximumRevision;
using Detail::StoreDayEvent;

// Answers command 230 in two ways: a paused open day is resumed through PlanAdmissionsChange, and
// a store between days gets a newly prepared day. Checks run from payload to permission, revision,
// blocking text and state, and the first failure is the answer. This authority's fields change
// only when the accepted plan's action runs at commit.
StoreDayAuthorityRuntime::Plan StoreDayAuthorityRuntime::PlanOpen(const Commands::AuthorityCommandContext& context,
                                                                  std::string_view payload) {
    std::optional<Shared::OpenStoreDayRequestDto> request;
    const auto status = Shared::TryDecodeStoreDayJson(payload, request);
    if (status == StoreDayDecodeStatus::Invalid) {
        return Plan::Reject(AuthorityCommandRejection::InvalidPayload, "Open store day request JSON is invalid.");
    }
    // A payload of JSON null decodes without the Invalid status and leaves the optional empty, so
    // this test must come before any use of the request's members.
    if (!request || !StoreDayWireContract::IsValidRequestId(request->RequestId)) {
        return Plan::Reject(AuthorityCommandRejection::InvalidPayload, "Open store day request is invalid.");
    }
    const std::string& sender = context.TrustedSenderPlayerId();
    if (!_openingContext->IsAuthorizedToOpen(sender)) {
        return Plan::Reject(AuthorityCommandRejection::PermissionDenied,
                            "The player is not authorized to open the store.");
    }
    // The hook is asked only after the opening context has agreed, so it can narrow that
    // permission but never widen it.
    if (_canOperateStore && !_canOperateStore(sender)) {
        return Plan::Reject(AuthorityCommandRejection::PermissionDenied, std::string(ManagementRequired));
    }
    // The match is exact in both directions. After an opening has moved the revision from 0 to 1,
    // a repeated request that still expects 0 stops here instead of acting on a state its sender
    // has not seen.
    if (request->ExpectedRevision != _stateRevision) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "Store day revision changed.");
    }
    if (_openingBlockReason) {
        if (auto reason = _openingBlockReason(); reason && !reason->empty()) {
            return Plan::Reject(AuthorityCommandRejection::Conflict, std::move(*reason));
        }
    }

    auto& runtime = _customers->Runtime();
    const CustomerBusinessDayState customerState = runtime.State();
    if (customerState == CustomerBusinessDayState::Open && runtime.AdmissionsPaused() &&
        _publishedPhase == StoreDayPhase::Open && !_transitionPending) {
        return PlanAdmissionsChange(false, sender, request->RequestId);
    }
    const bool between = customerState == CustomerBusinessDayState::NotStarted ||
                         customerState == CustomerBusinessDayState::Completed;
    // A completed customer day is not enough by itself: the published phase must also be back at
    // Preparation, so the next day cannot open while Completed is still published.
    if (!between || _publishedPhase != StoreDayPhase::Preparation || _transitionPending) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "The store is already open or still closing.");
    }
    if (_stateRevision == MaximumRevision) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "Store day identity space is exhausted.");
    }

    // A new store still has day number 0 and opens day 1, while a store at day 4 opens day 4.
    // Opening never advances an existing number.
    const std::int32_t day = std::max(1, _dayNumber);
    std::optional<StoreDayOpeningParameters> parameters;
    // A failure here, or in PrepareDay below, becomes a Conflict that carries the error's text,
    // whereas an exception from capturing or validating the charges leaves this method uncaught.
    try {
        parameters.emplace(_openingContext->CaptureOpeningParameters(day, context.ServerTick));
    } catch (const std::exception& error) {
        return Plan::Reject(AuthorityCommandRejection::Conflict,
                            std::string("Opening parameters are unavailable: ") + error.what());
    }
    std::shared_ptr<const IPreparedCustomerDay> prepared;
    try {
        prepared = runtime.PrepareDay(parameters->VariationPercent(), parameters->DaySeed(), day);
    } catch (const std::exception& error) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, error.what());
    }
    if (!prepared) {
        throw Foundation::InvalidOperationError("The customer day prepared no day.");
    }
    // Charges may be absent, both without a hook and when the hook returns none, and the day then
    // opens with an empty value. Present ones are validated before they can enter a commit.
    std::optional<Shared::StoreDayChargesDto> charges;
    if (_captureDayCharges) {
        charges = _captureDayCharges(day);
        if (charges) {
            charges->Validate();
        }
    }

    // The whole state is fixed at planning time because the event is built from it now, and the
    // action later copies the same values into the fields. The published event and the authority
    // therefore agree on the day that opened.
    Shared::StoreDaySnapshotDto state;
    state.StateRevision = _stateRevision + 1;
    state.DayNumber = day;
    state.Phase = StoreDayPhase::Open;
    state.ElapsedMilliseconds = 0;
    state.StoreScalePercent = parameters->StoreScalePercent();
    state.OpeningPlayerCount = parameters->OpeningPlayerCount();
    state.VariationPercent = parameters->VariationPercent();
    state.PlannedArrivals = prepared->PlannedArrivals();
    state.Charges = charges;
    state.LastSettlement = _lastSettlement;
    state.Revenue = _revenue;

    const Shared::StoreDayOpenedCommitDto commit{request->RequestId, sender, state};
    return Plan::Accept(
        [this, prepared, state, planned = _stateRevision] {
            // Another commit may have raised the revision since planning, so the check comes
            // before the first change. OpenPreparedDay runs ahead of the field writes, so that if
            // it throws, this authority still holds its old phase and revision.
            CheckPlannedRevision(planned);
            _customers->OpenPreparedDay(prepared);
            _publishedPhase = StoreDayPhase::Open;
            _stateRevision = state.StateRevision;
            _dayNumber = state.DayNumber;
            _charges = state.Charges;
            _storeScalePercent = state.StoreScalePercent;
            _openingPlayerCount = state.OpeningPlayerCount;
            _variationPercent = state.VariationPercent;
        },
        {StoreDayEvent(StoreDayWireContract::StoreDayOpenedEventTypeId, commit)});
}

// Pauses admissions without ending the day. The checks mirror PlanOpen's up to the revision, but
// no blocking text is consulted, and the published phase stays Open.
StoreDayAuthorityRuntime::Plan StoreDayAuthorityRuntime::PlanClose(const Commands::AuthorityCommandContext& context,
                                                                   std::string_view payload) {
    std::optional<Shared::CloseStoreDayRequestDto> request;
    const auto status = Shared::TryDecodeStoreDayJson(payload, request);
    if (status == StoreDayDecodeStatus::Invalid) {
        return Plan::Reject(AuthorityCommandRejection::InvalidPayload, "Close store day request JSON is invalid.");
    }
    if (!request || !StoreDayWireContract::IsValidRequestId(request->RequestId)) {
        return Plan::Reject(AuthorityCommandRejection::InvalidPayload, "Close store day request is invalid.");
    }
    const std::string& sender = context.TrustedSenderPlayerId();
    if (!_openingContext->IsAuthorizedToOpen(sender)) {
        return Plan::Reject(AuthorityCommandRejection::PermissionDenied,
                            "The player is not authorized to close the store.");
    }
    if (_canOperateStore && !_canOperateStore(sender)) {
        return Plan::Reject(AuthorityCommandRejection::PermissionDenied, std::string(ManagementRequired));
    }
    if (request->ExpectedRevision != _stateRevision) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "Store day revision changed.");
    }
    const auto& runtime = _customers->Runtime();
    if (runtime.State() != CustomerBusinessDayState::Open || runtime.AdmissionsPaused() ||
        _publishedPhase != StoreDayPhase::Open || _transitionPending) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "The store is not open.");
    }
    return PlanAdmissionsChange(true, sender, request->RequestId);
}

// Serves both directions. The callers have already checked permission, expected revision and
// phase, so only the revision limit is tested here.
StoreDayAuthorityRuntime::Plan StoreDayAuthorityRuntime::PlanAdmissionsChange(bool paused, const std::string& actor,
                                                                              const std::string& requestId) {
    if (_stateRevision == MaximumRevision) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "Store day revision space is exhausted.");
    }
    // Starting from the full snapshot keeps the event complete, and only the pause flag and the
    // revision are replaced. At revision 1, a pause publishes revision 2.
    Shared::StoreDaySnapshotDto state = CaptureSnapshot();
    state.AdmissionsPaused = paused;
    state.StateRevision = _stateRevision + 1;
    // Resuming shares the event type of a real opening, so the type alone does not tell a receiver
    // which of the two happened.
    auto event = paused ? StoreDayEvent(StoreDayWireContract::StoreDayClosedEventTypeId,
                                        Shared::StoreDayClosedCommitDto{requestId, actor, state})
                        : StoreDayEvent(StoreDayWireContract::StoreDayOpenedEventTypeId,
                                        Shared::StoreDayOpenedCommitDto{requestId, actor, state});
    return Plan::Accept(
        [this, paused, planned = _stateRevision, revision = state.StateRevision] {
            CheckPlannedRevision(planned);
            _customers->Runtime().SetAdmissionsPaused(paused);
            _admissionsPaused = paused;
            _stateRevision = revision;
        },
        {std::move(event)});
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Server
