/*
 * Turns employee requests into plans that the command pipeline can commit later, and publishes the
 * resulting state. A request is parsed, checked for permission and pending work, then applied to a
 * copy of `_state`; `Change` wraps that copy in a plan whose commit replaces `_state` only if the
 * revision has not moved since. Spending and order releases are planned first and passed along as
 * a dependency, so they commit together with the employee change. Rules are checked in the
 * constructor, growth may be configured once before any state exists, and `Register` connects the
 * runtime to the server.
 */
#include "features/staff/server/employee_authority.hpp"

#include <algorithm>
#include <limits>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/staff/server/employee_placement.hpp"
#include "features/staff/shared/employee_hiring_rules.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {
namespace {

namespace Json = Networking::Protocol::Mapping::RecordJson;
using Commands::AuthorityCommandContext;
using Commands::AuthorityCommandRejection;
using Economy::Shared::EconomyCurrencyId;
using Economy::Shared::EconomyTransactionReason;
using Foundation::ArgumentError;
using Foundation::ArgumentNullError;
using Foundation::InvalidOperationError;
using Shared::EmployeeAction;
using Shared::EmployeeActivity;
using Shared::EmployeeRequest;
using Shared::EmployeeState;
using Shared::EmployeeWire;

constexpr const char* InvalidRequest = "员工操作无效。";
constexpr const char* Busy = "员工任务正在处理，请稍后重试。";
// Measured in bytes of the raw payload and tested before parsing, so an oversized request costs no
// JSON work.
constexpr std::size_t MaximumRequestBytes = 4096;

bool IsRequestId(std::string_view id) {
    // Exactly 32 hexadecimal digits in either case. An id written with dashes has 36 characters
    // and already fails on its length.
    return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// Raises for the first rule that a row breaks, so a bad table stops construction and later code
// can use the numbers without checking them again.
void CheckRow(const EmployeeRuleData& row) {
    if (row.DailyWageCents < 1 || row.DailyWageCents > 100000000 || row.RequiredLevel <= 0) {
        throw ArgumentError("Invalid employee wage or recruitment level.", "rules");
    }
    const auto role = static_cast<EmployeeRole>(row.Role);
    const bool ok = Shared::IsDefined(role) && !Shared::EmployeeText::IsBlank(row.DefinitionId) &&
                    row.HirePriceCents > 0 && row.MaximumCount >= 1 && row.MaximumCount <= 4 &&
                    row.RefundPercent >= 0 && row.RefundPercent <= 100 && row.WalkSpeedMillimetersPerSecond >= 100 &&
                    row.WalkSpeedMillimetersPerSecond <= 10000 && row.ScanMilliseconds >= 100 &&
                    row.PaymentMilliseconds >= 100 && row.RestockMilliseconds >= 100 && row.RetryMilliseconds >= 100;
    if (!ok) {
        throw ArgumentError("Invalid employee rules.", "rules");
    }
    // Cleaning time is checked for cleaners only; rows of other roles may leave it at any value.
    if (role == EmployeeRole::Cleaner && (row.CleanMilliseconds < 100 || row.CleanMilliseconds > 10000)) {
        throw ArgumentError("Invalid employee cleaning duration.", "rules");
    }
}

}  // namespace

class EmployeeAuthorityRuntime::CommandHandler final : public Commands::IAuthorityCommandHandler {
public:
    // Holds a plain reference, and the server shares ownership of the handler, so the runtime must
    // outlive the server's use of it. The same goes for the snapshot provider.
    explicit CommandHandler(EmployeeAuthorityRuntime& owner) : _owner(owner) {}
    std::uint16_t CommandTypeId() const override { return EmployeeWire::Command; }
    std::uint16_t SchemaVersion() const override { return EmployeeWire::Schema; }
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        return _owner.Plan(context, payload);
    }

private:
    EmployeeAuthorityRuntime& _owner;
};

