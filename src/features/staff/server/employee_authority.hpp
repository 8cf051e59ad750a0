#pragma once

// The host's only keeper of the employee roster. It plans the players' management commands (command 260: hire,
// pause, resume, dismiss, rename, train), publishes every accepted roster change as one event 350 carrying the
// whole roster (after the events of the plan it folds in, such as the economy's payment), and serves snapshot
// section 460. Plans work on a copy; only a commit replaces the roster, and a commit planned on an older
// revision raises "Stale employee transaction." before it changes anything.
//
// Management (hire, pause, resume, dismiss) and training need the store's management right when a check is set;
// a refused sender gets "需要房主开启管理权限". Rename stays open to every player.
//
// Published rosters carry no routes: clients never read them (positions travel as pose samples), and a full
// roster with routes would not fit one commit. A full roster of 32 fits one commit, and the scheduler measures
// each plan against the 65,536-byte commit limit before queueing it; a foreign plan's detail is cut to 80 UTF-16
// units.
//
// Restockers take lanes of products stocked nowhere first, then by fill ratio, distance, shelf and lane id
// (ordinal); with the restock cart they carry up to RestockBoxLimit boxes (the cart task is rebuilt at each
// decision from the boxes the inventory shows held, at most three) and return the rest box by box. A paused or
// leaving restocker first returns (or throws away) the box it holds, and a dismissal refunds only after that; a
// rejected pickup defers that box for five retry periods. A picker packs one unit per cycle from the nearest
// lane (ties by shelf and lane id), a second picker waits while the first walks to the order, and a dismissed
// picker releases its order first.
//
// Runtime thread only; the authority must outlive the server it is registered with.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/checkout/server/employee_cashier_roster.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/staff/server/employee_world.hpp"
#include "features/staff/shared/employee_growth_rules.hpp"
#include "features/staff/shared/employee_hiring_rules.hpp"
#include "features/staff/shared/employee_pose.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;
using Economy::Server::EconomyAuthorityRuntime;
using Shared::EmployeeRole;
using Shared::EmployeeRuleData;
using Shared::EmployeeSnapshot;

class EmployeeAuthorityRuntime final : public Customers::Server::IEmployeeCashierRoster {
public:
    using SenderCheck = std::function<bool(std::string_view senderPlayerId)>;
    using OperationNoticeFunction = std::function<std::optional<AuthorityCommandPlan>(
        const AuthorityCommandPlan& plan, std::string_view senderPlayerId, std::string_view operation)>;

    static constexpr std::int32_t PosePublishIntervalTicks = 2;
    static constexpr const char* ManagementRequired = "需要房主开启管理权限";

    // Raises ArgumentNullError naming "world" or "economy", and ArgumentError for invalid rows ("Invalid employee
    // wage or recruitment level.", "Invalid employee rules.", "Invalid employee cleaning duration.", a duplicate
    // role, "Both employee roles are required.").
    EmployeeAuthorityRuntime(std::vector<EmployeeRuleData> rules, std::shared_ptr<IEmployeeWorld> world,
                             std::function<EconomyAuthorityRuntime*()> economy,
                             std::function<std::int32_t()> availableSlots = {},
                             std::shared_ptr<Shared::IEmployeePoseSink> poseSink = {},
                             std::function<std::int32_t()> storeLevel = {});
    EmployeeAuthorityRuntime(const EmployeeAuthorityRuntime&) = delete;
    EmployeeAuthorityRuntime& operator=(const EmployeeAuthorityRuntime&) = delete;
    ~EmployeeAuthorityRuntime() override;

    // Hooks, each optional.
    std::function<bool()> CashierTrialActive;
    std::function<std::int64_t()> CashierTrialUtcNow;
    std::function<std::int32_t()> ServiceActionPercent;
    std::function<std::int32_t()> RestockBoxLimit;
    std::function<bool()> RestockCartEnabled;
    // Lets the store add a room notice naming who did what; a null answer keeps the plan.
    OperationNoticeFunction OperationNotice;

    // Once, before restoration or activation; raises InvalidOperationError "Configure employee growth before
    // restoration or activation." otherwise, ArgumentNullError naming "businessDay", and the growth rules' errors.
    void ConfigureGrowth(const Shared::EmployeeGrowthRuleData& data, std::function<std::int32_t()> businessDay);
    const Shared::EmployeeGrowthRules* GrowthRules() const noexcept { return _growth ? &*_growth : nullptr; }
    // Who may hire, pause, resume and dismiss; and who may train. ArgumentNullError naming "canManage" or
    // "canTrain" for an empty check.
    void SetManagementAuthorization(SenderCheck canManage);
    void SetTrainingAuthorization(SenderCheck canTrain);

