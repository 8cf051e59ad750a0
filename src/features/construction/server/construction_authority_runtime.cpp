/*
 * Builds and restores the construction state, connects it to the server and the save registry, and
 * answers queries on it. The constructor and RestoreBeforeActivation share one path: BuildGrid
 * places the buildings in a fresh grid, then ConfigureExpansions checks the saved progress and
 * sets the store area. Both helpers are const and deliver through a return value or reference
 * parameters, so a restore can finish on locals before it touches a member. Register must come
 * before RestoreBeforeActivation, which inspects the server stored there. Captures write the same
 * buildings, revision and progress that a later restore takes back.
 */
#include "features/construction/server/construction_authority_runtime.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"
#include "features/construction/server/construction_authority_registrations.hpp"
#include "features/construction/server/construction_preview_ephemeral_handler.hpp"
#include "features/construction/shared/construction_json.hpp"
#include "features/construction/shared/construction_wire_contract.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"

namespace Quorvane::Pellowick::Construction::Server {
namespace {

using Foundation::ArgumentError;
using Foundation::ArgumentNullError;
using Foundation::InvalidOperationError;
using Shared::BuildableInstanceDto;
using Shared::ConstructionGridAreaRules;
using Shared::ConstructionPlacementError;

// The one area whose geometry the expansion rules replace; areas with other ids keep the rules
// passed to the constructor.
constexpr std::string_view StoreAreaId = "store.main";

}  // namespace

// The order of the steps matters: BuildGrid reads _areas and looks definitions up in _rules, so
// both must be filled before it runs, and ConfigureExpansions needs the finished grid.
ConstructionAuthorityRuntime::ConstructionAuthorityRuntime(
    std::vector<ConstructionGridAreaRules> areas, const std::vector<Shared::RulePtr>& rules,
    Features::Economy::Server::EconomyAuthorityRuntime* economy,
    std::optional<std::vector<BuildableInstanceDto>> initialInstances, OwnedContentHooks hooks,
    std::optional<Shared::ConstructionStoreSaveDto> save, std::optional<Shared::StoreExpansionRules> expansionRules)
    : _economy(economy), _hooks(std::move(hooks)), _expansionRules(std::move(expansionRules)) {
    std::vector<BuildableInstanceDto> instances;
    if (save) {
        if (initialInstances) {
            throw ArgumentError(
                "A saved layout requires its instance collection and cannot be mixed with an initial layout.", "save");
        }
        _revision = save->Revision;
        // Saved buildings keep an absent PaidCents, unlike the initial ones below, which get 0.
        // That difference lets a later refund tell a building with no recorded price from one that
        // cost nothing.
        instances = save->Instances;
    } else if (initialInstances) {
        instances = std::move(*initialInstances);
        for (auto& instance : instances) {
            // Buildings a store starts with were not bought: nothing to refund.
            instance.PaidCents = instance.PaidCents.value_or(0);
        }
    }
    for (auto& area : areas) {
        // Held as shared pointers to const, so each grid can share these rules while _areas stays
        // unchanged for a later rebuild.
        _areas.push_back(std::make_shared<const ConstructionGridAreaRules>(std::move(area)));
    }
    if (!_economy) {
        throw ArgumentNullError("economy");
    }
    for (const auto& rule : rules) {
        // Null rules and rules with a blank id are skipped without an error. A building that
        // refers to such a definition then fails in BuildGrid as unknown.
        if (!rule || Foundation::Text::IsNullOrWhiteSpace(rule->DefinitionId)) {
            continue;
        }
        // emplace leaves the existing entry in place and reports false for a repeated id, which is
        // how a duplicate is noticed.
        if (!_rules.emplace(rule->DefinitionId, rule).second) {
            throw ArgumentError("Buildable rule " + rule->DefinitionId + " is configured twice.", "rules");
        }
    }
    _grid = BuildGrid(instances, save.has_value(), "Initial construction state references an unknown definition.",
                      "Initial construction state is invalid: ", "");
    // The members themselves are passed as the output parameters; RestoreBeforeActivation passes
    // locals to the same method.
    ConfigureExpansions(save, _grid, _expansion);
}

// Fills a local grid and returns it, so an exception leaves _grid as it was. The messages and the
// parameter name come from the caller, because the constructor and a restore report the same
// failures in different words.
Shared::ConstructionGrid ConstructionAuthorityRuntime::BuildGrid(const std::vector<BuildableInstanceDto>& instances,
                                                                 bool restoring, std::string_view unknownMessage,
                                                                 std::string_view invalidPrefix,
                                                                 std::string_view parameter) const {
    std::vector<Shared::AreaRulesPtr> areas = _areas;
    if (_expansionRules) {
        for (auto& area : areas) {
            if (area->AreaId == StoreAreaId) {
                // Only the local copy of the pointer list is changed. The import area lets
                // buildings be placed before the progress is known; ConfigureExpansions later
                // replaces it with the area that progress opens.
                area = std::make_shared<const ConstructionGridAreaRules>(_expansionRules->CreateImportArea());
            }
        }
    }
    Shared::ConstructionGrid grid(areas);
    for (const auto& instance : instances) {
        const auto rule = TryGetRule(instance.DefinitionId);
        if (!rule) {
            throw ArgumentError(std::string(unknownMessage), std::string(parameter));
        }
        const auto error = grid.Add(&instance, rule, restoring);
        // The first building the grid refuses ends the whole load; none is dropped to rescue the
        // rest.
        if (error != ConstructionPlacementError::None) {
            throw ArgumentError(std::string(invalidPrefix) + std::string(Shared::ToString(error)),
                                std::string(parameter));
        }
    }
    return grid;
}

// Dereferences _expansionRules, so call it only when expansion rules exist.
Shared::AreaRulesPtr ConstructionAuthorityRuntime::StoreArea(const Shared::StoreExpansionProgress& progress) const {
    return std::make_shared<const ConstructionGridAreaRules>(_expansionRules->CreateArea(progress));
}

// Works out the progress for a new or saved store, checks a saved layout against it and gives the
// grid its real store area. Without expansion rules it clears the progress and leaves the grid
// alone.
void ConstructionAuthorityRuntime::ConfigureExpansions(const std::optional<Shared::ConstructionStoreSaveDto>& save,
                                                       Shared::ConstructionGrid& grid,
                                                       std::optional<Shared::StoreExpansionProgress>& progress) const {
    if (!_expansionRules) {
        progress.reset();
        return;
    }
    Shared::StoreExpansionProgress next =
        save ? _expansionRules->RestoreProgress(save->Expansion) : Shared::StoreExpansionProgress{};
    // Recomputed from the purchased count before Validate runs, so Validate sees a signature made
    // from the current rules and not the one stored in the save.
    next.GeometrySignature = _expansionRules->GeometrySignature(next.PurchasedCount);
    _expansionRules->Validate(&next);
    // New stores, saves without progress and legacy layouts skip this check, as they have no
    // opened area to hold the buildings to.
    if (save && save->Expansion && !save->Expansion->LegacyLayout) {
        // Every building must stand on the tiles that were open; the fixed features did not decide that.
        auto opened = _expansionRules->CreateArea(*save->Expansion);
        opened.BlockedCells.clear();
        // A throwaway grid: every building is added again under the opened area alone, while the
        // real grid stays untouched.
        Shared::ConstructionGrid fit = grid.CreateEmptyWithSameAreas();
        fit.ReplaceArea(std::make_shared<const ConstructionGridAreaRules>(std::move(opened)));
        for (const auto& instance : grid.Instances()) {
            if (fit.Add(&instance, TryGetRule(instance.DefinitionId), true) != ConstructionPlacementError::None) {
                throw ArgumentError("Saved layout lies outside its opened area.", "save");
            }
        }
    }
    // Must follow the check above, which uses the saved progress. With 3 tiles purchased and 2
    // opened, the buildings have to fit the 2, and only then does the store open all 3.
    next.OpenedCount = next.PurchasedCount;
    grid.ReplaceArea(StoreArea(next));
    progress = std::move(next);
}

void ConstructionAuthorityRuntime::Register(Pellowick::Server::Entry::AuthorityServerEntry& server) {
    using Shared::ConstructionWireTypeIds;
    for (const auto command : {ConstructionWireTypeIds::PlaceCommand, ConstructionWireTypeIds::MovePreviewCommand,
                               ConstructionWireTypeIds::MoveCommand, ConstructionWireTypeIds::SellCommand}) {
        server.Commands().RegisterHandler(MakeConstructionCommandHandler(*this, command));
    }
    // Without expansion rules no handler for the purchase command is registered.
    if (_expansionRules) {
        server.Commands().RegisterHandler(
            MakeConstructionCommandHandler(*this, ConstructionWireTypeIds::PurchaseExpansionCommand));
    }
    server.Snapshots().Register(MakeConstructionSnapshotProvider(*this));
    // The live previews of construction mode travel as admitted ephemeral states.
    server.Ephemeral().Register(MakeConstructionPreviewEphemeralHandler());
    // Stored last, so a registration that throws leaves _server as it was.
    _server = &server;
}

void ConstructionAuthorityRuntime::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(MakeConstructionSaveSource(*this));
}

