/*
 * Plans business growth changes for an authoritative server and installs them when the server
 * commits the plan. Requests and calls from other features each work on a copy of the current
 * state, which Change then wraps into a plan with a new revision, a replicated event and a commit
 * step. Planning leaves the live state alone, so a refused plan needs no undo, and a commit fails
 * if the state has moved since planning. The same live state feeds the snapshot payload, the save
 * payload and the effect queries. Restoring a save replaces that state directly and has to happen
 * before the session is active.
 */
#include "features/progression/server/business_growth_authority.hpp"

#include <algorithm>
#include <limits>

#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Server {
namespace {

using Pellowick::Server::Commands::AuthorityCommandRejection;
using Shared::BusinessAction;
namespace BusinessGrowthJson = Shared::BusinessGrowthJson;
using Shared::BusinessGrowthRequest;
using Shared::BusinessGrowthState;
using Shared::BusinessGrowthWire;

// Shared ceiling for the 32-bit counters: state revision, cart generation and experience
// generation. Each is tested before it is incremented, because 4294967295 + 1 would wrap to 0 and
// old numbers could match again.
constexpr std::uint32_t MaxRevision = std::numeric_limits<std::uint32_t>::max();
// How many planned states are remembered for their 731 payloads (plans are committed shortly after planning).
constexpr std::size_t PlannedMemory = 16;

// Every refusal built here carries the same InvalidPayload code, so the text is what tells one
// cause from another.
AuthorityCommandPlan Refuse(std::string_view text) {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::InvalidPayload, std::string(text));
}

// Forwards commands to the authority and holds no state. It keeps a plain reference, so the
// authority must outlive the command registry's use of this handler.
class RequestHandler final : public Pellowick::Server::Commands::IAuthorityCommandHandler {
public:
    explicit RequestHandler(BusinessGrowthAuthority& owner) : _owner(owner) {}
    std::uint16_t CommandTypeId() const override { return BusinessGrowthWire::Command; }
    std::uint16_t SchemaVersion() const override { return BusinessGrowthWire::Schema; }
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        return _owner.PlanCommand(context, payload);
    }

private:
    BusinessGrowthAuthority& _owner;
};

// Captures the snapshot section from the live state at the moment of the call. The reference is
// not owning, so the authority must still exist then.
class SnapshotProvider final : public Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const BusinessGrowthAuthority& owner) : _owner(owner) {}
    std::uint16_t SectionTypeId() const override { return BusinessGrowthWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return BusinessGrowthWire::Schema; }
    std::string CapturePayload() override { return _owner.CaptureSnapshotPayload(); }

private:
    const BusinessGrowthAuthority& _owner;
};

// Save counterpart of the snapshot provider, with its own type id and the full state as payload.
// The authority must outlive the registry's use of it.
class SaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit SaveSource(const BusinessGrowthAuthority& owner) : _owner(owner) {}
    std::uint16_t TypeId() const override { return BusinessGrowthWire::Save; }
    std::uint16_t SchemaVersion() const override { return BusinessGrowthWire::Schema; }
    std::string CapturePayload() override { return _owner.CaptureSavePayload(); }

private:
    const BusinessGrowthAuthority& _owner;
};

// True when a plan exists, was accepted and carries at least one event. An accepted plan without
// events counts as no real change, so training and promotion do not use up an allowance for it.
bool PublishesSomething(const std::optional<AuthorityCommandPlan>& plan) {
    return plan && plan->Accepted() && !plan->Events().empty();
}

}  // namespace

// All four dependencies are checked before anything is registered, so a throw leaves the server
// without adapters that refer to a half-built object. The state is also set first, so a capture
// after registration has something to write.
BusinessGrowthAuthority::BusinessGrowthAuthority(Pellowick::Server::Entry::AuthorityServerEntry& server,
                                                 std::shared_ptr<const Shared::BusinessGrowthRules> rules,
                                                 ContextFunction context, ManagementPredicate canManage,
                                                 SpendFunction spend)
    : _server(server),
      _rules(std::move(rules)),
      _context(std::move(context)),
      _canManage(std::move(canManage)),
      _spend(std::move(spend)) {
    if (!_rules) {
        throw Foundation::ArgumentNullError("rules");
    }
    if (!_context) {
        throw Foundation::ArgumentNullError("context");
    }
    if (!_canManage) {
        throw Foundation::ArgumentNullError("canManage");
    }
    if (!_spend) {
        throw Foundation::ArgumentNullError("spend");
    }
    _state = NewState();
    _server.Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
    _server.Commands().RegisterHandler(std::make_shared<RequestHandler>(*this));
}

