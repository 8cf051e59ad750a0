/*
 * Answers the questions that features ask one another, through hooks and pointers that may be
 * unset. Most methods test their hook, forward the call when it is set and otherwise give a
 * neutral answer such as 0, false, an empty value or a plan that changes nothing, so a caller need
 * not test the hook itself. The price is that an unset hook and a hook that returns the neutral
 * value look the same from outside. A few methods do more: Progression merges two plans, and
 * RoadActorsNow and CrossingObstaclesNow fill buffers that the object keeps between calls.
 */
#include "session/store_day/spine/store_day_services.hpp"

#include <chrono>
#include <utility>

#include "features/events/server/begging_authority.hpp"
#include "features/events/server/combat_authority.hpp"
#include "features/curbside/server/curbside_authority.hpp"
#include "features/flyers/server/flyer_authority.hpp"
#include "features/progression/server/business_growth_authority.hpp"

#include <algorithm>

#include "features/progression/shared/license_rules.hpp"
#include "session/store_day/spine/personal_session.hpp"
#include "session/store_day/spine/plan_composition.hpp"
#include "features/staff/client/employee_replica.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

// A device without a personal session: busy, nothing imported, saved or sent.
class NoPersonalSession final : public IPersonalSession {
public:
    // Busy fits the refusals below: SavePersonalProgress and StagePersonalIntent both return
    // false, so work started on this session would go nowhere.
    bool PersonalBusy() const override { return true; }
    bool Imported() const noexcept override { return false; }
    bool LoadFailed() const noexcept override { return false; }
    bool SaveFailed() const noexcept override { return false; }
    bool SessionClosed() const noexcept override { return false; }
    bool CouponImported() const noexcept override { return false; }
    bool CouponLoadFailed() const noexcept override { return false; }
    const std::optional<std::string>& SessionId() const noexcept override { return _none; }
    const std::string& CareerStoreKey() const noexcept override { return _empty; }
    // The store, the journal and FindLocalProgress are null here, so callers must test these
    // pointers even though Personal() hands out a reference.
    Store* PersonalStore() const noexcept override { return nullptr; }
    Journal* OperationJournal() const noexcept override { return nullptr; }
    std::optional<Profile> LocalProgress() const override { return std::nullopt; }
    const Profile* FindLocalProgress() const override { return nullptr; }
    bool SavePersonalProgress(double) override { return false; }
    bool StagePersonalIntent(std::uint16_t, const std::string&, std::uint64_t, const std::string&) override {
        return false;
    }
    // The one live answer of this class: milliseconds since the Unix epoch. It is wall time and
    // can jump when the system clock is set, so a later reading may be smaller than an earlier
    // one.
    std::int64_t AdUtcNow() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

private:
    // SessionId and CareerStoreKey return references, so their empty values have to live in the
    // object; a temporary would dangle.
    const std::optional<std::string> _none;
    const std::string _empty;
};

}  // namespace


std::int64_t StoreDayServices::Wages() const { return DailyWagesCents ? DailyWagesCents() : 0; }

StoreDayServices::Plan StoreDayServices::Progression(std::int32_t day, std::int32_t paidCustomers, bool dayCompleted,
                                                     std::int32_t satisfaction) const {
    // Without a progression hook the start is an accepted plan that changes nothing, so the plan
    // from CustomersReceived can still go through.
    Plan progression =
        StoreProgression ? StoreProgression(day, paidCustomers, dayCompleted, satisfaction) : Plan::AcceptNoChange();
    // A rejected progression returns before CustomersReceived is called, so the second hook does
    // not run for a step that was refused.
    if (!progression.Accepted() || !CustomersReceived) {
        return progression;
    }
    Plan received = CustomersReceived(day);
    // If progression has no events and no mutation and CustomersReceived accepts with two events,
    // those two come back untouched. If the received plan is rejected or has no events, or
    // progression carries anything, CombinePlans decides.
    if (progression.Events().empty() && progression.IsNoMutation() && received.Accepted() &&
        !received.Events().empty()) {
        // Progression that changes nothing adds nothing to the combined plan: the wardrobe's goes on as it came.
        return received;
    }
    return CombinePlans(progression, received);
}

