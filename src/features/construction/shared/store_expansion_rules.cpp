/*
 * Validates the tile table when the rules are built, then checks progress against it and derives
 * areas, signatures and rent from it. The constructor sorts the rows so that a tile's number is
 * also its index, and the methods rely on that when they walk tiles 0 to a count. RestoreProgress
 * turns a save, or the lack of one, into signed progress; CreateArea validates a progress again
 * before it builds cells from the opened tiles. Refused tables and progress leave as ArgumentError
 * through one helper.
 */
#include "features/construction/shared/store_expansion_rules.hpp"

#include <algorithm>
#include <unordered_set>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Construction::Shared {
namespace {

using Foundation::ArgumentError;

[[noreturn]] void Refuse(const std::string& message) { throw ArgumentError(message, ""); }

// Both ends are inclusive: 0..9 and 9..19 intersect, 0..9 and 10..19 do not.
bool RangesIntersect(std::int32_t aMin, std::int32_t aMax, std::int32_t bMin, std::int32_t bMax) {
    return aMin <= bMax && bMin <= aMax;
}

bool Touch(const StoreExpansionData& a, const StoreExpansionData& b) {
    const bool rows = RangesIntersect(a.MinZ, a.MaxZ, b.MinZ, b.MaxZ);
    const bool columns = RangesIntersect(a.MinX, a.MaxX, b.MinX, b.MaxX);
    const auto next = [](std::int32_t max) { return static_cast<std::int64_t>(max) + 1; };
    return (rows && (a.MinX == next(b.MaxX) || b.MinX == next(a.MaxX))) ||
           (columns && (a.MinZ == next(b.MaxZ) || b.MinZ == next(a.MaxZ)));
}

// Sorts the rows in place and throws at the first broken rule, so the order of the checks decides
// which message the caller sees.
void Validate(std::vector<StoreExpansionData>& rows, const std::optional<StoreSiteLimitsData>& site) {
    if (site && (site->MinX >= site->MaxX || site->FrontZ >= site->MaxZ || site->MaximumCells <= 0)) {
        Refuse("Invalid store site limits.");
    }
    // Sorting comes first because the loop compares each number with its index; a gap or a
    // duplicate number then fails there. Input order does not matter.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.Number < b.Number; });
    if (rows.size() < 2 || rows.size() > 33) {
        Refuse("Expansion sequence requires base and 1..32 steps.");
    }
    std::int64_t cells = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& tile = rows[i];
        // The base room must be free and each expansion must cost something.
        const bool priced = i == 0 ? tile.PriceCents == 0 : tile.PriceCents > 0;
        if (tile.Number != static_cast<std::int32_t>(i) || tile.MinX > tile.MaxX || tile.MinZ > tile.MaxZ ||
            tile.MinX < -100 || tile.MaxX > 100 || tile.MinZ < -100 || tile.MaxZ > 2000 || !priced) {
            Refuse("Invalid expansion sequence or geometry.");
        }
        if (site) {
            if (tile.MinX < site->MinX || tile.MaxX > site->MaxX || tile.MinZ < site->FrontZ ||
                tile.MaxZ > site->MaxZ) {
                Refuse("Expansion " + std::to_string(i) + " exceeds neighbour or site boundaries.");
            }
            if (i == 0 && tile.MinZ != site->FrontZ) {
                Refuse("Base room must meet the fixed storefront.");
            }
        }
        if (i >= 1) {
            bool touches = false;
            // Only earlier tiles are compared, which covers each pair once and makes every tile
            // attach to floor that comes before it in the sequence.
            for (std::size_t j = 0; j < i; ++j) {
                if (RangesIntersect(tile.MinX, tile.MaxX, rows[j].MinX, rows[j].MaxX) &&
                    RangesIntersect(tile.MinZ, tile.MaxZ, rows[j].MinZ, rows[j].MaxZ)) {
                    Refuse("Expansion tiles overlap.");
                }
                touches = touches || Touch(tile, rows[j]);
            }
            if (!touches) {
                Refuse("Expansion must connect to an earlier tile.");
            }
        }
        // Both ends count, hence the + 1: -23..23 by -19..7 is 47 * 27 = 1269 cells. Overlaps have
        // been refused by now, so the sum counts no cell twice.
        cells += (static_cast<std::int64_t>(tile.MaxX) - tile.MinX + 1) *
                 (static_cast<std::int64_t>(tile.MaxZ) - tile.MinZ + 1);
    }
    if (cells > (site ? site->MaximumCells : 200'000)) {
        Refuse("Expansion geometry exceeds the cell budget.");
    }
}

// Grows the bounding box only. Tiles of different widths can leave cells inside the box that
// belong to no tile, so AllowedCells holds the exact floor.
void Widen(ConstructionGridAreaRules& area, std::int32_t minX, std::int32_t maxX, std::int32_t minZ,
           std::int32_t maxZ) {
    area.MinX = std::min(area.MinX, minX);
    area.MaxX = std::max(area.MaxX, maxX);
    area.MinZ = std::min(area.MinZ, minZ);
    area.MaxZ = std::max(area.MaxZ, maxZ);
}

}  // namespace

