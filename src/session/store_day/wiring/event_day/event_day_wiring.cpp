// Special event days on the host: the authority, its hooks into the store and the plans it adds to the day.

#include "session/store_day/wiring/event_day/event_day_wiring.hpp"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/events/shared/random_event_rules.hpp"
#include "features/social/gm/gm_build_options.hpp"
#include "features/staff/cleaning/server/cleaning_authority.hpp"
#include "features/store_day/shared/store_day_wire_contract.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/plan_composition.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

namespace Events = Features::SpecialEvents::Shared;
namespace Mapping = Networking::Protocol::Mapping;
using Events::SpecialEventPhase;
using Events::SpecialEventWire;
using Features::StoreDay::Shared::StoreDayPhase;
using Features::StoreDay::Shared::StoreDaySnapshotDto;
using Features::StoreDay::Shared::StoreDayWireContract;

// The day-closed or day-opened state an event of the store day carries, none for another event or a bad payload.
template <class Dto>
std::optional<StoreDaySnapshotDto> DayState(const Networking::Protocol::DomainEventRecord& event) {
    std::optional<Dto> dto;
    // Reading can succeed and still leave no value, so the result and the optional are both
    // checked before the state is taken.
    if (!event.Payload || !Mapping::RecordJson::TryRead(*event.Payload, dto) || !dto) {
        return std::nullopt;
    }
    return dto->State;
}

}  // namespace

// What the authority asks of the store, answered from the store-day authority and client at each call.
class SpecialEventsWiring::World final : public Features::SpecialEvents::Server::ISpecialEventWorld {
public:
    // Holds a reference only, so the session has to outlive every World handed to an authority.
    explicit World(StoreDayContext& session) : _session(session) {}

    // Without a store-day authority the store counts as closed, so a missing day never looks open.
    bool IsOpen() const override {
        auto* day = _session.StoreDayAuthority();
        return day != nullptr && day->CaptureSnapshot().Phase == StoreDayPhase::Open;
    }
    bool IsDayFinished() const override {
        // Preparation counts as finished as well as Completed, since the store may already have
        // moved on to preparing the next day. With no store-day authority the answer is false, so
        // a missing store day does not count as an ended one.
        auto* day = _session.StoreDayAuthority();
        if (day == nullptr) {
            return false;
        }
        const auto phase = day->CaptureSnapshot().Phase;
        return phase == StoreDayPhase::Completed || phase == StoreDayPhase::Preparation;
    }
    // 0 stands for no store day, the same "no day" value that ForecastDay gives.
    std::int32_t Day() const override {
        auto* day = _session.StoreDayAuthority();
        return day != nullptr ? day->CaptureSnapshot().DayNumber : 0;
    }
    bool CanControl(std::string_view playerId) const override {
        auto* client = _session.Client();
        // The empty id is refused explicitly, so it cannot match a local player id that is itself
        // still empty.
        return client != nullptr && !playerId.empty() && client->LocalPlayerId() == playerId;
    }

private:
    StoreDayContext& _session;
};

// The replica exists from construction on every device, while _authority stays null until
// ConfigureAuthority runs. That is why the host methods below test _authority first and fall back
// to a neutral answer such as 0, none or the unchanged plan.
SpecialEventsWiring::SpecialEventsWiring(StoreDayContext& session)
    : _session(session), _replica(Features::SpecialEvents::Client::SpecialEventReplica::Create()) {}

// The session unbinds the scene before it goes; here only the frame subscriptions are let go (the session's other
// parts may already be gone).
SpecialEventsWiring::~SpecialEventsWiring() {
    _presentation.Reset();
}

// ---- host ---------------------------------------------------------------------------------------------------------

