/*
 * Turns customer steps, player commands and employee sweeps into plans that change the host's
 * litter. A planning method checks the request, builds the events and returns a plan; the litter,
 * the sequence, the cooldowns and the spawn interval change when the plan's commit action runs.
 * Tick moves the clock first, then the visits, and hands a drop to the server's system queue. A
 * spawn plan carries a number derived from _sequence at planning time, so spawns and sweeps are
 * refused while a system plan waits. The small nested classes connect the server's registries to
 * these methods.
 */
#include "features/staff/cleaning/server/cleaning_authority.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Features::Cleaning::Server {

using Commands::AuthorityCommandContext;
using Commands::AuthorityCommandRejection;
using Shared::CleaningChange;
using Shared::CleaningWire;
using Shared::LitterState;
namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;

namespace {

constexpr std::string_view FullOrSyncing = "垃圾数量已达上限或当前正在同步，请清理后再试。";
constexpr std::string_view BadRequest = "清扫请求无效。";
constexpr std::string_view BadTarget = "清扫目标无效。";
constexpr std::string_view HoldBroom = "请拿起扫帚，靠近并瞄准垃圾。";
constexpr std::string_view Unreachable = "垃圾不可到达。";
constexpr std::string_view BadTestRequest = "测试垃圾请求无效。";
constexpr std::string_view NoTestGround = "玩家前方没有可放置垃圾的地面，请换一个朝向。";
// PlanSpawn refuses once _sequence reaches this value, so _sequence + 1 cannot overflow.
constexpr std::int64_t LastSequence = std::numeric_limits<std::int64_t>::max() - 2;
constexpr std::size_t MaxCauseUnits = Commands::AuthorityCommandProcessor::MaxStableCauseIdCharacters;

CleaningAuthority::Plan_ Conflict(std::string_view text) {
    return CleaningAuthority::Plan_::Reject(AuthorityCommandRejection::Conflict, std::string(text));
}

// A removal carries the whole litter state, just as an addition does, and not the id alone.
Protocol::DomainEventRecord ChangeEvent(bool removed, const LitterState& litter) {
    return Protocol::DomainEventRecord{CleaningWire::Event, CleaningWire::Schema,
                                       RecordJson::Write(CleaningChange{removed, litter.Copy()})};
}

// "litter-drop-<customer>", cut to the processor's bound on cause ids.
std::string DropCause(std::string_view customerId) {
    // The prefix is plain ASCII, so its 12 bytes are also 12 UTF-16 units and can be subtracted
    // from a limit counted in such units.
    const auto room = MaxCauseUnits - CleaningAuthority::DropCausePrefix.size();
    return std::string(CleaningAuthority::DropCausePrefix) +
           std::string(Foundation::Text::TruncateUtf16(customerId, room));
}

}  // namespace

// Passes the whole context on, because Plan takes the sender from it for the cooldown, the reach
// check and the labour record. The reference does not keep the authority alive.
class CleaningAuthority::CleanHandler final : public Commands::IAuthorityCommandHandler {
public:
    explicit CleanHandler(CleaningAuthority& owner) : _owner(owner) {}
    std::uint16_t CommandTypeId() const override { return CleaningWire::Clean; }
    std::uint16_t SchemaVersion() const override { return CleaningWire::Schema; }
    Plan_ Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        return _owner.Plan(context, payload);
    }

private:
    CleaningAuthority& _owner;
};

// Registered on development hosts alone. PlanTest needs just the sender's id, to look for a test
// position, so the rest of the context stops here.
class CleaningAuthority::TestHandler final : public Commands::IAuthorityCommandHandler {
public:
    explicit TestHandler(CleaningAuthority& owner) : _owner(owner) {}
    std::uint16_t CommandTypeId() const override { return CleaningWire::SpawnTest; }
    std::uint16_t SchemaVersion() const override { return CleaningWire::Schema; }
    Plan_ Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        return _owner.PlanTest(context.TrustedSenderPlayerId(), payload);
    }

private:
    CleaningAuthority& _owner;
};