class EmployeeAuthorityRuntime::SnapshotProvider final
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const EmployeeAuthorityRuntime& owner) : _owner(owner) {}
    std::uint16_t SectionTypeId() const override { return EmployeeWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return EmployeeWire::Schema; }
    std::string CapturePayload() override { return Json::Write(_owner.CapturePublished()); }

private:
    const EmployeeAuthorityRuntime& _owner;
};

// Clients never send employee poses; the host only publishes them.
class EmployeeAuthorityRuntime::PoseStateHandler final
    : public ::Quorvane::Pellowick::Server::Entry::IAuthorityEphemeralStateHandler {
public:
    std::uint16_t StateTypeId() const override { return Shared::EmployeePoseWireContract::StateTypeId; }
    std::uint16_t SchemaVersion() const override { return Shared::EmployeePoseWireContract::SchemaVersion; }
    bool TryCanonicalize(std::string_view, double, const Networking::Protocol::EphemeralMessage&,
                         Networking::Protocol::EphemeralMessage&) override {
        return false;
    }
};

EmployeeAuthorityRuntime::EmployeeAuthorityRuntime(std::vector<EmployeeRuleData> rules,
                                                   std::shared_ptr<IEmployeeWorld> world,
                                                   std::function<EconomyAuthorityRuntime*()> economy,
                                                   std::function<std::int32_t()> availableSlots,
                                                   std::shared_ptr<Shared::IEmployeePoseSink> poseSink,
                                                   std::function<std::int32_t()> storeLevel)
    : _world(std::move(world)),
      _economy(std::move(economy)),
      _availableSlots(std::move(availableSlots)),
      _storeLevel(std::move(storeLevel)),
      _poseSink(std::move(poseSink)) {
    // Only the world and the economy are required. Without the slot or level function,
    // `HiringBlockReason` substitutes values of its own.
    if (!_world) {
        throw ArgumentNullError("world");
    }
    if (!_economy) {
        throw ArgumentNullError("economy");
    }
    for (const auto& row : rules) {
        CheckRow(row);
        // One row per role: `emplace` leaves the first in place and reports the second, which is
        // raised as an error instead of being dropped silently.
        if (!_rules.emplace(static_cast<EmployeeRole>(row.Role), row).second) {
            throw ArgumentError("An item with the same key has already been added.", "rules");
        }
    }
    // Other roles may be absent; hiring for such a role is refused because `Hire` finds no rule
    // for it.
    if (!_rules.contains(EmployeeRole::Cashier) || !_rules.contains(EmployeeRole::Restocker)) {
        throw ArgumentError("Both employee roles are required.", "rules");
    }
    // Moved only after the loop, which still reads `rules`. `_rules` holds copies by role, while
    // `_rows` keeps the whole list for `ConfigureGrowth`.
    _rows = std::move(rules);
}

EmployeeAuthorityRuntime::~EmployeeAuthorityRuntime() = default;

void EmployeeAuthorityRuntime::ConfigureGrowth(const Shared::EmployeeGrowthRuleData& data,
                                               std::function<std::int32_t()> businessDay) {
    // Growth decides the level and speed given at hiring, so it must be in place before there are
    // employees, and it can be set only once.
    if (_growth || _state.Revision != 0 || !_state.Employees.empty()) {
        throw InvalidOperationError("Configure employee growth before restoration or activation.");
    }
    Shared::EmployeeGrowthRules growth(_rows, data);
    if (!businessDay) {
        throw ArgumentNullError("businessDay");
    }
    // Everything is built in locals and assigned at the end, so an exception while deriving leaves
    // the runtime without growth instead of half configured.
    std::map<std::pair<EmployeeRole, std::int32_t>, EmployeeRuleData> derived;
    for (const auto& row : _rows) {
        const auto role = static_cast<EmployeeRole>(row.Role);
        // Levels start at 1, so a role with a maximum level of 3 gets three entries. `WorkRule`
        // relies on this when it uses 0 as the level for a plain row.
        for (std::int32_t level = 1; level <= growth.MaxLevel(role); ++level) {
            derived.emplace(std::pair{role, level}, Shared::EmployeeWorkRules::Derive(row, *growth.Find(role, level)));
        }
    }
    _growth.emplace(std::move(growth));
    _businessDay = std::move(businessDay);
    _workRules = std::move(derived);
    // Cached service rules were computed from the previous base rules and would hide the new ones.
    _serviceWorkRules.clear();
}

