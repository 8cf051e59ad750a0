#pragma once

// The host's single source of truth for construction: the grid of placed buildings with the compiled rules of
// every buildable, the store's expansion progress, the move leases and the construction state revision.
//
// It plans the construction commands 240 to 244 and publishes every accepted change as one construction commit
// event 330, joined in the same commit with the economy's spend or refund plan and with the plan of the feature
// that owns the building's contents (the owned-content hooks). It provides snapshot section 440 and save
// section 110, keeps the move leases on its preview clock and makes sure the stockroom has a drone pad.
//
// Every command checks the store-management permission first: a player it denies is refused with
// PermissionDenied and "需要房主开启管理权限". Poses beyond ±10,000 cells are refused as invalid requests and
// turns are kept as 0..3. A combined commit re-validates the whole placement before any part of it runs and
// raises AuthorityStalePlanError when the grid moved on since planning. A sale refunds a share of the price paid
// for that building (recorded per instance; 0 for starter and adopted buildings).
// A building without a recorded price is refunded from the table price when its id is "buildable.*" (bought
// before prices were recorded), else nothing. Releasing a lease needs no permission. An expansion purchase is
// refused with ExpansionFunds only when the balance is below the price; any other refusal of the economy's spend
// keeps its own kind and reason.
//
// Runtime thread only. Must outlive the server and the registry it registers with.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/foundation/text.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/construction/server/construction_player_positions.hpp"
#include "features/construction/shared/construction_grid.hpp"
#include "features/construction/shared/construction_records.hpp"
#include "features/construction/shared/store_expansion_rules.hpp"

namespace Quorvane::Pellowick::Features::Economy::Server {
class EconomyAuthorityRuntime;
}

namespace Quorvane::Pellowick::Construction::Server {

namespace Commands = Pellowick::Server::Commands;
using Commands::AuthorityCommandPlan;

// The texts of the authority's answers.
struct ConstructionAuthorityTexts {
    static constexpr std::string_view PermissionDenied = "需要房主开启管理权限";
    static constexpr std::string_view InvalidJson = "Construction request JSON is invalid.";
    static constexpr std::string_view PlaceInvalid = "Place request is invalid.";
    static constexpr std::string_view MoveInvalid = "Move request is invalid.";
    static constexpr std::string_view SellInvalid = "Sell request is invalid.";
    static constexpr std::string_view Missing = "Buildable no longer exists.";
    static constexpr std::string_view SecondDroneUnavailable = "第二架无人机尚不可放置";
    static constexpr std::string_view Retired = "该设备已下架。旧设备仍可移动或出售。";
    static constexpr std::string_view StockroomLocked = "请先解锁仓储区扩建";
    static constexpr std::string_view PlayerInTheWay = "有其他玩家站在这里，请等他走开。";
    static constexpr std::string_view LeasedByOther = "建筑正在被其他移动操作使用。";
    static constexpr std::string_view DronePadNotForSale = "开局停机坪不能出售，可在停稳后移动。";
    static constexpr std::string_view StallPassage = "门口通道不能摆摊";
    static constexpr std::string_view StorePassage = "入口、出口和通道必须保持畅通";
    static constexpr std::string_view ExitCutOff = "这样摆放会挡住从入口到出口的通道";
    static constexpr std::string_view ExpansionInvalid = "扩建请求无效";
    static constexpr std::string_view ExpansionNotNext = "只能购买下一编号";
    static constexpr std::string_view ExpansionLevel = "店铺等级不足，请升级后扩建";
    static constexpr std::string_view ExpansionUnlock = "解锁条件不足";
    static constexpr std::string_view ExpansionFunds = "资金不足";
    static constexpr std::string_view PreviewExpired = "移动预览已失效。";
    static constexpr std::string_view PreviewOtherPlayer = "其他玩家正在移动此建筑。";
    static constexpr std::string_view PreviewRenewExpired = "移动预览已失效，请重新选择建筑。";
    static constexpr std::string_view PreviewFinishCurrent = "请先完成当前建筑的移动。";
    static constexpr std::string_view PreviewBusy = "移动操作繁忙，请稍后重试。";
};

class ConstructionAuthorityRuntime {
public:
    static constexpr std::int64_t PreviewLeaseMilliseconds = 30'000;
    static constexpr std::size_t MaximumMoveLeases = 5;
    static constexpr float CellSizeMeters = 0.5F;

