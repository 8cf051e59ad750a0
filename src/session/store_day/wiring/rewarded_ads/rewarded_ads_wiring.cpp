/*
 * Connects coupons and rewarded adverts to one store session: the host builds the authority that
 * decides on rewards, and each device sends requests and follows their results. The constructor
 * publishes callbacks into the session's shared services, and the destructor withdraws them. A
 * request goes from SubmitCoupon through the gate to the client, and its answer returns through
 * Completed, which moves it from in flight to applied or drops it. TickPresentation advances the
 * clock the gate works with. Saving, restoring and checkpoint requests have an effect only once
 * ConfigureAuthority has run.
 */
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/customers/server/customer_entity_authority_runtime.hpp"
#include "features/personal/server/wardrobe_authority.hpp"
#include "features/staff/drones/server/drone_authority.hpp"
#include "features/staff/server/employee_authority.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/personal_session.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/wiring/rewarded_ads/cashier_trial_quotes.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

namespace Mapping = Networking::Protocol::Mapping;
namespace Ads = Features::RewardedAds;
using Ads::Shared::RewardedAdAction;
using Ads::Shared::RewardedAdWire;
using Pellowick::Server::Commands::AuthorityCommandRejection;

namespace {

// Keeps two cases apart: a checkpoint without this section gives no value, while a section that
// cannot be read throws, so a broken save is not mistaken for a store that never had one.
std::optional<Ads::Shared::RewardedAdSave> SavedAds(const StoreCheckpointState& checkpoint) {
    const auto* section = checkpoint.FindOptional(StoreCheckpointSections::RewardedAds);
    if (section == nullptr) {
        return std::nullopt;
    }
    Ads::Shared::RewardedAdSave save;
    if (!Mapping::RecordJson::TryReadObject(section->Payload, save)) {
        throw Foundation::ArgumentError("Invalid rewarded ad save.", "checkpoint");
    }
    return save;
}

std::string LowerGuid() {
    auto id = Crypto::NewGuidHex();
    // The character is taken as unsigned because tolower is undefined for negative values.
    std::transform(id.begin(), id.end(), id.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return id;
}

}  // namespace

// The coupon rules come first, because the replica is created with the highest drone level they
// allow.
RewardedAdsWiring::RewardedAdsWiring(StoreDayContext& session) : _session(session) {
    const auto& balance = session.StoreBalance();
    _couponRules = std::make_shared<const Ads::Shared::AdCouponRules>(balance.AdCoupons, balance.BusinessGrowth);
    _replica = Ads::Client::RewardedAdReplica::Create({}, _couponRules->MaximumDroneLevel());
    _adRules.emplace(balance.RewardedAds);
    auto& services = session.Services();
    // The services get bare pointers; this object keeps the ownership and sets them back to null
    // in its destructor.
    services.CouponRules = _couponRules.get();
    services.CouponReplica = _replica.get();
    services.SubmitCoupon = [this](Request request) { return SubmitCoupon(std::move(request)); };
    services.EarnCoupon = [this] { return EarnCoupon(); };
    services.CouponBusy = [this] { return CouponBusy(); };
    services.CouponPendingLabel = [this] { return CouponPendingLabel(); };
    services.AdUnavailableReason = [this] { return VideoUnavailableReason(); };
    services.AdRoundTickets = [this] { return RoundTickets(); };
    // Coupon work stays open beyond the request itself: an accepted result that is still being
    // followed and a ticket for a video count too.
    services.CouponWorkOpen = [this] { return CouponRequestInFlight() || _applied || _videoTicket; };
    services.ConfigureCouponTrials = [this] { ConfigureCouponTrialAuthority(); };
    services.DescribeCashierTrialQuote = [this](const std::optional<CashierTrialQuotes::Quote>& quote,
                                                const std::vector<CashierTrialQuotes::Employee>& employees) {
        return CashierTrialQuotes::Description(quote, employees, _couponRules->Data().CashierTrialSeconds);
    };
}

IPersonalSession& RewardedAdsWiring::Personal() const { return _session.Services().Personal(); }

// The authority stays until here (the server's handlers refer to it), and so do the services that answer from it.
RewardedAdsWiring::~RewardedAdsWiring() {
    // Members are destroyed after this body has run, so the services let go of the rules, the
    // replica and the authority while these still exist. The callbacks capture this object and
    // must go as well.
    auto& services = _session.Services();
    services.CouponRules = nullptr;
    services.CouponReplica = nullptr;
    services.CouponAuthority = nullptr;
    services.SubmitCoupon = {};
    services.EarnCoupon = {};
    services.CouponBusy = {};
    services.CouponPendingLabel = {};
    services.AdUnavailableReason = {};
    services.AdRoundTickets = {};
    services.CouponWorkOpen = {};
    services.ConfigureCouponTrials = {};
    services.DescribeCashierTrialQuote = {};
    // This one is set in Bind rather than in the constructor, so it may already be empty here.
    services.DroneCouponUnlocked = {};
}

// ---- Host -------------------------------------------------------------------------------------------------------

void RewardedAdsWiring::ConfigureAuthority() {
    _authority = std::make_unique<Ads::Server::RewardedAdAuthority>(
        *_adRules, [this] { return Personal().AdUtcNow(); }, [this] { return QuoteAuthorityAdIncome(); },
        [this](const std::string& id, std::int64_t cents, const std::string& actor) {
            // Looked up at each credit instead of being captured, so a session without an economy
            // gets a rejected plan and not a null access.
            auto* economy = _session.EconomyAuthority();
            if (economy == nullptr) {
                return Plan::Reject(AuthorityCommandRejection::Conflict, std::string(UnavailableText));
            }
            return economy->PlanCredit(id, Features::Economy::Shared::EconomyCurrencyId::Primary, cents,
                                       Features::Economy::Shared::EconomyTransactionReason::AdvertisingReward, actor);
        },
        [this] { return FlushAdProgress(); },
        [this](Ads::Shared::RewardedAdPlacement placement) { return IsAuthorityAdUnlocked(placement); });
    _session.Services().CouponAuthority = _authority.get();
    _authority->ConfigureCoupons(
        _couponRules, [this](const std::string& actor, Benefit benefit) { return PlanCouponBenefit(actor, benefit); },
        [this] { return _session.Services().Level(); },
        [this](const std::string& actor, const std::string& outfit) -> std::optional<Plan> {
            // Having no wardrobe is answered with no plan, which is distinct from a plan that was
            // rejected.
            auto* wardrobe = _session.Services().WardrobeAuthority;
            if (wardrobe == nullptr) {
                return std::nullopt;
            }
            return wardrobe->PlanCouponOutfit(actor, outfit);
        },
        [this](const std::string& actor, const std::string& outfit) {
            const auto* wardrobe = _session.Services().WardrobeAuthority;
            return wardrobe != nullptr && wardrobe->OwnsOutfit(actor, outfit);
        });
    _authority->ResolveVerifiedRecovery = [this](const std::string& actor, const std::string& ticket) {
        return ResolveAdRecovery(actor, ticket);
    };
    // A reward claim whose receipt the advert process already removed no longer counts against the player.
    _authority->RecoveryAcknowledged = [this](const std::string& actor, const std::string& ticket) {
        // The acknowledged tickets are those of this device's player, so the answer for any other
        // actor is false.
        return actor == _session.LocalPlayerId() && _adRecoveryAcknowledged.contains(ticket);
    };
    _authority->SecondDronePlaced = [this] { return _session.Services().PadOf(true).has_value(); };
    // Comes after the callbacks above are set, so a command that reaches the server's handlers
    // finds them in place.
    _authority->Register(*_session.AuthorityServer());
    ConnectDrones();
    // The customers a coupon promoted walk in one by one, on the customer simulation's steps.
    if (const auto& customers = _session.Customers()) {
        // The subscription is kept in a member, which lets Dispose end it before the object goes
        // away.
        _customerTicks = customers->SimulationTicked().Subscribe([this](std::int32_t) { TickPromotedCustomers(); });
    }
}

// Brings in at most one promoted customer at a time: while a plan is waiting in the command queue,
// further steps return early. It also needs an active session, a server that can advance the
// simulation and a day in its Open phase, so arrivals pause while the store is closed.
void RewardedAdsWiring::TickPromotedCustomers() {
    auto* server = _session.AuthorityServer();
    auto* entities = _session.CustomerEntityAuthority();
    const auto* day = _session.StoreDayAuthority();
    if (_couponCustomerPending || !_authority || server == nullptr || entities == nullptr || day == nullptr ||
        !server->SessionActive() || !server->Commands().CanAdvanceSystemSimulation() ||
        day->CaptureSnapshot().Phase != Features::StoreDay::Shared::StoreDayPhase::Open) {
        return;
    }
    auto plan = _authority->PlanNextPromotedCustomer([entities] { return entities->PlanPromotedCustomer(); });
    // A plan that is accepted but has no events brings nobody in, so nothing is queued and the
    // pending mark stays off.
    if (!plan.Accepted() || plan.Events().empty()) {
        return;
    }
    // Set before the plan is queued. If it were set afterwards, a plan committed within the call
    // would clear it first and the mark would then stay on, ending the arrivals.
    _couponCustomerPending = true;
    // Wraps the planned commit in a new plan with the same events, so that clearing the mark and
    // the customer's own change happen in one commit.
    server->Commands().EnqueueSystemPlan("coupon-customers", Plan::Accept(
                                                                 [this, commit = plan.Commit()] {
                                                                     // Cleared first: a commit found stale
                                                                     // (dropped) must not stop the arrivals.
                                                                     _couponCustomerPending = false;
                                                                     if (commit) {
                                                                         commit();
                                                                     }
                                                                 },
                                                                 plan.Events()));
}

void RewardedAdsWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    if (_authority) {
        _authority->RegisterSave(registry);
    }
}