// Asks the authority for the payload at the moment of capture and keeps no copy of its own.
class CleaningAuthority::SnapshotProvider final
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const CleaningAuthority& owner) : _owner(owner) {}
    std::uint16_t SectionTypeId() const override { return CleaningWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return CleaningWire::Schema; }
    std::string CapturePayload() override { return _owner.CapturePayload(); }

private:
    const CleaningAuthority& _owner;
};

// Uses the save payload, which is built apart from the snapshot payload and has its own section
// id.
class CleaningAuthority::SaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit SaveSource(const CleaningAuthority& owner) : _owner(owner) {}
    std::uint16_t TypeId() const override { return CleaningWire::Save; }
    std::uint16_t SchemaVersion() const override { return CleaningWire::Schema; }
    std::string CapturePayload() override { return _owner.CaptureSavePayload(); }

private:
    const CleaningAuthority& _owner;
};

CleaningAuthority::CleaningAuthority(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server,
                                     std::shared_ptr<ICleaningWorld> world, const DataTables::CleaningRuleData& rules,
                                     bool development)
    : _rules(rules), _server(server), _world(std::move(world)) {
    // All three checks come before the first registration, so an argument refused here leaves no
    // handler bound to an authority that was never finished.
    CleaningWire::ValidateRules(_rules);
    if (!_server) {
        throw Foundation::ArgumentNullError("server");
    }
    // Tests the member, since the parameter was moved from in the initializer list and is empty by
    // now.
    if (!_world) {
        throw Foundation::ArgumentNullError("world");
    }
    _server->Commands().RegisterHandler(std::make_shared<CleanHandler>(*this));
    _server->Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
    if (development) {
        _server->Commands().RegisterHandler(std::make_shared<TestHandler>(*this));
    }
}

CleaningAuthority::~CleaningAuthority() = default;

// A separate step from construction: until it is called, the save registry has no source for this
// section.
void CleaningAuthority::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<SaveSource>(*this));
}

// Counts the server's whole system queue, so a plan queued by another system holds back litter
// work as well.
bool CleaningAuthority::SystemPlanQueued() const { return _server->Commands().QueuedSystemPlanCount() > 0; }

void CleaningAuthority::Tick(std::int64_t milliseconds) {
    if (milliseconds < 1 || !_server->SessionActive()) {
        return;
    }
    std::int64_t clock = 0;
    // The sum goes into a local first, so _clock keeps its old value when the addition overflows
    // and the step raises.
    if (__builtin_add_overflow(_clock, milliseconds, &clock)) {
        throw Foundation::OverflowError("The cleaning clock overflowed.");
    }
    _clock = clock;
    // A cooldown ends on the step that reaches its time: one set at clock 150 for 400 ms is
    // removed at 550. Plan uses the same boundary, and the map keeps no entry for players who have
    // stopped sweeping.
    std::erase_if(_cooldowns, [this](const auto& entry) { return entry.second <= _clock; });
    const bool decide = _server->Commands().HasPublicationCapacity() && !SystemPlanQueued();
    TickVisits(milliseconds, decide);
}