    // Command 260 and snapshot section 460 (schema 11), and the pose state type 1001 (never canonicalised).
    // Raises InvalidOperationError "Employees already registered" the second time.
    void Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry& server);

    AuthorityCommandPlan Plan(const Commands::AuthorityCommandContext& context, std::string_view payload);
    EmployeeSnapshot Capture() const { return _state.Copy(); }
    // The authoritative roster in place (its employees' live positions included), for readers that copy nothing.
    const EmployeeSnapshot& State() const noexcept { return _state; }
    // The roster as clients see it (no routes).
    EmployeeSnapshot CapturePublished() const;
    bool Pending() const noexcept { return _pending; }
    // Wages of every employee not being dismissed.
    std::int64_t DailyWagesCents() const;
    // The training level at the effective level of a non-Security employee, when growth is configured.
    std::optional<Shared::EmployeeTrainingLevelData> ResolveProfile(std::string_view employeeId) const;
    // The work timings of an employee: its role row at its effective level, with the service percent applied
    // (clamped into 88..100).
    EmployeeRuleData WorkRule(const Shared::EmployeeState& employee);

    // Experience from the labour signals (event 351) of any accepted plan: the signals are removed and, when some
    // work earned experience, one roster event is appended; a plan without signals is returned unchanged.
    // Rejects "员工成长服务尚未就绪" (Conflict) without growth; raises for two roster events, a stale projection
    // or a bad labour record.
    AuthorityCommandPlan AugmentPlan(const AuthorityCommandPlan& plan);
    // Puts AugmentPlan into the processor's augmenter chain ahead of the augmenter already installed.
    void InstallPlanAugmenter(Commands::AuthorityCommandProcessor& processor);
    // Welfare extra training: experience up to the role's maximum. Rejects "员工加训尚未开放" and "该员工当前不能加训".
    AuthorityCommandPlan PlanExtraTraining(std::string_view employeeId, std::int32_t amount);
    // Resets guards trained by earlier versions to level 1 and refunds their training; accepted without change
    // when there is nothing to do.
    AuthorityCommandPlan PlanGuardTrainingRetirement();
    static bool NeedsGuardRetirement(const Shared::EmployeeState& employee) noexcept;
    std::vector<Shared::EmployeeWorkLedger> CaptureWorkLedgers() const;

    // Coupon benefits (the coupons are spent by the rewarded-advert authority's own plan): a picker or a trial
    // cashier hired with coupons, the cashier trial (hire or raise a working cashier) and the day's coupon
    // trial of a role the store has not unlocked. Refusals are Conflict rejections.
    AuthorityCommandPlan PlanCouponHire(EmployeeRole role, bool trial);
    Shared::EmployeeTrialQuote QuoteCashierTrial() const;
    AuthorityCommandPlan PlanCashierTrial(std::string_view expectedTargetId, std::int32_t expectedEmployeeLevel,
                                          std::int32_t expectedTrialLevel, std::int64_t endUtc);
    Shared::EmployeeCouponTrialQuote QuoteEmployeeTrial(EmployeeRole role) const;
    AuthorityCommandPlan PlanEmployeeTrial(EmployeeRole role, std::int32_t expectedBusinessDay,
                                           std::int32_t expectedCost, std::int32_t expectedSeconds,
                                           std::int64_t nowUtc);
    // A raised level has ended; without the coupon clock it counts as ended (a restored store without the advert
    // service keeps no free raised level).
    bool TrialOverrideExpired(const Shared::EmployeeState& employee) const;
    // A coupon trial has ended; a trial cashier without a deadline ends when the trial benefit stops, or at once
    // when the store has no trial benefit hook.
    bool CouponTrialExpired(const Shared::EmployeeState& employee) const;

    // Save section 120 schema 6.
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);
    // Tasks reset, ledgers of rostered employees. Raises InvalidOperationError "Wait for employee transaction
    // before checkpoint." while a transaction is pending.
    Shared::EmployeeStoreSave CaptureSave() const;
    // Once, before the session activates (InvalidOperationError "Restore employees before activation."); reads
    // versions 4 to 6 and raises ArgumentError with the restore messages, changing nothing on failure.
    void RestoreBeforeActivation(const std::optional<Shared::EmployeeStoreSave>& save, std::int64_t legacyTrialEndUtc,
                                 std::int32_t legacyBusinessDay);

    // One simulation step (the customer day's fixed step in whole milliseconds). The clock, timers, walking and
    // poses always advance; only a decision that changes the roster waits for a free system-plan slot and for no
    // roster change of its own being queued. At most one employee decides per step; its change is queued as the
    // system plan "employees-<revision>". Cashiers serve, restockers stock lanes through the world's inventory plans,
    // cleaners sweep and pickers fill curbside orders.
    void Tick(std::int32_t milliseconds);
    // Starts a walk along the world's path (at most 64 corners); false with "路径受阻" and a retry timer.
    bool Move(Shared::EmployeeState& e, const EmployeePoint& target, Shared::EmployeeActivity activity,
              std::string_view reason);
    // Walks along the route for `milliseconds` at the employee's speed, testing every step with CanWalk.
    void Advance(Shared::EmployeeState& e, std::int32_t milliseconds);
    // A cashier at its station, neither paused nor leaving.
    // The checkout facilities' view of the cashiers (CheckoutFacilitiesRuntime::BindEmployees).
    bool OwnsStation(std::string_view employeeId, std::string_view stationId) const override;
    bool HasCashierAtStation(std::string_view stationId) const override;
    std::int64_t SimulationMilliseconds() const noexcept { return _simulationMilliseconds; }
    // Whether a picker's current task still belongs to the waiting order; the step moves a picker only while it
    // does and resets its task when it stops.
    static bool PickerTaskCurrent(const Shared::EmployeeState& e,
                                  const std::optional<Curbside::Shared::CurbsideState>& order);
    // Where a box this employee holds is saved when it cannot go back to storage: a free drop point near the
    // employee, else near its ReturnPoint; none for an unknown employee or when neither is found. The inventory's
    // save asks it (InventoryAuthorityRuntime::SetEmployeePositionSource).
    std::optional<Inventory::Shared::InventoryPositionDto> RecoveryPosition(std::string_view employeeId) const;

    // Before the authority session activates (InvalidOperationError "Bind the employee pose channel before the
    // authority session activates."); ArgumentNullError "sink".
    void BindPoseSink(std::shared_ptr<Shared::IEmployeePoseSink> sink);
    // Every second call while the sink is ready: one sample of up to nine employees, rotating through the roster
    // when the sink takes it. Never raises.
    void PublishPose() noexcept;
    // 0 faces +z, 90 faces +x; 0 for a facing with no horizontal part.
    static float YawDegrees(const Shared::EmployeePoint& facing) noexcept;

    // Every accepted roster change: the dependency's events, then one event 350 of `next` with the revision raised.
    AuthorityCommandPlan Change(EmployeeSnapshot next, const AuthorityCommandPlan* dependency);
    static AuthorityCommandPlan Reject(std::string_view text);