// Follows the same condition as RegisterSave, so a device without the authority neither registers
// the section nor lists it.
std::vector<std::uint16_t> RewardedAdsWiring::SaveSectionTypeIds() const {
    return _authority ? std::vector<std::uint16_t>{StoreCheckpointSections::RewardedAds} : std::vector<std::uint16_t>{};
}

void RewardedAdsWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    if (!_authority) {
        return;
    }
    const auto& placed = _session.Services().SavedDronePlaced;
    // Whether the checkpoint holds a placed drone is worked out apart from the advert section,
    // which may be absent. An unset callback counts as not placed.
    const bool legacyDroneUnlocked = placed && placed(checkpoint);
    _authority->RestoreBeforeActivation(SavedAds(checkpoint), legacyDroneUnlocked);
}

// Turns a coupon benefit into a plan of the feature that grants it. A missing feature leads to a
// rejected plan, except for the drone, where a missing first drone gives no plan at all.
std::optional<IStoreDayFeatureWiring::Plan> RewardedAdsWiring::PlanCouponBenefit(const std::string& actor,
                                                                                Benefit benefit) {
    switch (benefit) {
        case Benefit::Drone: {
            auto* first = _session.Services().Drone(false);
            if (first == nullptr) {
                return std::nullopt;
            }
            return first->PlanEnableOnUnlock();
        }
        case Benefit::Customers: {
            const auto* day = _session.StoreDayAuthority();
            const auto snapshot = day != nullptr ? std::optional(day->CaptureSnapshot()) : std::nullopt;
            // Customers need a day that is open and still admitting; otherwise the redemption is
            // refused with a text that tells the player to open first.
            if (!snapshot || snapshot->Phase != Features::StoreDay::Shared::StoreDayPhase::Open ||
                snapshot->AdmissionsPaused) {
                return Plan::Reject(AuthorityCommandRejection::Conflict, std::string(OpenFirstText));
            }
            // Nothing changes here because the promoted customers arrive later, one at a time,
            // through TickPromotedCustomers.
            return Plan::AcceptNoChange();
        }
        case Benefit::AutoPurchase:
            if (const auto& unlock = _session.Services().PlanAutoPurchaseUnlock) {
                return unlock(actor);
            }
            return Plan::Reject(AuthorityCommandRejection::Conflict, std::string(UnavailableText));
        case Benefit::ClawRetry:
            if (const auto& retry = _session.Services().PlanCouponClawRetry) {
                return retry(actor);
            }
            return Plan::Reject(AuthorityCommandRejection::Conflict, std::string(UnavailableText));
        case Benefit::Picker:
            if (auto* employees = _session.Services().EmployeeAuthority) {
                return employees->PlanCouponHire(Features::Employees::Shared::EmployeeRole::Picker, false);
            }
            return Plan::Reject(AuthorityCommandRejection::Conflict, std::string(UnavailableText));
        // Benefits without a case of their own are refused, so a newly added one grants nothing
        // until it is handled here.
        default:
            return Plan::Reject(AuthorityCommandRejection::Conflict, std::string(UnavailableText));
    }
}

