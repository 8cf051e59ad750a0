// The customer day's clock, arrivals, admissions, closing, extra customers, departures and settlement.

#include "features/customers/day/customer_day_authority_runtime.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "features/customers/day/customer_authority_planner.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

namespace {

constexpr std::int64_t MaximumInt = std::numeric_limits<std::int32_t>::max();
constexpr std::size_t MaximumProductHistory = 512;

std::int32_t Checked32(std::int64_t value) {
    if (value > MaximumInt || value < std::numeric_limits<std::int32_t>::min()) {
        throw Foundation::OverflowError();
    }
    return static_cast<std::int32_t>(value);
}

// PlanIndex equals the position in the schedule, and active customers are tracked by it. Callers
// insert at _nextArrivalIndex, so entries already handled keep their numbers.
void Renumber(std::vector<CustomerArrivalPlanEntry>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].PlanIndex = static_cast<std::int32_t>(i);
    }
}

}  // namespace

CustomerDayAuthorityRuntime::CustomerDayAuthorityRuntime(std::shared_ptr<Shared::CustomerBalanceCatalog> catalog,
                                                         std::shared_ptr<ICustomerDemandCandidateSource> demandSource,
                                                         std::shared_ptr<const RandomEventRules> eventRules)
    : _eventRules(std::move(eventRules)), _catalog(std::move(catalog)), _demandSource(std::move(demandSource)) {
    // The checks read the members because the parameters have been moved from and are empty by
    // now. eventRules may be null: then no first thief is introduced and summoning is refused.
    if (!_catalog) {
        throw Foundation::ArgumentNullError("catalog");
    }
    if (!_demandSource) {
        throw Foundation::ArgumentNullError("demandSource");
    }
    _reputationScore = _catalog->Data().ReputationNeutralScore;
}

// ProcessedArrivals is the next plan index, so it counts losses as well as entries: of 10 handled
// arrivals, 7 may have entered, 2 met the active limit and 1 a pause.
CustomerDayStatistics CustomerDayAuthorityRuntime::Statistics() const {
    CustomerDayStatistics statistics;
    statistics.State = _state;
    statistics.ElapsedMilliseconds = _elapsedMilliseconds;
    statistics.PlannedArrivals = _schedule ? _schedule->PlannedCustomerCount() : 0;
    statistics.ProcessedArrivals = _nextArrivalIndex;
    statistics.EnteredCustomers = _enteredCustomers;
    statistics.ActiveLimitLosses = _activeLimitLosses;
    statistics.NoDemandCandidateLosses = _noDemandCandidateLosses;
    statistics.ActiveCustomers = static_cast<std::int32_t>(_activePlanIndices.size());
    statistics.DepartedCustomers = _departedCustomers;
    statistics.PausedArrivalLosses = _pausedArrivalLosses;
    statistics.OnboardingSuppressedArrivalLosses = _onboardingSuppressedArrivalLosses;
    return statistics;
}

std::int32_t CustomerDayAuthorityRuntime::DayDurationMilliseconds() const {
    // The product is formed in 64 bits: 600 s gives 600000 ms, while durations above 2147483 s no
    // longer fit 32 bits and throw.
    return Checked32(static_cast<std::int64_t>(_catalog->BusinessDayDurationSeconds()) * 1000);
}

// Scales each side of the neutral score by its own width. With neutral 50 and a maximum of 20
// percent, score 75 gives 1 + 25/50 * 0.2 = 1.1 and score 25 gives 0.9.
double CustomerDayAuthorityRuntime::ReputationTrafficMultiplier(std::int32_t score) {
    const auto& data = _catalog->Data();
    const double neutral = data.ReputationNeutralScore;
    const double span = score < data.ReputationNeutralScore ? neutral : 100.0 - neutral;
    // A neutral score of 100 leaves no room above it; the early return avoids dividing by zero.
    if (span == 0.0) {
        return 1.0;
    }
    return 1.0 + (score - neutral) / span * data.ReputationMaximumTrafficPercent / 100.0;
}