void SpecialEventsWiring::ConfigureAuthority() {
    const auto& balance = _session.StoreBalance();
    // The schedule is checked here, so a day's forecast can never fail on it later.
    SpecialEventWire::ValidateSchedule(&balance.SpecialEventSchedule);
    // World reads the store at each call, so the authority sees the current phase and day and not
    // those at setup. The hooks installed below capture this wiring by pointer and are valid only
    // while it lives.
    _authority = std::make_unique<Features::SpecialEvents::Server::SpecialEventAuthority>(
        _session.AuthorityServer(), std::make_shared<World>(_session), &balance.SpecialEvents,
        Features::Social::Gm::BuildAllowsDevelopmentActions());
    _authority->Schedule = balance.SpecialEventSchedule;
    // The list is rebuilt at each call, so a product that becomes orderable or stops being so is
    // reflected the next time the authority asks.
    _authority->EligibleProducts = [this] {
        std::vector<std::string> ids;
        for (const auto& product : _session.Products()->Products()) {
            if (_session.Services().MayOrder(product->ProductId())) {
                ids.push_back(product->ProductId());
            }
        }
        return std::optional(std::move(ids));
    };
    // Gives 0 when there is no store day or its phase has nothing to forecast; see ForecastDay for
    // the cases.
    _authority->ForecastDay = [this] {
        auto* day = _session.StoreDayAuthority();
        return day != nullptr ? ForecastDay(day->CaptureSnapshot()) : 0;
    };
    // Orders may be absent, and then no quote hook is set. The hook quotes through the same static
    // function as ClientMarketQuote, so host and devices agree on a price once their states match.
    if (auto* orders = _session.OrdersAuthority()) {
        orders->QuoteMarketPurchase = [this](std::string_view productId, std::int64_t amount) {
            auto* day = _session.StoreDayAuthority();
            if (!_authority || day == nullptr) {
                return amount;
            }
            return SpecialMarketQuote(_authority->Capture(), day->CaptureSnapshot(), productId, amount);
        };
    }
    // The customers part must exist by now, as it is used without a check here and for the tick
    // below. Its three hooks ask by day through AuthoritySpecialRule, so they can answer from the
    // forecast before the day opens; litter and tips need the running event.
    auto& customers = _session.Customers()->Runtime();
    customers.SpecialEventKey = [this](std::int32_t day) -> std::optional<std::string> {
        const auto rule = AuthoritySpecialRule(day);
        // A rule without a business effect counts as no event here. The answer is then an empty
        // key inside a filled optional, not an empty optional.
        return rule && SpecialEventWire::Business(&*rule) ? rule->EventId : std::string();
    };
    customers.SpecialTrafficPercent = [this](std::int32_t day) {
        const auto rule = AuthoritySpecialRule(day);
        const auto business = rule ? SpecialEventWire::Business(&*rule) : std::nullopt;
        return business ? business->TrafficBonusPercent : 0;
    };
    // Gives the customers a rule table with the event's thief waves worked in, or the table they
    // passed when there is nothing to add.
    customers.SpecialEventRules =
        [this](const std::shared_ptr<const Features::Customers::Server::RandomEventRules>& rules,
               std::int32_t day) -> std::shared_ptr<const Features::Customers::Server::RandomEventRules> {
        const auto rule = AuthoritySpecialRule(day);
        const auto business = rule ? SpecialEventWire::Business(&*rule) : std::nullopt;
        // Only the concrete random-event table can build thief waves; for another implementation
        // the cast gives null and the rules go back unchanged.
        const auto* table = dynamic_cast<const Features::RandomEvents::Shared::RandomEventRules*>(rules.get());
        if (!business || business->ThiefMaximum <= 0 || table == nullptr) {
            return rules;
        }
        // WithThiefWave may refuse the event's numbers. The day then runs on its ordinary rules,
        // and the new table is a separate object, so the shared one is not altered.
        try {
            return std::make_shared<Features::RandomEvents::Shared::RandomEventRules>(table->WithThiefWave(
                business->ThiefMaximum, business->ThiefStartMilliseconds, business->ThiefEndMilliseconds,
                business->ThiefIntervalMilliseconds, business->ThiefWaveSizes.value_or(std::vector<std::int32_t>{}),
                business->ThiefMemberIntervalMilliseconds));
        } catch (const Foundation::Error& error) {
            Warn("thief waves left out", error.what());
            return rules;
        }
    };
    auto& services = _session.Services();
    // The running event's litter: its chance for every customer and its drop interval (0 without one).
    if (auto* cleaning = services.LitterAuthority) {
        // Litter follows the running event and not a day number, so a forecast alone has no effect
        // on it.
        cleaning->EventChancePercent = [this] {
            const auto business = ActiveSpecialBusiness();
            return business ? business->LitterChancePercent : 0;
        };
        cleaning->EventIntervalMilliseconds = [this] {
            const auto business = ActiveSpecialBusiness();
            return business ? business->LitterIntervalMilliseconds : 0;
        };
    }
    // The tip takes two steps: this hook works out the amount, and PlanCheckoutTip turns an amount
    // into a plan that books it.
    services.CheckoutTipCents = [this](std::int64_t total) { return SpecialCheckoutTip(total); };
    services.PlanCheckoutTip = [this](std::string_view stationId, std::int64_t tip) {
        return PlanCheckoutTip(stationId, tip);
    };
    services.DayTipCents = [this](std::int32_t day) { return DayTipCents(day); };
    // The authority advances by simulated milliseconds, not by rendered frames. The subscription
    // lives in _tick, and clearing that in Dispose stops the steps.
    _tick = _session.Customers()->SimulationTicked().Subscribe([this](std::int32_t milliseconds) {
        if (_authority) {
            _authority->Tick(milliseconds);
        }
    });
}

void SpecialEventsWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    // Without an authority there is nothing to save, so no section is registered, although
    // SaveSectionTypeIds names the type either way.
    if (_authority) {
        _authority->RegisterSave(registry);
    }
}

std::vector<std::uint16_t> SpecialEventsWiring::SaveSectionTypeIds() const { return {SpecialEventWire::Save}; }

namespace {

// Keeps two cases apart: a checkpoint without the section gives none, which is a valid state,
// while a section that is there but cannot be read throws.
std::optional<Events::SpecialEventSave> SavedEvents(const StoreCheckpointState& checkpoint) {
    const auto* section = checkpoint.FindOptional(SpecialEventWire::Save);
    if (section == nullptr) {
        return std::nullopt;
    }
    std::optional<Events::SpecialEventSave> save;
    if (!Mapping::RecordJson::TryRead(section->Payload, save) || !save) {
        throw Foundation::ArgumentError("Invalid event save.", "checkpoint");
    }
    return save;
}

}  // namespace

void SpecialEventsWiring::ValidateSavedState(const StoreCheckpointState& checkpoint) {
    // Read before the authority is looked at, so an unreadable section is refused even where no
    // authority was configured.
    const auto save = SavedEvents(checkpoint);
    if (_authority) {
        _authority->ValidateSave(save);
    }
}

void SpecialEventsWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    if (_authority) {
        // The authority also gets the call when the section is missing, with an empty optional, so
        // it decides what a save without events means.
        _authority->RestoreBeforeActivation(SavedEvents(checkpoint));
    }
}

// Answers for one given day. With a forecast for day 7 and TipDay at 6, asking for 7 gives the
// forecast's rule and asking for 8 gives none.
std::optional<SpecialEventsWiring::Rule> SpecialEventsWiring::AuthoritySpecialRule(std::int32_t day) const {
    if (!_authority) {
        return std::nullopt;
    }
    const auto state = _authority->Capture();
    if (state.Phase == SpecialEventPhase::Active && state.Day == day) {
        return state.Rules;
    }
    // Once TipDay equals the forecast's day, that forecast no longer counts. Without this test a
    // day whose event is no longer active would get its effects back from the old forecast.
    if (state.Forecast && state.Forecast->Day == day && state.TipDay != day) {
        return state.Forecast->Rules;
    }
    return std::nullopt;
}

std::optional<SpecialEventsWiring::Business> SpecialEventsWiring::ActiveSpecialBusiness() const {
    if (!_authority) {
        return std::nullopt;
    }
    const auto state = _authority->Capture();
    // Takes no day, unlike AuthoritySpecialRule: the phase alone decides, so a forecast event
    // yields nothing here.
    if (state.Phase != SpecialEventPhase::Active || !state.Rules) {
        return std::nullopt;
    }
    return SpecialEventWire::Business(&*state.Rules);
}