    // The plan of the feature that owns a building's contents, for the building as it will be; none (or an
    // unset hook) counts as accepted without change. A plan that is not accepted is the command's answer.
    using OwnedContentHook = std::function<std::optional<AuthorityCommandPlan>(
        std::string_view actorPlayerId, const Shared::BuildableInstanceDto& building)>;
    struct OwnedContentHooks {
        OwnedContentHook Create = {};
        OwnedContentHook Move = {};
        OwnedContentHook Destroy = {};
    };
    // Why a definition cannot be placed now ("" when it can).
    using PlacementBlockReason = std::function<std::string(std::string_view definitionId)>;
    // Whether the player may manage the store's buildings and expansions.
    using ManagementAuthorization = std::function<bool(std::string_view playerId)>;
    // The licence test of StoreExpansionPurchase::IsUnlocked (given a licence id, whether the store owns it).
    using UnlockTest = std::function<bool(std::string_view unlockId)>;
    using ExpansionSequenceLimit = std::function<std::int32_t()>;
    using Flag = std::function<bool()>;
    using CellColumn = std::function<std::int32_t()>;
    // May replace an accepted plan with one that carries a management notice; none keeps the plan.
    using OperationNoticeFunction = std::function<std::optional<AuthorityCommandPlan>(
        const AuthorityCommandPlan& plan, std::string_view actorPlayerId, std::string_view text)>;

    struct MoveLease {
        Shared::ConstructionMovePreviewDto State;
        std::int64_t ExpiresAt = 0;  // on the preview clock
    };

    // The grid over `areas` (with expansion rules its store area is the permissive import area until the
    // expansions are configured) and the rules under their definition ids (ArgumentError for a repeated id).
    // With a save, `initialInstances` must be none ("A saved layout requires its instance collection and cannot
    // be mixed with an initial layout."); the save's revision and buildings are taken, restoring a layout.
    // Initial buildings without a paid price count as paid 0. Unknown definitions and invalid placements raise
    // ArgumentError ("Initial construction state references an unknown definition.", "Initial construction
    // state is invalid: <error>"); ArgumentNullError "economy". Then the expansions are configured: every
    // purchased tile opens and buildings of a saved progress must fit its opened tiles ("Saved layout lies
    // outside its opened area.").
    ConstructionAuthorityRuntime(std::vector<Shared::ConstructionGridAreaRules> areas,
                                 const std::vector<Shared::RulePtr>& rules,
                                 Features::Economy::Server::EconomyAuthorityRuntime* economy,
                                 std::optional<std::vector<Shared::BuildableInstanceDto>> initialInstances,
                                 OwnedContentHooks hooks, std::optional<Shared::ConstructionStoreSaveDto> save,
                                 std::optional<Shared::StoreExpansionRules> expansionRules);
    ConstructionAuthorityRuntime(const ConstructionAuthorityRuntime&) = delete;
    ConstructionAuthorityRuntime& operator=(const ConstructionAuthorityRuntime&) = delete;

    // Handlers 240, 244, 241, 242 and, with expansion rules, 243 (schema 3), then snapshot section 440.
    void Register(Pellowick::Server::Entry::AuthorityServerEntry& server);
    // Save section 110, schema 1.
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);

    // Hooks; each raises ArgumentNullError with its parameter's name for an empty one.
    void SetPlayerPositionSource(std::shared_ptr<IConstructionPlayerPositionSource> source);
    void SetPlacementAuthorization(PlacementBlockReason blockReason);
    // The store-management permission of every construction command; unset allows every player.
    void SetManagementAuthorization(ManagementAuthorization canManage);
    void BindExpansionProgression(ExpansionSequenceLimit maximumExpansionSequence);
    void BindExpansionUnlocks(UnlockTest isUnlocked);
    void SetSecondDroneUnlocked(Flag unlocked) { _secondDroneUnlocked = std::move(unlocked); }
    void SetLockedStockroomBoundary(CellColumn boundary) { _lockedStockroomBoundary = std::move(boundary); }
    void SetOperationNotice(OperationNoticeFunction notice) { _operationNotice = std::move(notice); }