// Replaces the state of the day with the prepared one. The checks come before the first
// assignment, so a refused call leaves the current day as it was. _reputationScore and
// _lastQualityDay are kept, because they run on from day to day.
void CustomerDayAuthorityRuntime::OpenPreparedDay(
    const std::shared_ptr<const StoreDay::Server::IPreparedCustomerDay>& prepared) {
    if (!prepared) {
        throw Foundation::ArgumentNullError("prepared");
    }
    if (_state == CustomerBusinessDayState::Open || _state == CustomerBusinessDayState::Closing) {
        throw Foundation::InvalidOperationError("The current customer day has not completed.");
    }
    const auto* day = dynamic_cast<const PreparedCustomerDay*>(prepared.get());
    if (!day) {
        throw Foundation::InvalidOperationError("The prepared day was not planned by the customer day.");
    }
    _schedule = day->Schedule;
    _knownDemand = day->Candidates;
    _categoryDays = day->CategoryDays;
    _assortmentTrafficVersion = 1;
    _trafficProductTypes = static_cast<std::int32_t>(day->Candidates.size());
    _trafficRefreshMilliseconds = 0;
    _trafficVariationPercent = day->VariationPercent;
    _trafficBusinessDay = day->BusinessDay;
    _trafficSpecialEventKey = day->SpecialEventKey;
    _promotionCustomers = day->PromotionCustomers;

    _hasNaturalCustomerArrivedThisDay = false;
    _enteredCustomers = _activeLimitLosses = _noDemandCandidateLosses = _departedCustomers = 0;
    _pausedArrivalLosses = _onboardingSuppressedArrivalLosses = 0;
    _nextArrivalIndex = 0;
    _elapsedMilliseconds = 0;
    _activePlanIndices.clear();
    _soldCategories.clear();
    _admissionsPaused = false;
    _guaranteedFirstThiefIndex.reset();

    // The state changes before the event is raised, so handlers already see an open day with its
    // counters at zero.
    _state = CustomerBusinessDayState::Open;
    _dayOpened.Raise(*_schedule);
}

void CustomerDayAuthorityRuntime::OpenDay(std::int32_t, std::int32_t, std::int32_t variationPercent,
                                          std::uint64_t daySeed) {
    OpenPreparedDay(PrepareDay(variationPercent, daySeed, 1));
}

// Brings the day up to the given time. Repeating the same time is allowed, an earlier one throws,
// and a day that is not open ignores the call. Whether arrivals are lost to a pause depends on
// this argument, not on the flag that SetAdmissionsPaused keeps.
void CustomerDayAuthorityRuntime::AdvanceSimulationTo(std::int32_t elapsedMilliseconds, bool admissionsPausedForStep) {
    if (elapsedMilliseconds < 0) {
        throw Foundation::ArgumentOutOfRangeError("elapsedMilliseconds", elapsedMilliseconds,
                                                  "Elapsed time cannot be negative.");
    }
    if (_state != CustomerBusinessDayState::Open) {
        return;
    }
    if (elapsedMilliseconds < _elapsedMilliseconds) {
        throw Foundation::InvalidOperationError("Customer business day time cannot move backwards.");
    }
    const std::int32_t day = DayDurationMilliseconds();
    const std::int32_t refresh = Checked32(static_cast<std::int64_t>(_catalog->Data().TrafficRefreshSeconds) * 1000);
    const std::int32_t target = std::min(elapsedMilliseconds, day);

    // With a refresh of 60000 ms, a first step to 150000 ms stops at 60000 and 120000 and leaves
    // the last 30000 ms to the calls below. A refresh of zero would not move forward, hence the
    // check.
    while (_assortmentTrafficVersion == 1 && refresh > 0) {
        const std::int64_t at = static_cast<std::int64_t>(_trafficRefreshMilliseconds) + refresh;
        if (at > target || at >= day) {
            break;
        }
        const auto point = static_cast<std::int32_t>(at);
        // Arrivals due by the refresh point are settled first, under the traffic that held until
        // then; the refresh follows once the clock stands at that point.
        ProcessDueArrivals(point, admissionsPausedForStep);
        _elapsedMilliseconds = point;
        RefreshAssortmentTraffic(point);
        _trafficRefreshMilliseconds = point;
        TryIntroduceFirstNaturalThief(admissionsPausedForStep);
    }
    ProcessDueArrivals(target, admissionsPausedForStep);
    _elapsedMilliseconds = target;
    if (target < day) {
        TryIntroduceFirstNaturalThief(admissionsPausedForStep);
    }
    if (_elapsedMilliseconds >= day) {
        _admissionsPaused = false;
        _state = _activePlanIndices.empty() ? CustomerBusinessDayState::Completed : CustomerBusinessDayState::Closing;
    }
}

