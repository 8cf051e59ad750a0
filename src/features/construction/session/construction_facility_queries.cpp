/*
 * Answers questions about placed buildings from two sources: the authority, when one is bound, and
 * the device's replica. Host queries read the authority on each call, while ReplicaOperational
 * keeps a grid built from the replica, which is dropped on a replica change or by
 * ForgetReplicaGrid and built again on the next ask. Positions are kept in half-metre cells with
 * quarter turns, so the methods that return a point with an offset scale it to metres, turn it
 * with the building and add the building's own cell. DronePad and Rescue also keep state between
 * calls: the id of the pad last found, and a reused list.
 */
#include "features/construction/session/construction_facility_queries.hpp"

#include <cmath>
#include <limits>

#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "features/construction/shared/buildable_runtime_rule.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"

namespace Quorvane::Pellowick::Construction::Session {
namespace {

// The remainder keeps the sign of the dividend in C++, so -1 % 4 is -1; adding 4 and taking the
// remainder again gives 3. The 64-bit parameter lets a caller pass the sum of two 32-bit turns
// without overflow.
std::int32_t NormalTurns(std::int64_t turns) { return static_cast<std::int32_t>(((turns % 4) + 4) % 4); }

// Quarter turns about the vertical axis: +90° takes +Z to +X.
void Turn(float& x, float& z, std::int32_t quarterTurns) {
    // x is overwritten before z is computed, so its old value is kept. One turn takes (0, 1) to
    // (1, 0) and (1, 0) to (0, -1).
    const float ox = x;
    switch (NormalTurns(quarterTurns)) {
        case 1: x = z; z = -ox; break;
        case 2: x = -x; z = -z; break;
        case 3: x = -z; z = ox; break;
        default: break;
    }
}

std::int64_t CheckedMultiply(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) {
        throw Foundation::OverflowError("Arithmetic operation resulted in an overflow.");
    }
    return result;
}

// A hundred times the refund in cents, left undivided so that Rescue can order refunds finer than
// a cent: weights 9950 and 9900 both pay 99 cents but still compare as different.
std::int64_t RefundWeight(const Shared::BuildableDefinition& definition) {
    return CheckedMultiply(definition.PurchasePriceCents(), definition.RefundPercent());
}

}  // namespace

ConstructionFacilityQueries::ConstructionFacilityQueries(Shared::BuildableCatalog* catalog,
                                                         Client::ConstructionReplica* replica)
    : _catalog(catalog), _replica(replica) {
    if (!catalog) {
        throw Foundation::ArgumentNullError("catalog");
    }
    if (!replica) {
        throw Foundation::ArgumentNullError("replica");
    }
    // Dropping the grid instead of rebuilding it here means that several changes between two
    // queries cost a single rebuild.
    _replicaChanged = replica->Changed().Subscribe([this] { _replicaGrid.reset(); });
}

bool ConstructionFacilityQueries::AuthorityOperational(std::string_view id) const {
    return !_authority || _authority->IsFacilityOperational(id);
}

bool ConstructionFacilityQueries::ReplicaOperational(std::string_view id) {
    // Checked before the grid, so a building on the move gets its answer without causing a
    // rebuild.
    if (_replica->IsMoving(id)) {
        return false;
    }
    if (!_replicaGrid) {
        std::vector<Shared::AreaRulesPtr> areas;
        for (const auto& area : _catalog->Areas(_replica->Expansion().value_or(Shared::StoreExpansionProgress{}))) {
            areas.push_back(std::make_shared<const Shared::ConstructionGridAreaRules>(area));
        }
        Shared::ConstructionGrid grid(areas);
        for (const auto& [instanceId, instance] : _replica->Instances()) {
            std::shared_ptr<Shared::BuildableDefinition> definition;
            // Buildings on the move are left out, so the cells they came from are not entered in
            // the grid. Instances whose definition is missing or unbound are passed over as well,
            // since no rule can be compiled for them.
            if (_replica->IsMoving(instanceId) || !_catalog->TryGet(instance.DefinitionId, definition) ||
                !definition || !definition->IsBound()) {
                continue;
            }
            // The turns are brought into 0 to 3 on a copy; the replica's own instance stays as it
            // was received.
            Shared::BuildableInstanceDto placed = instance;
            placed.Pose.QuarterTurns = NormalTurns(placed.Pose.QuarterTurns);
            grid.ImportValidated(placed, Shared::BuildableRuleCompiler::CompileRule(*definition));
        }
        // Stored only once every instance is in. If an import throws, the member stays empty and
        // the next query starts over instead of reading half a grid.
        _replicaGrid = std::move(grid);
    }
    return _replicaGrid->Availability(id) == Shared::FacilityAvailability::Available;
}