// Two cases lead to the default report: no hook, and a hook that answers with nothing. The
// progress pointer is passed on unchecked, so a null reaches the hook as null.
StoreProgressReport StoreDayServices::Progress(const Plan* progress) const {
    if (ProgressReport) {
        if (auto report = ProgressReport(progress)) {
            return *report;
        }
    }
    return {};
}

// No hook means no restriction. LitterMayAppear and CarMayCome are built the same way, while the
// other yes/no methods of StoreDayServices fall back to false.
bool StoreDayServices::MayOrder(std::string_view productId) const { return !CanOrder || CanOrder(productId); }

// A total of 0 or less gives 0 without asking the hook, so the smallest total it receives is 1
// cent.
std::int64_t StoreDayServices::TipFor(std::int64_t totalCents) const {
    return CheckoutTipCents && totalCents >= 1 ? CheckoutTipCents(totalCents) : 0;
}

// An empty result means that there is no plan at all, which differs from an accepted plan without
// changes; the caller has to test it.
std::optional<StoreDayServices::Plan> StoreDayServices::TipPlan(std::string_view stationId,
                                                                std::int64_t tipCents) const {
    return PlanCheckoutTip ? PlanCheckoutTip(stationId, tipCents) : std::nullopt;
}

std::int64_t StoreDayServices::TipsOfDay(std::int32_t day) const { return DayTipCents ? DayTipCents(day) : 0; }

std::optional<Features::Curbside::Shared::CurbsideState> StoreDayServices::CurbsideOf(std::int32_t day) const {
    return CurbsideDay ? CurbsideDay(day) : std::nullopt;
}

std::int32_t StoreDayServices::Hygiene(std::string_view customerId) const {
    return HygienePenalty ? HygienePenalty(customerId) : 0;
}

std::int32_t StoreDayServices::DoubleScan(std::string_view playerId) const {
    return DoubleScanChancePercent ? DoubleScanChancePercent(playerId) : 0;
}

// The report is filled in place, so without a hook it keeps the values the caller gave it.
void StoreDayServices::FillBusiness(Features::StoreDay::Shared::StoreDaySettlementDto& report) const {
    if (FillBusinessReport) {
        FillBusinessReport(report);
    }
}

// The caller gets a plan by value either way: the noticed one, or a copy of its own when the hook
// is unset or answers with nothing.
StoreDayServices::Plan StoreDayServices::WithManagementNotice(const Plan& plan, std::string_view actor,
                                                              std::string_view operation) const {
    if (ManagementNotice) {
        if (auto noticed = ManagementNotice(plan, actor, operation)) {
            return *noticed;
        }
    }
    return plan;
}

bool StoreDayServices::InsideOpenedStore(float x, float y, float z) const {
    return OpenedStoreContains && OpenedStoreContains(x, y, z);
}

// Only the fallback is fixed at 1; a level from the hook is passed on without a lower bound,
// unlike in MirroredLevel.
std::int32_t StoreDayServices::Level() const { return StoreLevel ? StoreLevel() : 1; }

std::vector<std::string> StoreDayServices::Licences() const {
    return OwnedLicences ? OwnedLicences() : std::vector<std::string>{};
}

// The neutral percentage is 100, not 0: 250 points at 100 percent stay 250, while 0 would wipe
// them out.
std::int32_t StoreDayServices::ExperiencePercentNow() const { return ExperiencePercent ? ExperiencePercent() : 100; }

bool StoreDayServices::ArrestsBarehanded(std::string_view playerId) const {
    return CanArrestBarehanded && CanArrestBarehanded(playerId);
}

// The fallback is the time passed in, so 5000 gives 5000. Returning 0 would turn a missing hook
// into an instant recovery.
std::int32_t StoreDayServices::Recovery(std::string_view playerId, std::int32_t milliseconds) const {
    return RecoveryMilliseconds ? RecoveryMilliseconds(playerId, milliseconds) : milliseconds;
}

// This has a hook of its own, so the shown time matches Recovery only while both hooks agree or
// both are unset.
std::int32_t StoreDayServices::ShownRecovery(std::string_view playerId, std::int32_t milliseconds) const {
    return ShownRecoveryMilliseconds ? ShownRecoveryMilliseconds(playerId, milliseconds) : milliseconds;
}

std::int32_t StoreDayServices::DirectTransfer(std::string_view playerId) const {
    return BeggingDirectTransferPercent ? BeggingDirectTransferPercent(playerId) : 0;
}

