/*
 * Places a car along a route by driven distance. The constructor walks the curve once and stores
 * the running length at each sample; Position searches that table to turn a distance into a curve
 * parameter for PointAt. Forward subtracts two nearby Positions and Steering compares two
 * Forwards, so headings and wheel angles rest on the same table. Travel stands apart: it maps
 * progress to a share of the length through one of two shared easing curves. The path does not
 * change after construction, so queries may come in any order.
 */
#include "features/curbside/client/curbside_drive_path.hpp"

#include <algorithm>
#include <cmath>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Client {
namespace {

constexpr float Pi = 3.14159265358979f;

// Degrees, positive when the turn from +Z goes towards +X: (0,0,1) to (1,0,0) gives +90. A zero
// vector, which Forward can return, gives 0 instead of a division by zero.
float SignedAngleAboutUp(Engine::Vec3 from, Engine::Vec3 to) {
    const float lengths = glm::length(from) * glm::length(to);
    if (lengths < 1e-15f) {
        return 0.0f;
    }
    // Rounding can push the quotient just past 1, where acos would return NaN.
    const float cosine = std::clamp(glm::dot(from, to) / lengths, -1.0f, 1.0f);
    const float angle = std::acos(cosine) * 180.0f / Pi;
    return glm::cross(from, to).y < 0.0f ? -angle : angle;
}

}  // namespace

// Needs keys in ascending time, because the scan takes the first key that is not before `time`.
// Slopes are per unit of time, hence the factor `span`. Arrival at 0.17 has s = 0.5 in its first
// segment: 0.0701 + 0.28 - 0.0659 = 0.284.
float DriveEasing::Evaluate(float time) const {
    if (_keys.empty()) {
        return 0.0f;
    }
    if (time <= _keys.front().Time) {
        return _keys.front().Value;
    }
    if (time >= _keys.back().Time) {
        return _keys.back().Value;
    }
    for (std::size_t i = 1; i < _keys.size(); ++i) {
        const auto& left = _keys[i - 1];
        const auto& right = _keys[i];
        if (time > right.Time) {
            continue;
        }
        const float span = right.Time - left.Time;
        if (span <= 0.0f) {
            return right.Value;
        }
        const float s = (time - left.Time) / span;
        const float s2 = s * s;
        const float s3 = s2 * s;
        return (2.0f * s3 - 3.0f * s2 + 1.0f) * left.Value + (s3 - 2.0f * s2 + s) * span * left.Out +
               (-2.0f * s3 + 3.0f * s2) * right.Value + (s3 - s2) * span * right.In;
    }
    return _keys.back().Value;
}

const DriveEasing& DriveEasing::Arrival() {
    // The last slope is 0, so the car comes to rest smoothly at the end of the route.
    static const DriveEasing curve({{0.0f, 0.0f, 1.65f, 1.65f},
                                    {0.34f, 0.56f, 1.55f, 1.55f},
                                    {0.7f, 0.91f, 0.57f, 0.57f},
                                    {1.0f, 1.0f, 0.0f, 0.0f}});
    return curve;
}

const DriveEasing& DriveEasing::Departure() {
    // The first two keys hold 0, so the car stands still for the first 5% of progress. From 0.5 on
    // both slopes equal the chord, 0.64 / 0.5 = 1.28, so it leaves at constant speed without
    // braking.
    static const DriveEasing curve({{0.0f, 0.0f, 0.0f, 0.0f},
                                    {0.05f, 0.0f, 0.0f, 0.0f},
                                    {0.3f, 0.15f, 0.94f, 0.94f},
                                    {0.5f, 0.36f, 1.28f, 1.28f},
                                    {1.0f, 1.0f, 1.28f, 1.28f}});
    return curve;
}

