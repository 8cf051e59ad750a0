#pragma once

// What the features of the running store ask of each other, in one place: the one way store-day wirings meet
// (no wiring includes another's). Each slot is named for a need and filled by the wiring of the feature that
// answers it, from where it creates what answers until it goes; until then (or while that feature is switched
// off) every read gives the neutral answer the feature's absence means: no wages, no licence check, store level 1,
// no event tips, no curbside order, no hygiene penalty, no outfit effects, the plan unchanged. Slots are read at
// call time, so configuration order does not matter. Each slot's comment says whether it is the host's or every
// device's. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundation/event.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "features/curbside/shared/curbside_records.hpp"
#include "features/personal/ui/wardrobe_panel_model.hpp"
#include "features/events/shared/event_day_rules.hpp"
#include "features/events/shared/traffic_flow.hpp"
#include "features/staff/server/employee_world.hpp"
#include "features/rewarded_ads/shared/rewarded_ad_wire.hpp"
#include "features/staff/shared/employee_hiring_rules.hpp"
#include "features/progression/guidance/shared/tutorial_records.hpp"
#include "features/store_day/shared/store_day_records.hpp"
#include "session/store_day/spine/analytics_front.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Server {
class RewardedAdAuthority;
}
namespace Quorvane::Pellowick::Features::RewardedAds::Client {
class RewardedAdReplica;
}
namespace Quorvane::Pellowick::Features::RewardedAds::Shared {
class AdCouponRules;
}
namespace Quorvane::Pellowick::Features::Personal::Server {
class WardrobeAuthority;
class PersonalProgressAuthority;
}
namespace Quorvane::Pellowick::Features::Personal::Client {
class WardrobeReplica;
}
namespace Quorvane::Pellowick::Features::Licenses::Shared {
class IStoreProgressionReadModel;
class IProductLicenseAccess;
}

namespace Quorvane::Pellowick::Features::Combat::Server {
class CombatAuthority;
}
namespace Quorvane::Pellowick::Features::Begging::Server {
class BeggingAuthority;
}
namespace Quorvane::Pellowick::Features::Customers::Server {
class StreetPopulationAuthority;
}
namespace Quorvane::Pellowick::Features::Customers::Client {
class StreetPopulationReplica;
class StreetPopulationSceneRoot;
}

namespace Quorvane::Pellowick::Features::Tutorial::Client {
class StoreOnboardingReplica;
class TutorialReplica;
}
namespace Quorvane::Pellowick::Features::Employees::Server {
class EmployeeAuthorityRuntime;
}
namespace Quorvane::Pellowick::Features::Employees::Client {
class EmployeeReplica;
}
namespace Quorvane::Pellowick::Features::Cleaning::Server {
class CleaningAuthority;
}

namespace Quorvane::Pellowick::Features::Personal::Shared {
struct PersonalProgressFact;
struct GiftReward;
}

namespace Quorvane::Pellowick::Features::Curbside::Server {
class CurbsideAuthority;
}
namespace Quorvane::Pellowick::Engine {
class SceneObject;
}
namespace Quorvane::Pellowick::Features::Interaction {
class IInteractionAction;
}
namespace Quorvane::Pellowick::Features::Flyers::Server {
class FlyerAuthority;
}
namespace Quorvane::Pellowick::Features::BusinessGrowth::Server {
class BusinessGrowthAuthority;
}
namespace Quorvane::Pellowick::Features::BusinessGrowth::Client {
class BusinessGrowthReplica;
class BusinessGrowthClient;
}
namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared {
struct BusinessOperatingEffects;
}
namespace Quorvane::Pellowick::Features::Drones::Server {
class DroneAuthority;
}

namespace Quorvane::Pellowick::Session::StoreDay {

class IPersonalFactsAnalytics;
class IPersonalSession;

// The day's experience and level the licence feature reports into the settlement.
struct StoreProgressReport {
    std::int64_t BaseExperience = 0;
    std::int64_t BonusExperience = 0;
    std::int64_t ExtraExperience = 0;
    std::int32_t Level = 1;

    friend bool operator==(const StoreProgressReport&, const StoreProgressReport&) = default;
};

// The coupon day as the welfare panel reads it from the replicas: the business day (at least 1), the day is open
// with admissions running, and the advert placements of double experience and the income grant are open.
struct CouponDayFacts {
    std::int32_t BusinessDay = 1;
    bool DayOpen = false;
    bool ExperienceUnlocked = false;
    bool IncomeUnlocked = false;
};

class StoreCheckpointState;

// A drone's pad as the construction places it: its instance id, the drone's home on it (x, y, z) and whether it
// works.
struct DronePadSite {
    std::string Id;
    std::vector<float> Home;
    bool Available = false;
};

// Where a drone rests on a pad, local to the pad (the pad art's home point, 0.2 m above the pad's origin).
inline constexpr std::array<float, 3> DronePadHome{0.0f, 0.2f, 0.0f};

// One body a street car can run into.
struct RoadActor {
    std::string Id;    // player id, pedestrian id or customer entity id
    bool Npc = false;  // a customer or a pedestrian
    std::array<float, 3> Position{};
};

// What the business tree gives a counter on this device; none while the tree is not replicated or has no rules.
struct CheckoutBusinessEffects {
    bool AutomaticCardAmount = false;  // the card amount is entered for the cashier
    bool AutomaticCashChange = false;  // the change is counted for the cashier
    std::int32_t CheckoutSlots = 8;    // 8, or 12 with the expanded counter
    bool ContinuousCheckout = false;
};

class StoreDayServices {
public:
    using Plan = Pellowick::Server::Commands::AuthorityCommandPlan;

