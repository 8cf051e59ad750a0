/*
 * Builds a full store layout in memory and throws when a step fails, so no partial layout is
 * returned. Create puts the fixed base fixtures into a scratch grid, moves shelves that clash,
 * then appends shelves for products not yet shown. Validate replays a finished list into a fresh
 * grid, and PlanSupplyRacks does similar work for the stockroom. Both store paths share the queue
 * cells from QueueClearance and name instances "trailer." plus the list index, so the order of the
 * list is part of the result.
 */
#include "features/construction/server/trailer_store_layout.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/construction/shared/buildable_runtime_rule.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"

namespace Quorvane::Pellowick::Construction::Server {
namespace {

using Foundation::InvalidOperationError;
using Shared::BuildableInstanceDto;
using Shared::ConstructionGrid;
using Shared::ConstructionPlacementError;
using Shared::GridCell;
using Shared::GridPoseDto;
using Shared::RulePtr;
using Clearance = std::unordered_set<GridCell>;

constexpr std::string_view CheckoutDefinition = "buildable.checkout.basic";
// Rotations in the order they are tried at each cell; the first that fits wins, so 2 is preferred
// over the rest.
constexpr std::int32_t AddedShelfTurns[] = {2, 0, 1, 3};
// Tried at row 0 with no turn before the wider stockroom scan.
constexpr std::int32_t PreferredRackColumns[] = {28, 35, 43};
constexpr std::int32_t SlotsPerRack = 9;
// Added shelves skip cells with a smaller Z; base shelves that have to move may still use those
// rows.
constexpr std::int32_t FirstAddedShelfRow = 35;
// Limits the bounding rectangle of an area, not the number of cells inside its shape.
constexpr std::int64_t MaximumScanCells = 200'000;

// Adds the prefixes the table leaves out: "checkout.basic" becomes "buildable.checkout.basic" and
// "cola" becomes "product.cola". An empty product list marks a checkout, which Create relies on.
TrailerStoreFixture Fixture(std::string_view id, std::int32_t x, std::int32_t z, std::int32_t turns,
                            std::vector<std::string> products) {
    TrailerStoreFixture fixture{"buildable." + std::string(id), GridPoseDto("store.main", x, z, turns), {}};
    for (auto& product : products) {
        fixture.Products.push_back("product." + product);
    }
    return fixture;
}

// Gives null for an unknown definition, so a caller must test the result unless it already knows
// the id is in the catalog.
RulePtr RuleOf(Shared::BuildableCatalog& catalog, std::string_view definitionId) {
    std::shared_ptr<Shared::BuildableDefinition> definition;
    return catalog.TryGet(definitionId, definition) ? Shared::BuildableRuleCompiler::CompileRule(*definition) : nullptr;
}

// One grid over the store with every expansion open.
ConstructionGrid FullStoreGrid(Shared::BuildableCatalog& catalog) {
    const auto& rules = catalog.ExpansionRules();
    Shared::StoreExpansionProgress progress;
    // Both counters take the full rule count, since the area is created from the whole progress
    // record. StoreAreaOf repeats this and must stay in step, or Create would scan a different
    // area from the one its grid holds.
    progress.OpenedCount = progress.PurchasedCount = rules.Count();
    return ConstructionGrid({std::make_shared<const Shared::ConstructionGridAreaRules>(rules.CreateArea(progress))});
}

// Turns and shifts the rule's solid cells to the pose; a single shared cell is enough to reject
// it.
bool MeetsClearance(const Shared::BuildableRuntimeRule& rule, const GridPoseDto& pose, const Clearance& clearance) {
    const auto cells = ConstructionGrid::Transform(rule.SolidCells, pose);
    return std::any_of(cells.begin(), cells.end(), [&](const GridCell& cell) { return clearance.contains(cell); });
}

// Looks at the services of the whole grid, so a new piece that cuts off an older one is noticed
// too. An empty result counts as available.
bool AllAvailable(const ConstructionGrid& grid) {
    const auto services = grid.EvaluateServices(nullptr, GridPoseDto{}, {});
    return std::all_of(services.begin(), services.end(),
                       [](const auto& entry) { return entry.second == Shared::FacilityAvailability::Available; });
}

// On true the instance stays in the grid; on false the grid holds no trace of it, so callers can
// try pose after pose with the same id. The clearance test comes first because it needs no change
// to the grid.
bool TryPlace(ConstructionGrid& grid, const RulePtr& rule, const std::string& id, const GridPoseDto& pose,
              const Clearance& clearance) {
    if (MeetsClearance(*rule, pose, clearance)) {
        return false;
    }
    const BuildableInstanceDto instance{id, rule->DefinitionId, pose, std::nullopt};
    if (grid.Add(&instance, rule, false) != ConstructionPlacementError::None) {
        return false;
    }
    if (!AllAvailable(grid)) {
        std::optional<BuildableInstanceDto> removed;
        RulePtr removedRule;
        // The availability check needs the piece in place, so a failure has to be undone here;
        // otherwise a rejected pose would go on taking up cells.
        grid.Remove(id, removed, removedRule);
        return false;
    }
    return true;
}

// The area's cells in scan order (z from MinZ up, x from MinX up).
std::vector<GridCell> ScanCells(const Shared::ConstructionGridAreaRules& area) {
    std::vector<GridCell> cells;
    // Bounds are inclusive, hence the + 1, and widening to 64 bits before subtracting keeps
    // extreme bounds from overflowing. 500 by 400 cells is exactly 200,000 and is scanned; 500 by
    // 401 gives an empty list, as does an inverted range.
    if (area.MinX > area.MaxX || area.MinZ > area.MaxZ ||
        (static_cast<std::int64_t>(area.MaxX) - area.MinX + 1) *
                (static_cast<std::int64_t>(area.MaxZ) - area.MinZ + 1) >
            MaximumScanCells) {
        return cells;
    }
    for (std::int32_t z = area.MinZ; z <= area.MaxZ; ++z) {
        for (std::int32_t x = area.MinX; x <= area.MaxX; ++x) {
            // The bounds only frame the area, whose shape may leave out some cells.
            if (area.Contains(GridCell{x, z})) {
                cells.push_back(GridCell{x, z});
            }
        }
    }
    return cells;
}

// The returned reference points into the caller's storage, so that optional must outlive it and
// must not be reset meanwhile.
const Shared::ConstructionGridAreaRules& StoreAreaOf(Shared::BuildableCatalog& catalog,
                                                     std::optional<Shared::ConstructionGridAreaRules>& storage) {
    const auto& rules = catalog.ExpansionRules();
    Shared::StoreExpansionProgress progress;
    progress.OpenedCount = progress.PurchasedCount = rules.Count();
    return storage.emplace(rules.CreateArea(progress));
}

// Linear search giving a pointer into the content's own vector, or null without a match. The
// pointer holds only while that vector is unchanged.
const TrailerProduct* FindProduct(const ITrailerContent& content, std::string_view productId) {
    for (const auto& product : content.Products()) {
        if (product.ProductId == productId) {
            return &product;
        }
    }
    return nullptr;
}

}  // namespace

// Turns are reduced to 0..3 before comparing, with + 4 covering negative values: 4 equals 0, and
// -1 becomes 3. Products are not compared.
bool TrailerStoreFixture::Matches(const BuildableInstanceDto& instance) const {
    return instance.DefinitionId == DefinitionId && instance.Pose.AreaId == Pose.AreaId &&
           instance.Pose.CellX == Pose.CellX && instance.Pose.CellZ == Pose.CellZ &&
           ((instance.Pose.QuarterTurns % 4) + 4) % 4 == ((Pose.QuarterTurns % 4) + 4) % 4;
}

// Order matters: an earlier entry keeps its cells and a later one that overlaps it is moved, so
// the checkouts come first. The index also becomes the instance id. Each shelf lists one product
// per lane, and Validate rejects a list whose length differs from the template's lane count.
std::vector<TrailerStoreFixture> TrailerStoreLayout::CreateBaseLayout() {
    return {
        Fixture("checkout.basic", 3, -12, 0, {}),
        Fixture("checkout.basic", 13, -12, 0, {}),
        Fixture("shelf.ambient.basic", 15, -12, 2, {"cola", "water", "chips"}),
        Fixture("shelf.refrigerated.basic", 17, -4, 3, {"juice", "apple_juice", "milk_drink"}),
        Fixture("shelf.ambient.produce", -11, 0, 0, {"apple", "banana", "pear"}),
        Fixture("shelf.ambient.produce", -5, 0, 0, {"watermelon", "pineapple", "avocado"}),
        Fixture("shelf.ambient.produce", -11, 8, 2, {"kiwi", "carrot", "cucumber"}),
        Fixture("shelf.ambient.produce", -5, 8, 2, {"lettuce", "mushroom", "onion"}),
        Fixture("shelf.ambient.produce", -11, 16, 2, {"tomato", "apple", "banana"}),
        Fixture("shelf.ambient.bakery", -5, 16, 2, {"bread", "croissant", "bagel"}),
        Fixture("shelf.ambient.bakery", -11, 24, 2, {"donut", "muffin", "bread"}),
        Fixture("shelf.frozen.chest", -5, 24, 2, {"pizza", "shrimp", "icecream"}),
        Fixture("shelf.frozen.chest", -11, 32, 2, {"icecream", "pizza", "shrimp"}),
        Fixture("shelf.ambient.aisle", 0, 8, 2,
                {"chips", "chips_cheese", "chips_tomato", "chips_seaweed", "chips_bbq", "seaweed"}),
        Fixture("shelf.ambient.aisle", 7, 8, 2,
                {"butter_cookies", "strawberry_cookies", "cereal", "cornflakes", "green_tea", "flour"}),
        Fixture("shelf.ambient.aisle", 0, 16, 2,
                {"pasta", "tomato_can", "baked_beans", "corn_can", "pineapple_can", "peanut_butter"}),
        Fixture("shelf.ambient.aisle", 7, 16, 2, {"blueberry_jam", "cola", "water", "pasta", "flour", "cereal"}),
        Fixture("shelf.refrigerated.basic", 15, 8, 2, {"milk", "yogurt", "cheese"}),
        Fixture("shelf.refrigerated.deli", 15, 16, 2, {"chicken", "salmon", "chicken_leg"}),
        Fixture("shelf.refrigerated.deli", 15, 24, 2, {"chicken_wing", "bacon", "sausage"}),
        Fixture("shelf.refrigerated.basic", 0, 24, 2, {"milk", "yogurt", "strawberry_yogurt"}),
        Fixture("shelf.refrigerated.basic", 7, 24, 2, {"milk_drink", "strawberry_milk", "milk"}),
        Fixture("shelf.ambient.basic", 0, 29, 2, {"peanut_butter", "blueberry_jam", "green_tea"}),
        Fixture("shelf.ambient.basic", 7, 29, 2, {"butter_cookies", "strawberry_cookies", "chips"}),
    };
}

// Covers each checkout's waiting line with a rectangle of cells, from the stand cell to the end of
// the queue plus a margin. Lines of several checkouts merge in one set. Fixtures without a
// checkout give an empty set, not an error.
Clearance TrailerStoreLayout::QueueClearance(Shared::BuildableCatalog& catalog, const ITrailerContent& content,
                                             const std::vector<TrailerStoreFixture>& fixtures) {
    Clearance clearance;
    for (const auto& fixture : fixtures) {
        if (fixture.DefinitionId != CheckoutDefinition) {
            continue;
        }
        std::shared_ptr<Shared::BuildableDefinition> definition;
        const auto spacing = content.QueueSpacingMeters(fixture.DefinitionId);
        // Without a definition, a queue spacing or a service area the line cannot be located, and
        // all three cases raise the same error.
        if (!catalog.TryGet(fixture.DefinitionId, definition) || !spacing || definition->Data().ServiceAreas.empty()) {
            throw InvalidOperationError("满级预设缺少收银台。");
        }
        // Only the first service area defines the queue.
        const auto& service = definition->Data().ServiceAreas.front();
        const GridCell s =
            ConstructionGrid::Transform({GridCell{service.StandX, service.StandZ}}, fixture.Pose).front();
        // Direction of the queue as a unit step: (0, -1) turned by the checkout's and the service
        // area's turns together. The pose sits at the origin so that only the rotation acts.
        const GridCell u =
            ConstructionGrid::Transform({GridCell{0, -1}},
                                        GridPoseDto("", 0, 0, fixture.Pose.QuarterTurns + service.QuarterTurns))
                .front();
        // Queue length in cells: a spacing of 0.6 m over 0.5 m cells is 1.2 cells, times 10
        // positions gives 12.
        const double reach = static_cast<double>(*spacing) / CellSizeMeters * CheckoutWaitingPositions;
        const double ex = s.X + u.X * reach;
        const double ez = s.Z + u.Z * reach;
        // 0.6 m is 1.2 cells, plus half a cell makes 1.7. Across the queue this reserves the stand
        // cell and one on either side; along a 12-cell queue it reserves 15 cells, from one behind
        // the stand cell to 13 ahead.
        const double margin = QueueClearanceMeters / CellSizeMeters + 0.5;
        // Rounding up here and down in the other helper keeps just the whole cells inside the
        // widened span. min and max let the queue run towards lower or higher coordinates.
        const auto from = [&](double a, double b) {
            return static_cast<std::int64_t>(std::ceil(std::min(a, b) - margin));
        };
        const auto to = [&](double a, double b) {
            return static_cast<std::int64_t>(std::floor(std::max(a, b) + margin));
        };
        for (std::int64_t x = from(s.X, ex); x <= to(s.X, ex); ++x) {
            for (std::int64_t z = from(s.Z, ez); z <= to(s.Z, ez); ++z) {
                clearance.insert(GridCell{static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)});
            }
        }
    }
    return clearance;
}