// Handles entries from _nextArrivalIndex whose time is at or before the limit. The entries must be
// sorted by time, since the first one not yet due ends the loop.
void CustomerDayAuthorityRuntime::ProcessDueArrivals(std::int32_t through, bool paused) {
    while (_schedule && _nextArrivalIndex < _schedule->PlannedCustomerCount() &&
           _schedule->Entries()[static_cast<std::size_t>(_nextArrivalIndex)].ScheduledTimeMilliseconds <= through) {
        // A copy, because InstallEntries below builds a new schedule and a reference into the old
        // entries would dangle.
        CustomerArrivalPlanEntry entry = _schedule->Entries()[static_cast<std::size_t>(_nextArrivalIndex)];
        if (entry.RandomEventId == ThiefEventId &&
            (_guaranteedFirstThiefIndex || (NeedsFirstNaturalThief && NeedsFirstNaturalThief()))) {
            // The first thief of the store comes on its own; a planned one comes as an ordinary customer.
            entry.RandomEventId.clear();
            // The cleared event is also written back to the schedule, since
            // MarkNaturalCustomerArrived later reads it there to tell ordinary customers from
            // event visitors.
            auto entries = _schedule->Entries();
            entries[static_cast<std::size_t>(_nextArrivalIndex)] = entry;
            InstallEntries(std::move(entries));
        }
        if (paused) {
            ++_pausedArrivalLosses;
        } else if (entry.RandomEventId.empty() || !CanAdmitNaturalEvent || CanAdmitNaturalEvent(entry)) {
            Admit(entry, false);
        } else {
            ++_onboardingSuppressedArrivalLosses;
            _arrivalProcessed.Raise(CustomerArrivalResult{entry, CustomerArrivalDisposition::OnboardingProtection, {}});
        }
        ++_nextArrivalIndex;
    }
}

bool CustomerDayAuthorityRuntime::IsStoreFull() const {
    // A configured limit of zero or less still lets one customer in.
    return static_cast<std::int64_t>(_activePlanIndices.size()) >= std::max(1, _catalog->Data().MaxActiveCustomers);
}

void CustomerDayAuthorityRuntime::Report(std::string_view message) const {
    if (Warning) {
        Warning(message);
    }
}

// Turns one arrival into an active customer or a counted loss; the caller moves _nextArrivalIndex.
// An introduced thief is passed as guaranteed and gets a bare plan when none can be generated, but
// the store limit holds for both kinds.
void CustomerDayAuthorityRuntime::Admit(const CustomerArrivalPlanEntry& entry, bool guaranteed) {
    if (IsStoreFull()) {
        // The store holds as many customers as it may: the arrival is lost to the active limit.
        ++_activeLimitLosses;
        _arrivalProcessed.Raise(CustomerArrivalResult{entry, CustomerArrivalDisposition::ActiveLimit, {}});
        return;
    }
    const auto fresh = CaptureSource();
    // Keyed by product id, so a product offered now replaces its older record and _knownDemand
    // comes out in id order without duplicates.
    std::map<std::string, CustomerDemandCandidate, Foundation::Text::Utf16OrdinalLess> merged;
    for (const auto& candidate : fresh) {
        merged.insert_or_assign(candidate.ProductId, candidate);
    }
    // The day's product history keeps every product offered now and as many earlier ones as its budget allows.
    std::size_t dropped = 0;
    for (const auto& known : _knownDemand) {
        if (merged.contains(known.ProductId)) {
            continue;
        }
        // With 500 products on offer and 30 other earlier ones, 12 are kept and 18 dropped.
        // RecordCompletedSale looks categories up in this history, so a dropped product can no
        // longer establish its category.
        if (merged.size() >= MaximumProductHistory) {
            ++dropped;
            continue;
        }
        merged.emplace(known.ProductId, known);
    }
    if (dropped != 0) {
        Report("Daily customer product history exceeds the technical budget; " + std::to_string(dropped) +
               " earlier products dropped.");
    }
    _knownDemand.clear();
    for (auto& [id, candidate] : merged) {
        _knownDemand.push_back(std::move(candidate));
    }

    const std::vector<std::optional<CustomerDemandCandidate>> offered(fresh.begin(), fresh.end());
    GeneratedCustomerPlan plan;
    const auto purpose = entry.RandomEventId.empty() ? CustomerPlanPurpose::Natural : CustomerPlanPurpose::Theft;
    if (!CustomerAuthorityPlanner::TryGenerateCustomer(*_catalog, entry.CustomerSeed, offered, plan, purpose,
                                                       Hook(DurableIntentBonusPercent),
                                                       Hook(AssociatedPurchasePercent))) {
        if (!guaranteed) {
            ++_noDemandCandidateLosses;
            _arrivalProcessed.Raise(CustomerArrivalResult{entry, CustomerArrivalDisposition::NoDemandCandidates, {}});
            return;
        }
        plan = BareThiefPlan(entry);
    }
    if (!_activePlanIndices.insert(entry.PlanIndex).second) {
        throw Foundation::InvalidOperationError("A customer arrival was processed more than once.");
    }
    ++_enteredCustomers;
    _arrivalProcessed.Raise(CustomerArrivalResult{entry, CustomerArrivalDisposition::Entered, std::move(plan)});
}

