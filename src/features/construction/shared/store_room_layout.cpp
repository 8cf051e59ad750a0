/*
 * Turns the tile rectangles of an expansion table into wall segments in two independent passes
 * over plain values. Walls maps grid cells to the tile that owns them, collects the cell edges
 * where ownership changes, and merges neighbouring edges into runs. It works in whole quarter
 * metres until the end, so the merging compares integers. WithButtJoints takes such a list and
 * moves the ends of outside horizontal walls by the wall thickness.
 */
#include "features/construction/shared/store_room_layout.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

namespace Quorvane::Pellowick::Construction::Shared {
namespace {

constexpr float Quarter = 0.25F;
constexpr float Tolerance = 0.001F;

// (horizontal, line index, OpensAt, normal): the order the groups are emitted in.
using GroupKey = std::tuple<bool, std::int64_t, std::int32_t, std::int32_t>;

}  // namespace

std::vector<StoreRoomLayout::Wall> StoreRoomLayout::Walls(const StoreExpansionRules& rules) {
    std::unordered_map<GridCell, std::int32_t> owners;
    for (const auto& tile : rules.Rows()) {
        for (std::int32_t x = tile.MinX; x <= tile.MaxX; ++x) {
            for (std::int32_t z = tile.MinZ; z <= tile.MaxZ; ++z) {
                // emplace keeps the first entry, so if two rows cover the same cell, the earlier
                // row owns it.
                owners.emplace(GridCell{x, z}, tile.Number);
            }
        }
    }
    struct Side {
        std::int32_t Dx, Dz;
    };
    constexpr Side sides[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    std::map<GroupKey, std::vector<std::int64_t>> groups;
    for (const auto& [cell, owner] : owners) {
        for (const auto& side : sides) {
            const auto neighbour = owners.find(GridCell{cell.X + side.Dx, cell.Z + side.Dz});
            // An edge inside one tile yields nothing, and an edge between two tiles is taken only
            // from the lower number, so it is not emitted twice.
            if (neighbour != owners.end() && neighbour->second <= owner) {
                continue;
            }
            const bool horizontal = side.Dz != 0;
            const std::int64_t line = horizontal ? 2LL * cell.Z + side.Dz : 2LL * cell.X + side.Dx;
            const std::int64_t start = horizontal ? 2LL * cell.X - 1 : 2LL * cell.Z - 1;
            const std::int32_t opensAt = neighbour == owners.end() ? 0 : neighbour->second;
            groups[GroupKey{horizontal, line, opensAt, side.Dx + side.Dz}].push_back(start);
        }
    }
    std::vector<Wall> walls;
    for (auto& [key, starts] : groups) {
        const auto& [horizontal, line, opensAt, normal] = key;
        std::sort(starts.begin(), starts.end());
        std::size_t first = 0;
        // Runs one index past the end so that the last run is written too. Edges are 2 units long:
        // starts -1, 1, 5 give runs -1 to 3 and 5 to 7.
        for (std::size_t i = 1; i <= starts.size(); ++i) {
            if (i < starts.size() && starts[i] == starts[i - 1] + 2) {
                continue;
            }
            walls.push_back(Wall{horizontal, static_cast<float>(line) * Quarter,
                                 static_cast<float>(starts[first]) * Quarter,
                                 static_cast<float>(starts[i - 1] + 2) * Quarter, normal, opensAt});
            first = i;
        }
    }
    return walls;
}

std::vector<StoreRoomLayout::Wall> StoreRoomLayout::WithButtJoints(const std::vector<Wall>& walls, float thickness) {
    std::vector<Wall> result;
    for (const auto& wall : walls) {
        Wall joined = wall;
        if (wall.Horizontal && wall.OpensAt == 0) {
            for (const auto& side : walls) {
                if (side.Horizontal || side.OpensAt != 0 ||
                    !(std::abs(side.Start - wall.Line) <= Tolerance || std::abs(side.End - wall.Line) <= Tolerance)) {
                    continue;
                }
                // Compares with the unmodified wall, so a shift already applied to joined cannot
                // hide a match. With thickness 0.2, a start at 1.75 on a side with normal +1 moves
                // to 1.95 and shortens the wall; an end at 2.75 on such a side moves to 2.95 and
                // lengthens it.
                if (std::abs(side.Line - wall.Start) < Tolerance) {
                    joined.Start += static_cast<float>(side.Normal) * thickness;
                }
                if (std::abs(side.Line - wall.End) < Tolerance) {
                    joined.End += static_cast<float>(side.Normal) * thickness;
                }
            }
        }
        if (joined.Start < joined.End) {
            result.push_back(joined);
        }
    }
    return result;
}

}  // namespace Quorvane::Pellowick::Construction::Shared