// Hands the paid transactions of the running day to the progression and returns its plan. Outside
// the Open and Closing phases, or before day 1, there is nothing to bring up to date and the plan
// changes nothing.
IStoreDayFeatureWiring::Plan RewardedAdsWiring::FlushAdProgress() {
    const auto* day = _session.StoreDayAuthority();
    if (day == nullptr) {
        return Plan::AcceptNoChange();
    }
    const auto snapshot = day->CaptureSnapshot();
    using Phase = Features::StoreDay::Shared::StoreDayPhase;
    if (snapshot.DayNumber < 1 || (snapshot.Phase != Phase::Open && snapshot.Phase != Phase::Closing)) {
        return Plan::AcceptNoChange();
    }
    const auto* customers = _session.CustomerEntityAuthority();
    const auto paid = customers != nullptr ? customers->CaptureSales().Transactions : 0;
    // Checked before the narrowing below: a count of 2,147,483,648 does not fit in 32 bits and
    // throws here instead of turning into a wrong number.
    if (paid > std::numeric_limits<std::int32_t>::max() || paid < 0) {
        throw Foundation::OverflowError();
    }
    return _session.Services().Progression(snapshot.DayNumber, static_cast<std::int32_t>(paid), false, 0);
}

// Bases the amount on the last settled day's revenue and on today's gross sales with the time
// elapsed so far. Before the first settlement the former is 0, and without a day the whole quote
// is 0.
std::int64_t RewardedAdsWiring::QuoteAuthorityAdIncome() const {
    const auto* day = _session.StoreDayAuthority();
    if (day == nullptr || !_adRules) {
        return 0;
    }
    const auto snapshot = day->CaptureSnapshot();
    const auto previous = snapshot.LastSettlement ? snapshot.LastSettlement->RevenueCents : 0;
    const auto* customers = _session.CustomerEntityAuthority();
    const auto current = customers != nullptr ? customers->CaptureSales().GrossRevenueCents : 0;
    return _adRules->QuoteIncome(previous, _session.Balance()->BusinessDayDurationSeconds(), current,
                                 snapshot.ElapsedMilliseconds);
}