    // Employees: the wages of the day (0 without employees).
    std::function<std::int64_t()> DailyWagesCents;
    // Licences: the store progression plan of a day (accepted without change without licences), the report of
    // the current licence snapshot, replaced by the snapshot a progress plan carries, and the order check.
    std::function<Plan(std::int32_t day, std::int32_t paidCustomers, bool dayCompleted, std::int32_t satisfaction)>
        StoreProgression;
    // Wardrobe (host): the store's count of customers received, brought up to the customers entered so far on
    // the day; Progression joins it to every accepted store progression plan (unset: nothing joined).
    std::function<Plan(std::int32_t day)> CustomersReceived;
    std::function<std::optional<StoreProgressReport>(const Plan* progress)> ProgressReport;
    std::function<bool(std::string_view productId)> CanOrder;
    // Special events: the checkout tip of a basket total, its plan for the counter, the day's tips.
    std::function<std::int64_t(std::int64_t totalCents)> CheckoutTipCents;
    std::function<std::optional<Plan>(std::string_view stationId, std::int64_t tipCents)> PlanCheckoutTip;
    std::function<std::int64_t(std::int32_t day)> DayTipCents;
    // Special events, every device: the event state this device mirrors (unset: none mirrored).
    std::function<std::optional<Features::SpecialEvents::Shared::SpecialEventState>()> MirroredSpecialEvent;
    // Curbside: the car order of the day, when one belongs to it.
    std::function<std::optional<Features::Curbside::Shared::CurbsideState>(std::int32_t day)> CurbsideDay;
    // Cleaning: a customer's hygiene penalty.
    std::function<std::int32_t(std::string_view customerId)> HygienePenalty;
    // Wardrobe: a player's chance of scanning an item twice.
    std::function<std::int32_t(std::string_view playerId)> DoubleScanChancePercent;
    // Stock costs: the business part of the settlement.
    std::function<void(Features::StoreDay::Shared::StoreDaySettlementDto&)> FillBusinessReport;
    // Room players: the notice naming who ran a management operation.
    std::function<std::optional<Plan>(const Plan& plan, std::string_view actor, std::string_view operation)>
        ManagementNotice;
    // Employees: whether a point lies inside the opened part of the store.
    std::function<bool(float x, float y, float z)> OpenedStoreContains;
    // Licences: the store level (1 without licences) and the licence ids the store owns, in the order acquired.
    std::function<std::int32_t()> StoreLevel;
    std::function<std::vector<std::string>()> OwnedLicences;
    // Business growth: the experience percent the day's progress is credited at (100 without the tree).
    std::function<std::int32_t()> ExperiencePercent;

    // Wardrobe: the host's wardrobe authority (filled by its ConfigureAuthority; null on a guest or without
    // wardrobe rows: nothing to synchronise, no coupon outfits) and every device's wardrobe replica (filled while
    // the wiring lives; null: no personal wardrobe known).
    Features::Personal::Server::WardrobeAuthority* WardrobeAuthority = nullptr;
    Features::Personal::Client::WardrobeReplica* WardrobeReplica = nullptr;
    // Wardrobe: an outfit's effects on combat and the begging stall, filled while the store has wardrobe rows
    // (unset: no outfit effects). Host: whether a player may arrest bare-handed, a knock-down's recovery as the
    // outfit shortens it, the stall's direct transfer and amount bonus percents; every device: a player's outfit id;
    // the local player: whether the outfit allows bare-handed arrests.
    std::function<bool(std::string_view playerId)> CanArrestBarehanded;
    std::function<std::int32_t(std::string_view playerId, std::int32_t milliseconds)> RecoveryMilliseconds;
    // Every device: a player's knock-down times as shown, shortened by the outfit the device mirrors on it.
    std::function<std::int32_t(std::string_view playerId, std::int32_t milliseconds)> ShownRecoveryMilliseconds;
    std::function<std::int32_t(std::string_view playerId)> BeggingDirectTransferPercent;
    std::function<std::int32_t(std::string_view playerId)> BeggingAmountBonusPercent;
    std::function<std::string(std::string_view playerId)> OutfitOf;
    std::function<bool()> LocalCanArrestBarehanded;
    // Wardrobe (every device): the store expansions opened on the replica, which unlock outfits (filled by
    // construction; unset: 0); an outfit's career block in the wardrobe panel and one coupon's training of it
    // (filled by personal progress; unset: no career block, nothing sent).
    std::function<std::int32_t()> OpenedExpansionCount;
    std::function<std::optional<Features::Personal::Client::WardrobeCareerDisplayState>(const std::string& outfitId)>
        WardrobeCareer;
    std::function<bool(const std::string& outfitId)> TrainCareer;
    // Careers: the career effects of a player in an outfit, with its experience as the host holds it (`host`) or as
    // this device mirrors it (the local player's; others at none), filled by personal progress (unset or none: no
    // career). Bare-handed cleaning by outfit (filled by the wardrobe; unset: none): whether a player may sweep
    // without a broom (host), whether the local player may, and the local player's hold time in seconds.
    std::function<std::optional<Features::Personal::Shared::CareerResolvedEffects>(
        const std::string& playerId, const std::string& outfitId, bool host)>
        CareerEffects;
    std::function<bool(std::string_view playerId)> CanCleanBarehanded;
    std::function<bool()> LocalCanCleanBarehanded;
    std::function<float()> LocalCleaningHoldSeconds;