std::int32_t StoreDayServices::AmountBonus(std::string_view playerId) const {
    return BeggingAmountBonusPercent ? BeggingAmountBonusPercent(playerId) : 0;
}

std::string StoreDayServices::Outfit(std::string_view playerId) const {
    return OutfitOf ? OutfitOf(playerId) : std::string();
}

bool StoreDayServices::LocalArrestsBarehanded() const { return LocalCanArrestBarehanded && LocalCanArrestBarehanded(); }

bool StoreDayServices::PlayingClaw() const { return PlayingClawMachine && PlayingClawMachine(); }

void StoreDayServices::LeaveClaw() const {
    if (LeaveClawMachine) {
        LeaveClawMachine();
    }
}

bool StoreDayServices::OperatesClaw(std::string_view playerId) const {
    return OperatesClawMachine && OperatesClawMachine(playerId);
}

// Accepting without a change lets the caller carry on when there is nothing to recover. PickerTake
// rejects when its hook is missing.
StoreDayServices::Plan StoreDayServices::ClawOrphanRecovery() const {
    return PlanClawOrphanRecovery ? PlanClawOrphanRecovery() : Plan::AcceptNoChange();
}

bool StoreDayServices::AtTopLevel() const { return StoreAtTopLevel && StoreAtTopLevel(); }

// A view that is unset or not ready gives 1, a ready view at level 0 is raised to 1, and a ready
// view at level 4 gives 4.
std::int32_t StoreDayServices::MirroredLevel() const {
    return StoreProgressionView && StoreProgressionView->IsReady() ? std::max(1, StoreProgressionView->Level()) : 1;
}

bool StoreDayServices::KnockedDown(std::string_view playerId) const {
    return Fights != nullptr && Fights->IsDisabled(playerId);
}

// Empty both without a hook and when the hook knows no position. A position that is found is
// copied into a new vector, which the caller owns.
std::optional<std::vector<float>> StoreDayServices::PositionOf(bool customer, std::string_view id) const {
    const auto at = CharacterPosition ? CharacterPosition(customer, id) : std::nullopt;
    return at ? std::optional(std::vector<float>(at->begin(), at->end())) : std::nullopt;
}

bool StoreDayServices::HasBroom(std::string_view playerId) const { return HoldsBroom && HoldsBroom(playerId); }

bool StoreDayServices::LocalDown() const { return LocalPlayerDown && LocalPlayerDown(); }

float StoreDayServices::SwingCooldown() const { return SwingCooldownSeconds ? SwingCooldownSeconds() : 0.0f; }

void StoreDayServices::LeaveWorkModesNow() const {
    if (LeaveWorkModes) {
        LeaveWorkModes();
    }
}

// Stalls, like Fights, CarOrders, Handouts and BusinessTree, is an object pointer and not a
// callable; while it is null the answer is no.
bool StoreDayServices::AtBeggingStall(std::string_view playerId) const {
    return Stalls != nullptr && Stalls->IsOperating(playerId);
}

bool StoreDayServices::Attended(std::string_view actorId) const {
    return Stalls != nullptr && Stalls->IsAttending(actorId);
}

void StoreDayServices::EndSeatOf(std::string_view owner) const {
    if (EndBeggingSeat) {
        EndBeggingSeat(owner);
    }
}

std::optional<Features::Tutorial::Shared::TutorialMilestone> StoreDayServices::Milestones() const {
    return TutorialMilestones ? TutorialMilestones() : std::nullopt;
}

bool StoreDayServices::CouponsBusy() const { return CouponBusy && CouponBusy(); }

std::string StoreDayServices::CouponPendingText() const { return CouponPendingLabel ? CouponPendingLabel() : std::string(); }

std::string StoreDayServices::AdUnavailableText() const {
    return AdUnavailableReason ? AdUnavailableReason() : std::string();
}

// False means either that no hook is set or that the hook refused. The request is taken by value
// and moved on, so a caller that may try again should keep a copy.
bool StoreDayServices::SendCoupon(Features::RewardedAds::Shared::RewardedAdRequest request) const {
    return SubmitCoupon && SubmitCoupon(std::move(request));
}

std::vector<std::string> StoreDayServices::RoundTickets() const {
    return AdRoundTickets ? AdRoundTickets() : std::vector<std::string>{};
}

