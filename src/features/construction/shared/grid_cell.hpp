#pragma once

// One 0.5 m cell of the construction grid: cell (x, z) is centred at (0.5·x, 0.5·z) metres from the grid
// origin, x towards the east and z from the street front to the rear.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Quorvane::Pellowick::Construction::Shared {

struct GridCell {
    std::int32_t X = 0;
    std::int32_t Z = 0;

    friend bool operator==(const GridCell&, const GridCell&) = default;
};

}  // namespace Quorvane::Pellowick::Construction::Shared

template <>
struct std::hash<Quorvane::Pellowick::Construction::Shared::GridCell> {
    std::size_t operator()(const Quorvane::Pellowick::Construction::Shared::GridCell& cell) const noexcept {
        const auto x = static_cast<std::uint32_t>(cell.X);
        return static_cast<std::size_t>((x * 397u) ^ static_cast<std::uint32_t>(cell.Z));
    }
};