// The null test sits in the initializer because the rows must be dereferenced before the delegated
// constructor can run.
StoreExpansionRules::StoreExpansionRules(const std::vector<StoreExpansionData>* rows,
                                         std::optional<StoreSiteLimitsData> site,
                                         std::vector<GridCell> fixedBlockedCells)
    : StoreExpansionRules(rows ? *rows : throw Foundation::ArgumentNullError("rows"), std::move(site),
                          std::move(fixedBlockedCells)) {}

StoreExpansionRules::StoreExpansionRules(std::vector<StoreExpansionData> rows, std::optional<StoreSiteLimitsData> site,
                                         std::vector<GridCell> fixedBlockedCells)
    : _rows(std::move(rows)), _site(std::move(site)), _fixedBlockedCells(std::move(fixedBlockedCells)) {
    // The qualifier is needed: inside the class, plain Validate would find the member that checks
    // progress.
    Shared::Validate(_rows, _site);
}

void StoreExpansionRules::Validate(const StoreExpansionProgress* progress) const {
    // Purchases may run ahead of openings by one tile at most. The negative test comes before the
    // subtraction, so the difference cannot overflow.
    if (!progress || progress->Version != StoreExpansionProgress::CurrentVersion || progress->OpenedCount < 0 ||
        progress->PurchasedCount < progress->OpenedCount || progress->PurchasedCount > Count() ||
        progress->PurchasedCount - progress->OpenedCount > 1) {
        Refuse("Invalid expansion progress.");
    }
    // The signature covers purchased tiles only, so rows that are not bought yet may change
    // without refusing the save. Progress without a signature passes here.
    if (progress->GeometrySignature && *progress->GeometrySignature != GeometrySignature(progress->PurchasedCount)) {
        Refuse("Owned room geometry changed. Restore the previous table or explicitly migrate the save.");
    }
}

std::string StoreExpansionRules::GeometrySignature(std::int32_t purchased) const {
    std::string signature;
    // The second condition ends the walk at the table's end, so a count that is too large gives
    // the signature of the whole table.
    for (std::int32_t n = 0; n <= purchased && n < static_cast<std::int32_t>(_rows.size()); ++n) {
        const auto& tile = _rows[static_cast<std::size_t>(n)];
        signature += std::to_string(n) + ":" + std::to_string(tile.MinX) + "," + std::to_string(tile.MaxX) + "," +
                     std::to_string(tile.MinZ) + "," + std::to_string(tile.MaxZ) + ";";
    }
    return signature;
}

StoreExpansionProgress StoreExpansionRules::RestoreProgress(const std::optional<StoreExpansionProgress>& saved) const {
    StoreExpansionProgress progress;
    if (saved) {
        progress = saved->Copy();
    } else {
        // Without a save the first expansion counts as bought and opened. The geometry check below
        // still applies to this made-up progress.
        progress.OpenedCount = progress.PurchasedCount = std::min(1, Count());
        progress.LegacyLayout = true;
    }
    Validate(&progress);
    if (!progress.GeometrySignature) {
        // Without a signature, nothing records which geometry was bought, so the purchased tiles
        // must equal two fixed rectangles. A third purchased tile (n = 2) is refused whatever its
        // shape. Validate has already capped PurchasedCount, which keeps the index in range.
        for (std::int32_t n = 0; n <= progress.PurchasedCount; ++n) {
            const auto& tile = _rows[static_cast<std::size_t>(n)];
            const bool original = n <= 1 && tile.MinX == -23 && tile.MaxX == 23 &&
                                  (n == 0 ? tile.MinZ == -19 && tile.MaxZ == 7 : tile.MinZ == 8 && tile.MaxZ == 19);
            if (!original) {
                Refuse("Legacy save needs its original purchased room geometry.");
            }
        }
    }
    progress.GeometrySignature = GeometrySignature(progress.PurchasedCount);
    return progress;
}