// Judged on the host from the day number and the time elapsed in that day. Without a day or rules,
// each placement counts as locked.
bool RewardedAdsWiring::IsAuthorityAdUnlocked(Ads::Shared::RewardedAdPlacement placement) const {
    const auto* day = _session.StoreDayAuthority();
    if (day == nullptr || !_adRules) {
        return false;
    }
    const auto snapshot = day->CaptureSnapshot();
    return _adRules->IsUnlocked(placement, snapshot.DayNumber, snapshot.ElapsedMilliseconds,
                                _session.Balance()->BusinessDayDurationSeconds());
}

void RewardedAdsWiring::ConnectDrones() {
    const auto& services = _session.Services();
    // Finds the table row for a drone level and stays inside the table. With three rows, level 1
    // takes row 0, level 5 is held at row 2, and level 0 also takes row 0. An empty table gives no
    // row.
    auto tier = [this](std::int32_t level) -> std::optional<DataTables::DroneUpgradeTierData> {
        const auto& rows = _couponRules->Data().DroneLevels;
        if (rows.empty()) {
            return std::nullopt;
        }
        const auto index = std::clamp<std::int32_t>(level - 1, 0, static_cast<std::int32_t>(rows.size()) - 1);
        return rows[static_cast<std::size_t>(index)];
    };
    // Both drones run on coupons: each one's level, speed and battery follow its coupon level.
    if (auto* drone = services.Drone(false); drone != nullptr && !_couponRules->Data().DroneLevels.empty()) {
        // The level is asked for on each use and not stored, so an upgrade takes effect without
        // connecting again. It reads as 0 when there is no authority.
        auto level = [this] { return _authority ? _authority->DroneLevel() : 0; };
        const auto maximum = static_cast<std::int32_t>(_couponRules->Data().DroneLevels.size());
        drone->CouponLevel = level;
        drone->ResolveSpeedScale = [this, level] { return _couponRules->DroneSpeedScale(level()); };
        drone->ResolveBatteryTier = [tier, level, maximum] { return tier(std::min(level(), maximum)); };
    }
    // The second drone has the same three links but reads its own level, so the two are upgraded
    // independently.
    if (auto* drone = services.Drone(true)) {
        auto level = [this] { return _authority ? _authority->SecondDroneLevel() : 0; };
        drone->CouponLevel = level;
        drone->ResolveSpeedScale = [this, level] { return _couponRules->DroneSpeedScale(level()); };
        drone->ResolveBatteryTier = [tier, level] { return tier(level()); };
    }
}

