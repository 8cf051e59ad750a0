/*
 * Stores the newest points in a fixed ring and hands them back unrolled in time order. Append
 * writes at the cursor, and Points finds the oldest by stepping back from the cursor by the count,
 * so the two counters must change together.
 */
#include "features/social/pressure/network_pressure_history.hpp"

#include <algorithm>

namespace Quorvane::Pellowick::Features::Social::Pressure {

void NetworkPressureHistory::Clear() noexcept {
    _count = 0;
    _cursor = 0;
}

void NetworkPressureHistory::Append(float sent, float received, float budget) noexcept {
    _ring[static_cast<std::size_t>(_cursor)] = Point{sent, received};
    _count = std::min(_count + 1, Capacity);
    _cursor = (_cursor + 1) % Capacity;
    _budget = budget;
    _scale = std::max(1.0f, budget * 1.25f);
    // Rebuilt from the points still held, so the scale falls again once a peak has left the ring.
    for (const Point& point : Points()) {
        _scale = std::max({_scale, 1.1f * point.Sent, 1.1f * point.Received});
    }
}

std::vector<NetworkPressureHistory::Point> NetworkPressureHistory::Points() const {
    std::vector<Point> points;
    points.reserve(static_cast<std::size_t>(_count));
    for (std::int32_t j = 0; j < _count; ++j) {
        // The difference can be negative, and so can its remainder: cursor 1, count 60 and j 0
        // give -59, which adding Capacity lifts to slot 1.
        const std::int32_t slot = ((_cursor - _count + j) % Capacity + Capacity) % Capacity;
        points.push_back(_ring[static_cast<std::size_t>(slot)]);
    }
    return points;
}

}  // namespace Quorvane::Pellowick::Features::Social::Pressure