void EmployeeAuthorityRuntime::SetManagementAuthorization(SenderCheck canManage) {
    if (!canManage) {
        throw ArgumentNullError("canManage");
    }
    _canManage = std::move(canManage);
}

void EmployeeAuthorityRuntime::SetTrainingAuthorization(SenderCheck canTrain) {
    if (!canTrain) {
        throw ArgumentNullError("canTrain");
    }
    _canTrain = std::move(canTrain);
}

void EmployeeAuthorityRuntime::Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry& server) {
    if (_server != nullptr) {
        throw InvalidOperationError("Employees already registered");
    }
    server.Commands().RegisterHandler(std::make_shared<CommandHandler>(*this));
    server.Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
    server.Ephemeral().Register(std::make_shared<PoseStateHandler>());
    _server = &server;
    // A queued change that went stale is dropped without its commit: the next step decides again.
    _staleDropped = server.Commands().StaleSystemPlanDropped().Subscribe(
        [this](const Commands::AuthorityStaleSystemPlan& dropped) {
            // The event covers stale system plans of every kind, so the cause prefix picks out
            // those that concern employees. `_pending` is normally cleared by the commit in
            // `Change`; a dropped plan never commits, and without this reset `PlanRequest` would
            // go on answering that work is in progress.
            const std::string_view cause = dropped.StableCauseId;
            if (cause.starts_with("employees-") || cause.starts_with("guard-training-retirement-")) {
                _pending = false;
            }
        });
}

// Routes stay on the server. `Change` strips them from its event in the same way, so a client sees
// the same shape from a snapshot as from an event; a field hidden in one place must be hidden in
// both.
EmployeeSnapshot EmployeeAuthorityRuntime::CapturePublished() const {
    EmployeeSnapshot published = _state.Copy();
    for (auto& employee : published.Employees) {
        employee.Route.clear();
    }
    return published;
}

std::int64_t EmployeeAuthorityRuntime::DailyWagesCents() const {
    std::int64_t total = 0;
    for (const auto& employee : _state.Employees) {
        // Paused employees still cost their wage; only those being dismissed drop out. With wages
        // of 500, 700 for a paused employee and 600 for one leaving, the total is 1200.
        if (!employee.DismissRequested) {
            total += employee.DailyWageCents;
        }
    }
    return total;
}

std::optional<Shared::EmployeeTrainingLevelData> EmployeeAuthorityRuntime::ResolveProfile(
    std::string_view employeeId) const {
    const auto* employee = _state.Find(employeeId);
    // Empty without growth, for an unknown id and for security staff, who have no profile here.
    if (!_growth || employee == nullptr || employee->Role == EmployeeRole::Security) {
        return std::nullopt;
    }
    return _growth->Find(employee->Role, Shared::EmployeeTrialRules::EffectiveLevel(*employee));
}

