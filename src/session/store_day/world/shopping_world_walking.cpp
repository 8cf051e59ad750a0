// The shopping world's walking questions: the waiting walk, travel distances, reachability, and where the host's
// customers stand.

#include <algorithm>
#include <cmath>

#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/world/shopping_world.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

// ---- walking ------------------------------------------------------------------------------------------------------

bool ShoppingWorld::TryGetWaitingWalkPoint(const Point& origin, std::uint64_t seed, double radius, Point& point) {
    // Cleared first, so a failed walk leaves a zero point; the result is written only once a
    // candidate passes each check below.
    point = {};
    const Engine::Vec3 from = ToMeters(origin);
    std::uint64_t state = seed;
    std::vector<Engine::Vec3> corners;
    for (std::int32_t attempt = 0; attempt < WaitingWalkAttempts; ++attempt) {
        // Unsigned 64-bit arithmetic wraps, so the sequence depends on the seed alone: the same
        // seed, origin and radius draw the same candidates in the same order.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low 16 bits give a factor from 0.5 to 1.0, so a radius of 3 draws 1.5 to 3 m; the
        // high 32 bits below give the angle.
        const double distance = (static_cast<double>(state & 0xffffu) / 131070.0 + 0.5) * radius;
        const double angle = (static_cast<double>(state >> 32) / 4294967295.0) * 2.0 * 3.14159265358979323846;
        const Engine::Vec3 candidate = from + Engine::Vec3{static_cast<float>(distance * std::cos(angle)), 0.0f,
                                                           static_cast<float>(distance * std::sin(angle))};
        Engine::Vec3 sampled{};
        // The minimum is measured from the sampled point, since sampling may pull a candidate
        // closer to the origin. The path query comes last, so rejected candidates never reach it.
        if (!Sample(candidate, SampleMeters, sampled) ||
            !_owner.Services().InsideOpenedStore(sampled.x, sampled.y, sampled.z) ||
            glm::distance(sampled, from) < WaitingWalkMinimumMeters || !Path(from, sampled, corners)) {
            continue;
        }
        bool inside = true;
        for (std::size_t i = 1; inside && corners.size() >= 2 && i < corners.size(); ++i) {
            const float length = glm::distance(corners[i - 1], corners[i]);
            // Steps of at most 0.25 m, both ends included: a 1.1 m leg gives ceil(4.4) = 5 steps
            // of 0.22 m. At least one step keeps a zero-length leg from dividing by zero.
            const auto steps = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::ceil(length * 4.0f)));
            for (std::int32_t k = 0; inside && k <= steps; ++k) {
                const Engine::Vec3 at =
                    corners[i - 1] + (corners[i] - corners[i - 1]) * (static_cast<float>(k) / static_cast<float>(steps));
                inside = _owner.Services().InsideOpenedStore(at.x, at.y, at.z);
            }
        }
        if (inside) {
            point = ToMillimeters(sampled);
            return true;
        }
    }
    return false;
}

bool ShoppingWorld::TryGetTravelDistanceMillimeters(const Point& from, const Point& to, std::int64_t& distance) {
    distance = 0;
    // A member buffer reused between calls, so its corners do not outlast the next distance or
    // reachability query.
    auto& corners = _travelCorners;
    if (!Path(ToMeters(from), ToMeters(to), corners)) {
        return false;
    }
    // Rounds up to whole millimetres, 1234.1 becoming 1235, then caps at the largest signed 32-bit
    // value.
    const double millimeters = std::ceil(PathLength(corners) * 1000.0);
    distance = static_cast<std::int64_t>(std::min(millimeters, 2147483647.0));
    return true;
}

// Reachable means that a path exists, however long; the distance is dropped.
bool ShoppingWorld::CanReachCheckout(const Point& origin, const Point& destination) {
    std::int64_t distance = 0;
    return TryGetTravelDistanceMillimeters(origin, destination, distance);
}

bool ShoppingWorld::TryGetCustomerPosition(std::string_view customerId, Point& point) {
    point = {};
    // The walker answers only while no presentation is bound; with neither, the customer has no
    // position.
    if (_presentation == nullptr && _walker) {
        return _walker->TryGetCustomerPosition(customerId, point);
    }
    Engine::Vec3 position{};
    if (_presentation == nullptr || !_presentation->TryGetPosition(customerId, position)) {
        return false;
    }
    point = ToMillimeters(position);
    return true;
}

// Chooses its source as TryGetCustomerPosition does, so position and arrival agree on who moves
// the customer. The walker takes millimetres, the presentation metres.
bool ShoppingWorld::HasCustomerArrived(std::string_view customerId, const Point& target) {
    if (_presentation == nullptr && _walker) {
        return _walker->HasCustomerArrived(customerId, target);
    }
    return _presentation != nullptr && _presentation->HasReachedTarget(customerId, ToMeters(target));
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