ConstructionGridAreaRules StoreExpansionRules::CreateArea(const StoreExpansionProgress& progress) const {
    Validate(&progress);
    ConstructionGridAreaRules area;
    area.AreaId = "store.main";
    area.AllowedCells.emplace();
    // Inverted extremes let the first tile set all four bounds. Tile 0 is always visited, because
    // Validate refuses a negative OpenedCount.
    area.MinX = area.MinZ = INT32_MAX;
    area.MaxX = area.MaxZ = INT32_MIN;
    // Runs to OpenedCount, not PurchasedCount: a tile that is bought but not open adds no cells.
    for (std::int32_t n = 0; n <= progress.OpenedCount; ++n) {
        const auto& tile = _rows[static_cast<std::size_t>(n)];
        Widen(area, tile.MinX, tile.MaxX, tile.MinZ, tile.MaxZ);
        for (std::int32_t x = tile.MinX; x <= tile.MaxX; ++x) {
            for (std::int32_t z = tile.MinZ; z <= tile.MaxZ; ++z) {
                area.AllowedCells->insert(GridCell{x, z});
            }
        }
        for (const auto& rect : tile.ReservedAccess) {
            for (std::int32_t x = rect.MinX; x <= rect.MaxX; ++x) {
                for (std::int32_t z = rect.MinZ; z <= rect.MaxZ; ++z) {
                    area.ReservedAccessCells.push_back(GridCell{x, z});
                }
            }
        }
    }
    if (_site) {
        for (const auto& point : _site->Entrances) {
            area.EntranceCells.push_back(GridCell{point.X, point.Z});
        }
        for (const auto& point : _site->Exits) {
            area.ExitCells.push_back(GridCell{point.X, point.Z});
        }
    }
    // Collects the protected passage. insert().second is true only for a cell's first appearance,
    // so a cell that is both an entrance and reserved access is kept once, at its place among the
    // entrances. The three source lists keep their repeats.
    std::unordered_set<GridCell> passage;
    for (const auto* cells : {&area.EntranceCells, &area.ExitCells, &area.ReservedAccessCells}) {
        for (const auto& cell : *cells) {
            if (passage.insert(cell).second) {
                area.PlacementBlockedCells.push_back(cell);
            }
        }
    }
    // Copied whole, including cells that lie outside the opened tiles.
    area.BlockedCells = _fixedBlockedCells;
    return area;
}

bool StoreExpansionRules::IsInOpenedTiles(std::int32_t openedCount, std::int64_t cellX,
                                          std::int64_t cellZ) const noexcept {
    // Does not validate the count: a negative one matches nothing, and one past the table covers
    // all tiles.
    for (std::int32_t n = 0; n <= openedCount && n < static_cast<std::int32_t>(_rows.size()); ++n) {
        const auto& tile = _rows[static_cast<std::size_t>(n)];
        if (cellX >= tile.MinX && cellX <= tile.MaxX && cellZ >= tile.MinZ && cellZ <= tile.MaxZ) {
            return true;
        }
    }
    return false;
}

std::int64_t StoreExpansionRules::DailyRentCents(std::int64_t baseRentCents, std::int64_t expansionRentCents,
                                                 std::int32_t openedCount) {
    if (openedCount < 0) {
        throw Foundation::ArgumentOutOfRangeError("openedCount", openedCount,
                                                  "The opened expansion count is negative.");
    }
    std::int64_t expansions = 0;
    std::int64_t total = 0;
    // The builtins return true when the 64-bit result does not fit, so the product and the sum are
    // each checked before use. For example, 20000 + 8000 * 3 gives 44000.
    if (__builtin_mul_overflow(expansionRentCents, static_cast<std::int64_t>(openedCount), &expansions) ||
        __builtin_add_overflow(baseRentCents, expansions, &total)) {
        throw Foundation::OverflowError("Daily rent exceeds the money range.");
    }
    return total;
}

ConstructionGridAreaRules StoreExpansionRules::CreateImportArea() const {
    ConstructionGridAreaRules area = ConstructionGridAreaRules::CreateStoreMain();
    // Looks at all rows, bought or not. Only MaxZ can need raising, because validation keeps the
    // other three bounds within -100..100 but lets MaxZ reach 2000.
    for (const auto& tile : _rows) {
        area.MaxZ = std::max(area.MaxZ, tile.MaxZ);
    }
    return area;
}

}  // namespace Quorvane::Pellowick::Construction::Shared