    // Claw: whether the local player plays at a claw machine, and its leaving the machine (filled while the claw
    // wiring lives; unset: no machine played, nothing to leave); on the host whether a player operates a machine
    // (filled by its ConfigureAuthority; unset: nobody does).
    std::function<bool()> PlayingClawMachine;
    std::function<void()> LeaveClawMachine;
    std::function<bool(std::string_view playerId)> OperatesClawMachine;
    // Claw coupons (host): the machines' check of the claw retry a coupon buys, and the plan giving back the coupons
    // of claw attempts no machine knows (filled while the claw coupons' wiring lives; unset: the retry is
    // unavailable, nothing to give back).
    std::function<Plan(const std::string& actor)> PlanCouponClawRetry;
    std::function<Plan()> PlanClawOrphanRecovery;
    // Claw coupons (every device): what the welfare panel shows of the claw retry and of the employee trials, filled
    // while the claw coupons' wiring lives; unset: the claw stage reads finished with no retry to buy, and no trial
    // is quoted.
    std::function<std::int32_t()> LocalClawCouponStage;
    std::function<std::string()> LocalClawCouponBlockReason;
    std::function<Features::Employees::Shared::EmployeeCouponTrialQuote(Features::Employees::Shared::EmployeeRole)>
        FreshEmployeeTrialQuote;
    std::function<std::optional<Features::Employees::Shared::EmployeeTrialQuote>()> FreshCashierTrialQuote;
    std::function<std::string(const std::optional<Features::Employees::Shared::EmployeeTrialQuote>&)>
        DescribeCashierTrial;

    // Licences: every device's mirror of the store level and employee slots, and its product licences (filled
    // while the licence wiring lives; null without licences: the reader answers as a store without licences), and
    // whether the store stands at the top level of its progression curve (false without licences).
    std::shared_ptr<const Features::Licenses::Shared::IStoreProgressionReadModel> StoreProgressionView;
    std::shared_ptr<const Features::Licenses::Shared::IProductLicenseAccess> ProductLicences;
    std::function<bool()> StoreAtTopLevel;

    // Rewarded ads: the advert coupons as the other features use them. Filled by the rewarded-ads wiring (the
    // rules and the replica while it lives, the authority on the host once configured); null or unset without it:
    // no coupon rules, replica or authority, nothing busy, no request sent, no advert round.
    const Features::RewardedAds::Shared::AdCouponRules* CouponRules = nullptr;
    Features::RewardedAds::Client::RewardedAdReplica* CouponReplica = nullptr;
    Features::RewardedAds::Server::RewardedAdAuthority* CouponAuthority = nullptr;
    // Sends one coupon request of the local player (false when nothing was sent); the earn button's advert round.
    std::function<bool(Features::RewardedAds::Shared::RewardedAdRequest)> SubmitCoupon;
    std::function<bool()> EarnCoupon;
    // Coupon actions must wait, and the text shown meanwhile; why no advert can be shown now (empty when one can).
    std::function<bool()> CouponBusy;
    std::function<std::string()> CouponPendingLabel;
    std::function<std::string()> AdUnavailableReason;
    // The tickets of the advert round in progress, and whether coupon work is still open (a request in flight or
    // awaited, an advert ticket held).
    std::function<std::vector<std::string>()> AdRoundTickets;
    std::function<bool()> CouponWorkOpen;
    // Host, once the employee authority exists: the employees' coupon trials are hooked into it.
    std::function<void()> ConfigureCouponTrials;
    // The coupon dialog's text of a cashier-trial quote among these employees, over the rules' trial minutes.
    std::function<std::string(const std::optional<Features::Employees::Shared::EmployeeTrialQuote>& quote,
                              const std::vector<Features::Employees::Shared::EmployeeState>& employees)>
        DescribeCashierTrialQuote;

