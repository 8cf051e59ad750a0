/*
 * Turns committed store events into analytics calls. Observe lets through commits with a higher
 * revision than the last one and hands their events by type to four handlers. Each handler decodes
 * the payload and decides whether it is news; the tutorial, opening and closing handlers do so
 * against remembered milestones or day numbers, which they update before calling Send. Send stamps
 * store, session and revision on the fields and chooses between the critical and the ordinary
 * route.
 */
#include "session/store_day/wiring/analytics/store_analytics_observer.hpp"

#include <array>
#include <chrono>
#include <utility>

#include "core/crypto/hashing.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/orders/shared/orders_records.hpp"
#include "features/orders/shared/orders_wire_contract.hpp"
#include "features/store_day/shared/store_day_records.hpp"
#include "features/store_day/shared/store_day_wire_contract.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
using Analytics::AnalyticsFields;
using Features::Tutorial::Shared::TutorialMilestone;
using DayContract = Features::StoreDay::Shared::StoreDayWireContract;

// Must be a compile-time constant, because Observe uses it as a case label.
constexpr std::uint16_t TutorialStateEvent = Features::Tutorial::Shared::TutorialWire::Event;

struct MilestoneName {
    TutorialMilestone Flag;
    std::string_view Name;
};

// The order here is the order in which milestones gained in one commit are reported. A flag
// without an entry would be remembered by ObserveTutorial but not reported.
constexpr std::array<MilestoneName, 10> MilestoneNames{{
    {TutorialMilestone::ShelfBuilt, "ShelfBuilt"},
    {TutorialMilestone::CheckoutBuilt, "CheckoutBuilt"},
    {TutorialMilestone::Ordered, "Ordered"},
    {TutorialMilestone::Stocked, "Stocked"},
    {TutorialMilestone::GunPickedUp, "GunPickedUp"},
    {TutorialMilestone::PriceConfirmed, "PriceConfirmed"},
    {TutorialMilestone::Opened, "Opened"},
    {TutorialMilestone::CustomerReady, "CustomerReady"},
    {TutorialMilestone::FirstCheckout, "FirstCheckout"},
    {TutorialMilestone::BoxDisposed, "BoxDisposed"},
}};

// Gives one empty result for both an absent payload and one that does not parse, so handlers need
// a single test. The payload is checked first because the second operand dereferences it.
template <class T>
std::optional<T> Read(const Networking::Protocol::DomainEventRecord& event) {
    std::optional<T> record;
    if (!event.Payload || !RecordJson::TryRead(*event.Payload, record)) {
        return std::nullopt;
    }
    return record;
}

std::int32_t Bits(TutorialMilestone m) { return static_cast<std::int32_t>(m); }

// Yields 0 when the list is absent or too short: with two amounts, index 5 gives 0. The growth
// event therefore carries all its investment fields whatever the list's length.
std::int64_t Investment(const Features::StoreDay::Shared::StoreDaySettlementDto& s, std::size_t index) {
    return s.InvestmentCents && index < s.InvestmentCents->size() ? (*s.InvestmentCents)[index] : 0;
}

// Joins the reasons with commas. A null entry keeps its place as empty text, so "cash", null, "x"
// becomes "cash,,x"; an absent list and an empty one both give an empty string.
std::string WaitReasons(const Features::StoreDay::Shared::StoreDaySettlementDto& s) {
    std::string joined;
    if (!s.WaitReasons) {
        return joined;
    }
    for (std::size_t i = 0; i < s.WaitReasons->size(); ++i) {
        if (i > 0) {
            joined += ',';
        }
        joined += (*s.WaitReasons)[i].value_or(std::string());
    }
    return joined;
}

}  // namespace

// Compares for equality, not by bit, so a combination such as ShelfBuilt | Ordered finds no name.
// The returned view points at a string literal and does not expire.
std::string_view TutorialMilestoneName(TutorialMilestone milestone) noexcept {
    for (const auto& entry : MilestoneNames) {
        if (entry.Flag == milestone) {
            return entry.Name;
        }
    }
    return {};
}