EmployeeRuleData EmployeeAuthorityRuntime::WorkRule(const EmployeeState& employee) {
    // Raises if the employee's role has no rule row, so restored employees need a matching row.
    const auto& row = _rules.at(employee.Role);
    if (employee.Role == EmployeeRole::Security) {
        return row;
    }
    // The rule comes from the effective level, which may differ from the stored `Level`. If
    // nothing was derived for it, the role's plain row is used.
    const std::int32_t level = Shared::EmployeeTrialRules::EffectiveLevel(employee);
    const auto derived = _workRules.find({employee.Role, level});
    const EmployeeRuleData& base = derived == _workRules.end() ? row : derived->second;
    if (!ServiceActionPercent) {
        return base;
    }
    // Clamped before it becomes part of the cache key, so odd inputs share an entry. At 100
    // percent nothing changes and the cache is skipped.
    const std::int32_t percent = Shared::EmployeeWorkRules::ClampServicePercent(ServiceActionPercent());
    if (percent == 100) {
        return base;
    }
    // Level 0 marks a result based on the plain row. Derived levels start at 1, so the two kinds
    // cannot be mistaken for each other.
    const auto key = std::tuple{employee.Role, derived == _workRules.end() ? 0 : level, percent};
    auto cached = _serviceWorkRules.find(key);
    if (cached == _serviceWorkRules.end()) {
        cached = _serviceWorkRules.emplace(key, Shared::EmployeeWorkRules::ApplyService(base, percent)).first;
    }
    return cached->second;
}

AuthorityCommandPlan EmployeeAuthorityRuntime::Reject(std::string_view text) {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, std::string(text));
}

// Takes the finished next state and an optional plan that must succeed with it. Nothing is changed
// here: at revision 7 the copy becomes 8, and the returned commit applies it only if `_state` is
// still at 7.
AuthorityCommandPlan EmployeeAuthorityRuntime::Change(EmployeeSnapshot next, const AuthorityCommandPlan* dependency) {
    const std::uint32_t expected = _state.Revision;
    // Adding one to the maximum would wrap the unsigned revision to 0, and the comparison of
    // revisions would lose its meaning.
    if (expected == std::numeric_limits<std::uint32_t>::max()) {
        return Reject("员工状态版本已耗尽。");
    }
    next.Revision = expected + 1;
    // Runs before the plan exists, so an inconsistent state raises here and cannot reach the
    // commit.
    Shared::EmployeeValidation::Validate(next);
    std::vector<Networking::Protocol::DomainEventRecord> events;
    if (dependency != nullptr) {
        // The dependency's events come first and the employee event last, the same order in which
        // the commit applies them.
        events = dependency->Events();
    }
    EmployeeSnapshot published = next;
    for (auto& employee : published.Employees) {
        employee.Route.clear();
    }
    events.push_back({EmployeeWire::Event, EmployeeWire::Schema, Json::Write(published)});
    Commands::AuthorityCommitAction dependencyCommit;
    // A dependency without a mutation contributes its events but has no commit to run.
    if (dependency != nullptr && !dependency->IsNoMutation()) {
        dependencyCommit = dependency->Commit();
    }
    return AuthorityCommandPlan::Accept(
        [this, expected, next = std::move(next), dependencyCommit = std::move(dependencyCommit)] {
            // Must stay ahead of the dependency's commit: a stale plan is then refused before
            // money is spent or an order released.
            if (_state.Revision != expected) {
                throw Commands::AuthorityStalePlanError("Stale employee transaction.");
            }
            // Runs before `_state` is replaced, so if it throws, the employees stay as they were.
            if (dependencyCommit) {
                dependencyCommit();
            }
            _state = next;
            // Pruned after the assignment, so the ledgers are cut down against the new employee
            // list.
            PruneWorkLedgers();
            _pending = false;
        },
        std::move(events));
}

EconomyAuthorityRuntime& EmployeeAuthorityRuntime::Economy() const {
    // Asked for anew on each use because the function may return null; the pointer is not kept.
    auto* economy = _economy();
    if (economy == nullptr) {
        throw InvalidOperationError("The economy authority is not available.");
    }
    return *economy;
}