    // Coupon welfare panel: filled by the panel wiring while it lives; unset: no local coupon profile is known, the
    // panel never opens, nothing is chosen, and the coupon day reads day 1, closed, with no advert placement open.
    std::function<std::optional<Features::RewardedAds::Shared::AdCouponProfile>()> LocalCoupons;
    std::function<void()> OpenCouponWelfare;
    std::function<void(Features::RewardedAds::Shared::CouponBenefit)> OpenCouponWelfareAt;
    std::function<void(Features::RewardedAds::Shared::CouponBenefit)> ChooseCouponBenefit;
    std::function<void(const Features::Employees::Shared::EmployeeCouponTrialQuote&)> ChooseCouponTrial;
    std::function<std::optional<Features::RewardedAds::Shared::CouponBenefit>()> ChosenCouponBenefit;
    std::function<CouponDayFacts()> CouponDay;

    // Promotion posters: the host's live coupon record of an advert round (promotion_poster_wiring.hpp), filled by
    // the poster wiring while it lives; unset: no record is kept and none lets a round continue.
    std::function<void(const std::string& ticketId, const std::string& owner)> CaptureLiveCoupon;
    std::function<void()> ClearLiveCoupon;
    std::function<bool(const std::vector<std::string>& roundTickets)> LiveCouponContinues;

    // Auto purchase: the host's plan unlocking it for an actor (unset without its authority: unavailable), and
    // whether this device's replica reads it unlocked (unset without the replica: locked).
    std::function<Plan(const std::string& actor)> PlanAutoPurchaseUnlock;
    std::function<bool()> AutoPurchaseUnlocked;

    // Boss phone: this device's replica is ready and a call is on the line or waiting (unset without the phone: no
    // call).
    std::function<bool()> BossCallPending;

    // Combat: filled by the combat wiring. The host's combat authority from its ConfigureAuthority to its Dispose
    // (null: no fights, nobody knocked down, no dog bites, no career facts of fights). While the wiring lives: where
    // a player (its latest admitted pose), a customer or a pedestrian stands on the host, combat or not (unset:
    // unknown); whether a player holds a broom and may swing it (unset: no one); the local player is down or
    // recovering (unset: never), its swing cooldown in seconds (unset: none) and its leaving of cashier mode,
    // construction mode and the transient panels (unset: nothing to leave).
    Features::Combat::Server::CombatAuthority* Fights = nullptr;
    std::function<std::optional<std::array<float, 3>>(bool customer, std::string_view id)> CharacterPosition;
    std::function<bool(std::string_view playerId)> HoldsBroom;
    std::function<bool()> LocalPlayerDown;
    std::function<float()> SwingCooldownSeconds;
    std::function<void()> LeaveWorkModes;
    // Flyers: filled by the flyers wiring while its scene is bound. The hand-a-flyer action for a customer or a
    // passer-by, made under the character's interaction object `target` (living as long as it does), that the
    // swing offered there gives way to while it can be used; unset or null: no flyer action on characters.
    std::function<Features::Interaction::IInteractionAction*(Engine::SceneObject& target,
                                                             const std::string& characterId)>
        CharacterFlyerAction;

    // Begging: filled by the begging wiring. The host's begging authority from its ConfigureAuthority to its
    // Dispose (null: no stalls, nobody seated, no passer-by attended, no struck passer-by's reaction, no career
    // facts of stalls); while the wiring lives, the end of a player's local seat without moving it back (unset: no
    // seat to end).
    Features::Begging::Server::BeggingAuthority* Stalls = nullptr;
    std::function<void(std::string_view owner)> EndBeggingSeat;

    // Street population: filled by the street wiring. The host's street authority from its ConfigureAuthority to
    // its Dispose (null: no pedestrians); the scene's street while it is bound (null: no street figures); every
    // device's street replica while the wiring lives (null: no pedestrians known).
    Features::Customers::Server::StreetPopulationAuthority* Pedestrians = nullptr;
    Features::Customers::Client::StreetPopulationSceneRoot* StreetScene = nullptr;
    Features::Customers::Client::StreetPopulationReplica* StreetReplica = nullptr;
    // Tutorial, read by the street and the delivery trucks: the committed milestones of the store's tutorial,
    // filled by the tutorial wiring's ConfigureAuthority (unset or none: the store runs no tutorial).
    std::function<std::optional<Features::Tutorial::Shared::TutorialMilestone>()> TutorialMilestones;

    // Social: filled by the social wiring while it lives. The store's replicated title (unset or none: not known,
    // a title shown stays as it is), how many room players are online (unset: none) and a player's display name
    // (the room platform's, else its pose samples'; empty when neither is known; unset: none known).
    std::function<std::optional<std::string>()> StoreTitle;
    std::function<std::int32_t()> OnlinePlayers;
    std::function<std::string(std::string_view playerId)> PlayerDisplayName;