void CleaningAuthority::TickVisits(std::int64_t milliseconds, bool decide) {
    _world->CollectCustomers(_customers);
    auto& customers = _customers;
    // Sorting makes the result independent of the order in which the world reports customers. It
    // settles who drops first when several are due and who is tracked when the visit limit is
    // reached.
    std::sort(customers.begin(), customers.end(), [](const CleaningCustomer& a, const CleaningCustomer& b) {
        return Foundation::Text::Utf16OrdinalCompare(a.Id, b.Id) < 0;
    });
    // Runs ahead of the early return below, so visits of departed customers are removed before the
    // start day and in an empty shop too. A customer who returns under the same Id is decided
    // anew.
    std::erase_if(_visits, [&customers](const auto& entry) {
        return std::none_of(customers.begin(), customers.end(),
                            [&entry](const CleaningCustomer& c) { return c.Id == entry.first; });
    });
    if (_world->Day() < _rules.StartDay || customers.empty()) {
        return;
    }
    const std::int32_t eventChance = EventChancePercent ? EventChancePercent() : 0;
    const std::int32_t chance = std::max(_rules.CustomerChancePercent, eventChance);
    // The cap keeps the cast within 32 bits however long the step is. It shortens the visits'
    // countdown alone; the clock has already moved by the full amount.
    const auto step = static_cast<std::int32_t>(std::min<std::int64_t>(milliseconds, 120000));
    for (const auto& customer : customers) {
        // A tracked customer who turns ineligible keeps the visit, but its delay stands still
        // meanwhile.
        if (!customer.Eligible || !CleaningWire::Id(customer.Id)) {
            continue;
        }
        auto found = _visits.find(customer.Id);
        if (found == _visits.end()) {
            if (_visits.size() >= static_cast<std::size_t>(CleaningWire::MaximumVisits)) {
                continue;  // at capacity: this customer is not tracked and drops nothing
            }
            // r1 settles whether the customer drops and r2 when. With delays of 1000 to 5000 the
            // span is 4001, so r2 % span is 0 to 4000 and both ends can occur. r1 % 100 is 0 to
            // 99: a chance of 0 marks each new visit completed at once, a chance of 100 marks
            // none. The chance is used just here, so a later change leaves tracked visits as they
            // are.
            const auto r1 = CleaningWire::Mix(customer.Seed);
            const auto r2 = CleaningWire::Mix(r1);
            const auto span = static_cast<std::uint64_t>(_rules.MaximumDelayMilliseconds) -
                              static_cast<std::uint64_t>(_rules.MinimumDelayMilliseconds) + 1;
            Shared::LitterVisit visit{customer.Id,
                                      _rules.MinimumDelayMilliseconds + static_cast<std::int32_t>(r2 % span),
                                      static_cast<std::int64_t>(r1 % 100) >= chance};
            found = _visits.emplace(customer.Id, std::move(visit)).first;
        }
        auto& visit = found->second;
        // Asked again on each step. While the hook says so, it overrides Completed, so a visit
        // that was decided against, or has already dropped, can still supply the litter.
        const bool forced = customer.CareerNatural && NeedsFirstNaturalLitter && NeedsFirstNaturalLitter();
        if (visit.Completed && !forced) {
            continue;
        }
        // The step that creates a visit already counts towards its delay. A visit that is due but
        // cannot drop stays at 0 and tries again on later steps.
        visit.RemainingMilliseconds = std::max(0, visit.RemainingMilliseconds - step);
        if (!decide || visit.RemainingMilliseconds > 0 || _clock < _nextSpawnAt ||
            _litter.size() >= static_cast<std::size_t>(_rules.MaximumLitter)) {
            continue;
        }
        if (customer.CareerNatural && CanSpawnNaturalLitter && !CanSpawnNaturalLitter()) {
            continue;
        }
        std::vector<float> position;
        // Without a position the visit stays due, and the next customer may still drop in this
        // step.
        if (!_world->TryDropPosition(customer.Id, position)) {
            continue;
        }
        // The commit runs later, when _customers may have been refilled, so it holds its own copy
        // of the Id and looks the visit up again. The customer may have left by then; the interval
        // starts all the same.
        const std::string id = customer.Id;
        auto onCommit = [this, id] {
            if (const auto visitFound = _visits.find(id); visitFound != _visits.end()) {
                visitFound->second.Completed = true;
            }
            // An event interval of at least 1 ms replaces the rules' interval, be it shorter or
            // longer; 0 or a missing hook falls back to the rules. It counts from the clock at
            // commit: a drop at 50 with 15000 allows the next from 15050.
            const std::int32_t eventInterval = EventIntervalMilliseconds ? EventIntervalMilliseconds() : 0;
            _nextSpawnAt = _clock + (eventInterval >= 1 ? eventInterval : _rules.SpawnIntervalMilliseconds);
        };
        auto plan = PlanSpawn(customer.Seed, position, std::move(onCommit), customer.CareerNatural);
        // A refused plan queues nothing, so the next customer may try. The visit is marked
        // completed by the commit, not here.
        if (plan.Accepted()) {
            _server->Commands().EnqueueSystemPlan(DropCause(customer.Id), plan);
            decide = false;  // one drop per step; the other visits' delays still run down
        }
    }
}