// Works in three stages on one grid: fixed poses, displaced shelves, then added shelves. Each
// stage sees what the earlier ones placed.
std::vector<TrailerStoreFixture> TrailerStoreLayout::Create(Shared::BuildableCatalog& catalog,
                                                            const ITrailerContent& content) {
    auto fixtures = CreateBaseLayout();
    ConstructionGrid grid = FullStoreGrid(catalog);
    std::optional<Shared::ConstructionGridAreaRules> storage;
    const auto& area = StoreAreaOf(catalog, storage);
    // Computed once, which holds because checkouts do not move afterwards: one that clashes raises
    // an error below.
    const Clearance clearance = QueueClearance(catalog, content, fixtures);
    // Indices of shelves to move. They wait until the whole base is placed, so that none of them
    // takes a cell that a later base fixture has as its fixed pose.
    std::vector<std::size_t> aside;
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        const auto& fixture = fixtures[i];
        const RulePtr rule = RuleOf(catalog, fixture.DefinitionId);
        if (!rule) {
            throw InvalidOperationError("满级基础布局无效：UnknownArea");
        }
        // Only a clash with a queue or an occupied cell lets a shelf move. Other placement errors
        // fall through to Add and end the call.
        if (MeetsClearance(*rule, fixture.Pose, clearance) ||
            grid.Validate(rule.get(), fixture.Pose, {}, false) == ConstructionPlacementError::Occupied) {
            // A fixture without products is a checkout; moving it would invalidate the clearance
            // already computed.
            if (fixture.Products.empty()) {
                throw InvalidOperationError("满级收银布局占用了排队空间。");
            }
            aside.push_back(i);
            continue;
        }
        const BuildableInstanceDto instance{"trailer." + std::to_string(i), fixture.DefinitionId, fixture.Pose,
                                            std::nullopt};
        if (const auto error = grid.Add(&instance, rule, false); error != ConstructionPlacementError::None) {
            throw InvalidOperationError("满级基础布局无效：" + std::string(Shared::ToString(error)));
        }
    }
    // May be empty for an oversized area, in which case moving or adding a shelf ends in an error.
    const auto cells = ScanCells(area);
    for (const std::size_t i : aside) {
        auto& fixture = fixtures[i];
        const RulePtr rule = RuleOf(catalog, fixture.DefinitionId);
        std::vector<GridCell> order = cells;
        // Manhattan distance from the original pose. The pose is overwritten only after sorting,
        // so the order stays consistent.
        const auto distance = [&](const GridCell& cell) {
            return std::abs(static_cast<std::int64_t>(cell.X) - fixture.Pose.CellX) +
                   std::abs(static_cast<std::int64_t>(cell.Z) - fixture.Pose.CellZ);
        };
        // Stability keeps scan order among equal distances and the result repeatable. Around (7,
        // 29) the cells at distance 1 come as (7, 28), (6, 29), (8, 29), (7, 30).
        std::stable_sort(order.begin(), order.end(),
                         [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
        bool placed = false;
        for (const auto& cell : order) {
            for (std::int32_t k = 0; k < 4 && !placed; ++k) {
                // Starts with the fixture's own rotation. The sum is not reduced here: turns 2
                // tries 2, 3, 4 and 5, and Matches treats 5 like 1.
                const GridPoseDto pose("store.main", cell.X, cell.Z, fixture.Pose.QuarterTurns + k);
                if (TryPlace(grid, rule, "trailer." + std::to_string(i), pose, clearance)) {
                    // The returned list must carry the new pose, or it would disagree with the
                    // grid used for the next placements.
                    fixture.Pose = pose;
                    placed = true;
                }
            }
            if (placed) {
                break;
            }
        }
        if (!placed) {
            throw InvalidOperationError("满级预设没有可保留原货架的通畅位置：" + fixture.DefinitionId);
        }
    }

    // Products on no lane so far, in catalog order. These point into the content's vector, which
    // therefore must not change during the call.
    std::vector<const TrailerProduct*> remaining;
    for (const auto& product : content.Products()) {
        const bool listed = std::any_of(fixtures.begin(), fixtures.end(), [&](const TrailerStoreFixture& fixture) {
            return std::find(fixture.Products.begin(), fixture.Products.end(), product.ProductId) !=
                   fixture.Products.end();
        });
        if (!listed) {
            remaining.push_back(&product);
        }
    }
    struct Candidate {
        std::string DefinitionId;
        TrailerShelfTemplate Shelf;
    };
    std::vector<Candidate> candidates;
    for (const auto& definition : catalog.Definitions()) {
        // A shelf can be added only if it has a scene template, is not retired and has at least
        // one lane.
        if (!content.HasTemplate(definition->DefinitionId()) || definition->Data().Retired) {
            continue;
        }
        if (auto shelf = content.Shelf(definition->DefinitionId()); shelf && shelf->LaneCount > 0) {
            candidates.push_back(Candidate{definition->DefinitionId(), std::move(*shelf)});
        }
    }
    // Greedy: each round adds the shelf type that takes the most remaining products. With seven
    // that fit both a six-lane and a three-lane type, the six-lane one goes first and the last
    // product is a tie.
    while (!remaining.empty()) {
        const Candidate* best = nullptr;
        std::vector<const TrailerProduct*> chosen;
        for (const auto& candidate : candidates) {
            std::vector<const TrailerProduct*> fits;
            for (const auto* product : remaining) {
                // Takes products in catalog order until the lanes are full. A template without an
                // Accepts function is limited by storage type alone.
                if (static_cast<std::int32_t>(fits.size()) < candidate.Shelf.LaneCount &&
                    product->StorageType == candidate.Shelf.StorageType &&
                    (!candidate.Shelf.Accepts || candidate.Shelf.Accepts(product->ProductId))) {
                    fits.push_back(product);
                }
            }
            // Ties go to the lower id in UTF-16 ordinal order, so the choice does not depend on
            // the order of the catalog.
            if (fits.size() > chosen.size() ||
                (best && fits.size() == chosen.size() && !fits.empty() &&
                 Foundation::Text::Utf16OrdinalLess{}(candidate.DefinitionId, best->DefinitionId))) {
                best = &candidate;
                chosen = std::move(fits);
            }
        }
        // Some product fits no candidate; without this exit the loop would never shrink the list.
        if (!best || chosen.empty()) {
            throw InvalidOperationError("满级预设缺少兼容货架：" + remaining.front()->ProductId);
        }
        const RulePtr rule = RuleOf(catalog, best->DefinitionId);
        // The next index in the list, so ids stay in line with the base fixtures and with
        // Validate.
        const std::string id = "trailer." + std::to_string(fixtures.size());
        std::optional<GridPoseDto> found;
        // Takes the first fit in scan order, so added shelves fill from the lowest permitted row
        // upwards.
        for (const auto& cell : cells) {
            if (cell.Z < FirstAddedShelfRow) {
                continue;
            }
            for (const std::int32_t turns : AddedShelfTurns) {
                const GridPoseDto pose("store.main", cell.X, cell.Z, turns);
                if (TryPlace(grid, rule, id, pose, clearance)) {
                    found = pose;
                    break;
                }
            }
            if (found) {
                break;
            }
        }
        if (!found) {
            throw InvalidOperationError("满级预设没有足够的可达陈列空间：" + best->DefinitionId);
        }
        TrailerStoreFixture fixture{best->DefinitionId, *found, {}};
        // Fills every lane by cycling through the chosen products: two products on three lanes
        // become first, second, first. Validate needs the full lane count.
        for (std::int32_t k = 0; k < best->Shelf.LaneCount; ++k) {
            fixture.Products.push_back(chosen[static_cast<std::size_t>(k) % chosen.size()]->ProductId);
        }
        fixtures.push_back(std::move(fixture));
        // Compares pointers, which works because both lists point into the same vector. At least
        // one product leaves per round, so the loop ends.
        std::erase_if(remaining, [&](const TrailerProduct* product) {
            return std::find(chosen.begin(), chosen.end(), product) != chosen.end();
        });
    }
    return fixtures;
}

// Stops at the first problem. Per fixture the order is definition, lane count, products, queue,
// placement, so the message depends on the earliest failing check.
void TrailerStoreLayout::Validate(Shared::BuildableCatalog& catalog, const ITrailerContent& content,
                                  const std::vector<TrailerStoreFixture>& fixtures) {
    ConstructionGrid grid = FullStoreGrid(catalog);
    const Clearance clearance = QueueClearance(catalog, content, fixtures);
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        const auto& fixture = fixtures[i];
        const RulePtr rule = RuleOf(catalog, fixture.DefinitionId);
        if (!rule || !content.HasTemplate(fixture.DefinitionId)) {
            throw InvalidOperationError("宣传片预设缺少设备：" + fixture.DefinitionId);
        }
        const auto shelf = content.Shelf(fixture.DefinitionId);
        // No shelf counts as zero lanes, so a checkout must list no products. That also keeps the
        // loop below from reading an empty shelf value.
        if ((shelf ? shelf->LaneCount : 0) != static_cast<std::int32_t>(fixture.Products.size())) {
            throw InvalidOperationError("宣传片栏位数已变化：" + fixture.DefinitionId);
        }
        for (const auto& productId : fixture.Products) {
            const TrailerProduct* product = FindProduct(content, productId);
            if (!product || !product->HasUnitDisplay || product->StorageType != shelf->StorageType ||
                (shelf->Accepts && !shelf->Accepts(productId))) {
                throw InvalidOperationError("宣传片商品或存储条件无效：" + productId);
            }
        }
        if (MeetsClearance(*rule, fixture.Pose, clearance)) {
            throw InvalidOperationError("宣传片设备占用了收银排队空间：" + std::to_string(i));
        }
        const BuildableInstanceDto instance{"trailer." + std::to_string(i), fixture.DefinitionId, fixture.Pose,
                                            std::nullopt};
        if (const auto error = grid.Add(&instance, rule, false); error != ConstructionPlacementError::None) {
            throw InvalidOperationError("宣传片布局无效：" + std::to_string(i) + "/" +
                                        std::string(Shared::ToString(error)));
        }
    }
    // Runs after all fixtures are placed, because a later one can block the access of an earlier
    // one.
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        if (grid.Availability("trailer." + std::to_string(i)) != Shared::FacilityAvailability::Available) {
            throw InvalidOperationError("宣传片设备通道受阻：" + std::to_string(i));
        }
    }
}