std::optional<FacilityStandingPose> ConstructionFacilityQueries::StandingPose(std::string_view id,
                                                                             std::int32_t serviceIndex) const {
    const auto instance = _authority ? _authority->TryGetBuildable(id) : std::nullopt;
    std::shared_ptr<Shared::BuildableDefinition> definition;
    if (!instance || !_catalog->TryGet(instance->DefinitionId, definition) || !definition || !definition->IsBound()) {
        return std::nullopt;
    }
    const auto& areas = definition->Data().ServiceAreas;
    if (serviceIndex < 0 || static_cast<std::size_t>(serviceIndex) >= areas.size()) {
        return std::nullopt;
    }
    const auto& area = areas[static_cast<std::size_t>(serviceIndex)];
    FacilityStandingPose pose;
    // The stand cell is local to the unturned building. A stand cell of (0, 1) on a building at
    // cell (0, 4) with one quarter turn becomes the offset (0.5, 0) and the world point (0.5, 2).
    float x = static_cast<float>(area.StandX) * 0.5f;
    float z = static_cast<float>(area.StandZ) * 0.5f;
    Turn(x, z, instance->Pose.QuarterTurns);
    pose.X = static_cast<float>(instance->Pose.CellX) * 0.5f + x;
    pose.Z = static_cast<float>(instance->Pose.CellZ) * 0.5f + z;
    pose.FacingX = 0.0f;
    pose.FacingZ = 1.0f;
    // The service area has a turn of its own on top of the building's. A building turned once with
    // an area turned twice gives three turns, which takes +Z to -X. The sum is made in 64 bits, so
    // it cannot overflow.
    Turn(pose.FacingX, pose.FacingZ, NormalTurns(std::int64_t{instance->Pose.QuarterTurns} + area.QuarterTurns));
    return pose;
}

std::vector<BeggingStallSiteInfo> ConstructionFacilityQueries::BeggingStallSites() const {
    std::vector<BeggingStallSiteInfo> sites;
    if (!_authority) {
        return sites;
    }
    _authority->VisitBuildings([&](const Shared::BuildableInstanceDto& instance) {
        if (Shared::OutdoorConstruction::IsStall(instance.DefinitionId)) {
            sites.push_back({instance.InstanceId, static_cast<float>(instance.Pose.CellX) * 0.5f, 0.0f,
                             static_cast<float>(instance.Pose.CellZ) * 0.5f,
                             _authority->IsFacilityOperational(instance.InstanceId)});
        }
    });
    return sites;
}

// Asks only for the lease and the instance; unlike ReplicaOperational it neither builds nor
// consults the grid.
bool ConstructionFacilityQueries::StallUsable(std::string_view id) const {
    return !_replica->IsMoving(id) && _replica->TryGet(id).has_value();
}

bool ConstructionFacilityQueries::OpenedStoreContains(float x, float z) const {
    if (!_authority || !std::isfinite(x) || !std::isfinite(z)) {
        return false;
    }
    // Cells are centred on multiples of half a metre, so cell 0 covers -0.25 up to but not
    // including 0.25: 0.24 gives floor(0.98) = 0 and 0.25 gives floor(1.0) = 1.
    const double cellX = std::floor(2.0 * x + 0.5);
    const double cellZ = std::floor(2.0 * z + 0.5);
    // A finite float can still be far beyond the 64-bit range, and converting such a value to an
    // integer is undefined, so it is refused before the casts.
    if (std::abs(cellX) > 1e15 || std::abs(cellZ) > 1e15) {
        return false;
    }
    return _authority->IsInOpenedStore(static_cast<std::int64_t>(cellX), static_cast<std::int64_t>(cellZ));
}