// Wall-clock time, which can jump when the system clock is set; it serves when the constructor
// gets no clock.
std::int64_t StoreAnalyticsObserver::UtcNowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// An empty clock is replaced here because Send calls _clock without testing it, and calling an
// empty std::function throws. An empty growth function is kept and tested where it is used.
// _revision starts at -1, so a first commit with revision 0 is accepted.
StoreAnalyticsObserver::StoreAnalyticsObserver(std::shared_ptr<Analytics::IAnalytics> analytics, std::string store,
                                               std::string session, TutorialMilestone baseline,
                                               std::int32_t settledDay, std::int32_t openedDay, Growth growth,
                                               UtcClock clock)
    : _analytics(std::move(analytics)),
      _store(std::move(store)),
      _session(std::move(session)),
      _milestones(baseline),
      _settledDay(settledDay),
      _openedDay(openedDay),
      _growth(std::move(growth)),
      _clock(clock ? std::move(clock) : UtcClock(&StoreAnalyticsObserver::UtcNowMilliseconds)) {}

// Revisions need not be consecutive: after 5, a commit with 9 is taken, while 5 or 4 is ignored.
// Without a front the method returns before any counter moves.
void StoreAnalyticsObserver::Observe(const Networking::Protocol::CommitMessage* commit) {
    if (commit == nullptr || !_analytics || commit->Revision <= _revision) {
        return;
    }
    // Set before the events are handled, since Send reads _revision to stamp them.
    _revision = commit->Revision;
    for (const auto& event : commit->Events) {
        if (!event) {
            continue;
        }
        switch (event->TypeId) {
        case TutorialStateEvent:
            ObserveTutorial(*event);
            break;
        case DayContract::StoreDayOpenedEventTypeId:
            ObserveOpened(*event);
            break;
        case DayContract::StoreDayClosedEventTypeId:
            ObserveClosed(*event);
            break;
        case Features::Orders::Shared::OrdersWireContract::CommitEvent:
            ObserveOrder(*event);
            break;
        default:
            break;
        }
    }
}

// The payload holds the full set of milestones reached, not just the new ones, so the news has to
// be worked out against _milestones.
void StoreAnalyticsObserver::ObserveTutorial(const Networking::Protocol::DomainEventRecord& event) {
    const auto state = Read<Features::Tutorial::Shared::TutorialState>(event);
    if (!state) {
        return;
    }
    // Keeps the bits that are set now and were not known before: with Ordered known and ShelfBuilt
    // | Ordered arriving, only ShelfBuilt remains.
    const std::int32_t fresh = Bits(state->Milestones) & ~Bits(_milestones);
    // A union, so a later state that lacks a flag does not make it count as new again.
    _milestones = _milestones | state->Milestones;
    for (const auto& entry : MilestoneNames) {
        if ((fresh & Bits(entry.Flag)) != 0) {
            Send("tutorial_milestone", {{"milestone", std::string(entry.Name)}, {"scope", std::string("store")}},
                 nullptr);
        }
    }
}

// Reports only a day above the last opened one: from 4, day 5 is sent and a second 5 is dropped.
void StoreAnalyticsObserver::ObserveOpened(const Networking::Protocol::DomainEventRecord& event) {
    const auto opened = Read<Features::StoreDay::Shared::StoreDayOpenedCommitDto>(event);
    if (!opened || opened->State.DayNumber <= _openedDay) {
        return;
    }
    _openedDay = opened->State.DayNumber;
    Send("store_day_opened",
         {{"business_day", opened->State.DayNumber}, {"player_count", opened->State.OpeningPlayerCount}}, nullptr);
}