GeneratedCustomerPlan CustomerDayAuthorityRuntime::BareThiefPlan(const CustomerArrivalPlanEntry& entry) const {
    if (!_eventRules) {
        throw Foundation::InvalidOperationError("Random event visitors require event rules.");
    }
    GeneratedCustomerPlan plan;
    plan.CustomerSeed = entry.CustomerSeed;
    plan.Archetype = CustomerArchetype::Frugal;
    plan.WalkSpeedMillimetersPerSecond = _eventRules->GetThief(entry.RandomEventId).WalkSpeedMillimetersPerSecond;
    return plan;
}

void CustomerDayAuthorityRuntime::InstallEntries(std::vector<CustomerArrivalPlanEntry> entries) {
    // The day seed is read before emplace destroys the old schedule, and must survive because
    // seeds of extra arrivals derive from it. entries is held by value, so it does not point into
    // the schedule being replaced.
    _schedule.emplace(_schedule ? _schedule->DaySeed() : 0, std::move(entries));
}

// Introduces at most one thief a day, at the current time. When a condition is not met nothing
// changes, so a later step can try again, for example once a customer has left a full store.
// Running after the due arrivals keeps the entries in time order.
void CustomerDayAuthorityRuntime::TryIntroduceFirstNaturalThief(bool paused) {
    if (paused || _guaranteedFirstThiefIndex || IsStoreFull() || !NeedsFirstNaturalThief || !NeedsFirstNaturalThief() ||
        !_eventRules || !_schedule || !_eventRules->CanOccurOnDay(ThiefEventId, _trafficBusinessDay)) {
        return;
    }
    const RandomEventDefinition definition = _eventRules->Get(ThiefEventId);
    const std::int32_t maximum = _catalog->Data().MaximumDailyPlan;
    if (!definition.Enabled || _elapsedMilliseconds < definition.StartMilliseconds || _nextArrivalIndex >= maximum) {
        return;
    }
    const auto index = static_cast<std::uint64_t>(_nextArrivalIndex);
    // The index plus one is used so that index 0 also mixes the constant into the day seed. The
    // unsigned product wraps modulo 2^64 by definition.
    const CustomerArrivalPlanEntry entry{_nextArrivalIndex, CustomerTrafficPhase::Normal, _elapsedMilliseconds,
                                         _schedule->DaySeed() ^ ((index + 1) * EventSeedGamma), ThiefEventId, false};
    if (CanAdmitNaturalEvent && !CanAdmitNaturalEvent(entry)) {
        return;
    }
    auto entries = _schedule->Entries();
    const auto position = static_cast<std::size_t>(_nextArrivalIndex);
    // Below the daily maximum the planned arrivals stay and shift by one. At the maximum the next
    // planned arrival gives up its place; position is then inside the entries, as
    // _nextArrivalIndex is below the maximum.
    if (static_cast<std::int32_t>(entries.size()) < maximum) {
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(position), entry);
    } else {
        entries[position] = entry;
    }
    Renumber(entries);
    InstallEntries(std::move(entries));
    _guaranteedFirstThiefIndex = _nextArrivalIndex;
    Admit(entry, true);
    ++_nextArrivalIndex;
}

