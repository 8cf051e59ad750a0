#pragma once

// The wall segments of the generated store shell, derived from the expansion table: every outside wall of
// the whole table and, between two touching tiles, one wall owned by the lower-numbered tile that stands
// until the higher one opens. Lengths in metres; cell boundaries fall at odd multiples of 0.25 m.

#include <cstdint>
#include <vector>

#include "features/construction/shared/store_expansion_rules.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

struct StoreRoomLayout {
    struct Wall {
        bool Horizontal = false;  // along x at a fixed z; otherwise along z at a fixed x
        float Line = 0.0F;        // the fixed coordinate
        float Start = 0.0F;       // extent along the wall, Start < End
        float End = 0.0F;
        std::int32_t Normal = 1;   // +1 or -1: the side away from the tile that owns the wall
        std::int32_t OpensAt = 0;  // 0: outside wall; else the later tile whose opening removes it

        friend bool operator==(const Wall&, const Wall&) = default;
    };

    // The merged walls of all tiles, opened or not: vertical walls first, then by line, by the tile they open
    // at and by normal; runs along each group in ascending order.
    static std::vector<Wall> Walls(const StoreExpansionRules& rules);

    // The same walls with the outside horizontal walls lengthened at outer corners and shortened at inner ones
    // by `thickness`, so that they butt against the outside vertical walls; walls left without length dropped.
    static std::vector<Wall> WithButtJoints(const std::vector<Wall>& walls, float thickness);
};

}  // namespace Quorvane::Pellowick::Construction::Shared