// Kind and yaw follow from the seed, so equal seeds give litter that looks the same. Nothing is
// reserved by planning: a plan that is dropped leaves no gap in the numbers.
CleaningAuthority::Plan_ CleaningAuthority::PlanSpawn(std::uint64_t seed, const std::vector<float>& position,
                                                      std::function<void()> onCommit, bool careerNatural) {
    if (!CleaningWire::Position(position) || _litter.size() >= static_cast<std::size_t>(_rules.MaximumLitter) ||
        _sequence >= LastSequence || SystemPlanQueued()) {
        return Conflict(FullOrSyncing);
    }
    const std::int64_t n = _sequence + 1;
    LitterState litter;
    litter.Id = "litter-" + std::to_string(n);
    litter.ContentId = CleaningWire::Kind(_rules, seed);
    litter.Position = position;
    // The remainder gives whole degrees from 0 to 359.
    litter.Yaw = static_cast<float>(CleaningWire::Mix(seed + 1) % 360);
    litter.CreatedAt = _clock;
    litter.CareerNatural = careerNatural;
    // Ids are numbered by the sequence, so finding the next one in the set means the two disagree.
    // Without this stop the commit's insert_or_assign would overwrite that item.
    if (_litter.contains(litter.Id)) {
        throw Foundation::InvalidOperationError("Duplicate litter sequence.");
    }
    // Must come before the commit action is built, which moves the litter away.
    auto event = ChangeEvent(false, litter);
    auto commit = [this, n, litter = std::move(litter), onCommit = std::move(onCommit)] {
        // Two plans made at sequence 4 would both carry litter-5. The second to commit finds the
        // sequence at 5 and raises before it changes anything.
        if (_sequence != n - 1) {
            throw Commands::AuthorityStalePlanError("Stale litter spawn plan.");
        }
        _sequence = n;
        _litter.insert_or_assign(litter.Id, litter);
        if (onCommit) {
            onCommit();
        }
    };
    return Plan_::Accept(std::move(commit), {std::move(event)});
}

CleaningAuthority::Plan_ CleaningAuthority::Plan(const AuthorityCommandContext& context, std::string_view payload) {
    std::optional<Shared::CleanLitterRequest> request;
    // Text that does not parse is a bad request. The JSON value null does parse, to an empty
    // optional, and is refused below as a bad target.
    if (!RecordJson::TryRead(payload, request)) {
        return Conflict(BadRequest);
    }
    if (!request || !CleaningWire::Id(request->LitterId)) {
        return Conflict(BadTarget);
    }
    const auto found = _litter.find(request->LitterId);
    // Decided before the cooldown and the reach, so a player who sweeps an item just after someone
    // else gets no refusal.
    if (found == _litter.end()) {
        return Plan_::AcceptNoChange();
    }
    const auto& sender = context.TrustedSenderPlayerId();
    const auto cooldown = _cooldowns.find(sender);
    // The world is asked last, once neither the queue nor the cooldown has refused.
    if (SystemPlanQueued() || (cooldown != _cooldowns.end() && cooldown->second > _clock) ||
        !_world->CanClean(sender, found->second, _rules.ServerReachMeters)) {
        return Conflict(HoldBroom);
    }
    const auto litter = found->second;
    std::vector<Protocol::DomainEventRecord> events{ChangeEvent(true, litter)};
    // The hook is called while planning, not at commit, and its event travels in the same plan as
    // the removal. If it returns nothing, the removal goes out alone.
    if (litter.CareerNatural && CareerSignal) {
        Labor::CareerLaborRecord record;
        record.ActorPlayerId = sender;
        record.OutfitId = CareerOutfit ? CareerOutfit(sender) : std::nullopt;
        record.BusinessDay = CareerBusinessDay ? CareerBusinessDay() : _world->Day();
        record.Kind = Labor::CareerActionKind::Clean;
        record.SourceId = "clean:" + litter.Id;
        record.Units = 1;
        record.Natural = true;
        if (auto labour = CareerSignal(record)) {
            events.push_back(std::move(*labour));
        }
    }
    // Holds copies of the id and the sender, since the request's context may be gone when this
    // runs. The erase comes first, so a stale plan raises without starting a cooldown.
    auto commit = [this, id = litter.Id, sender] {
        if (_litter.erase(id) == 0) {
            throw Commands::AuthorityStalePlanError("Stale clean plan.");
        }
        _cooldowns[sender] = _clock + _rules.CleanCooldownMilliseconds;
    };
    return Plan_::Accept(std::move(commit), std::move(events));
}