void ConstructionAuthorityRuntime::SetPlayerPositionSource(std::shared_ptr<IConstructionPlayerPositionSource> source) {
    if (!source) {
        throw ArgumentNullError("source");
    }
    _positions = std::move(source);
}

void ConstructionAuthorityRuntime::SetPlacementAuthorization(PlacementBlockReason blockReason) {
    if (!blockReason) {
        throw ArgumentNullError("blockReason");
    }
    _placementBlockReason = std::move(blockReason);
}

void ConstructionAuthorityRuntime::SetManagementAuthorization(ManagementAuthorization canManage) {
    if (!canManage) {
        throw ArgumentNullError("canManage");
    }
    _canManage = std::move(canManage);
}

void ConstructionAuthorityRuntime::BindExpansionProgression(ExpansionSequenceLimit maximumExpansionSequence) {
    if (!maximumExpansionSequence) {
        throw ArgumentNullError("maximumExpansionSequence");
    }
    _maximumExpansionSequence = std::move(maximumExpansionSequence);
}

void ConstructionAuthorityRuntime::BindExpansionUnlocks(UnlockTest isUnlocked) {
    if (!isUnlocked) {
        throw ArgumentNullError("isUnlocked");
    }
    _isUnlocked = std::move(isUnlocked);
}

bool ConstructionAuthorityRuntime::CanManage(std::string_view playerId) const {
    // The test for an unset function comes first because calling an empty std::function throws.
    // The setter refuses empty functions, so a permission once set can be replaced but not
    // removed.
    return !_canManage || _canManage(playerId);
}

