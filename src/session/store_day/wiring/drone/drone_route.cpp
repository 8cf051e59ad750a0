/*
 * Plans two kinds of drone movement: a flight between two points, and a short way out of boxes
 * that overlap the drone. The flight planner keeps no state; it builds the climb, cruise and
 * descent from the caller's clearance test and searches a grid only when the straight cruise is
 * blocked. The escape planner remembers the boxes that enclosed the drone when it planned, and
 * later step checks are judged against that list. A successful escape plan must therefore come
 * before any step check, and the list stays in force until it is cleared, disposed of or replaced
 * by the next plan.
 */
#include "session/store_day/wiring/drone/drone_route.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "engine/physics/physics_world.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using CellKey = std::pair<std::int64_t, std::int64_t>;

// The size test comes first so that the three reads after it stay inside the point; callers index
// 0 to 2 freely once this has passed.
bool Finite(const DronePoint& p) {
    return p.size() == 3 && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

DronePoint At(float x, float y, float z) { return DronePoint{x, y, z}; }

DronePoint Centre(const CellKey& cell, float height) {
    return At(static_cast<float>(cell.first), height, static_cast<float>(cell.second));
}

// With four neighbours at cost 1 each, this distance can't exceed the real remaining cost, so the
// first time the search takes the goal its path has the fewest cells.
std::int64_t Manhattan(const CellKey& a, const CellKey& b) {
    return std::llabs(a.first - b.first) + std::llabs(a.second - b.second);
}

// The cells from the start cell to the goal cell, or none when the window or the budget runs out.
std::optional<std::vector<CellKey>> SearchCells(const CellKey& start, const CellKey& goal, float height,
                                                const DroneFlightRoute::Clear& clear) {
    const std::int64_t w = DroneFlightRoute::WindowCells;
    // From cell (0, 0) to (5, -3) the window runs from -10 to 15 in x and from -13 to 10 in z, so
    // a detour can go 10 cells beyond either end.
    const std::int64_t minX = std::min(start.first, goal.first) - w, maxX = std::max(start.first, goal.first) + w;
    const std::int64_t minZ = std::min(start.second, goal.second) - w, maxZ = std::max(start.second, goal.second) + w;
    // Open cells in the order they entered; the earliest wins among equal estimates.
    std::vector<CellKey> open{start};
    std::map<CellKey, std::int64_t> cost{{start, 0}};
    std::map<CellKey, CellKey> parent;
    std::set<CellKey> closed;
    static constexpr std::array<std::pair<int, int>, 4> Neighbours{{{0, 1}, {1, 0}, {0, -1}, {-1, 0}}};
    // Each pass takes one cell, and a closed cell can't return. With both ends in one cell the
    // window holds 21 by 21 = 441 cells, so the open list empties first; the budget matters only
    // for far ends, such as 30 cells apart on both axes (51 by 51 = 2,601).
    for (std::int32_t taken = 0; taken < DroneFlightRoute::SearchBudget; ++taken) {
        if (open.empty()) {
            return std::nullopt;
        }
        std::size_t best = 0;
        std::int64_t bestScore = std::numeric_limits<std::int64_t>::max();
        for (std::size_t i = 0; i < open.size(); ++i) {
            const auto score = cost[open[i]] + Manhattan(open[i], goal);
            // The strict comparison keeps the earlier cell on a tie, which makes the chosen path
            // repeatable for the same clearance answers.
            if (score < bestScore) {
                bestScore = score;
                best = i;
            }
        }
        const CellKey current = open[best];
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(best));
        if (current == goal) {
            std::vector<CellKey> path{goal};
            // Walks the parents back from the goal. When start and goal are the same cell the loop
            // doesn't run and the path is that single cell.
            for (auto at = goal; at != start;) {
                at = parent.at(at);
                path.push_back(at);
            }
            std::reverse(path.begin(), path.end());
            return path;
        }
        closed.insert(current);
        const auto from = Centre(current, height);
        for (const auto& [dx, dz] : Neighbours) {
            const CellKey next{current.first + dx, current.second + dz};
            // The clearance test stands last so that it is asked only for cells inside the window
            // and not yet closed. A refused step does not close the cell: it may still be reached
            // from another side.
            if (next.first < minX || next.first > maxX || next.second < minZ || next.second > maxZ ||
                closed.contains(next) || !clear(from, Centre(next, height))) {
                continue;
            }
            const auto nextCost = cost[current] + 1;
            const auto known = cost.find(next);
            if (known == cost.end() || nextCost < known->second) {
                cost[next] = nextCost;
                parent[next] = current;
                if (std::find(open.begin(), open.end(), next) == open.end()) {
                    open.push_back(next);
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::int64_t DroneFlightRoute::Cell(float value) noexcept {
    const double v = value;
    const double low = std::floor(v);
    const double rest = v - low;
    auto cell = static_cast<std::int64_t>(low);
    // 2.5 has the even floor 2 and stays 2, while 3.5 has the odd floor 3 and becomes 4. For -2.5
    // the floor is -3, whose remainder is -1, so the test is against 0 rather than 1; the result
    // is -2.
    if (rest > 0.5 || (rest == 0.5 && (cell % 2 != 0))) {
        ++cell;
    }
    return cell;
}

bool DroneFlightRoute::TryPlan(const DronePoint& start, const DronePoint& end, float cruiseHeight, const Clear& clear,
                               DroneRoutePoints& route) {
    // Cleared before any check and filled only at the very end, so every failure leaves the caller
    // an empty route.
    route.clear();
    if (!clear || !Finite(start) || !Finite(end) || !std::isfinite(cruiseHeight)) {
        return false;
    }
    // Taking the highest of the three keeps the first leg from going down and the last from going
    // up: cruise 4 with ends at 1 and 6 flies at 6.
    const float height = std::max({cruiseHeight, start[1], end[1]});
    const auto a = At(start[0], height, start[2]);
    const auto b = At(end[0], height, end[2]);
    if (!clear(start, a) || !clear(b, end)) {
        return false;
    }
    DroneRoutePoints planned{a};
    if (clear(a, b)) {
        planned.push_back(b);
    } else {
        const CellKey startCell{Cell(a[0]), Cell(a[2])};
        const CellKey goalCell{Cell(b[0]), Cell(b[2])};
        // The real ends can lie up to half a metre from their cell centres on each axis. The grid
        // search tests only centre to centre, so these two joining legs are tested here.
        if (!clear(a, Centre(startCell, height)) || !clear(Centre(goalCell, height), b)) {
            return false;
        }
        const auto cells = SearchCells(startCell, goalCell, height, clear);
        if (!cells) {
            return false;
        }
        std::vector<DronePoint> path;
        path.reserve(cells->size());
        for (const auto& cell : *cells) {
            path.push_back(Centre(cell, height));
        }
        // Shortcuts: from each anchor the farthest path point still in a clear line.
        auto anchor = a;
        std::size_t lowest = 0;
        while (lowest < path.size()) {
            std::size_t chosen = lowest;
            // Tries the farthest point first. If none is clear, the next point is taken without a
            // test, because that leg was already found clear by the search or, for the first cell,
            // by the joining test above.
            for (std::size_t j = path.size() - 1; j > lowest; --j) {
                if (clear(anchor, path[j])) {
                    chosen = j;
                    break;
                }
            }
            planned.push_back(path[chosen]);
            // Stops early on a long path; the last two points are counted by the check after the
            // loop.
            if (planned.size() > MaximumPoints) {
                return false;
            }
            anchor = path[chosen];
            lowest = chosen + 1;
        }
        planned.push_back(b);
    }
    // When the end is itself at cruise height, this point equals the one before it and both stay
    // in the route.
    planned.push_back(end);
    if (planned.size() > MaximumPoints) {
        return false;
    }
    route = std::move(planned);
    return true;
}

// ---- box escape ---------------------------------------------------------------------------------------------------

namespace {

Engine::Vec3 ToVec(const DronePoint& p) { return {p[0], p[1], p[2]}; }

constexpr std::size_t OverlapCapacity = 128;

}  // namespace

DroneBoxEscape::DroneBoxEscape(Engine::EngineInstance& engine, Engine::Scene scene) : _engine(&engine) {
    auto& root = scene.CreateObject("DroneEscapeQuery");
    root.SetLayer(QueryLayer);
    // The query object is parked far below the world. It needn't be moved for a test, since the
    // penetration query is given the drone's position explicitly.
    root.GetTransform().SetPosition({0.0f, -20000.0f, 0.0f});
    auto& query = root.AddComponent<Engine::Physics::BoxCollider>(HalfExtents() * 2.0f);
    query.SetIsTrigger(true);
    _queryRoot = Engine::ObjectRef(&root);
    _query = Engine::ObjectRef(&query);
}

DroneBoxEscape::~DroneBoxEscape() { Dispose(); }

// Can be called again, as the destructor does: the references are emptied, and with them empty
// both planning and step checks return false.
void DroneBoxEscape::Dispose() {
    _boxes.clear();
    if (auto* root = _queryRoot.Get(); root != nullptr && !root->IsDestroyRequested()) {
        root->Destroy();
    }
    _queryRoot = {};
    _query = {};
}

std::vector<Engine::Physics::Collider*> DroneBoxEscape::Overlap(Engine::Vec3 centre) const {
    std::array<Engine::Physics::Collider*, OverlapCapacity> found{};
    const auto count =
        _engine->Physics().OverlapBox(centre, HalfExtents(), Engine::IdentityRotation(), found);
    std::vector<Engine::Physics::Collider*> colliders(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(count));
    return colliders;
}

bool DroneBoxEscape::Enclosing(const Engine::Physics::Collider* collider) const {
    return std::any_of(_boxes.begin(), _boxes.end(), [collider](const auto& box) { return box.Get() == collider; });
}

bool DroneBoxEscape::TryPlan(const DronePoint& origin, const Movable& movable, DroneRoutePoints& route) {
    _boxes.clear();
    route.clear();
    if (!Finite(origin) || !movable || _query.Get() == nullptr) {
        return false;
    }
    const auto start = ToVec(origin);
    const auto enclosing = Overlap(start);
    // An overlap with nothing means there is nothing to escape from, and a single collider that
    // isn't movable rules out the whole escape.
    if (enclosing.empty() ||
        std::any_of(enclosing.begin(), enclosing.end(), [&](const auto* c) { return c == nullptr || !movable(*c); })) {
        return false;
    }
    // The list must be filled before the directions are tried, because the step check refuses
    // everything while it is empty.
    for (auto* collider : enclosing) {
        _boxes.emplace_back(collider);
    }
    // The diagonals use 0.7071 so that each direction is about one metre long and distances
    // compare fairly. Straight up is tried last, and down is not tried.
    static const std::array<Engine::Vec3, 9> Directions{{{1, 0, 0},
                                                          {-1, 0, 0},
                                                          {0, 0, 1},
                                                          {0, 0, -1},
                                                          {0.7071f, 0, 0.7071f},
                                                          {0.7071f, 0, -0.7071f},
                                                          {-0.7071f, 0, 0.7071f},
                                                          {-0.7071f, 0, -0.7071f},
                                                          {0, 1, 0}}};
    // 2 m in steps of 0.05 m gives 40; rounding keeps a quotient slightly below 40 from being cut
    // to 39.
    const auto steps = static_cast<int>(std::lround(MaximumDistance / Step));
    std::optional<Engine::Vec3> best;
    float bestDistance = 0.0f;
    for (const auto& direction : Directions) {
        auto previous = start;
        for (int k = 1; k <= steps; ++k) {
            const float distance = Step * static_cast<float>(k);
            // Once a free spot is known, another direction is followed only while it could still
            // end nearer.
            if (best && distance >= bestDistance) {
                break;
            }
            const auto candidate = start + direction * distance;
            if (!ClearStep(At(previous.x, previous.y, previous.z), At(candidate.x, candidate.y, candidate.z))) {
                break;
            }
            // The step was allowed but the drone is still inside an enclosing box, so the walk
            // goes on from here.
            if (!Overlap(candidate).empty()) {
                previous = candidate;
                continue;
            }
            best = candidate;
            bestDistance = glm::length(candidate - start);
            break;
        }
    }
    // Dropping the list here makes the planner report that no escape is under way.
    if (!best) {
        _boxes.clear();
        return false;
    }
    route.push_back(At(best->x, best->y, best->z));
    return true;
}

bool DroneBoxEscape::ClearStep(const DronePoint& from, const DronePoint& to) {
    if (_boxes.empty() || _query.Get() == nullptr || !Finite(from) || !Finite(to)) {
        return false;
    }
    const auto a = ToVec(from);
    const auto b = ToVec(to);
    // Pieces are at most about 0.05 m long: a move of 0.12 m becomes 3 pieces of 0.04 m. The
    // minimum of 1 means a move of zero length still has its spot tested.
    const auto n = std::max(1, static_cast<int>(std::ceil(glm::length(b - a) / Step)));
    auto previous = a;
    for (int i = 1; i <= n; ++i) {
        const auto next = a + (b - a) * (static_cast<float>(i) / static_cast<float>(n));
        if (!SampleClear(previous, next)) {
            return false;
        }
        previous = next;
    }
    return true;
}

// A box that doesn't hold the drone has depth 0 without a query. False means the overlap was
// reported but no depth could be computed, and the caller then refuses the step.
bool DroneBoxEscape::Depth(const Engine::Physics::Collider& box, Engine::Vec3 at, bool held, float& depth) const {
    depth = 0.0f;
    if (!held) {
        return true;
    }
    Engine::Vec3 direction{0.0f};
    float distance = 0.0f;
    if (!_engine->Physics().ComputePenetration(*_query.Get(), at, Engine::IdentityRotation(), box, box.WorldPosition(),
                                               box.WorldRotation(), direction, distance)) {
        return false;
    }
    depth = distance;
    return true;
}

// Checks one small piece in three stages: other colliders at both ends, other colliders swept
// between them, then the movement relative to each enclosing box.
bool DroneBoxEscape::SampleClear(Engine::Vec3 from, Engine::Vec3 to) const {
    const auto atFrom = Overlap(from);
    const auto atTo = Overlap(to);
    auto foreign = [this](const std::vector<Engine::Physics::Collider*>& set) {
        return std::any_of(set.begin(), set.end(), [this](const auto* c) { return !Enclosing(c); });
    };
    if (foreign(atFrom) || foreign(atTo)) {
        return false;
    }
    const auto delta = to - from;
    const float squared = glm::dot(delta, delta);
    // Below 0.1 mm the sweep is skipped, since there is no usable direction to divide out; the
    // overlaps at both ends still count.
    if (squared > 1e-8f) {
        const float distance = std::sqrt(squared);
        for (const auto& hit : _engine->Physics().BoxCastAll(from, HalfExtents(), Engine::IdentityRotation(),
                                                             delta / distance, distance)) {
            if (!Enclosing(hit.HitCollider)) {
                return false;
            }
        }
    }
    for (const auto& ref : _boxes) {
        const auto* box = ref.Get();
        // A box that is gone, disabled or inactive no longer limits the escape.
        if (box == nullptr || !box->Enabled() || !box->Object().ActiveInHierarchy()) {
            continue;
        }
        const bool heldFrom = std::find(atFrom.begin(), atFrom.end(), box) != atFrom.end();
        const bool heldTo = std::find(atTo.begin(), atTo.end(), box) != atTo.end();
        if (heldTo && !heldFrom) {
            return false;  // never back into an enclosing box
        }
        float depthFrom = 0.0f;
        float depthTo = 0.0f;
        if (!Depth(*box, from, heldFrom, depthFrom) || !Depth(*box, to, heldTo, depthTo)) {
            return false;
        }
        if (depthFrom > 0.0f) {
            const auto centre = box->Bounds().Center;
            // With the box centre at x = 0 and the drone at 0.3, a step to 0.25 gives -0.05 * 0.3
            // = -0.015 and is refused; a step to 0.35 passes if the depth grows by no more than
            // the tolerance. Sideways steps give about 0, which the small margin lets through.
            // With several boxes the step must suit each of them.
            if (glm::dot(delta, from - centre) < -0.000001f || depthTo > depthFrom + PenetrationTolerance) {
                return false;
            }
        } else if (depthTo > 0.0f) {
            // From mere contact at depth 0 the drone may not sink into the box.
            return false;
        }
    }
    return true;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