std::int64_t SpecialEventsWiring::SpecialCheckoutTip(std::int64_t netCents) const {
    const auto business = ActiveSpecialBusiness();
    try {
        // Without a business effect the percentage is 0, so one path serves ordinary and event
        // days alike.
        return Events::SpecialEventPrices::Tip(netCents, business ? business->TipPercent : 0);
    } catch (const Foundation::Error&) {
        return 0;  // a basket beyond any real total earns no tip rather than stopping the sale
    }
}

std::optional<SpecialEventsWiring::Plan> SpecialEventsWiring::PlanCheckoutTip(std::string_view stationId,
                                                                              std::int64_t tipCents) {
    // A tip of 0, which SpecialCheckoutTip gives without an event, stops here, so ordinary sales
    // add no plan.
    if (!_authority || tipCents < 1) {
        return std::nullopt;
    }
    // A station id the pop-up record cannot carry still books the tip, without the pop-up.
    std::optional<std::string> station;
    if (SpecialEventWire::Id(stationId)) {
        station = std::string(stationId);
    }
    try {
        // A refusal costs only the tip: the caller gets none instead of an exception.
        return _authority->PlanTip(tipCents, station);
    } catch (const Foundation::Error& error) {
        Warn("a checkout tip left out of the ledger", error.what());
        return std::nullopt;
    }
}

std::int64_t SpecialEventsWiring::DayTipCents(std::int32_t day) const {
    if (!_authority) {
        return 0;
    }
    const auto state = _authority->Capture();
    // The state holds the tips of a single day. With TipDay 5 and TipCents 320, day 5 gives 320
    // and day 4 gives 0.
    return state.TipDay == day ? state.TipCents : 0;
}

std::int32_t SpecialEventsWiring::ForecastDay(const StoreDaySnapshotDto& day) {
    switch (day.Phase) {
        case StoreDayPhase::Completed:
            // Day 6 completed gives 7. The largest day number has no successor, so it gives 0
            // rather than overflowing the signed addition.
            return day.DayNumber < std::numeric_limits<std::int32_t>::max() ? day.DayNumber + 1 : 0;
        case StoreDayPhase::Preparation:
            // A store still at day 0 is preparing day 1, so 0 gives 1 and 4 stays 4.
            return std::max(day.DayNumber, 1);
        default:
            return 0;
    }
}

std::int64_t SpecialEventsWiring::SpecialMarketQuote(const State& state, const StoreDaySnapshotDto& day,
                                                     std::string_view productId, std::int64_t amount) {
    try {
        // During preparation the event is not running yet, so its prices come from the forecast.
        // The day is raised to at least 1 just as in ForecastDay; without that, a store at day 0
        // would miss its own forecast for day 1.
        if (day.Phase == StoreDayPhase::Preparation && state.Forecast &&
            state.Forecast->Day == std::max(day.DayNumber, 1)) {
            // A forecast of an ordinary day has no rules, and the price function is then given a
            // null pointer.
            const auto* rules = state.Forecast->Rules ? &*state.Forecast->Rules : nullptr;
            return Events::SpecialEventPrices::Purchase(rules, &state.Forecast->Products, productId, amount);
        }
        // Both the phase and the day must match, so an event still active from another day does
        // not change prices.
        if (state.Phase == SpecialEventPhase::Active && state.Day == day.DayNumber) {
            const auto* rules = state.Rules ? &*state.Rules : nullptr;
            return Events::SpecialEventPrices::Purchase(rules, &state.Products, productId, amount);
        }
    } catch (const Foundation::Error&) {
        // An amount no event price can be computed for keeps its plain price.
    }
    return amount;
}

std::int64_t SpecialEventsWiring::ClientMarketQuote(std::string_view productId, std::int64_t amount) const {
    const auto& day = _session.Replica();
    // Until the store-day replica exists the plain amount is shown.
    return day ? SpecialMarketQuote(_replica->Capture(), day->Capture(), productId, amount) : amount;
}

std::string SpecialEventsWiring::SpecialForecastText(const std::optional<Forecast>& forecast) const {
    std::string text;
    WriteSpecialForecastText(forecast, text);
    return text;
}