// Runs on each presentation tick and asks for a checkpoint only when the authority's revision
// differs from the one last noted.
void RewardedAdsWiring::RequestCheckpointOnChange() {
    const auto& request = _session.RewardedAdsCheckpoint();
    if (!_authority || !request || _checkpointRevision == _authority->Revision()) {
        return;
    }
    // Noted before the request is made, so one revision leads to one request however many ticks
    // pass.
    _checkpointRevision = _authority->Revision();
    request();
}

// ---- Every device -----------------------------------------------------------------------------------------------

void RewardedAdsWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(&registry);
}

void RewardedAdsWiring::Bind(const Runtime::RuntimeComposition& composition) {
    // Earlier subscriptions are dropped first. A composition without a client or a session without
    // a router then leaves none behind, instead of one that still listens to the previous source.
    _completed = {};
    _notices = {};
    if (!_couponRules->Data().DroneLevels.empty()) {
        // A pad's drone may be switched on once coupons unlocked it (the replica's level of that drone).
        _session.Services().DroneCouponUnlocked = [this](bool second) {
            // Level 0 means still locked; from level 1 on the pad may switch its drone on. It
            // reads the replica, so it also works on devices without the authority.
            return (second ? _replica->SecondDroneLevel() : _replica->DroneLevel()) > 0;
        };
    }
    if (const auto& client = composition.Client()) {
        // The results of all the client's commands arrive here, and Completed picks out the coupon
        // ones.
        _completed = client->CommandCompleted().Subscribe(
            [this](const Pellowick::Client::Entry::ClientCommandResultNotification& result) { Completed(result); });
    }
    if (const auto& router = _session.Router()) {
        _notices = router->AuthorityEphemeralReceived().Subscribe(
            [this](const Networking::Protocol::EphemeralMessage& message) { ObserveAdRoomNotice(message); });
    }
}

void RewardedAdsWiring::TickPresentation(double unscaledDeltaSeconds) {
    // A negative step counts as zero, so the clock never runs backwards for the gate.
    _now += std::max(0.0, unscaledDeltaSeconds);
    if (_authority) {
        _authority->PrunePurchases();
    }
    TickAuthorityMaintenance();
    RequestCheckpointOnChange();
    if (_gate) {
        // Remembered before the gate ticks, because the tick itself may give the purchase up. Only
        // the change from present to absent shows that it did.
        const bool purchase = _gate->Purchase().has_value();
        _gate->Tick(_now);
        if (purchase && !_gate->Purchase() && _applied && _applied->Action == RewardedAdAction::RedeemCoupons) {
            _applied.reset();  // the purchase was given up: its confirmation is no longer awaited
        }
    }
    TickAdRound();
}