    // Onboarding: filled by the onboarding wiring. Every device's onboarding replica while the wiring lives (null:
    // nothing introduced, never ready), and on the host from its ConfigureAuthority whether the first natural
    // litter may appear now (unset: the store runs no onboarding, litter may always appear).
    const Features::Tutorial::Client::StoreOnboardingReplica* OnboardingView = nullptr;
    std::function<bool()> NaturalLitterAllowed;
    // Onboarding (host, from its ConfigureAuthority): the store still waits for its first natural litter (unset:
    // it does not), and a natural curbside car may come now as the store's first car order allows (unset: it may).
    std::function<bool()> FirstNaturalLitterDue;
    std::function<bool()> NaturalCarAllowed;

    // Tutorial: every device's tutorial replica while the tutorial wiring lives (null: no tutorial, its step reads
    // Build and never completes). Read by the tutorial's guidance: the boss phone's call must be answered first,
    // filled by the boss phone wiring from its Bind to its Dispose (unset: no call due).
    const Features::Tutorial::Client::TutorialReplica* TutorialView = nullptr;
    std::function<bool()> BossCallDue;
    // Boss phone (every device), read by the tutorial's guidance after the call: the phone has introduced the
    // business board, the tree is open from this day on and still asks for its guided first unlock; filled by the
    // boss phone wiring from its Bind to its Dispose (unset: never).
    std::function<bool()> BoardAgreementDue;

    // Employees: the host's employee authority (filled by the employees' ConfigureAuthority; null on a guest,
    // before configuration and without employees: no hiring, training, coupon trials or guards) and every device's
    // roster mirror (filled while the employees' wiring lives; null: nobody employed).
    Features::Employees::Server::EmployeeAuthorityRuntime* EmployeeAuthority = nullptr;
    std::shared_ptr<const Features::Employees::Client::EmployeeReplica> EmployeeRoster;

    // Cleaning: filled by the cleaning wiring's ConfigureAuthority while the wiring lives. The host's cleaning
    // authority (null on a guest or without cleaning rows: no litter, no career facts of sweeping), and the
    // employees' sweeps (unset: no litter for them, a sweep refused as the cleaning service not ready, every line of
    // sight clear): the litter they may sweep, the sweep's plan for an employee within reach given its sight test,
    // and whether nothing solid stands between two points.
    Features::Cleaning::Server::CleaningAuthority* LitterAuthority = nullptr;
    std::function<std::vector<Features::Employees::Server::EmployeeLitter>()> SweepableLitter;
    std::function<Plan(const Features::Employees::Shared::EmployeeState& employee, float reach,
                       const std::function<bool(const Features::Employees::Shared::EmployeePoint& litter)>& canSee)>
        PlanEmployeeSweep;
    std::function<bool(const Features::Employees::Shared::EmployeePoint& from,
                       const Features::Employees::Shared::EmployeePoint& to)>
        SweepLineClear;

    // Analytics: the advert coupon flow's reporting, filled by the analytics wiring while it lives (unset: nothing
    // is reported). The application's front (null: none); a coupon event (attempt null: the advert attempt in
    // progress); a stage of the advert flow; an event that must survive a crash; a new advert attempt from a
    // source for a benefit, answering its id (unset: ""); whether an advert is on screen for the player's presence.
    std::function<Analytics::IAnalytics*()> AnalyticsFront;
    std::function<void(std::string_view name, std::string_view action, std::int32_t amount,
                       const std::string* attemptId)>
        TrackCoupon;
    std::function<void(std::string_view stage, std::string_view operationId, std::string_view failureKind,
                       const std::string* attemptId, std::int32_t rawErrorCode, double durationSeconds)>
        TrackAdFlow;
    std::function<void(std::string_view name, std::string_view eventId, const Analytics::AnalyticsFields& fields)>
        TrackCriticalEvent;
    std::function<std::string(std::string source, std::string benefit)> BeginAdAttempt;
    std::function<void(bool active)> AdOnScreen;

    // Personal progress: filled by the personal progress wiring while it lives. The local player's personal
    // session (null: none; read through Personal()); the analytics of the local player's personal facts for a
    // front, an actor and a UTC clock (unset: the facts are not reported); the next fact of the local replica's
    // queue (unset: none).
    IPersonalSession* PersonalSession = nullptr;
    // Personal progress (host): its authority, from its ConfigureAuthority while the wiring lives (null on a guest
    // or without career rows: no personal operation is guarded, nobody's session matches).
    Features::Personal::Server::PersonalProgressAuthority* PersonalAuthority = nullptr;
    std::function<std::unique_ptr<IPersonalFactsAnalytics>(std::shared_ptr<Analytics::IAnalytics> front,
                                                           std::string actor, std::function<std::int64_t()> utc)>
        MakePersonalFactsAnalytics;
    std::function<bool(Features::Personal::Shared::PersonalProgressFact& fact)> NextPersonalFact;
    // Read by personal progress: the local player's verified gift reward of a gift id, filled by the gifts wiring
    // while it lives (unset: no gift resolves).
    std::function<std::optional<Features::Personal::Shared::GiftReward>(const std::string& giftId)> VerifiedGift;