bool StoreDayServices::CouponWorkPending() const { return CouponWorkOpen && CouponWorkOpen(); }

// The fallback here is not empty: it is a line saying that the trial information is still being
// synchronised.
std::string StoreDayServices::CashierTrialText(
    const std::optional<Features::Employees::Shared::EmployeeTrialQuote>& quote,
    const std::vector<Features::Employees::Shared::EmployeeState>& employees) const {
    return DescribeCashierTrialQuote ? DescribeCashierTrialQuote(quote, employees) : std::string("正在同步试用信息");
}

std::optional<Features::RewardedAds::Shared::AdCouponProfile> StoreDayServices::LocalCouponProfile() const {
    return LocalCoupons ? LocalCoupons() : std::nullopt;
}

void StoreDayServices::OpenWelfare() const {
    if (OpenCouponWelfare) {
        OpenCouponWelfare();
    }
}

void StoreDayServices::ChooseBenefit(Features::RewardedAds::Shared::CouponBenefit benefit) const {
    if (ChooseCouponBenefit) {
        ChooseCouponBenefit(benefit);
    }
}

CouponDayFacts StoreDayServices::CouponDayNow() const { return CouponDay ? CouponDay() : CouponDayFacts{}; }

std::optional<std::string> StoreDayServices::Title() const { return StoreTitle ? StoreTitle() : std::nullopt; }

std::int32_t StoreDayServices::PlayersOnline() const { return OnlinePlayers ? OnlinePlayers() : 0; }

bool StoreDayServices::LitterMayAppear() const { return !NaturalLitterAllowed || NaturalLitterAllowed(); }

bool StoreDayServices::FirstLitterDue() const { return FirstNaturalLitterDue && FirstNaturalLitterDue(); }

bool StoreDayServices::CarMayCome() const { return !NaturalCarAllowed || NaturalCarAllowed(); }

bool StoreDayServices::PickerWorks(std::string_view employeeId) const {
    return PickerCanWork && PickerCanWork(employeeId);
}

bool StoreDayServices::PickerAt(std::string_view employeeId, const Features::Curbside::Shared::CurbsideState& order,
                                bool pickup) const {
    return PickerAtOrderPoint && PickerAtOrderPoint(employeeId, order, pickup);
}

StoreDayServices::Plan StoreDayServices::PickerTake(std::string_view employeeId, std::string_view orderId,
                                                    const Features::Curbside::Shared::CurbsideRequest& request) const {
    if (PlanPickerTake) {
        return PlanPickerTake(employeeId, orderId, request);
    }
    // A missing hook has to refuse here, since an accepted plan would let the caller believe that
    // goods were taken. The message asks to walk up to an available shelf.
    return Plan::Reject(Pellowick::Server::Commands::AuthorityCommandRejection::Conflict, "请走近可用货架取货");
}

bool StoreDayServices::BossCallWaiting() const { return BossCallDue && BossCallDue(); }

// The roster is captured anew at each call. A default snapshot stands for a missing roster, so the
// caller cannot tell that case from a roster whose snapshot is equally empty.
Features::Employees::Shared::EmployeeSnapshot StoreDayServices::Roster() const {
    return EmployeeRoster ? EmployeeRoster->Capture() : Features::Employees::Shared::EmployeeSnapshot{};
}

// The result is null without a hook, so callers test it before use.
Analytics::IAnalytics* StoreDayServices::Front() const { return AnalyticsFront ? AnalyticsFront() : nullptr; }

// attemptId is a pointer so that it can be left out; a null goes to the hook as it is. AdFlowEvent
// treats its own the same way.
void StoreDayServices::CouponEvent(std::string_view name, std::string_view action, std::int32_t amount,
                                   const std::string* attemptId) const {
    if (TrackCoupon) {
        TrackCoupon(name, action, amount, attemptId);
    }
}

void StoreDayServices::AdFlowEvent(std::string_view stage, std::string_view operationId, std::string_view failureKind,
                                   const std::string* attemptId, std::int32_t rawErrorCode,
                                   double durationSeconds) const {
    if (TrackAdFlow) {
        TrackAdFlow(stage, operationId, failureKind, attemptId, rawErrorCode, durationSeconds);
    }
}