// With the rules enabled, a fresh state is marked as already migrated because it has no older
// boost to convert. With them disabled the mark stays false, and a later restore under enabled
// rules still runs the conversion. SalesComplete starts true, which makes a restore skip its stock
// cost day step.
BusinessGrowthState BusinessGrowthAuthority::NewState() const {
    BusinessGrowthState state;
    state.ExperienceClockMigrated = _rules->Enabled();
    state.RootTutorialRequired = _rules->Enabled();
    state.StockCosts.SalesComplete = true;
    return state;
}

void BusinessGrowthAuthority::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<SaveSource>(*this));
}

// Chains onto the augmenter already set instead of replacing it. The earlier one runs first, and a
// plan it rejects is returned untouched. The closure shares ownership of the observer but captures
// this object by raw pointer, so the authority must outlive the installed augmenter.
void BusinessGrowthAuthority::InstallPlanAugmenter(std::shared_ptr<IBusinessFactsObserver> observer) {
    auto& commands = _server.Commands();
    auto previous = commands.PlanAugmenter();
    commands.SetPlanAugmenter([this, previous = std::move(previous),
                               observer = std::move(observer)](AuthorityCommandPlan plan) {
        if (!previous) {
            return Augment(plan, observer.get());
        }
        const auto enriched = previous(std::move(plan));
        return enriched.Accepted() ? Augment(enriched, observer.get()) : enriched;
    });
}

// Caches the effects under the state's revision and recomputes them when that number differs. Code
// that replaces the state without changing the revision must reset the cache, as restoring does.
// The returned reference points into the cache, so do not hold it across a state change.
const Shared::BusinessOperatingEffects& BusinessGrowthAuthority::OperatingEffects() const {
    if (!_effects || _effects->first != _state.Revision) {
        _effects.emplace(_state.Revision, _rules->OperatingEffects(_state));
    }
    return _effects->second;
}

// 100 means no boost. The configured percentage applies while at least one millisecond of boost
// time is left.
std::int32_t BusinessGrowthAuthority::ExperiencePercent() const {
    return _state.ExperienceMilliseconds < 1 ? 100 : _rules->Welfare().ExperiencePercent;
}

std::int32_t BusinessGrowthAuthority::ProcurementPercent() const {
    return _rules->Effect(_state, Shared::BusinessRoute::Procurement);
}

// The rule effect is a reduction, so it is taken from 100: an effect of 15 gives 85 percent.
std::int32_t BusinessGrowthAuthority::ServicePercent() const {
    return 100 - _rules->Effect(_state, Shared::BusinessRoute::Service);
}

std::int32_t BusinessGrowthAuthority::AdditionalCustomers() const {
    return _rules->Effect(_state, Shared::BusinessRoute::Promotion);
}

// The fee depends on the licences owned now, read from the context on each call. With no matching
// stage it is 0.
std::int64_t BusinessGrowthAuthority::PromotionServiceFeeCents() const {
    const auto stage = _rules->Stage(_context().OwnedLicenses);
    return stage ? stage->PromotionServiceFeeCents : 0;
}

// The empty check matters because an empty actor would otherwise equal an empty Driver and count
// as pushing the cart.
bool BusinessGrowthAuthority::IsPushingCart(std::string_view actor) const {
    return !actor.empty() && actor == _state.PlayerCart.Driver;
}

// Price preview: the coupon share is computed but dropped, and no allowance or total changes.
// PlanPurchaseDiscount is the call that records the saving.
std::int64_t BusinessGrowthAuthority::QuotePurchase(std::int64_t baseCents) const {
    std::int64_t coupon = 0;
    return _rules->DiscountedPurchase(_state, baseCents, coupon);
}

// Writes the replicated copy, the same form Change puts in its event, whereas the save payload is
// written from the full copy.
std::string BusinessGrowthAuthority::CaptureSnapshotPayload() const {
    return BusinessGrowthJson::Write(_state.ReplicatedCopy());
}

std::string BusinessGrowthAuthority::CaptureSavePayload() const {
    return BusinessGrowthJson::Write(Shared::BusinessGrowthSave{_state.Copy()});
}