    // Curbside (host): the car order's authority, filled by the curbside wiring's ConfigureAuthority and emptied by
    // its Dispose (null without usable curbside rules: nobody carries the order's carton, no promoted car order, no
    // unsettled car contribution, no career facts of car orders).
    Features::Curbside::Server::CurbsideAuthority* CarOrders = nullptr;
    // Curbside (host), for the pickers: where an order's carton waits (`pickup`) or the hand-over point at the car,
    // filled while the curbside wiring lives (unset, or none without a bound curbside scene: no such point).
    std::function<std::optional<Features::Employees::Shared::EmployeePoint>(
        const Features::Curbside::Shared::CurbsideState& order, bool pickup)>
        CurbsideOrderPoint;
    // Employees (host), for the car order: a picker may work on it (not paused, not leaving), a picker stands at
    // the order's carton (`pickup`) or hand-over point, and a picker's take of one unit from the lane it stands at
    // ("请走近可用货架取货" when it does not). Filled by the employees' ConfigureAuthority; unset: no picker can act.
    std::function<bool(std::string_view employeeId)> PickerCanWork;
    std::function<bool(std::string_view employeeId, const Features::Curbside::Shared::CurbsideState& order,
                       bool pickup)>
        PickerAtOrderPoint;
    std::function<Plan(std::string_view employeeId, std::string_view orderId,
                       const Features::Curbside::Shared::CurbsideRequest& request)>
        PlanPickerTake;
    // Employees (every device): appends where this device shows its employees, filled while the employees'
    // figures are presented (unset: none shown); the service doors open for them.
    std::function<void(std::vector<std::array<float, 3>>& positions)> ShownEmployeePositions;
    // Employees (every device), for the car order's presentation: hangs the carton on the shown picker of that id
    // (false when none is shown; filled while the figures are presented) and the picker's label ("拣货员 " and its
    // name, "拣货员" for an id nobody has; filled while the employees' wiring lives). Unset: no carton is hung,
    // no label.
    std::function<bool(std::string_view employeeId, Engine::SceneObject* carton)> HangPickerCarton;
    std::function<std::string(std::string_view employeeId)> PickerLabel;

    // Flyers (host): the entrance flyers' authority, filled by the flyers wiring's ConfigureAuthority and emptied by
    // its Dispose (null: nobody carries flyers, no career facts of flyers).
    Features::Flyers::Server::FlyerAuthority* Handouts = nullptr;

    // Business growth, filled by the tree's wiring while the tree runs (null or unset without the tree): the host's
    // tree authority from its ConfigureAuthority to its Dispose (null on a guest: nobody pushes the cart, no cart,
    // no business facts), every device's tree replica while the wiring lives and its client runtime from Bind to
    // Dispose (null: no cart requests); the tree's operating effects on the host and as this device's replica has
    // them (unset: the defaults: no bulk flyers, no player cart).
    Features::BusinessGrowth::Server::BusinessGrowthAuthority* BusinessTree = nullptr;
    Features::BusinessGrowth::Client::BusinessGrowthReplica* BusinessTreeReplica = nullptr;
    Features::BusinessGrowth::Client::BusinessGrowthClient* BusinessTreeClient = nullptr;
    std::function<Features::BusinessGrowth::Shared::BusinessOperatingEffects()> HostBusinessEffects;
    std::function<Features::BusinessGrowth::Shared::BusinessOperatingEffects()> ClientBusinessEffects;
    // The counters (every device): a number the session's counters raise whenever a counter may have come or gone
    // (filled by the session; unset: 0), and the business tree's effects on a counter as this device's replica
    // has them, filled by the tree's wiring from its Bind to its Dispose (unset or none: the defaults).
    std::function<std::uint64_t()> CheckoutStationsRevision;
    std::function<std::optional<CheckoutBusinessEffects>()> CheckoutEffects;

    // Drones: filled by the drone wiring while it lives. The host's authority of the first or second drone (null on
    // a guest and before configuration: no drone to run on coupons or to switch on), whether a pad view with this
    // id is registered in the bound scene (unset: none is), and whether a saved store had its first drone placed on
    // a pad (unset: not; the drone save's own error for a section that does not read).
    std::function<Features::Drones::Server::DroneAuthority*(bool second)> DroneAuthorities;
    std::function<bool(std::string_view padId)> DronePadShown;
    std::function<bool(const StoreCheckpointState& checkpoint)> SavedDronePlaced;
    // Raised with true by the rewarded ads when the second drone was just bought, and with false by the drones when
    // the coupon levels or the number of pads change; the construction refreshes its catalogue.
    Foundation::Event<bool> SecondDronePurchased;
    // Construction, for the drones: the placed pad of the first or second drone (filled by the construction's
    // configuration; unset or none: no pad).
    std::function<std::optional<DronePadSite>(bool second)> DronePad;
    // Construction, for the boss phone's rescue (host): for a product, the cost of the cheapest fixtures the store
    // still needs to sell it (-1: it cannot be sold) and the refund of the fixtures it does not need (filled by the
    // construction's configuration; unset: nothing counts towards a restart, the store is never stranded).
    std::function<std::pair<std::int64_t, std::int64_t>(std::string_view productId)> RescueFacilities;
    // Rewarded ads, for the drones: whether coupons unlocked a pad's drone (filled from the rewarded ads' Bind when
    // the coupon rules have drone levels; unset: no coupon rules, every pad unlocked).
    std::function<bool(bool second)> DroneCouponUnlocked;