std::string EmployeeAuthorityRuntime::HiringBlockReason(const EmployeeRuleData& rule,
                                                        const EmployeeSnapshot& snapshot) const {
    // Without a level function the store counts as the highest possible level, so no level
    // requirement blocks. Without a slot function the role's own maximum stands in.
    const std::int32_t storeLevel = _storeLevel ? _storeLevel() : std::numeric_limits<std::int32_t>::max();
    const std::int32_t slots = _availableSlots ? _availableSlots() : rule.MaximumCount;
    // Counts every employee of the role in the snapshot, so paused ones and those still leaving
    // keep their place occupied.
    const auto count = std::count_if(snapshot.Employees.begin(), snapshot.Employees.end(),
                                     [&](const EmployeeState& e) { return static_cast<std::int32_t>(e.Role) == rule.Role; });
    return Shared::EmployeeHiringRules::BlockReason(rule, storeLevel, slots, static_cast<std::int32_t>(count));
}

void EmployeeAuthorityRuntime::InitializeGrowth(EmployeeState& employee) const {
    if (!_growth) {
        return;
    }
    // Coupon trials start at a level that depends on the store, all others at 1. The level is set
    // before the lookup below because the effective level is worked out from the employee.
    employee.Level = employee.CouponTrial ? _growth->TrialLevelAtHire(employee.Role, StoreLevel()) : 1;
    if (employee.Role != EmployeeRole::Security) {
        const auto derived = _workRules.find({employee.Role, Shared::EmployeeTrialRules::EffectiveLevel(employee)});
        if (derived != _workRules.end()) {
            // Replaces the base speed that `Hire` has just copied from the rule row, so this has
            // to run after that copy.
            employee.SpeedMillimetersPerSecond = derived->second.WalkSpeedMillimetersPerSecond;
        }
    }
}

AuthorityCommandPlan EmployeeAuthorityRuntime::Plan(const AuthorityCommandContext& context, std::string_view payload) {
    std::optional<EmployeeRequest> request;
    // The size test comes first, and a payload that parses but yields no request is refused with
    // the same text.
    if (payload.size() > MaximumRequestBytes || !Json::TryRead(payload, request) || !request) {
        return Reject(InvalidRequest);
    }
    return PlanRequest(context, *request);
}

AuthorityCommandPlan EmployeeAuthorityRuntime::PlanRequest(const AuthorityCommandContext& context,
                                                           const EmployeeRequest& request) {
    if (!IsRequestId(request.RequestId) || !Shared::IsDefined(request.Action)) {
        return Reject(InvalidRequest);
    }
    // Training is not in this group because `Train` applies its own authorization.
    const bool management = request.Action == EmployeeAction::Hire || request.Action == EmployeeAction::Pause ||
                            request.Action == EmployeeAction::Resume || request.Action == EmployeeAction::Dismiss;
    if (management && _canManage && !_canManage(context.TrustedSenderPlayerId())) {
        return Reject(ManagementRequired);
    }
    // Checked before the state is copied: while a change is pending, a second plan would be built
    // on a revision about to be replaced.
    if (_pending || !_world->Ready()) {
        return Reject(Busy);
    }
    // All edits go to this copy, so any refusal further down can simply return and leaves `_state`
    // untouched.
    EmployeeSnapshot next = _state.Copy();
    if (request.Action == EmployeeAction::Hire) {
        return Hire(context, request, std::move(next));
    }
    auto* employee = next.Find(request.EmployeeId);
    if (employee == nullptr) {
        return Reject("员工不存在。");
    }
    if (request.Action == EmployeeAction::Train) {
        // `employee` refers into `next`, which is moved into the callee. Moving keeps the list's
        // elements in place, so the reference follows the snapshot; passing a copy would send the
        // edits to the wrong one. The call to `PauseResumeDismiss` depends on this too.
        return Train(context, request, std::move(next), *employee);
    }
    if (employee->DismissRequested) {
        return Reject("员工正在归还货箱并离职。");
    }
    if (request.Action == EmployeeAction::Rename) {
        std::string name;
        if (!Shared::EmployeeIdentityRules::TryName(request.Name, name)) {
            return Reject(Shared::EmployeeIdentityRules::InvalidNameMessage);
        }
        employee->CustomName = std::move(name);
        return Change(std::move(next), nullptr);
    }
    return PauseResumeDismiss(context, request, std::move(next), *employee);
}