// Waits for the Completed phase. A settlement seen in another phase leaves _settledDay alone, so
// the same day can still be reported once it completes.
void StoreAnalyticsObserver::ObserveClosed(const Networking::Protocol::DomainEventRecord& event) {
    using Features::StoreDay::Shared::StoreDayPhase;
    const auto closed = Read<Features::StoreDay::Shared::StoreDayClosedCommitDto>(event);
    if (!closed || !closed->State.LastSettlement || closed->State.Phase != StoreDayPhase::Completed ||
        closed->State.LastSettlement->DayNumber <= _settledDay) {
        return;
    }
    const auto& state = closed->State;
    const auto& s = *state.LastSettlement;
    // Raised before sending. Later commits for this day stop at the check above, even if the
    // growth source had nothing to give this time.
    _settledDay = s.DayNumber;
    // For example "store-7:day:3". It contains no revision, and all events of the settlement carry
    // it, so they can be joined on it.
    const std::string settlement = (_store.empty() ? _session : _store) + ":day:" + std::to_string(s.DayNumber);
    const std::int32_t version = 2;

    const std::string coreId = settlement + ":core";
    // Money, level and paid customers come from the settlement; player count, entered customers
    // and losses come from the day state.
    Send("store_day_core",
         {{"event_version", version},
          {"settlement_id", settlement},
          {"business_day", s.DayNumber},
          {"level", s.Level},
          {"player_count", state.OpeningPlayerCount},
          {"revenue_cents", s.RevenueCents},
          {"sold_cost_cents", s.SoldCostCents},
          {"stock_loss_cents", s.StockLossCents},
          {"change_loss_cents", s.ChangeLossCents},
          {"rent_cents", s.RentCents},
          {"electricity_cents", s.ElectricityCents},
          {"wages_cents", s.WagesCents},
          {"loan_payment_cents", s.LoanPaymentCents},
          {"balance_cents", s.ClosingBalanceCents},
          {"paid_customers", s.PaidCustomers},
          {"entered_customers", state.EnteredCustomers},
          {"no_demand_losses", state.NoDemandCandidateLosses},
          {"capacity_losses", state.ActiveLimitLosses},
          {"paused_losses", state.PausedArrivalLosses},
          {"service_score", s.ServiceScore},
          {"gm_affected", state.DevelopmentEndRequested}},
         &coreId);

    const std::string growthId = settlement + ":growth";
    // InvestmentCents is read by position, from 0 for licenses to 5 for challenges. Reordering
    // that list would move amounts to other fields without any error.
    Send("store_day_growth",
         {{"event_version", version},
          {"settlement_id", settlement},
          {"business_day", s.DayNumber},
          {"base_experience", s.BaseExperience},
          {"extra_experience", s.ExtraExperience},
          {"service_experience", s.BonusExperience},
          {"license_investment_cents", Investment(s, 0)},
          {"expansion_investment_cents", Investment(s, 1)},
          {"employee_investment_cents", Investment(s, 2)},
          {"equipment_investment_cents", Investment(s, 3)},
          {"project_investment_cents", Investment(s, 4)},
          {"challenge_investment_cents", Investment(s, 5)},
          {"coupon_saving_cents", s.CouponSavingCents},
          {"permanent_saving_cents", s.PermanentSavingCents},
          {"honor", s.Honor},
          {"wait_reasons_at_settlement", WaitReasons(s)}},
         &growthId);

    // Asked once per reported settlement, at this moment; the project values come from this call,
    // not from the commit.
    const auto growth = _growth ? _growth() : std::nullopt;
    if (!growth) {
        return;
    }
    for (const auto& project : growth->Projects) {
        if (!project.Id.starts_with("tree.")) {
            continue;
        }
        // The project id makes each node's event id distinct within the day, as in
        // "store-7:day:3:tree.root".
        const std::string nodeId = settlement + ":" + project.Id;
        Send("business_node_snapshot",
             {{"event_version", version},
              {"settlement_id", settlement},
              {"business_day", s.DayNumber},
              {"node_id", project.Id},
              {"node_progress", project.Progress},
              {"node_completed", project.Completed},
              {"amount_cents", project.PaidCents}},
             &nodeId);
    }
}

// A commit event can also describe an order already being delivered, so only one with no delivered
// boxes counts as placed.
void StoreAnalyticsObserver::ObserveOrder(const Networking::Protocol::DomainEventRecord& event) {
    const auto commit = Read<Features::Orders::Shared::OrderCommitDto>(event);
    if (!commit || !commit->Order || commit->Order->DeliveredBoxes != 0) {
        return;
    }
    Send("order_placed",
         {{"product_id", commit->Order->ProductId},
          {"box_count", commit->Order->BoxCount},
          {"amount_cents", commit->Order->TotalCostCents}},
         nullptr);
}

void StoreAnalyticsObserver::Send(std::string_view name, AnalyticsFields fields, const std::string* eventId) {
    // Send is public, so it cannot count on the check in Observe.
    if (!_analytics) {
        return;
    }
    // These three overwrite fields of the same name passed by the caller.
    fields.insert_or_assign("store_id", _store);
    fields.insert_or_assign("store_session_id", _session);
    fields.insert_or_assign("commit_revision", _revision);
    auto* critical = Analytics::CriticalSide(_analytics.get());
    // The critical route needs both an id and a front that offers it, and gets the hashed id and a
    // time. Otherwise the event goes out through Track without its id.
    if (eventId != nullptr && critical != nullptr) {
        critical->TrackCritical(name, Crypto::Sha256Hex(std::string_view(*eventId)), _clock(), fields);
        return;
    }
    _analytics->Track(name, fields);
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