    // Traffic: the street's road, filled by the traffic wiring while it lives (null or unset without it): the road
    // while a traffic scene is bound (null: no lane cars); on the host the bodies a car can run into (none), the
    // obstacles of those of them standing on a crossing (none), the curbside car's obstacle (none), the traffic
    // clock in milliseconds (0) and the queueing of a vehicle hit (false: refused or not queued).
    Features::Traffic::Shared::TrafficFlow* Road = nullptr;
    // Written over `into` (the caller's buffer, kept between calls: a steady road allocates nothing).
    std::function<void(std::vector<RoadActor>& into)> RoadActors;
    std::function<void(const std::vector<RoadActor>& actors,
                       std::vector<Features::Traffic::Shared::TrafficObstacle>& into)>
        CrossingObstacles;
    std::function<std::optional<Features::Traffic::Shared::TrafficObstacle>()> CurbsideCarObstacle;
    std::function<std::int64_t()> TrafficMilliseconds;
    std::function<bool(const RoadActor& actor, float dx, float dz, float speed, std::int64_t clock)> SubmitRoadHit;
    // Traffic: what the road asks of the features beside it (unset: none). Combat's plan knocking a body down after
    // a vehicle hit (from its ConfigureAuthority to its Dispose); the delivery trucks on the road as obstacles
    // (while the truck wiring lives); the curbside car (while the curbside wiring lives): the host's order while a
    // curbside scene is bound and where the car of an order is now.
    std::function<Plan(bool customer, std::string_view id, float dx, float dz, float distance)> PlanVehicleHit;
    std::function<std::vector<Features::Traffic::Shared::TrafficObstacle>()> TruckObstacles;
    std::function<std::optional<Features::Curbside::Shared::CurbsideState>()> CurbsideRoadOrder;
    // Whether this device's curbside replica has no car order at the kerb (unset: taken as busy).
    std::function<bool()> CurbsideIdle;
    std::function<std::optional<std::array<float, 3>>(const Features::Curbside::Shared::CurbsideState& order)>
        CurbsideCarAt;