// Ends the open day early. Arrivals not yet handled no longer come, because AdvanceSimulationTo
// ignores a day that is not open.
bool CustomerDayAuthorityRuntime::CloseDay() {
    if (_state != CustomerBusinessDayState::Open) {
        return false;
    }
    _admissionsPaused = false;
    _state = _activePlanIndices.empty() ? CustomerBusinessDayState::Completed : CustomerBusinessDayState::Closing;
    return true;
}

void CustomerDayAuthorityRuntime::SetAdmissionsPaused(bool paused) {
    if (_state != CustomerBusinessDayState::Open) {
        throw Foundation::InvalidOperationError("Admissions can change only during the current open day.");
    }
    _admissionsPaused = paused;
}

// Turns pending visitors whose event may not occur on this day into ordinary arrivals with the
// same time and seed. Entries before _nextArrivalIndex are left alone, since they have already
// been handled.
void CustomerDayAuthorityRuntime::SuppressIneligiblePendingEvents(std::int32_t businessDay) {
    if (!_schedule || businessDay < 1 || !_eventRules) {
        return;
    }
    auto entries = _schedule->Entries();
    for (std::size_t i = static_cast<std::size_t>(std::max(0, _nextArrivalIndex)); i < entries.size(); ++i) {
        if (!entries[i].RandomEventId.empty() && !_eventRules->CanOccurOnDay(entries[i].RandomEventId, businessDay)) {
            entries[i].RandomEventId.clear();
        }
    }
    InstallEntries(std::move(entries));
}

void CustomerDayAuthorityRuntime::MarkNaturalCustomerArrived(std::int32_t planIndex) {
    if (_hasNaturalCustomerArrivedThisDay || planIndex < 0 || !_schedule ||
        planIndex >= _schedule->PlannedCustomerCount() || !_activePlanIndices.contains(planIndex)) {
        return;
    }
    const auto& entry = _schedule->Entries()[static_cast<std::size_t>(planIndex)];
    if (!entry.Recruited && entry.RandomEventId.empty()) {
        _hasNaturalCustomerArrivedThisDay = true;
    }
}

bool CustomerDayAuthorityRuntime::MarkCustomerDeparted(std::int32_t planIndex) {
    // erase returns 0 for an index that is not in the store, so a departure reported twice is
    // counted once.
    if (_activePlanIndices.erase(planIndex) == 0) {
        return false;
    }
    ++_departedCustomers;
    if (_state == CustomerBusinessDayState::Closing && _activePlanIndices.empty()) {
        _state = CustomerBusinessDayState::Completed;
    }
    return true;
}

// Collects the categories that PrepareServiceDay starts counting. The lookup uses _knownDemand and
// not the current offer, so a product taken off sale in the meantime can still count.
void CustomerDayAuthorityRuntime::RecordCompletedSale(const Shared::CustomerEntityStateDto& customer) {
    if (customer.Outcome != Shared::CustomerShoppingOutcome::Purchased ||
        customer.CheckoutStage != Shared::CustomerCheckoutStage::Completed) {
        throw Foundation::ArgumentError("Only a completed sale can establish category demand.", "customer");
    }
    for (const auto& item : customer.Items) {
        for (const auto& known : _knownDemand) {
            if (known.ProductId == item.ProductId && !Foundation::Text::IsNullOrWhiteSpace(known.CategoryId)) {
                _soldCategories.insert(known.CategoryId);
            }
        }
    }
}