void StoreDayServices::CriticalEvent(std::string_view name, std::string_view eventId,
                                     const Analytics::AnalyticsFields& fields) const {
    if (TrackCriticalEvent) {
        TrackCriticalEvent(name, eventId, fields);
    }
}

// An empty string means that no attempt was begun, so it should not be used as an attempt id.
std::string StoreDayServices::NewAdAttempt(std::string source, std::string benefit) const {
    return BeginAdAttempt ? BeginAdAttempt(std::move(source), std::move(benefit)) : std::string();
}

void StoreDayServices::AdShowing(bool active) const {
    if (AdOnScreen) {
        AdOnScreen(active);
    }
}

IPersonalSession& StoreDayServices::Personal() const {
    // One fallback object is shared by all callers and lives until the program ends, so the
    // reference does not dangle. PersonalSession is tested at each call: a session set later is
    // found by the next call, but a reference kept from before still points to the fallback.
    static NoPersonalSession none;
    return PersonalSession != nullptr ? *PersonalSession : none;
}

// Without a hook the fact is left untouched, so read it only after a true result. A loop that runs
// while this is true then ends at once.
bool StoreDayServices::NextFact(Features::Personal::Shared::PersonalProgressFact& fact) const {
    return NextPersonalFact && NextPersonalFact(fact);
}

bool StoreDayServices::CarriesCarOrderCarton(std::string_view playerId) const {
    return CarOrders != nullptr && CarOrders->IsCarriedBy(playerId);
}

bool StoreDayServices::CarriesFlyers(std::string_view playerId) const {
    return Handouts != nullptr && Handouts->IsCarriedBy(playerId);
}

bool StoreDayServices::PushesCart(std::string_view playerId) const {
    return BusinessTree != nullptr && BusinessTree->IsPushingCart(playerId);
}

Features::BusinessGrowth::Shared::BusinessOperatingEffects StoreDayServices::HostEffects() const {
    return HostBusinessEffects ? HostBusinessEffects() : Features::BusinessGrowth::Shared::BusinessOperatingEffects{};
}

Features::BusinessGrowth::Shared::BusinessOperatingEffects StoreDayServices::ClientEffects() const {
    return ClientBusinessEffects ? ClientBusinessEffects()
                                 : Features::BusinessGrowth::Shared::BusinessOperatingEffects{};
}

// The flag goes to the hook, which picks the authority. The pointer is null without a hook and
// must be tested.
Features::Drones::Server::DroneAuthority* StoreDayServices::Drone(bool second) const {
    return DroneAuthorities ? DroneAuthorities(second) : nullptr;
}

std::optional<DronePadSite> StoreDayServices::PadOf(bool second) const {
    return DronePad ? DronePad(second) : std::nullopt;
}

// The result refers to a buffer that the next call overwrites, so a caller that needs the actors
// for longer has to copy them.
const std::vector<RoadActor>& StoreDayServices::RoadActorsNow() const {
    if (RoadActors) {
        // The buffer still holds the previous call's actors when it is passed in, so the hook must
        // replace the content and not just append.
        RoadActors(_roadActors);
    } else {
        // Without this, actors from the time when a hook was set would still be returned.
        _roadActors.clear();
    }
    return _roadActors;
}

const std::vector<Features::Traffic::Shared::TrafficObstacle>& StoreDayServices::CrossingObstaclesNow() const {
    // Clearing first serves both paths: with no hook the result is empty, and a hook that appends
    // does not pile up obstacles from call to call.
    _crossingObstacles.clear();
    if (CrossingObstacles) {
        if (RoadActors) {
            // The actors go into a buffer separate from that of RoadActorsNow, so a reference
            // obtained there is not overwritten by this call. They are gathered only when
            // CrossingObstacles is set to use them.
            RoadActors(_crossingActors);
        } else {
            _crossingActors.clear();
        }
        // This hook also runs when there is no RoadActors hook; it then gets an empty actor list
        // and can still add obstacles of its own.
        CrossingObstacles(_crossingActors, _crossingObstacles);
    }
    return _crossingObstacles;
}

// Returned by value, unlike the two methods above, so the caller may keep the list across later
// calls.
std::vector<Features::Traffic::Shared::TrafficObstacle> StoreDayServices::TruckObstaclesNow() const {
    return TruckObstacles ? TruckObstacles() : std::vector<Features::Traffic::Shared::TrafficObstacle>{};
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