private:
    class CommandHandler;
    class SnapshotProvider;
    class PoseStateHandler;
    class SaveSource;
    using Ledgers = std::map<std::string, Shared::EmployeeWorkLedger, std::less<>>;

    AuthorityCommandPlan PlanRequest(const Commands::AuthorityCommandContext& context,
                                     const Shared::EmployeeRequest& request);
    AuthorityCommandPlan Hire(const Commands::AuthorityCommandContext& context, const Shared::EmployeeRequest& request,
                              EmployeeSnapshot next);
    AuthorityCommandPlan Train(const Commands::AuthorityCommandContext& context,
                               const Shared::EmployeeRequest& request, EmployeeSnapshot next,
                               Shared::EmployeeState& employee);
    AuthorityCommandPlan PauseResumeDismiss(const Commands::AuthorityCommandContext& context,
                                            const Shared::EmployeeRequest& request, EmployeeSnapshot next,
                                            Shared::EmployeeState& employee);
    std::optional<AuthorityCommandPlan> Step(Shared::EmployeeState& e, EmployeeSnapshot& next);
    std::optional<AuthorityCommandPlan> Cashier(Shared::EmployeeState& e, EmployeeSnapshot& next,
                                                const EmployeeRuleData& rule);
    std::optional<AuthorityCommandPlan> Cleaner(Shared::EmployeeState& e, EmployeeSnapshot& next,
                                                const EmployeeRuleData& rule);
    // Restocking (employee_restocking.cpp). `inventory` is the step's decision copy.
    std::optional<AuthorityCommandPlan> Restocker(Shared::EmployeeState& e, EmployeeSnapshot& next,
                                                  const EmployeeRuleData& rule, const InventorySnapshotDto& inventory);
    std::optional<AuthorityCommandPlan> ChooseRestock(Shared::EmployeeState& e, EmployeeSnapshot& next,
                                                      const EmployeeRuleData& rule,
                                                      const InventorySnapshotDto& inventory);
    std::optional<AuthorityCommandPlan> PickUp(Shared::EmployeeState& e, EmployeeSnapshot& next,
                                               const InventorySnapshotDto& inventory);
    // The box goes back to storage (or, when empty, to a bin) before a paused or leaving employee lets go.
    std::optional<AuthorityCommandPlan> HandBack(Shared::EmployeeState& e, const EmployeeRuleData& rule,
                                                 const ProductBoxStateDto& box, const InventorySnapshotDto& inventory);
    bool HasPreferredPartialBox(const Shared::EmployeeState& e, const EmployeeSnapshot& state,
                                const InventorySnapshotDto& inventory, const ProductBoxStateDto& selected);
    bool TryStartHeldRestock(Shared::EmployeeState& e, const EmployeeSnapshot& next,
                             const InventorySnapshotDto& inventory, const ProductBoxStateDto* current);
    void ReturnBox(Shared::EmployeeState& e);
    std::optional<AuthorityCommandPlan> DisposeEmptyBox(Shared::EmployeeState& e, const EmployeeRuleData& rule,
                                                        const InventorySnapshotDto& inventory);
    std::optional<AuthorityCommandPlan> DropAtStorage(Shared::EmployeeState& e, const EmployeeRuleData& rule,
                                                      const InventorySnapshotDto& inventory);
    static void FinishCurrentBox(Shared::EmployeeState& e, const InventorySnapshotDto& inventory);
    // The curbside picker (employee_picker.cpp).
    std::optional<AuthorityCommandPlan> Picker(Shared::EmployeeState& e, EmployeeSnapshot& next,
                                               const EmployeeRuleData& rule);
    static void WaitForOrder(Shared::EmployeeState& e, const EmployeeRuleData& rule, std::string_view reason);
    // The restock cart (employee_restock_cart.cpp).
    void ReserveSecondBox(Shared::EmployeeState& e, const EmployeeSnapshot& next, const InventorySnapshotDto& inventory);
    bool TryCollectSecondBox(Shared::EmployeeState& e, const EmployeeSnapshot& next,
                             const InventorySnapshotDto& inventory, std::optional<AuthorityCommandPlan>& plan);
    static void RecoverCartTask(Shared::EmployeeState& e, const InventorySnapshotDto& inventory);
    const InventorySnapshotDto& DecisionInventory();
    // Keeps the employee off this box or litter for five retry periods of simulated time.
    void Defer(const Shared::EmployeeState& e, const std::string& targetId);
    bool Deferred(std::string_view employeeId, std::string_view targetId) const;
    AuthorityCommandPlan Dismiss(const Shared::EmployeeState& e, EmployeeSnapshot& next);
    void Queue(const std::string& cause, const AuthorityCommandPlan& plan);
    bool Award(EmployeeSnapshot& projection, Ledgers& ledgers, const Shared::EmployeeLaborRecord& record) const;
    void MergeCommittedLedgers(const Ledgers& ledgers);
    void PruneWorkLedgers();
    void ValidateGrowth(const Shared::EmployeeState& employee) const;
    std::string HiringBlockReason(const EmployeeRuleData& rule, const EmployeeSnapshot& snapshot) const;
    void InitializeGrowth(Shared::EmployeeState& employee) const;
    EconomyAuthorityRuntime& Economy() const;
    std::int32_t StoreLevel() const { return _storeLevel ? _storeLevel() : 1; }

    EmployeeSnapshot _state;
    std::map<EmployeeRole, EmployeeRuleData> _rules;
    std::vector<EmployeeRuleData> _rows;
    std::shared_ptr<IEmployeeWorld> _world;
    std::function<EconomyAuthorityRuntime*()> _economy;
    std::function<std::int32_t()> _availableSlots;
    std::function<std::int32_t()> _storeLevel;
    std::shared_ptr<Shared::IEmployeePoseSink> _poseSink;
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* _server = nullptr;
    bool _pending = false;
    std::optional<Shared::EmployeeGrowthRules> _growth;
    std::function<std::int32_t()> _businessDay;
    std::map<std::pair<EmployeeRole, std::int32_t>, EmployeeRuleData> _workRules;
    std::map<std::tuple<EmployeeRole, std::int32_t, std::int32_t>, EmployeeRuleData> _serviceWorkRules;
    Ledgers _workLedgers;
    std::uint64_t _poseSequence = 0;
    std::size_t _cursor = 0;
    std::int64_t _simulationMilliseconds = 0;
    std::map<std::pair<std::string, std::string>, std::int64_t, std::less<>> _pickupRetryAfter;
    std::size_t _poseCursor = 0;
    std::int32_t _ticksSincePosePublish = 0;
    Foundation::Subscription _staleDropped;
    std::optional<InventorySnapshotDto> _decisionInventory;
    SenderCheck _canManage;
    SenderCheck _canTrain;
};

}  // namespace Quorvane::Pellowick::Features::Employees::Server