// Raising the version makes every commit planned before this point stale, even if the installed
// state has the same revision number as the old one.
void BusinessGrowthAuthority::Install(BusinessGrowthState next) {
    _state = std::move(next);
    ++_version;
}

// Looks up the full planned state by the exact payload text of its event. It returns a copy and
// leaves the entry in place; an unknown or already evicted payload gives nullopt.
std::optional<BusinessGrowthState> BusinessGrowthAuthority::TakePlanned(const std::string& payload) {
    const auto found = std::find_if(_planned.begin(), _planned.end(),
                                    [&](const auto& entry) { return entry.first == payload; });
    if (found == _planned.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Common last step for changes. A rejected dependency is passed back as it is, so callers may hand
// over its plan unchecked. Otherwise its events go first and the business event last, and both
// changes land in one commit.
AuthorityCommandPlan BusinessGrowthAuthority::Change(BusinessGrowthState next,
                                                     const std::optional<AuthorityCommandPlan>& dependency) {
    if (dependency && !dependency->Accepted()) {
        return *dependency;
    }
    if (_state.Revision == MaxRevision) {
        return Refuse(RevisionFull);
    }
    const std::uint32_t expected = _state.Revision;
    next.Revision = expected + 1;
    // Validation comes after the new revision is set and before the state is remembered or
    // published, so a throw here leaves no trace of the plan.
    _rules->Validate(next);
    std::vector<Networking::Protocol::DomainEventRecord> events;
    if (dependency) {
        events = dependency->Events();
    }
    auto payload = BusinessGrowthJson::Write(next.ReplicatedCopy());
    events.push_back({BusinessGrowthWire::Event, BusinessGrowthWire::Schema, payload});
    // The full state is kept beside its payload because the payload holds just the replicated
    // copy. The oldest entries drop out once there are more than 16.
    _planned.emplace_back(std::move(payload), next);
    while (_planned.size() > PlannedMemory) {
        _planned.pop_front();
    }
    auto dependencyCommit = dependency ? dependency->Commit() : AuthorityCommandPlan::NoMutation();
    // The version also moves with commits that change only the host's ledger, which `next` would undo.
    const std::uint64_t version = _version;
    // The stale check must come before the dependency's commit, or money could be spent for a
    // change that is then not installed. Example: two plans made at revision 7 both aim for 8; the
    // first commit moves the state to 8, and the second sees 8 instead of 7 and throws.
    auto commit = [this, expected, version, dependencyCommit = std::move(dependencyCommit), next = std::move(next)] {
        if (_state.Revision != expected || _version != version) {
            throw Pellowick::Server::Commands::AuthorityStalePlanError("Stale business transaction.");
        }
        dependencyCommit();
        Install(next);
    };
    return AuthorityCommandPlan::Accept(std::move(commit), std::move(events));
}

// The actor comes from the command context and not from the payload, so a request cannot choose
// whose action it is. An overflow during planning becomes a refusal; other exceptions pass through
// to the caller.
AuthorityCommandPlan BusinessGrowthAuthority::PlanCommand(const AuthorityCommandContext& context,
                                                          std::string_view payload) {
    std::optional<BusinessGrowthRequest> request;
    if (!BusinessGrowthJson::TryRead(payload, request)) {
        return Refuse(InvalidData);
    }
    try {
        return PlanRequest(context.TrustedSenderPlayerId(), request);
    } catch (const Foundation::OverflowError&) {
        return Refuse(DataOverflow);
    }
}

// The order of checks matters. Cart actions leave first because they use their own counter,
// receipts are searched before the revision test, and payment is planned after the rules have
// accepted the change and the price matches.
AuthorityCommandPlan BusinessGrowthAuthority::PlanRequest(std::string_view actor,
                                                          const std::optional<BusinessGrowthRequest>& request) {
    if (!_rules->Enabled() || !request || !Shared::IsValidBusinessText(request->RequestId)) {
        return Refuse(InvalidRequest);
    }
    const auto action = request->Action;
    if (action == BusinessAction::PushCart || action == BusinessAction::ParkCart ||
        action == BusinessAction::LoadCartBox) {
        return PlanCart(actor, *request);
    }
    // A repeat of a committed request still quotes the old revision, so it would fail the revision
    // test below. If project, price and quoted revision all match the receipt, it is accepted with
    // no change and no second charge. The same actor using that id for anything else is refused.
    for (const auto& receipt : _state.NodeReceipts) {
        if (receipt.Actor == actor && receipt.RequestId == request->RequestId) {
            if (action == BusinessAction::StartProject && request->Id == receipt.NodeId &&
                request->ExpectedPriceCents == receipt.Price && request->ExpectedRevision == receipt.QuotedRevision) {
                return AuthorityCommandPlan::AcceptNoChange();
            }
            return Refuse(RequestIdReused);
        }
    }
    // Management rights are needed for projects with a price above zero; a free one skips this
    // test. An unknown id also passes here and is left to StartProject below.
    if (action == BusinessAction::StartProject) {
        const auto* row = _rules->Project(request->Id);
        if (row != nullptr && row->PriceCents > 0 && !_canManage(actor)) {
            return Refuse(ManagementRequired);
        }
    }
    if (request->ExpectedRevision != _state.Revision) {
        return Refuse(RevisionChanged);
    }
    const auto context = _context();
    if (context.Day < _rules->Data().UnlockDay) {
        return Refuse(BoardClosed);
    }
    // The day step and the rule calls work on this copy, so any return below drops them with it.
    BusinessGrowthState candidate = _state.Copy();
    _rules->AdvanceDay(candidate, context.Day, false);
    std::int64_t price = 0;
    std::optional<std::string> refusal;
    if (action == BusinessAction::StartChallenge) {
        refusal = _rules->StartChallenge(candidate, context, request->Id, price);
    } else if (action == BusinessAction::StartProject) {
        refusal = _rules->StartProject(candidate, context, request->Id, price);
    } else {
        return Refuse(UnknownAction);
    }
    if (refusal) {
        return Refuse(*refusal);
    }
    if (request->Id == "tree.root") {
        candidate.RootTutorialRequired = false;
    }
    // The client must have quoted the price the rules compute now. A quote of 500 against a
    // computed 600 is refused rather than charged at either figure.
    if (price != request->ExpectedPriceCents) {
        return Refuse(PriceChanged);
    }
    // The receipt sits in the candidate, so it takes effect in the same commit as the change and
    // the payment. It stores the quoted revision, which the repeat check compares.
    candidate.NodeReceipts.push_back(
        {std::string(actor), request->RequestId, request->Id, price, request->ExpectedRevision});
    std::optional<AuthorityCommandPlan> payment;
    if (price != 0) {
        payment = _spend(actor, request->RequestId, price, action == BusinessAction::StartChallenge);
        if (!payment->Accepted()) {
            return *payment;
        }
    }
    const auto effects = _rules->OperatingEffects(candidate);
    // The benefit hook is asked when the change would alter shelf capacity, comparing the
    // candidate's effects with the live ones. Its refusal refuses the whole request, and nothing
    // has been spent because the payment is still just a plan.
    if (_nodeBenefit && effects.ShelfCapacityPercent != OperatingEffects().ShelfCapacityPercent) {
        auto benefit = _nodeBenefit(effects);
        if (!benefit.Accepted()) {
            return benefit;
        }
        if (!benefit.Events().empty()) {
            if (!payment) {
                payment = std::move(benefit);
            } else {
                // Joins payment and benefit into one dependency, since Change takes a single one.
                // With payment events A and benefit event B, the final plan publishes A, B and
                // then the business event; the commits run in the same order.
                auto events = payment->Events();
                events.insert(events.end(), benefit.Events().begin(), benefit.Events().end());
                auto first = payment->Commit();
                auto second = benefit.Commit();
                payment = AuthorityCommandPlan::Accept(
                    [first = std::move(first), second = std::move(second)] {
                        first();
                        second();
                    },
                    std::move(events));
            }
        }
    }
    return Change(std::move(candidate), payment);
}

// For carts, ExpectedRevision is compared with the cart's Generation and not the state revision,
// so other business changes do not invalidate a cart request. The candidate carries the next
// generation before the cart operation sees it. A refusal from that operation is returned by
// Change.
AuthorityCommandPlan BusinessGrowthAuthority::PlanCart(std::string_view actor, const BusinessGrowthRequest& request) {
    if (request.ExpectedRevision != _state.PlayerCart.Generation || _state.PlayerCart.Generation == MaxRevision ||
        OperatingEffects().PlayerCartCapacity == 0 || !_cartOperation) {
        return Refuse(CartChanged);
    }
    BusinessGrowthState candidate = _state.Copy();
    candidate.PlayerCart.Generation += 1;
    auto plan = _cartOperation(actor, request, candidate.PlayerCart);
    return Change(std::move(candidate), plan);
}

// Boosts do not stack: a new one is refused while any time is left. The generation rises with each
// start, which tells one boost from the next even when their durations are equal.
AuthorityCommandPlan BusinessGrowthAuthority::PlanExperience(bool maximumLevel) {
    if (!_rules->Enabled() || maximumLevel) {
        return Refuse(MaximumLevel);
    }
    if (_state.ExperienceMilliseconds > 0) {
        return Refuse(BoostRunning);
    }
    BusinessGrowthState candidate = _state.Copy();
    if (candidate.ExperienceGeneration == MaxRevision) {
        throw Foundation::OverflowError();
    }
    candidate.ExperienceMilliseconds = _rules->Welfare().ExperienceMilliseconds;
    candidate.ExperienceGeneration += 1;
    return Change(std::move(candidate), std::nullopt);
}

// Always refused, and no state is read or changed.
AuthorityCommandPlan BusinessGrowthAuthority::PlanProcurement() { return Refuse(PerkWithdrawn); }

// Ties a training plan made elsewhere to the daily allowance, so both commit together or not at
// all. Blank names and names over 128 UTF-16 units are refused before the allowance is looked at.
AuthorityCommandPlan BusinessGrowthAuthority::PlanTraining(std::string_view employee,
                                                           const std::optional<AuthorityCommandPlan>& actualTraining) {
    if (!_rules->Enabled() || Foundation::Text::IsNullOrWhiteSpace(employee) ||
        Foundation::Text::Utf16Length(employee) > 128) {
        return Refuse(InvalidTrainee);
    }
    if (!PublishesSomething(actualTraining)) {
        return Refuse(TrainingUnavailable);
    }
    const auto context = _context();
    BusinessGrowthState candidate = _state.Copy();
    _rules->AdvanceDay(candidate, context.Day, false);
    auto& trained = candidate.TrainedEmployees;
    // The day step has already run on the candidate, so the list is judged for the current day. A
    // context day behind AllowanceDay is refused, as is an employee already listed. With
    // TrainingPerDay at 2, two listed names refuse a third.
    if (context.Day >= candidate.AllowanceDay && std::find(trained.begin(), trained.end(), employee) == trained.end() &&
        static_cast<std::int64_t>(trained.size()) < _rules->Welfare().TrainingPerDay) {
        trained.emplace_back(employee);
        return Change(std::move(candidate), actualTraining);
    }
    return Refuse(TrainingUsedUp);
}

// Works like training, but with a fixed limit of one promoted reservation per allowance period: a
// count of 0 passes and becomes 1, and a count of 1 is refused. The reservation's own commit runs
// with it.
AuthorityCommandPlan BusinessGrowthAuthority::PlanPromotion(const std::optional<AuthorityCommandPlan>& reservation) {
    if (!_rules->Enabled()) {
        return Refuse(PromotionClosed);
    }
    if (!PublishesSomething(reservation)) {
        return Refuse(ReservationUnavailable);
    }
    const auto context = _context();
    BusinessGrowthState candidate = _state.Copy();
    _rules->AdvanceDay(candidate, context.Day, false);
    if (context.Day >= candidate.AllowanceDay && candidate.PromotedReservations < 1) {
        candidate.PromotedReservations += 1;
        return Change(std::move(candidate), reservation);
    }
    return Refuse(PromotionUsedUp);
}

AuthorityCommandPlan BusinessGrowthAuthority::PlanPurchaseDiscount(std::int64_t baseCents) {
    std::int64_t coupon = 0;
    const std::int64_t price = _rules->DiscountedPurchase(_state, baseCents, coupon);
    // Without a saving there is nothing to record, so no revision is used and no event is sent.
    if (coupon == 0 && price == baseCents) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    BusinessGrowthState candidate = _state.Copy();
    _rules->AdvanceDay(candidate, _context().Day, false);
    // Splits the total saving into coupon and permanent parts. With a base of 1000, a price of 850
    // and a coupon of 50, the permanent part is 1000 - (850 + 50) = 100. Just the coupon part
    // reduces the remaining procurement allowance.
    const std::int64_t permanent = baseCents - (price + coupon);
    candidate.ProcurementRemainingCents -= coupon;
    candidate.TotalProcurementSavedCents = Foundation::CheckedAdd(candidate.TotalProcurementSavedCents, coupon);
    candidate.TotalPermanentSavedCents = Foundation::CheckedAdd(candidate.TotalPermanentSavedCents, permanent);
    candidate.DailyCouponSavedCents = Foundation::CheckedAdd(candidate.DailyCouponSavedCents, coupon);
    candidate.DailyPermanentSavedCents = Foundation::CheckedAdd(candidate.DailyPermanentSavedCents, permanent);
    return Change(std::move(candidate), std::nullopt);
}

// Payloads stored under the legacy schema number are converted after reading; other versions are
// returned as read. A false result means the payload could not be read.
bool BusinessGrowthAuthority::TryReadSave(std::string_view payload, std::uint16_t schemaVersion,
                                          Shared::BusinessGrowthSave& save) {
    if (!BusinessGrowthJson::TryReadObject(payload, save)) {
        return false;
    }
    if (schemaVersion == BusinessGrowthWire::LegacySaveSchema) {
        save = Shared::BusinessGrowthSave::MigrateLegacy(save);
    }
    return true;
}

// Replaces the state outside the plan and commit path, so it demands no active session, command
// revision 0 and a checkpoint boundary. A missing save, or one without a state, starts from a new
// state. All repairs are made on the candidate, so a throw leaves the live state as it was.
void BusinessGrowthAuthority::RestoreBeforeActivation(const std::optional<Shared::BusinessGrowthSave>& save,
                                                      std::int64_t legacyUntilUtc, std::int64_t nowUtc) {
    if (_server.SessionActive() || _server.Commands().Revision() != 0 ||
        !_server.Commands().IsAtCheckpointBoundary()) {
        throw Foundation::InvalidOperationError("Business restoration requires an inactive checkpoint boundary.");
    }
    BusinessGrowthState candidate = save && save->State ? save->State->Copy() : NewState();
    // An incomplete sales record is moved to the current day, with day 1 as the lowest, and its
    // flag is then set to false again so that it stays marked incomplete.
    if (!candidate.StockCosts.SalesComplete) {
        candidate.StockCosts.AdvanceDay(std::max(1, _context().Day));
        candidate.StockCosts.SalesComplete = false;
    }
    // One-time change from a wall-clock end time to remaining milliseconds. The time left is
    // capped at the configured boost length: with 90000 left and a length of 60000, 60000 is
    // stored. An expired end time or a clock below 1 adds no boost, but the state is still marked
    // so this does not run again.
    if (!candidate.ExperienceClockMigrated && _rules->Enabled()) {
        if (nowUtc >= 1 && legacyUntilUtc - nowUtc > 0) {
            if (candidate.ExperienceGeneration == MaxRevision) {
                throw Foundation::OverflowError();
            }
            const std::int64_t left = legacyUntilUtc - nowUtc;
            candidate.ExperienceMilliseconds = static_cast<std::int32_t>(
                std::min<std::int64_t>(_rules->Welfare().ExperienceMilliseconds, left));
            candidate.ExperienceGeneration += 1;
        }
        candidate.ExperienceClockMigrated = true;
    }
    // The cart goes back to defaults, including its driver, but keeps its generation so the
    // counter continues instead of restarting at a number used before.
    Shared::PlayerCartState cart;
    cart.Generation = candidate.PlayerCart.Generation;
    candidate.PlayerCart = cart;
    candidate.ActiveProject.clear();
    // Projects the current rules do not know are removed first, because the receipt filter below
    // looks receipts up in what remains. A receipt survives when its project is still there and
    // completed.
    std::erase_if(candidate.Projects, [&](const Shared::BusinessProjectProgress& project) {
        return _rules->Project(project.Id) == nullptr;
    });
    std::erase_if(candidate.NodeReceipts, [&](const Shared::BusinessNodeReceipt& receipt) {
        const auto* project = candidate.FindProject(receipt.NodeId);
        return project == nullptr || !project->Completed;
    });
    _rules->Validate(candidate);
    Install(std::move(candidate));
    // The restored state can carry the same revision as the cached effects, so the cache must be
    // cleared by hand. Planned states belong to the replaced state and are dropped too.
    _effects.reset();
    _planned.clear();
}

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Server