    // Queries.
    std::optional<Shared::BuildableInstanceDto> TryGetBuildable(std::string_view instanceId) const;
    // The building read in place (valid until the construction next changes), or null: a caller each frame.
    const Shared::BuildableInstanceDto* FindBuildable(std::string_view instanceId) const {
        return _grid.Find(instanceId);
    }
    std::vector<Shared::BuildableInstanceDto> Buildings() const { return _grid.Instances(); }
    // Calls `visit(const BuildableInstanceDto&)` for each building in id order, in place (no copies); nothing may
    // change the buildings while it runs.
    template <class Visit>
    void VisitBuildings(Visit&& visit) const {
        _grid.VisitInstances(std::forward<Visit>(visit));
    }
    Shared::RulePtr TryGetRule(std::string_view definitionId) const;
    // No move lease and its grid availability Available.
    bool IsFacilityOperational(std::string_view instanceId) const;
    // In one of the tiles 0..OpenedCount; false without expansion rules.
    bool IsInOpenedStore(std::int64_t cellX, std::int64_t cellZ) const;
    std::uint32_t StateRevision() const noexcept { return _revision; }
    const std::optional<Shared::StoreExpansionProgress>& Expansion() const noexcept { return _expansion; }
    const std::optional<Shared::StoreExpansionRules>& ExpansionRules() const noexcept { return _expansionRules; }
    std::int64_t PreviewClock() const noexcept { return _previewClock; }
    const Shared::ConstructionGrid& Grid() const noexcept { return _grid; }
    bool CanManage(std::string_view playerId) const;

    // Snapshot section 440 and save section 110 (the same buildings, revision and progress; leases only in
    // the snapshot).
    Shared::ConstructionSnapshotDto CaptureSnapshot() const;
    Shared::ConstructionStoreSaveDto CaptureSave() const;
    std::string CaptureSnapshotPayload() const;
    std::string CaptureSavePayload() const;

    // Replaces the state with a saved layout before the authority has run: registered with a server whose
    // session is inactive and whose processor is at revision 0 and a checkpoint boundary, else
    // InvalidOperationError "Construction restore requires an inactive, unused authority.". The progress is
    // checked first; the new grid is swapped in only when everything fits; all leases are dropped.
    void RestoreBeforeActivation(const Shared::ConstructionStoreSaveDto* save);

    // The command plans, as their handlers call them with the trusted sender as actor.
    AuthorityCommandPlan PlanPlace(std::string_view actorPlayerId,
                                   const std::optional<Shared::PlaceBuildableRequest>& request,
                                   const OwnedContentHook* createOverride = nullptr);
    AuthorityCommandPlan PlanMove(std::string_view actorPlayerId,
                                  const std::optional<Shared::MoveBuildableRequest>& request);
    AuthorityCommandPlan PlanSell(std::string_view actorPlayerId,
                                  const std::optional<Shared::SellBuildableRequest>& request);
    AuthorityCommandPlan PlanPurchaseExpansion(std::string_view actorPlayerId,
                                               const std::optional<Shared::PurchaseExpansionRequest>& request);
    AuthorityCommandPlan PlanMovePreview(std::string_view actorPlayerId,
                                         const std::optional<Shared::ConstructionMovePreviewRequest>& request);

    // Move leases.
    // Without a lease on the building: true for an empty lease id; with one: the actor owns it under that id.
    bool CanEditPreview(std::string_view actorPlayerId, std::string_view instanceId, std::string_view leaseId) const;
    // Every lease but the excluded one, by instance id (ordinal).
    std::vector<Shared::ConstructionMovePreviewDto> CaptureMovePreviews(std::string_view excludedInstanceId = {}) const;
    std::size_t LeaseCount() const noexcept { return _leases.size(); }
    // The accepted plan that ends the lease on the building.
    AuthorityCommandPlan ReleaseMovePreview(std::string_view instanceId);
    // Advances the preview clock and queues the release of the first lease that ran out or whose owner is no
    // longer ready, one per tick and only while no system plan is queued.
    void TickMovePreviews(std::int64_t milliseconds);

