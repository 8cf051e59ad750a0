#include "features/customers/walking/scene/customer_navigation_agents.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/foundation/errors.hpp"
#include "features/customers/scene/customer_navigation_areas.hpp"

namespace Quorvane::Pellowick::Features::Customers::Walking {

namespace Navigation = Engine::Navigation;
using Engine::Vec3;

namespace {

// Within this distance of a target the mesh has a point to walk to (the navigation world's path search).
constexpr float DestinationSearch = 0.5f;

float Sane(float value, float fallback, float low, float high) {
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

class NavigationAgent final : public Client::ICustomerAgent {
public:
    NavigationAgent(Navigation::NavigationWorld& world, Navigation::AgentId agent, Navigation::AreaMask areas)
        : _world(world), _agent(agent), _areas(areas) {}
    ~NavigationAgent() override { _world.RemoveAgent(_agent); }
    NavigationAgent(const NavigationAgent&) = delete;
    NavigationAgent& operator=(const NavigationAgent&) = delete;

    bool IsEnabled() const override { return _world.IsEnabled(_agent); }
    void SetEnabled(bool enabled) override {
        if (!enabled) {
            _held.reset();
        }
        _world.SetEnabled(_agent, enabled);
    }
    bool IsOnMesh() const override { return _world.IsOnMesh(_agent); }
    Vec3 Position() const override { return _world.Position(_agent); }
    Vec3 Velocity() const override { return _stopped ? Vec3(0.0f) : _world.Velocity(_agent); }
    bool HasPath() const override { return _held.has_value() || _world.HasDestination(_agent); }
    bool IsPathPending() const override { return !_held && _world.IsPathPending(_agent); }
    bool IsPathComplete() const override {
        return _held ? _heldComplete : _world.GetPathStatus(_agent) == Navigation::PathStatus::Complete;
    }
    bool IsStopped() const override { return _stopped; }
    void SetStopped(bool stopped) override {
        if (stopped == _stopped) {
            return;
        }
        _stopped = stopped;
        if (stopped) {
            if (_world.HasDestination(_agent)) {
                _held = _world.Destination(_agent);
                _heldComplete = _world.GetPathStatus(_agent) == Navigation::PathStatus::Complete;
            }
            _world.Stop(_agent);
        } else if (const auto held = std::exchange(_held, std::nullopt)) {
            _world.SetDestination(_agent, *held);
        }
    }
    float StoppingDistance() const override { return _world.Params(_agent).StoppingDistance; }
    void SetSpeed(float metresPerSecond) override { _world.SetSpeed(_agent, Sane(metresPerSecond, 1.0f, 0.0f, 20.0f)); }
    bool SetDestination(Vec3 target) override {
        if (!_stopped) {
            return _world.SetDestination(_agent, target);
        }
        if (!_world.IsOnMesh(_agent) || !_world.FindNearest(target, DestinationSearch, _areas)) {
            return false;
        }
        _held = target;
        _heldComplete = false;
        return true;
    }
    bool SetCompletePath(Vec3 target) override {
        if (!_world.IsOnMesh(_agent) ||
            _world.FindPath(_world.Position(_agent), target, _areas, _path) != Navigation::PathStatus::Complete) {
            return false;
        }
        if (_stopped) {
            _held = target;
            _heldComplete = true;
            return true;
        }
        return _world.SetDestination(_agent, target);
    }
    void ResetPath() override {
        _held.reset();
        _world.Stop(_agent);
    }
    bool Warp(Vec3 position) override {
        _held.reset();
        return _world.Warp(_agent, position);
    }

private:
    Navigation::NavigationWorld& _world;
    Navigation::AgentId _agent;
    Navigation::AreaMask _areas;
    bool _stopped = false;
    // The destination of a stopped agent, asked for again when it is let go.
    std::optional<Vec3> _held;
    bool _heldComplete = false;
    Navigation::NavigationPath _path;  // scratch, reused
};

}  // namespace

CustomerNavigationAgents::CustomerNavigationAgents(Navigation::NavigationWorld& world)
    : _world(world), _publicAreas(Client::CustomerNavigationAreas::PublicMask(world.Areas())) {}

std::unique_ptr<Client::ICustomerAgent> CustomerNavigationAgents::CreateAgent(
    std::string_view, Engine::SceneObject&, Vec3 position, const Client::CustomerAgentSettings& settings) {
    const Navigation::AgentParams params{.Speed = Sane(settings.Speed, 1.0f, 0.0f, 20.0f),
                                         .Acceleration = Sane(settings.Acceleration, 8.0f, 0.01f, 100.0f),
                                         .StoppingDistance = Sane(settings.StoppingDistance, 0.08f, 0.0f, 10.0f),
                                         .Areas = _publicAreas};
    std::optional<Navigation::AgentId> agent;
    try {
        agent = _world.AddAgent(position, params);
    } catch (const Foundation::InvalidOperationError&) {
        return nullptr;  // the world's area masks are used up by others
    }
    if (!agent) {
        return nullptr;
    }
    return std::make_unique<NavigationAgent>(_world, *agent, _publicAreas);
}

std::optional<Vec3> CustomerNavigationAgents::FindNearestPublicPoint(Vec3 point, float radius) const {
    if (!std::isfinite(radius) || radius < 0.0f) {
        return std::nullopt;
    }
    const auto nearest = _world.FindNearest(point, radius, _publicAreas);
    return nearest ? std::optional<Vec3>(nearest->Position) : std::nullopt;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Walking