// Ends the subscriptions that call into this object. The callbacks in the services stay until the
// destructor.
void RewardedAdsWiring::Dispose() {
    _completed = {};
    _notices = {};
    _customerTicks = {};
    _adWarnings.Dispose();
}

// Builds the gate on first use and again when the personal session has a different journal. The
// gate works on a reference to its journal, so it must not be kept once that journal is replaced.
void RewardedAdsWiring::EnsureGate() {
    auto* journal = Personal().OperationJournal();
    // With an unchanged journal there is work left only if the journal exists and has no gate yet.
    if (journal == _gateJournal && (_gate || journal == nullptr)) {
        return;
    }
    _gateJournal = journal;
    _gate.reset();
    if (journal == nullptr) {
        return;
    }
    _gate = std::make_unique<Features::Personal::Sync::CouponRequestGate>(
        *journal,
        [this](std::uint16_t type, std::uint16_t schema, const std::string& payload) {
            // The composition is looked up at each send, so the gate outlasts a change of client.
            // Without a client the send reports false.
            const auto* composition = _session.Composition();
            return composition != nullptr && composition->Client() &&
                   composition->Client()->TrySubmitIntent({type, schema, payload});
        },
        [this](std::string_view text) { Warn(text); });
}

// Returns true only once the gate has taken the request. One request may be in flight at a time,
// so a second call before the result is refused. The session id, request id, placement and
// expected revision are filled in here, over whatever the caller had set.
bool RewardedAdsWiring::SubmitCoupon(Request request) {
    EnsureGate();
    const auto& session = Personal().SessionId();
    if (!_gate || Personal().SessionClosed() || !session || _gate->InFlight()) {
        return false;
    }
    request.SessionId = *session;
    request.RequestId = LowerGuid();
    request.Placement = Ads::Shared::RewardedAdPlacement::Coupon;
    const auto local = Personal().LocalProgress();
    // The coupon revision this device last saw travels with the request; 0 stands for having no
    // coupon progress yet.
    request.ExpectedProfileRevision =
        local && local->Coupons ? static_cast<std::int64_t>(local->Coupons->Revision) : 0;
    Features::Personal::Sync::CouponRequestGate::Request gated;
    // Redeeming and milestones are numbered operations: each takes the number after the last known
    // one, so a local sequence of 7 makes this request 8. Other actions carry no number.
    if (request.Action == RewardedAdAction::RedeemCoupons || request.Action == RewardedAdAction::Milestone) {
        // Without local progress the next number is unknown, so the request is refused rather than
        // sent with a guess.
        if (!local) {
            return false;
        }
        // Adding one to the largest value would wrap round to 0 and reuse old numbers, so it
        // throws instead.
        if (local->OperationSequence == std::numeric_limits<std::uint64_t>::max()) {
            throw Foundation::OverflowError();
        }
        request.OperationSequence = local->OperationSequence + 1;
        gated.Sequence = request.OperationSequence;
        gated.StoreKey = Personal().CareerStoreKey();
        // A redemption has to wait for a saved payment, except for the claw retry, which is the
        // one benefit left out.
        gated.NeedsSavedPayment = request.Action == RewardedAdAction::RedeemCoupons &&
                                  request.Benefit != Ads::Shared::CouponBenefit::ClawRetry;
    }
    gated.RequestId = request.RequestId;
    gated.Action = static_cast<std::int32_t>(request.Action);
    gated.Payload = Mapping::RecordJson::Write(request);
    // When the gate declines, no event has been reported and the request in flight is left as it
    // was.
    if (!_gate->Submit(gated, _now)) {
        return false;
    }
    const auto& analytics = _session.Services();
    if (request.Action != RewardedAdAction::ImportCoupons) {
        analytics.CouponEvent("coupon_action_requested", CouponActionName(request.Action), 0);
    }
    if (request.Action == RewardedAdAction::Reserve || request.Action == RewardedAdAction::Claim) {
        analytics.AdFlowEvent(request.Action == RewardedAdAction::Reserve ? "reserve_submitted" : "claim_submitted",
                              request.RequestId, "", nullptr, 0, 0.0);
    }
    // Moved only now, because the events above still read the request.
    _inFlight = std::move(request);
    return true;
}