// Plans on a scratch grid and returns poses only; the given state is not changed.
std::vector<GridPoseDto> TrailerStoreLayout::PlanSupplyRacks(Shared::BuildableCatalog& catalog,
                                                             const Shared::ConstructionSnapshotDto& state,
                                                             std::int32_t extraSlots) {
    if (extraSlots < 1) {
        return {};
    }
    const RulePtr rack = RuleOf(catalog, Shared::StockroomConstruction::RackDefinition);
    if (!rack) {
        throw InvalidOperationError("缺少货箱架配置。");
    }
    const auto& area = catalog.StockroomArea();
    ConstructionGrid grid({std::make_shared<const Shared::ConstructionGridAreaRules>(area)});
    std::vector<std::string> racks;
    for (const auto& instance : state.Instances) {
        // The grid covers just the stockroom area, so buildings of other kinds are left out.
        if (!Shared::StockroomConstruction::IsStockroom(instance.DefinitionId)) {
            continue;
        }
        const RulePtr rule = RuleOf(catalog, instance.DefinitionId);
        if (!rule) {
            throw InvalidOperationError("Missing stockroom definition.");
        }
        if (grid.Add(&instance, rule, true) != ConstructionPlacementError::None) {
            throw InvalidOperationError("已有货箱架布局无效。");
        }
    }
    // Remembers the racks that can be reached before planning. One that is already blocked is not
    // listed and so cannot veto every new pose.
    for (const auto& instance : grid.Instances()) {
        if (Shared::StockroomConstruction::IsRack(instance.DefinitionId) &&
            grid.Availability(instance.InstanceId) == Shared::FacilityAvailability::Available) {
            racks.push_back(instance.InstanceId);
        }
    }
    std::vector<GridPoseDto> candidates;
    for (const std::int32_t x : PreferredRackColumns) {
        candidates.emplace_back(std::string(Shared::StockroomConstruction::AreaId), x, 0, 0);
    }
    // An inverted or oversized area is not scanned, which leaves the preferred columns as the only
    // candidates.
    if (area.MinX <= area.MaxX && area.MinZ <= area.MaxZ &&
        (static_cast<std::int64_t>(area.MaxX) - area.MinX + 1) *
                (static_cast<std::int64_t>(area.MaxZ) - area.MinZ + 1) <=
            MaximumScanCells) {
        // Runs from the highest row down, unlike ScanCells, and tries all four turns at each cell.
        for (std::int32_t z = area.MaxZ; z >= area.MinZ; --z) {
            for (std::int32_t x = area.MinX; x <= area.MaxX; ++x) {
                for (std::int32_t turns = 0; turns < 4; ++turns) {
                    candidates.emplace_back(std::string(Shared::StockroomConstruction::AreaId), x, z, turns);
                }
            }
        }
    }
    std::vector<GridPoseDto> kept;
    for (const auto& pose : candidates) {
        // The count grows only when a pose is kept, so a rejected attempt's id is used again and
        // kept ones differ.
        const std::string id = "trailer.rack.preview." + std::to_string(kept.size());
        const BuildableInstanceDto instance{id, rack->DefinitionId, pose, std::nullopt};
        if (grid.Add(&instance, rack, false) != ConstructionPlacementError::None) {
            continue;
        }
        const bool available = grid.Availability(id) == Shared::FacilityAvailability::Available &&
                               std::all_of(racks.begin(), racks.end(), [&](const std::string& other) {
                                   return grid.Availability(other) == Shared::FacilityAvailability::Available;
                               });
        if (!available) {
            std::optional<BuildableInstanceDto> removed;
            RulePtr removedRule;
            // Undoes the trial so that its cells and id are free for the next candidate.
            grid.Remove(id, removed, removedRule);
            continue;
        }
        kept.push_back(pose);
        // Stops at the first sufficient count: 19 slots need three racks, as two give 18 and three
        // give 27. Widening keeps the product from overflowing.
        if (static_cast<std::int64_t>(kept.size()) * SlotsPerRack >= extraSlots) {
            return kept;
        }
    }
    // Running out of candidates is an error even when some racks fit; the partial plan is dropped.
    throw InvalidOperationError("库管区没有足够可用空间，请整理货箱架后重试。");
}

// Decides by definition id alone; pose and area play no part.
bool TrailerStoreLayout::Preserve(const BuildableInstanceDto& instance) {
    return Shared::OutdoorConstruction::IsStall(instance.DefinitionId) ||
           Shared::StockroomConstruction::IsStockroom(instance.DefinitionId);
}

}  // namespace Quorvane::Pellowick::Construction::Server