// Computes the settlement without changing the runtime; CommitServiceDay applies it. The store
// must be empty, and no more customers may be rated than have departed. For the day already
// settled it returns the present score and categories; an earlier day throws.
PreparedCustomerServiceDay CustomerDayAuthorityRuntime::PrepareServiceDay(
    std::int32_t dayNumber, const Shared::CustomerQualitySummaryDto& quality) {
    const std::int64_t rated = static_cast<std::int64_t>(quality.SatisfiedCustomers) + quality.NeutralCustomers +
                               quality.DissatisfiedCustomers;
    // The three groups must add up to the evaluated count, and a rated customer gives at most 100
    // points: 3 customers can total 300, not 301.
    if (quality.EvaluatedCustomers < 0 || quality.SatisfiedCustomers < 0 || quality.NeutralCustomers < 0 ||
        quality.DissatisfiedCustomers < 0 || rated != quality.EvaluatedCustomers || quality.TotalSatisfaction < 0 ||
        quality.TotalSatisfaction > 100 * rated) {
        throw Foundation::ArgumentError("Customer quality aggregate is invalid.", "quality");
    }
    if (dayNumber < 1 || _state == CustomerBusinessDayState::NotStarted || !_activePlanIndices.empty() ||
        quality.EvaluatedCustomers > _departedCustomers) {
        throw Foundation::InvalidOperationError("Service quality can settle only after the completed customer day.");
    }
    if (dayNumber < _lastQualityDay) {
        throw Foundation::InvalidOperationError("Service day cannot move backwards.");
    }
    const auto& data = _catalog->Data();
    std::int32_t score = _reputationScore;
    CategoryDayMap days = _categoryDays;
    if (dayNumber > _lastQualityDay) {
        if (quality.EvaluatedCustomers > 0) {
            const double smoothing = data.ReputationSmoothingDays;
            const double average = static_cast<double>(quality.TotalSatisfaction / quality.EvaluatedCustomers);
            // Moves the score part of the way to the day's average: score 50, ten smoothing days
            // and an average of 80 give (50 * 9 + 80) / 10 = 53. A day without ratings skips this
            // and keeps the score.
            score = static_cast<std::int32_t>(std::round((score * (smoothing - 1.0) + average) / smoothing));
        }
        for (const auto& category : _soldCategories) {
            // A category sold for the first time enters at 0 and the loop below raises it to 1 on
            // the same day; existing counts are left alone here.
            days.try_emplace(category, 0);
        }
        for (auto& [category, count] : days) {
            // Every category in the map grows, whether sold today or not. With a limit of 5, a
            // count of 4 becomes 5 and 5 stays.
            count = std::min(data.CategoryGrowthDays, count + 1);
        }
    }
    return PreparedCustomerServiceDay{dayNumber, score, ReputationTrafficMultiplier(score), _lastQualityDay,
                                      std::move(days)};
}

// PreviousDay ties the settlement to the state it was computed from. If two are prepared for day 4
// after day 3, the first commit sets the last day to 4 and the second is refused as stale.
void CustomerDayAuthorityRuntime::CommitServiceDay(const std::optional<PreparedCustomerServiceDay>& prepared) {
    if (!prepared || _state == CustomerBusinessDayState::NotStarted || !_activePlanIndices.empty() ||
        prepared->PreviousDay != _lastQualityDay) {
        throw Foundation::InvalidOperationError("Service settlement is stale.");
    }
    if (prepared->PreviousDay == prepared->DayNumber) {
        return;
    }
    _reputationScore = prepared->ReputationScore;
    _lastQualityDay = prepared->DayNumber;
    _categoryDays = prepared->CategoryDays;
}

// Builds the customer for the current time and index without entering it into the schedule.
// CommitRecruitedCustomer must follow before the clock or the index moves.
CustomerArrivalResult CustomerDayAuthorityRuntime::PrepareRecruitedCustomer() {
    if (_state != CustomerBusinessDayState::Open || _admissionsPaused || !_schedule) {
        throw Foundation::InvalidOperationError("请先开店");
    }
    if (_schedule->PlannedCustomerCount() >= _catalog->Data().MaximumDailyPlan) {
        throw Foundation::InvalidOperationError("今日客流已达上限");
    }
    if (IsStoreFull()) {
        throw Foundation::InvalidOperationError(std::string(StoreFullRefusal));
    }
    const auto index = static_cast<std::uint64_t>(_nextArrivalIndex);
    const std::uint64_t seed = _schedule->DaySeed() ^ ((index + 1) * EventSeedGamma);
    const auto fresh = CaptureSource();
    GeneratedCustomerPlan plan;
    if (!CustomerAuthorityPlanner::TryGenerateCustomer(
            *_catalog, seed, std::vector<std::optional<CustomerDemandCandidate>>(fresh.begin(), fresh.end()), plan,
            CustomerPlanPurpose::Recruited, Hook(DurableIntentBonusPercent), Hook(AssociatedPurchasePercent))) {
        throw Foundation::InvalidOperationError("请先摆好商品价签");
    }
    const CustomerArrivalPlanEntry entry{_nextArrivalIndex, CustomerTrafficPhase::Normal, _elapsedMilliseconds, seed,
                                         "", true};
    return CustomerArrivalResult{entry, CustomerArrivalDisposition::Entered, std::move(plan)};
}