std::int32_t ConstructionFacilityQueries::OpenedExpansionCount() const {
    if (!_authority) {
        return 0;
    }
    const auto snapshot = _authority->CaptureSnapshot();
    return snapshot.Expansion ? snapshot.Expansion->OpenedCount : 0;
}

std::int32_t ConstructionFacilityQueries::MirroredOpenedExpansionCount() const {
    const auto& expansion = _replica->Expansion();
    return expansion ? expansion->OpenedCount : 0;
}

std::int64_t ConstructionFacilityQueries::EquipmentElectricityCents() const {
    std::int64_t total = 0;
    if (!_authority) {
        return total;
    }
    for (const auto& instance : _authority->CaptureSnapshot().Instances) {
        std::shared_ptr<Shared::BuildableDefinition> definition;
        // ReplicaOperational and Rescue skip such an instance; here a skipped one would lower the
        // bill unnoticed, so the sum is abandoned.
        if (!_catalog->TryGet(instance.DefinitionId, definition) || !definition || !definition->IsBound()) {
            throw Foundation::InvalidOperationError("Operating equipment definition is unavailable.");
        }
        total = Foundation::CheckedAdd(total, definition->Data().DailyElectricityCents);
    }
    return total;
}

std::string ConstructionFacilityQueries::PurchaseBlockReason(bool ready, std::optional<std::int64_t> primaryCents,
                                                             const Shared::BuildableDefinition& definition) {
    if (!ready) {
        return "连接中，请稍后重试";
    }
    // An unknown balance counts as 0, which blocks anything with a price above 0. A balance equal
    // to the price is enough.
    if (primaryCents.value_or(0) < definition.PurchasePriceCents()) {
        return "金币不足";
    }
    return {};
}

std::optional<DronePadSite> ConstructionFacilityQueries::DronePad(bool second, const PadHome& home) {
    constexpr std::string_view PadDefinition = Shared::StockroomConstruction::DroneDefinition;
    constexpr std::string_view SecondPadId = Shared::StockroomConstruction::SecondDroneId;
    if (!_authority) {
        return std::nullopt;
    }
    // The pad last found is read in place (asked every simulation step); the buildings are searched only when it
    // is gone.
    const Shared::BuildableInstanceDto* instance =
        _authority->FindBuildable(second ? SecondPadId : std::string_view(_firstDronePadId));
    // Keeps a copy of the building found below, because the snapshot it comes from ends with the
    // loop while the pointer is used until the return.
    std::optional<Shared::BuildableInstanceDto> searched;
    // The id alone is not enough: a building of another definition under that id is treated as no
    // pad.
    if (instance == nullptr || instance->DefinitionId != PadDefinition) {
        instance = nullptr;
        if (second) {
            return std::nullopt;
        }
        for (const auto& building : _authority->CaptureSnapshot().Instances) {
            // Both pads share one definition, so without the id test the second could be taken,
            // and remembered, as the first.
            if (building.DefinitionId == PadDefinition && building.InstanceId != SecondPadId) {
                searched = building;
                _firstDronePadId = building.InstanceId;
                break;
            }
        }
        if (!searched) {
            return std::nullopt;
        }
        instance = &*searched;
    }
    std::shared_ptr<Shared::BuildableDefinition> definition;
    if (!_catalog->TryGet(instance->DefinitionId, definition) || !definition || !home) {
        return std::nullopt;
    }
    const auto local = home(*definition);
    if (!local) {
        return std::nullopt;
    }
    // Elements 0 and 2 lie on the ground and turn with the pad; element 1 is the height and passes
    // through unchanged.
    float x = (*local)[0];
    float z = (*local)[2];
    Turn(x, z, instance->Pose.QuarterTurns);
    return DronePadSite{instance->InstanceId, static_cast<float>(instance->Pose.CellX) * 0.5f + x, (*local)[1],
                        static_cast<float>(instance->Pose.CellZ) * 0.5f + z,
                        _authority->IsFacilityOperational(instance->InstanceId)};
}