    // The neutral answers of the slots above.
    std::int64_t Wages() const;
    // The store progression plan with the customers received joined to it when it is accepted (a refusal of the
    // count replaces it).
    Plan Progression(std::int32_t day, std::int32_t paidCustomers, bool dayCompleted, std::int32_t satisfaction) const;
    StoreProgressReport Progress(const Plan* progress) const;
    bool MayOrder(std::string_view productId) const;
    std::int64_t TipFor(std::int64_t totalCents) const;
    std::optional<Plan> TipPlan(std::string_view stationId, std::int64_t tipCents) const;
    std::int64_t TipsOfDay(std::int32_t day) const;
    std::optional<Features::Curbside::Shared::CurbsideState> CurbsideOf(std::int32_t day) const;
    std::int32_t Hygiene(std::string_view customerId) const;
    std::int32_t DoubleScan(std::string_view playerId) const;
    void FillBusiness(Features::StoreDay::Shared::StoreDaySettlementDto& report) const;
    Plan WithManagementNotice(const Plan& plan, std::string_view actor, std::string_view operation) const;
    bool InsideOpenedStore(float x, float y, float z) const;
    std::int32_t Level() const;
    std::vector<std::string> Licences() const;
    std::int32_t ExperiencePercentNow() const;
    // Wardrobe's neutral answers: no bare-handed arrest, the recovery unchanged, 0 %, no outfit ("").
    bool ArrestsBarehanded(std::string_view playerId) const;
    std::int32_t Recovery(std::string_view playerId, std::int32_t milliseconds) const;
    std::int32_t ShownRecovery(std::string_view playerId, std::int32_t milliseconds) const;
    std::int32_t DirectTransfer(std::string_view playerId) const;
    std::int32_t AmountBonus(std::string_view playerId) const;
    std::string Outfit(std::string_view playerId) const;
    bool LocalArrestsBarehanded() const;
    // Claw's neutral answers: no machine played, nothing left, nobody operating, nothing given back.
    bool PlayingClaw() const;
    void LeaveClaw() const;
    bool OperatesClaw(std::string_view playerId) const;
    Plan ClawOrphanRecovery() const;
    // Licences' neutral answers: not at the top level; the mirrored store level, 1 until the mirror is ready.
    bool AtTopLevel() const;
    std::int32_t MirroredLevel() const;
    // Rewarded ads' neutral answers: not busy, no pending text, nothing sent, no advert round, no open work.
    bool CouponsBusy() const;
    std::string CouponPendingText() const;
    std::string AdUnavailableText() const;
    bool SendCoupon(Features::RewardedAds::Shared::RewardedAdRequest request) const;
    std::vector<std::string> RoundTickets() const;
    bool CouponWorkPending() const;
    // The cashier trial's text; "正在同步试用信息" (syncing) without the rewarded-ads wiring.
    std::string CashierTrialText(const std::optional<Features::Employees::Shared::EmployeeTrialQuote>& quote,
                                 const std::vector<Features::Employees::Shared::EmployeeState>& employees) const;
    // The welfare panel's neutral answers: no profile, nothing opens or is chosen, the default coupon day.
    std::optional<Features::RewardedAds::Shared::AdCouponProfile> LocalCouponProfile() const;
    void OpenWelfare() const;
    void ChooseBenefit(Features::RewardedAds::Shared::CouponBenefit benefit) const;
    CouponDayFacts CouponDayNow() const;
    // Combat's neutral answers: nobody knocked down, no position, no broom, not down, no cooldown, nothing left.
    bool KnockedDown(std::string_view playerId) const;
    std::optional<std::vector<float>> PositionOf(bool customer, std::string_view id) const;
    bool HasBroom(std::string_view playerId) const;
    bool LocalDown() const;
    float SwingCooldown() const;
    void LeaveWorkModesNow() const;
    // Begging's neutral answers: nobody seated at a stall, no passer-by attended, no seat ended.
    bool AtBeggingStall(std::string_view playerId) const;
    bool Attended(std::string_view actorId) const;
    void EndSeatOf(std::string_view owner) const;
    // The tutorial's milestones (none without a tutorial).
    std::optional<Features::Tutorial::Shared::TutorialMilestone> Milestones() const;
    // Social's neutral answers: the title not known, nobody online.
    std::optional<std::string> Title() const;
    std::int32_t PlayersOnline() const;
    // Onboarding's neutral answer: litter may appear. The boss phone's: no call due.
    bool LitterMayAppear() const;
    // Onboarding's neutral answers for the first litter and the first car: not due; a car may come.
    bool FirstLitterDue() const;
    bool CarMayCome() const;
    // The pickers' neutral answers: nobody may work on the car order or stands at its points; a take is refused.
    bool PickerWorks(std::string_view employeeId) const;
    bool PickerAt(std::string_view employeeId, const Features::Curbside::Shared::CurbsideState& order,
                  bool pickup) const;
    Plan PickerTake(std::string_view employeeId, std::string_view orderId,
                    const Features::Curbside::Shared::CurbsideRequest& request) const;
    bool BossCallWaiting() const;
    // Employees' neutral answer: the mirrored roster, empty without one.
    Features::Employees::Shared::EmployeeSnapshot Roster() const;
    // Analytics' neutral answers: no front, nothing reported, no attempt id ("").
    Analytics::IAnalytics* Front() const;
    void CouponEvent(std::string_view name, std::string_view action, std::int32_t amount,
                     const std::string* attemptId = nullptr) const;
    void AdFlowEvent(std::string_view stage, std::string_view operationId, std::string_view failureKind,
                     const std::string* attemptId, std::int32_t rawErrorCode, double durationSeconds) const;
    void CriticalEvent(std::string_view name, std::string_view eventId, const Analytics::AnalyticsFields& fields) const;
    std::string NewAdAttempt(std::string source, std::string benefit) const;
    void AdShowing(bool active) const;
    // Personal progress's neutral answers: a device without a personal session (personal_session.hpp), no fact.
    IPersonalSession& Personal() const;
    bool NextFact(Features::Personal::Shared::PersonalProgressFact& fact) const;
    // Curbside's and the flyers' neutral answers: nobody carries the car order's carton or flyers.
    bool CarriesCarOrderCarton(std::string_view playerId) const;
    bool CarriesFlyers(std::string_view playerId) const;
    // Business growth's neutral answers: nobody pushes the cart; the default operating effects.
    bool PushesCart(std::string_view playerId) const;
    Features::BusinessGrowth::Shared::BusinessOperatingEffects HostEffects() const;
    Features::BusinessGrowth::Shared::BusinessOperatingEffects ClientEffects() const;
    // Drones' neutral answers: no authority, no pad.
    Features::Drones::Server::DroneAuthority* Drone(bool second) const;
    std::optional<DronePadSite> PadOf(bool second) const;
    // Traffic's neutral answers: no bodies on the road, no crossing, truck or curbside car obstacles. The bodies
    // and the crossing obstacles are read into buffers of the services (asked every step), valid until the next
    // call of the same function.
    const std::vector<RoadActor>& RoadActorsNow() const;
    const std::vector<Features::Traffic::Shared::TrafficObstacle>& CrossingObstaclesNow() const;
    std::vector<Features::Traffic::Shared::TrafficObstacle> TruckObstaclesNow() const;

private:
    mutable std::vector<RoadActor> _roadActors;
    mutable std::vector<RoadActor> _crossingActors;
    mutable std::vector<Features::Traffic::Shared::TrafficObstacle> _crossingObstacles;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