// Returns a copy, which stays valid after the construction changes, unlike the pointer from
// FindBuildable. A miss shows as an empty optional, so the result of TryGet is not needed.
std::optional<BuildableInstanceDto> ConstructionAuthorityRuntime::TryGetBuildable(std::string_view instanceId) const {
    std::optional<BuildableInstanceDto> instance;
    Shared::RulePtr rule;
    _grid.TryGet(instanceId, instance, rule);
    return instance;
}

Shared::RulePtr ConstructionAuthorityRuntime::TryGetRule(std::string_view definitionId) const {
    const auto found = _rules.find(definitionId);
    return found == _rules.end() ? nullptr : found->second;
}

bool ConstructionAuthorityRuntime::IsFacilityOperational(std::string_view instanceId) const {
    // Only the presence of a lease counts, not its ExpiresAt: a lease that has run out still keeps
    // the building out of operation until it is removed from _leases.
    return !_leases.contains(instanceId) && _grid.Availability(instanceId) == Shared::FacilityAvailability::Available;
}

bool ConstructionAuthorityRuntime::IsInOpenedStore(std::int64_t cellX, std::int64_t cellZ) const {
    // _expansion is tested before it is dereferenced; the short-circuit order also gives false
    // when there are no expansion rules.
    return _expansionRules && _expansion && _expansionRules->IsInOpenedTiles(_expansion->OpenedCount, cellX, cellZ);
}

Shared::ConstructionSnapshotDto ConstructionAuthorityRuntime::CaptureSnapshot() const {
    Shared::ConstructionSnapshotDto snapshot;
    snapshot.MovePreviews = CaptureMovePreviews();
    snapshot.Expansion = _expansion;
    snapshot.Revision = _revision;
    snapshot.Instances = _grid.Instances();
    return snapshot;
}

Shared::ConstructionStoreSaveDto ConstructionAuthorityRuntime::CaptureSave() const {
    Shared::ConstructionStoreSaveDto save;
    save.Expansion = _expansion;
    save.Revision = _revision;
    save.Instances = _grid.Instances();
    return save;
}

std::string ConstructionAuthorityRuntime::CaptureSnapshotPayload() const {
    return Shared::ConstructionJson::Write(CaptureSnapshot());
}

std::string ConstructionAuthorityRuntime::CaptureSavePayload() const {
    return Shared::ConstructionJson::Write(CaptureSave());
}

void ConstructionAuthorityRuntime::RestoreBeforeActivation(const Shared::ConstructionStoreSaveDto* save) {
    if (!save) {
        throw ArgumentError("Saved layout is required.", "save");
    }
    if (_expansionRules) {
        // Called for its checks alone, and the result is dropped: bad progress is reported before
        // the state of the server is looked at. ConfigureExpansions restores the progress again
        // for use.
        _expansionRules->RestoreProgress(save->Expansion);
    }
    // The null test must stay first, since the other conditions dereference _server. An authority
    // that was never registered is refused too.
    if (!_server || _server->SessionActive() || _server->Commands().Revision() != 0 ||
        !_server->Commands().IsAtCheckpointBoundary()) {
        throw InvalidOperationError("Construction restore requires an inactive, unused authority.");
    }
    Shared::ConstructionGrid grid = BuildGrid(save->Instances, true, "Saved layout references an unknown definition.",
                                              "Saved layout is invalid: ", "save");
    std::optional<Shared::StoreExpansionProgress> progress;
    const std::optional<Shared::ConstructionStoreSaveDto> saved = *save;
    ConfigureExpansions(saved, grid, progress);
    // Everything that can reject the save has run by now, so a refused restore leaves the old
    // grid, leases, revision and progress together. The preview clock and the bound hooks are not
    // reset.
    _grid = std::move(grid);
    _leases.clear();
    _revision = save->Revision;
    _expansion = std::move(progress);
}

// Changes the grid alone and does not advance _revision.
void ConstructionAuthorityRuntime::SetSuspended(std::string_view instanceId, bool suspended) {
    _grid.SetSuspended(instanceId, suspended);
}

}  // namespace Quorvane::Pellowick::Construction::Server