// Empties and refills the caller's string on every path, so nothing of an earlier, longer text
// remains.
void SpecialEventsWiring::WriteSpecialForecastText(const std::optional<Forecast>& forecast, std::string& text) const {
    if (!forecast) {
        text.assign(NoForecastText);
        return;
    }
    if (!forecast->Rules) {
        text.assign(OrdinaryDayText);
        return;
    }
    const auto& rule = *forecast->Rules;
    text.assign("明日 · ");
    // A rule without a display name is shown by its event id, so the line names something.
    text += rule.DisplayName.empty() ? rule.EventId : rule.DisplayName;
    text += "\n";
    text += rule.Description;
    if (!forecast->Products.empty()) {
        text += "\n";
        for (std::size_t i = 0; i < forecast->Products.size(); ++i) {
            const auto& id = forecast->Products[i];
            // Declared inside the loop, so a failed lookup cannot show the name of the product
            // before it.
            std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
            if (i > 0) {
                text += "、";
            }
            // A product that is unknown or has no name appears as its id, so the list keeps its
            // length and order.
            text += _session.Products()->TryGet(id, product) && product && !product->DisplayName().empty()
                        ? product->DisplayName()
                        : id;
        }
    }
}

// The addition comes as a function and not as a finished plan, so that a throw while making it is
// caught here too, along with one from combining.
SpecialEventsWiring::Plan SpecialEventsWiring::Combine(const Plan& plan, std::string_view what,
                                                       const std::function<Plan()>& addition) {
    try {
        return CombinePlans(plan, addition());
    } catch (const std::exception& error) {
        // The day goes on without its event; the store's own plan is never refused for it.
        Warn(what, error.what());
        return plan;
    }
}

std::optional<SpecialEventsWiring::Plan> SpecialEventsWiring::Augment(const Plan& plan, PlanEventDigest&) {
    const auto& events = plan.Events();
    // Looks at type ids alone and decodes no payload, so the many plans that neither open nor
    // close a day are passed over cheaply.
    if (!_authority || !plan.Accepted() || std::none_of(events.begin(), events.end(), [](const auto& event) {
            return event.TypeId == StoreDayWireContract::StoreDayClosedEventTypeId ||
                   event.TypeId == StoreDayWireContract::StoreDayOpenedEventTypeId;
        })) {
        return std::nullopt;
    }
    return AugmentPlan(plan);
}

SpecialEventsWiring::Plan SpecialEventsWiring::AugmentPlan(const Plan& plan) {
    // Repeats the checks of Augment because this method can be called directly. A refused plan
    // comes back as it is, without an event added.
    if (!_authority || !plan.Accepted()) {
        return plan;
    }
    for (const auto& event : plan.Events()) {
        if (event.TypeId == StoreDayWireContract::StoreDayClosedEventTypeId) {
            // The state is taken from the event in the plan, not from the store-day authority, so
            // the forecast follows the day this plan closes.
            const auto state = DayState<Features::StoreDay::Shared::StoreDayClosedCommitDto>(event);
            // A close whose state is unreadable or not Completed does not end the search; the loop
            // goes on to the next event.
            if (state && state->Phase == StoreDayPhase::Completed) {
                // The phase is Completed here, so closing day 3 asks for a forecast of day 4.
                const auto tomorrow = ForecastDay(*state);
                return Combine(plan, "tomorrow's forecast left out",
                               [&] { return _authority->PlanForecast(tomorrow, false); });
            }
        } else if (event.TypeId == StoreDayWireContract::StoreDayOpenedEventTypeId) {
            const auto state = DayState<Features::StoreDay::Shared::StoreDayOpenedCommitDto>(event);
            if (state) {
                // Uses the day number from the opening event, so the authority opens the event for
                // exactly the day being opened.
                return Combine(plan, "the day's event left out",
                               [&] { return _authority->PlanOpen(state->DayNumber); });
            }
        }
    }
    return plan;
}

void SpecialEventsWiring::Warn(std::string_view what, std::string_view message) {
    // One flag covers every kind of failure: after the first message later ones stay silent, even
    // when their cause differs.
    if (_warned) {
        return;
    }
    _warned = true;
    _session.LogWarning("Special events: " + std::string(what) + ": " + std::string(message));
}

void SpecialEventsWiring::Dispose() {
    // The tick goes first, so the authority takes no further steps while the scene is unbound. The
    // authority itself is kept until destruction.
    _tick = {};
    UnbindScene();
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