AuthorityCommandPlan EmployeeAuthorityRuntime::Hire(const AuthorityCommandContext& context,
                                                    const EmployeeRequest& request, EmployeeSnapshot next) {
    // Refusals run from the cheapest to the most involved, and the spend is planned last, once
    // nothing else can block the hire.
    if (auto reason = Shared::EmployeeHiringRules::CashHireBlockReason(request.Role); !reason.empty()) {
        return Reject(reason);
    }
    const auto rule = _rules.find(request.Role);
    if (rule == _rules.end()) {
        return Reject("岗位不存在。");
    }
    if (auto reason = HiringBlockReason(rule->second, next); !reason.empty()) {
        return Reject(reason);
    }
    EmployeePoint spawn;
    // The number is increased below, so the largest value is refused first to avoid signed
    // overflow.
    if (next.NextNumber == std::numeric_limits<std::int64_t>::max() ||
        !EmployeePlacement::TryFreeSpawn(*_world, next, {}, spawn)) {
        return Reject("员工入口不可到达。");
    }
    // Only a plan: the money leaves when `Change` commits it with the new employee. A refusal is
    // returned as it is, which keeps the economy's own reason.
    auto spend = Economy().PlanSpend(request.RequestId, EconomyCurrencyId::Primary, rule->second.HirePriceCents,
                                     EconomyTransactionReason::EmployeeInvestment, context.TrustedSenderPlayerId());
    if (!spend.Accepted()) {
        return spend;
    }
    EmployeeState employee;
    employee.Id = "employee." + std::to_string(next.NextNumber);
    ++next.NextNumber;
    employee.DefinitionId = rule->second.DefinitionId;
    employee.Role = request.Role;
    employee.Position = spawn;
    employee.ReturnPoint = spawn;
    // Price, wage and refund are copied onto the employee, and `DailyWagesCents` adds up these
    // copies and not the rule table.
    employee.PaidCents = rule->second.HirePriceCents;
    employee.DailyWageCents = rule->second.DailyWageCents;
    employee.RefundPercent = rule->second.RefundPercent;
    employee.SpeedMillimetersPerSecond = rule->second.WalkSpeedMillimetersPerSecond;
    InitializeGrowth(employee);
    next.Employees.push_back(std::move(employee));
    return Change(std::move(next), &spend);
}

AuthorityCommandPlan EmployeeAuthorityRuntime::Train(const AuthorityCommandContext& context,
                                                     const EmployeeRequest& request, EmployeeSnapshot next,
                                                     EmployeeState& employee) {
    if (!_growth) {
        return Reject("员工培训尚未开放");
    }
    const std::int64_t balance = Economy().GetBalance(EconomyCurrencyId::Primary);
    // Without a configured check nobody is authorized to train.
    const bool authorized = _canTrain && _canTrain(context.TrustedSenderPlayerId());
    if (auto reason = _growth->TrainingBlockReason(&employee, StoreLevel(), authorized, balance); !reason.empty()) {
        return Reject(reason);
    }
    // The result is used unchecked, which relies on `TrainingBlockReason` having refused an
    // employee with no next level.
    const auto level = _growth->Next(employee);
    // The client states the level and price it was showing. If it expected level 2 and someone
    // else has already trained the employee to 3, the request is refused instead of charging for a
    // step the player did not see.
    if (request.ExpectedLevel != employee.Level || request.ExpectedPriceCents != level->TrainingPriceCents) {
        return Reject("培训信息已更新，请重新查看");
    }
    auto spend = Economy().PlanSpend(request.RequestId, EconomyCurrencyId::Primary, level->TrainingPriceCents,
                                     EconomyTransactionReason::EmployeeInvestment, context.TrustedSenderPlayerId());
    if (!spend.Accepted()) {
        return spend;
    }
    employee.Level = level->Level;
    return Change(std::move(next), &spend);
}