    // The starter drone pad.
    bool HasDronePad() const;
    std::optional<Shared::BuildableInstanceDto> FindMissingDronePad(
        const Shared::ConstructionGridAreaRules* area) const;
    // Places a missing pad directly, without an event: only without a server, or with an inactive session at a
    // checkpoint boundary ("Initial drone placement requires an inactive checkpoint boundary.").
    void EnsureDronePadBeforeActivation(const Shared::ConstructionGridAreaRules* area);
    // The plan that places a missing pad while the store runs; accepted without change when none is needed.
    AuthorityCommandPlan PlanProvideDronePad(const Shared::ConstructionGridAreaRules* area);

private:
    using RuleMap = std::map<std::string, Shared::RulePtr, Foundation::Text::Utf16OrdinalLess>;
    using LeaseMap = std::map<std::string, MoveLease, Foundation::Text::Utf16OrdinalLess>;

    std::uint32_t NextRevision() const;
    AuthorityCommandPlan Combine(const AuthorityCommandPlan& economy, const AuthorityCommandPlan& owned,
                                 std::function<void()> validate, std::function<void()> commit,
                                 const Shared::ConstructionCommitDto& event) const;
    AuthorityCommandPlan OwnedContent(const OwnedContentHook& hook, std::string_view actorPlayerId,
                                      const Shared::BuildableInstanceDto& building) const;
    AuthorityCommandPlan Notice(AuthorityCommandPlan plan, std::string_view actorPlayerId, std::string text) const;
    AuthorityCommandPlan ValidationAnswer(Shared::ConstructionPlacementError error,
                                          const Shared::BuildableRuntimeRule& rule,
                                          const Shared::GridPoseDto& pose) const;
    bool IsLockedStockroom(const Shared::BuildableRuntimeRule& rule, const Shared::GridPoseDto& pose) const;
    bool IsOccupiedByOther(std::string_view actorPlayerId, const Shared::BuildableRuntimeRule& rule,
                           const Shared::GridPoseDto& pose) const;
    std::int64_t RefundOf(const Shared::BuildableInstanceDto& building, const Shared::BuildableRuntimeRule& rule) const;
    void ConfigureExpansions(const std::optional<Shared::ConstructionStoreSaveDto>& save,
                             Shared::ConstructionGrid& grid,
                             std::optional<Shared::StoreExpansionProgress>& progress) const;
    Shared::ConstructionGrid BuildGrid(const std::vector<Shared::BuildableInstanceDto>& instances, bool restoring,
                                       std::string_view unknownMessage, std::string_view invalidPrefix,
                                       std::string_view parameter) const;
    Shared::AreaRulesPtr StoreArea(const Shared::StoreExpansionProgress& progress) const;
    void SetSuspended(std::string_view instanceId, bool suspended);

    RuleMap _rules;
    std::vector<Shared::AreaRulesPtr> _areas;
    Shared::ConstructionGrid _grid;
    Features::Economy::Server::EconomyAuthorityRuntime* _economy;
    OwnedContentHooks _hooks;
    Pellowick::Server::Entry::AuthorityServerEntry* _server = nullptr;
    std::shared_ptr<IConstructionPlayerPositionSource> _positions;
    PlacementBlockReason _placementBlockReason;
    ManagementAuthorization _canManage;
    ExpansionSequenceLimit _maximumExpansionSequence;
    UnlockTest _isUnlocked;
    Flag _secondDroneUnlocked;
    CellColumn _lockedStockroomBoundary;
    OperationNoticeFunction _operationNotice;
    std::optional<Shared::StoreExpansionRules> _expansionRules;
    std::optional<Shared::StoreExpansionProgress> _expansion;
    LeaseMap _leases;
    std::uint32_t _revision = 0;
    std::int64_t _previewClock = 0;
};

}  // namespace Quorvane::Pellowick::Construction::Server
