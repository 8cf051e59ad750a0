#pragma once

// The monitor graph's data: rings of the last 60 send and receive rates, the last budget and the scale the graph
// is drawn at. The view builds its line geometry from Points().

#include <array>
#include <cstdint>
#include <vector>

namespace Quorvane::Pellowick::Features::Social::Pressure {

class NetworkPressureHistory {
public:
    static constexpr std::int32_t Capacity = 60;

    struct Point {
        float Sent = 0.0f;
        float Received = 0.0f;
    };

    // Forgets every point (the budget and scale stay).
    void Clear() noexcept;
    // Adds one point, the oldest falling out after 60; the scale becomes the larger of 1 and budget x 1.25,
    // then at least 1.1 x every rate held, so no point is drawn above the graph.
    void Append(float sent, float received, float budget) noexcept;

    std::int32_t Count() const noexcept { return _count; }
    float Budget() const noexcept { return _budget; }
    // The rate drawn at the top edge, packets per second.
    float Scale() const noexcept { return _scale; }
    // The points held, oldest first.
    std::vector<Point> Points() const;

private:
    std::array<Point, Capacity> _ring{};
    std::int32_t _count = 0;
    std::int32_t _cursor = 0;
    float _budget = 12.0f;
    float _scale = 15.0f;
};

}  // namespace Quorvane::Pellowick::Features::Social::Pressure