void CustomerDayAuthorityRuntime::CommitRecruitedCustomer(const CustomerArrivalResult& prepared) {
    CommitExtraArrival(prepared, false, "Stale recruited customer.");
}

// The visitor takes over the next planned arrival with its seed and phase, or follows the end of
// the schedule with a seed derived from the index. When no customer can be generated it gets the
// bare plan.
CustomerArrivalResult CustomerDayAuthorityRuntime::PrepareSummonedEvent(const std::string& eventId) {
    if (_state != CustomerBusinessDayState::Open || _admissionsPaused || !_schedule) {
        throw Foundation::InvalidOperationError("请先开门营业，再召唤随机事件。");
    }
    if (!_eventRules) {
        throw Foundation::InvalidOperationError("此会话未配置随机事件。");
    }
    (void)_eventRules->Get(eventId);
    // Checks the index where recruiting checks the schedule's length: with a maximum of 200, all
    // 200 planned and 40 handled, a summoned event can still replace the next one while a recruit
    // is refused.
    if (_nextArrivalIndex >= _catalog->Data().MaximumDailyPlan) {
        throw Foundation::InvalidOperationError("今日测试召唤已达到技术上限，请开始新营业日。");
    }
    if (IsStoreFull()) {
        throw Foundation::InvalidOperationError(std::string(StoreFullRefusal));
    }
    const auto position = static_cast<std::size_t>(_nextArrivalIndex);
    const bool planned = position < _schedule->Entries().size();
    const std::uint64_t seed =
        planned ? _schedule->Entries()[position].CustomerSeed
                : _schedule->DaySeed() + (static_cast<std::uint64_t>(_nextArrivalIndex) + 1) * GoldenGamma;
    const CustomerArrivalPlanEntry entry{
        _nextArrivalIndex, planned ? _schedule->Entries()[position].Phase : CustomerTrafficPhase::Normal,
        _elapsedMilliseconds, seed, eventId, false};
    const auto fresh = CaptureSource();
    GeneratedCustomerPlan plan;
    if (!CustomerAuthorityPlanner::TryGenerateCustomer(
            *_catalog, seed, std::vector<std::optional<CustomerDemandCandidate>>(fresh.begin(), fresh.end()), plan,
            CustomerPlanPurpose::Theft)) {
        plan = BareThiefPlan(entry);
    }
    return CustomerArrivalResult{entry, CustomerArrivalDisposition::Entered, std::move(plan)};
}

void CustomerDayAuthorityRuntime::CommitSummonedEvent(const CustomerArrivalResult& prepared) {
    CommitExtraArrival(prepared, true, "Stale summoned event plan.");
}

// Enters a prepared customer if the moment still fits: same next index, same clock, open and not
// paused. Of two results prepared at one moment, the second is refused after the first is
// committed. No event is raised here; the caller already holds the result.
void CustomerDayAuthorityRuntime::CommitExtraArrival(const CustomerArrivalResult& prepared, bool replacePlanned,
                                                     const char* staleMessage) {
    const auto& entry = prepared.Arrival;
    if (!_schedule || entry.PlanIndex != _nextArrivalIndex || _state != CustomerBusinessDayState::Open ||
        _admissionsPaused || entry.ScheduledTimeMilliseconds != _elapsedMilliseconds ||
        _activePlanIndices.contains(entry.PlanIndex)) {
        throw Foundation::InvalidOperationError(staleMessage);
    }
    auto entries = _schedule->Entries();
    const auto position = static_cast<std::size_t>(_nextArrivalIndex);
    // A summoned visitor overwrites the planned entry, so the count stays. A recruit, or a visitor
    // after the last entry, is inserted and pushes pending arrivals back by one.
    if (replacePlanned && position < entries.size()) {
        entries[position] = entry;
    } else {
        if (!replacePlanned && static_cast<std::int32_t>(entries.size()) >= _catalog->Data().MaximumDailyPlan) {
            throw Foundation::InvalidOperationError(staleMessage);
        }
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(position), entry);
    }
    Renumber(entries);
    InstallEntries(std::move(entries));
    ++_nextArrivalIndex;
    _activePlanIndices.insert(entry.PlanIndex);
    ++_enteredCustomers;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