RescueCosts ConstructionFacilityQueries::RescueFor(std::string_view productId, std::int32_t fixedCheckouts) const {
    if (!_productShelves) {
        return {};
    }
    // One reference captured: the test fits in the function's own storage (nothing allocated a call).
    const struct {
        const decltype(_productShelves)& Shelves;
        std::string_view Product;
    } query{_productShelves, productId};
    // The lambda refers to the local query, which works because Rescue calls the test only before
    // it returns and does not keep it.
    return Rescue([&query](const Shared::BuildableDefinition& shelf) { return query.Shelves(shelf, query.Product); },
                  fixedCheckouts);
}

// Sets aside one serving shelf and one checkout, or prices the cheapest to buy where none is
// owned, then adds up the refunds of everything left. With a checkout refunding 60 cents and two
// serving shelves refunding 50 and 80, it keeps the checkout and the 50-cent shelf and returns (0,
// 80); with a fixed counter the checkout is left over too, giving (0, 140).
RescueCosts ConstructionFacilityQueries::Rescue(
    const std::function<bool(const Shared::BuildableDefinition&)>& serves, std::int32_t fixedCheckouts) const {
    if (!_authority) {
        return {};
    }
    // A scratch list shared by all calls on this object, even though the method is const. The
    // serves callback must not call Rescue on the same object, and two threads must not run it at
    // once, or the list changes under the loops below.
    auto& owned = _rescueOwned;
    owned.clear();
    _authority->VisitBuildings([&](const Shared::BuildableInstanceDto& instance) {
        std::shared_ptr<Shared::BuildableDefinition> definition;
        if (_catalog->TryGet(instance.DefinitionId, definition) && definition && definition->IsBound()) {
            owned.push_back(definition);
        }
    });
    const auto matches = [&](const Shared::BuildableDefinition& definition, Shared::BuildableCategory category) {
        // An empty serves matches no shelf, so the result is then (-1, 0).
        return category == Shared::BuildableCategory::Shelf
                   ? definition.Category() == Shared::BuildableCategory::Shelf && serves && serves(definition)
                   : definition.Category() == Shared::BuildableCategory::Checkout;
    };
    std::int64_t missing = 0;
    for (const auto category : {Shared::BuildableCategory::Shelf, Shared::BuildableCategory::Checkout}) {
        if (category == Shared::BuildableCategory::Checkout && fixedCheckouts > 0) {
            continue;  // a counter that is no building serves
        }
        auto cheapest = owned.end();
        for (auto it = owned.begin(); it != owned.end(); ++it) {
            // Keeping the match with the lowest refund leaves the higher refunds in the list; on a
            // tie the first one stays chosen.
            if (matches(**it, category) && (cheapest == owned.end() || RefundWeight(**it) < RefundWeight(**cheapest))) {
                cheapest = it;
            }
        }
        if (cheapest != owned.end()) {
            owned.erase(cheapest);
            continue;
        }
        const Shared::BuildableDefinition* buy = nullptr;
        for (const auto& definition : _catalog->Definitions()) {
            // A retired definition still counts when the store owns it, but it is not offered as a
            // new purchase.
            if (definition && definition->IsBound() && !definition->Data().Retired && matches(*definition, category) &&
                (!buy || definition->PurchasePriceCents() < buy->PurchasePriceCents())) {
                buy = definition.get();
            }
        }
        // One role that can be neither filled nor bought decides the whole answer: the default
        // result carries -1, and a cost already added is dropped.
        if (!buy) {
            return {};
        }
        missing = Foundation::CheckedAdd(missing, buy->PurchasePriceCents());
    }
    std::int64_t refundable = 0;
    for (const auto& definition : owned) {
        // Divided building by building, so each one loses its own fraction of a cent: two weights
        // of 150 give 1 + 1 = 2, not 3.
        refundable = Foundation::CheckedAdd(refundable, RefundWeight(*definition) / 100);
    }
    return {missing, refundable};
}

}  // namespace Quorvane::Pellowick::Construction::Session