// Takes a result through three filters before acting on it: the command type, the payload with its
// session, and the gate, which knows the request it is waiting for. A late or foreign result
// therefore changes nothing.
void RewardedAdsWiring::Completed(const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
    if (!_gate || result.Command.CommandTypeId != RewardedAdWire::Command) {
        return;
    }
    Request request;
    if (!Mapping::RecordJson::TryReadObject(result.Command.Payload, request) ||
        request.SessionId != Personal().SessionId().value_or("")) {
        return;
    }
    const bool rejected = result.Completion == Pellowick::Client::Commands::ClientCommandCompletion::Rejected;
    // Has to come before any state is touched, since only the gate can tell whether this result
    // answers the current request.
    if (!_gate->HandleResult(request.RequestId, static_cast<std::int32_t>(request.Action), rejected,
                             result.Result.Reason)) {
        return;
    }
    _inFlight.reset();
    const bool confirmation = request.Action == RewardedAdAction::ConfirmPurchase;
    // A confirmation can be accepted and still carry a reason, so looking at the rejection alone
    // would take it for a success.
    if (confirmation && !rejected && !result.Result.Reason.empty()) {
        // A repeated confirmation names the earlier failure: the purchase is over.
        _gate->PurchaseConfirmed();
        _applied.reset();
        Warn(result.Result.Reason);
        return;
    }
    const auto& analytics = _session.Services();
    if (request.Action == RewardedAdAction::Reserve || request.Action == RewardedAdAction::Claim) {
        analytics.AdFlowEvent(rejected ? "authority_rejected" : "authority_accepted", request.RequestId,
                              rejected ? "command_rejected" : "", nullptr, 0, 0.0);
    }
    if (rejected) {
        if (request.Action != RewardedAdAction::ImportCoupons) {
            analytics.CouponEvent("coupon_action_rejected", CouponActionName(request.Action), 0);
        }
        // Only a claim for the ticket under recovery is handed back to the recovery; the refusal
        // of an ordinary claim leaves it alone.
        if (request.Action == RewardedAdAction::Claim && request.TicketId == _recoveryClaim) {
            if (_recovery) {
                _recovery->ClaimRefused(_recoveryClaim);
            }
            _recoveryClaim.clear();
        }
        // Other rejections keep the applied request, so an earlier accepted step is still followed
        // to its end.
        if (confirmation) {
            _applied.reset();
        }
        if (const auto& clear = _session.Services().ClearLiveCoupon) {
            clear();
        }
        // After a refusal the ticket, the finished mark and the awaited reservation are all
        // dropped together, so no video can start or be claimed from leftovers.
        _videoTicket.reset();
        _finished = false;
        _awaitVideoRequest.clear();
        return;
    }
    // Kept together with the revision the command produced, which ties the accepted request to the
    // state that contains it. CouponWorkOpen stays true while it is held.
    _applied = request;
    _appliedRevision = result.Result.ResultingRevision;
    if (request.Action == RewardedAdAction::Reserve) {
        // A reservation yields no ticket here; its request id is remembered so the ticket can be
        // matched to it later.
        _awaitVideoRequest = request.RequestId;
    } else if (request.Action == RewardedAdAction::Claim || request.Action == RewardedAdAction::Cancel) {
        // The ticket is compared by id, so the result for an older ticket does not remove the one
        // now in use.
        if (_videoTicket && _videoTicket->Id == request.TicketId) {
            _videoTicket.reset();
            _finished = false;
        }
        if (const auto& clear = _session.Services().ClearLiveCoupon) {
            clear();
        }
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
