#pragma once

// An axis-aligned box given by its centre and extents (half its size).

#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine {

struct Bounds {
    Vec3 Center{0.0f};
    Vec3 Extents{0.0f};

    Vec3 Size() const noexcept { return Extents * 2.0f; }
    Vec3 Min() const noexcept { return Center - Extents; }
    Vec3 Max() const noexcept { return Center + Extents; }
    // The point of the box (surface or inside) nearest to `point`.
    Vec3 ClosestPoint(Vec3 point) const noexcept { return glm::clamp(point, Min(), Max()); }
    bool Contains(Vec3 point) const noexcept { return ClosestPoint(point) == point; }
    // Grows the box to take in `point` / `other`.
    void Encapsulate(Vec3 point) noexcept;
    void Encapsulate(const Bounds& other) noexcept;

    static Bounds FromMinMax(Vec3 min, Vec3 max) noexcept { return {(min + max) * 0.5f, (max - min) * 0.5f}; }

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

inline void Bounds::Encapsulate(Vec3 point) noexcept {
    *this = FromMinMax(glm::min(Min(), point), glm::max(Max(), point));
}
inline void Bounds::Encapsulate(const Bounds& other) noexcept {
    *this = FromMinMax(glm::min(Min(), other.Min()), glm::max(Max(), other.Max()));
}

}  // namespace Quorvane::Pellowick::Engine