CleaningAuthority::Plan_ CleaningAuthority::PlanEmployeeClean(std::string_view litterId,
                                                              const std::vector<float>& position, float reach,
                                                              const std::function<bool(const LitterState&)>& canReach,
                                                              std::string_view employeeId) {
    // Written as !(reach > 0) so that NaN is refused too, since a comparison with NaN is false. A
    // reach of exactly 3 passes.
    if (!CleaningWire::Id(litterId) || !CleaningWire::Position(position) || !canReach || !(reach > 0.0f) ||
        reach > 3.0f) {
        return Conflict(BadTarget);
    }
    const auto found = _litter.find(litterId);
    if (found == _litter.end()) {
        return Plan_::AcceptNoChange();
    }
    const auto litter = found->second;
    // Comparing squares avoids a square root, and the edge counts as within reach. With a reach of
    // 1.2 the limit is about 1.44: a distance of 1.1 gives 1.21 and passes, 1.3 gives 1.69 and is
    // refused before canReach is asked.
    const double reachSquared = static_cast<double>(reach) * static_cast<double>(reach);
    if (SystemPlanQueued() || CleaningWire::DistanceSquared(position, litter.Position) > reachSquared ||
        !canReach(litter)) {
        return Conflict(Unreachable);
    }
    std::vector<Protocol::DomainEventRecord> events{ChangeEvent(true, litter)};
    // With an empty employeeId the sweep still goes ahead but earns no labour record.
    if (litter.CareerNatural && !employeeId.empty() && EmployeeGrowthSignal) {
        Labor::EmployeeLaborRecord record;
        record.EmployeeId = std::string(employeeId);
        record.SourceId = "clean:" + litter.Id;
        record.BusinessDay = EmployeeGrowthBusinessDay ? EmployeeGrowthBusinessDay() : _world->Day();
        record.Natural = true;
        record.Kind = Labor::EmployeeWorkKind::Clean;
        record.Units = 1;
        if (auto labour = EmployeeGrowthSignal(record)) {
            events.push_back(std::move(*labour));
        }
    }
    auto commit = [this, id = litter.Id] {
        if (_litter.erase(id) == 0) {
            throw Commands::AuthorityStalePlanError("Stale employee clean plan.");
        }
    };
    return Plan_::Accept(std::move(commit), std::move(events));
}

CleaningAuthority::Plan_ CleaningAuthority::PlanTest(const std::string& sender, std::string_view payload) {
    std::optional<Shared::SpawnTestLitterRequest> request;
    if (!RecordJson::TryRead(payload, request)) {
        return Conflict(BadTestRequest);
    }
    std::vector<float> position;
    // An unusable RequestId and a missing position share one refusal text.
    if (!request || !CleaningWire::Id(request->RequestId) ||
        !_world->TryTestPosition(sender, _rules.GmSpawnDistanceMeters, position)) {
        return Conflict(NoTestGround);
    }
    // The seed equals the number the new litter will get, so test items in a row draw from
    // different seeds. The empty commit hook leaves visits and the spawn interval alone, while
    // PlanSpawn still applies the litter limit.
    return PlanSpawn(static_cast<std::uint64_t>(_sequence) + 1, position, {}, false);
}

std::int32_t CleaningAuthority::HygienePenalty(std::string_view customerId) const {
    std::int32_t count = 0;
    for (const auto& [id, litter] : _litter) {
        // Age is tested first, which spares the world a visibility query for fresh litter, and the
        // count rises just for items that pass both tests. Litter exactly as old as the grace
        // counts. The loop ends at the threshold, so more dirt does not raise the penalty.
        if (_clock - litter.CreatedAt >= _rules.DirtGraceMilliseconds &&
            _world->IsNearVisible(customerId, litter.Position, _rules.NoticeRadiusMeters) &&
            ++count >= _rules.DirtCountThreshold) {
            return _rules.SatisfactionPenalty;
        }
    }
    return 0;
}

}  // namespace Quorvane::Pellowick::Features::Cleaning::Server