CurbsideDrivePath::CurbsideDrivePath(std::vector<DriveAnchor> anchors) {
    if (anchors.size() < 2) {
        throw Foundation::ArgumentError("A driving route needs at least two anchors.", "anchors");
    }
    for (const auto& anchor : anchors) {
        _points.push_back(anchor.Position);
        _tangents.push_back(anchor.Forward);
    }
    const auto samples = static_cast<std::size_t>(anchors.size() - 1) * SamplesPerSegment;
    // One entry more than there are samples, starting at 0: three anchors give 192 samples and 193
    // entries. The points and tangents must be filled before this, since PointAt reads them.
    _distances.assign(samples + 1, 0.0f);
    Engine::Vec3 previous = PointAt(0.0f);
    for (std::size_t k = 1; k <= samples; ++k) {
        const Engine::Vec3 point = PointAt(static_cast<float>(k) / SamplesPerSegment);
        _distances[k] = _distances[k - 1] + glm::length(point - previous);
        previous = point;
    }
}

// The whole part of the parameter picks the segment and the rest is u; it must not be negative.
// With three anchors, 2.0 is held to segment 1 with u = 1, which is the last anchor, so the read
// stays inside the arrays.
Engine::Vec3 CurbsideDrivePath::PointAt(float parameter) const {
    const auto last = static_cast<float>(_points.size() - 2);
    const auto segment = static_cast<std::size_t>(std::min(std::floor(parameter), last));
    const float u = parameter - static_cast<float>(segment);
    const auto p0 = _points[segment];
    const auto p1 = _points[segment + 1];
    const auto m0 = _tangents[segment];
    const auto m1 = _tangents[segment + 1];
    const float h = glm::length(p1 - p0);
    const float u2 = u * u;
    const float u3 = u2 * u;
    return (2.0f * u3 - 3.0f * u2 + 1.0f) * p0 + (u3 - 2.0f * u2 + u) * h * m0 + (-2.0f * u3 + 3.0f * u2) * p1 +
           (u3 - u2) * h * m1;
}

Engine::Vec3 CurbsideDrivePath::Position(float distance) const {
    distance = std::clamp(distance, 0.0f, Length());
    const auto upper = std::lower_bound(_distances.begin(), _distances.end(), distance);
    const auto index = static_cast<std::size_t>(upper - _distances.begin());
    if (upper != _distances.end() && *upper == distance) {
        return PointAt(static_cast<float>(index) / SamplesPerSegment);
    }
    const auto below = index == 0 ? 0 : index - 1;
    const auto above = std::min(index, _distances.size() - 1);
    const float span = _distances[above] - _distances[below];
    // Interpolates the parameter between two samples: a quarter of the way from sample 40 to 41
    // gives 40.25 / 96.
    const float fraction = span > 0.0f ? std::clamp((distance - _distances[below]) / span, 0.0f, 1.0f) : 0.0f;
    return PointAt((static_cast<float>(below) + fraction) / SamplesPerSegment);
}

Engine::Vec3 CurbsideDrivePath::Forward(float distance) const {
    // Position clamps both ends, so at distance 0 this becomes the one-sided step from 0 to 0.04.
    const auto difference = Position(distance + 0.04f) - Position(distance - 0.04f);
    const float length = glm::length(difference);
    return length > 0.00001f ? difference / length : Engine::Vec3(0.0f);
}

float CurbsideDrivePath::Steering(float distance, float wheelbase) const {
    // The window shrinks near the ends of the route, and dividing by its real length b - a keeps
    // the curvature right.
    const float a = std::max(0.0f, distance - 0.3f);
    const float b = std::min(Length(), distance + 0.3f);
    if (b - a < 0.001f) {
        return 0.0f;
    }
    const float angle = SignedAngleAboutUp(Forward(a), Forward(b));
    // Curvature times wheelbase is the tangent of the wheel angle. A 6 degree turn over 0.6 with
    // wheelbase 2.5 gives atan(0.436), about 23.6 degrees.
    const float steering = std::atan(angle * Pi / 180.0f / (b - a) * wheelbase) * 180.0f / Pi;
    return std::clamp(steering, -32.0f, 32.0f);
}

float CurbsideDrivePath::Travel(float progress, bool departing) {
    progress = std::clamp(progress, 0.0f, 1.0f);
    const auto& curve = departing ? DriveEasing::Departure() : DriveEasing::Arrival();
    return std::clamp(curve.Evaluate(progress), 0.0f, 1.0f);
}

}  // namespace Quorvane::Pellowick::Features::Curbside::Client