AuthorityCommandPlan EmployeeAuthorityRuntime::PauseResumeDismiss(const AuthorityCommandContext& context,
                                                                  const EmployeeRequest& request,
                                                                  EmployeeSnapshot next, EmployeeState& employee) {
    const bool wasPaused = employee.Paused;
    // Only an employee who is really paused is brought back to the entrance; resuming one already
    // at work moves nobody. Without a free spot the resume is refused and the employee stays
    // paused.
    if (request.Action == EmployeeAction::Resume && employee.Paused) {
        EmployeePoint spawn;
        if (!EmployeePlacement::TryFreeSpawn(*_world, next, employee.Id, spawn)) {
            return Reject("店门口暂时无法到达。");
        }
        EmployeePlacement::ResetAtEntrance(employee, spawn);
    }
    employee.RemainingMilliseconds = 0;
    // Dismissal pauses as well, so everything below that tests `Paused` applies to it too.
    employee.Paused = request.Action != EmployeeAction::Resume;
    if (employee.Role == Shared::EmployeeRole::Cleaner) {
        EmployeePlacement::ResetTask(employee);
    }
    employee.Route.clear();
    employee.NavigationBlocked = false;
    if (employee.Activity == EmployeeActivity::ReturningBox) {
        employee.Activity = EmployeeActivity::Idle;
    }
    // A provisional text: an ordinary pause is overwritten below. Pausing an employee with a box
    // therefore ends as paused, while dismissing the same one keeps the text about returning the
    // box.
    employee.Reason = request.Action == EmployeeAction::Resume ? "准备工作"
                      : employee.BoxId.empty()                 ? "已暂停"
                                                               : "正在归还货箱";
    if (request.Action == EmployeeAction::Dismiss) {
        employee.DismissRequested = true;
    }
    if (employee.Paused) {
        employee.StationId.clear();
        // A leaving employee keeps the current activity and reason instead of being shown as
        // paused.
        if (!employee.DismissRequested) {
            employee.Activity = EmployeeActivity::Paused;
            employee.Reason = "已暂停";
        }
    }
    std::optional<AuthorityCommandPlan> release;
    if (employee.Paused && employee.Role == Shared::EmployeeRole::Picker) {
        // Curbside orders are an optional ability of the world, so the cast may give null, and
        // then there is no order to release.
        if (auto* curbside = dynamic_cast<IEmployeeCurbsideWorld*>(_world.get())) {
            release = curbside->ReleaseOrder(employee.Id);
            // A refused release refuses the whole request. An accepted one is handed to `Change`
            // as its dependency, so the order is freed only if the pause commits.
            if (!release->Accepted()) {
                return *release;
            }
            EmployeePlacement::ResetTask(employee);
        }
    }
    // Flag and text are taken before `next` is moved into `Change`, because `employee` refers into
    // it.
    const bool nowPaused = employee.Paused;
    std::string operation = request.Action == EmployeeAction::Dismiss ? "解雇了" : nowPaused ? "暂停了" : "启用了";
    operation += Shared::EmployeeIdentityRules::RoleName(employee.Role);
    operation += " ";
    operation += Shared::EmployeeIdentityRules::Name(employee);
    auto plan = Change(std::move(next), release ? &*release : nullptr);
    // A notice needs a real change: pausing an employee who is already paused gives none, but
    // dismissing one does, although the flag stays the same.
    if (!plan.Accepted() || (wasPaused == nowPaused && request.Action != EmployeeAction::Dismiss) || !OperationNotice) {
        return plan;
    }
    // The hook may return a plan to use in place of this one; an empty result keeps the original.
    auto noticed = OperationNotice(plan, context.TrustedSenderPlayerId(), operation);
    return noticed ? std::move(*noticed) : plan;
}

}  // namespace Quorvane::Pellowick::Features::Employees::Server
