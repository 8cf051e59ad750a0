#pragma once

// The host's walking characters on one navigation world: one crowd agent per
// walker on the public areas (every area but "StaffOnly"), walked to the target
// of its order and watched until it stands there. Knows nothing of customers:
// NavigationCustomerWalker turns customer states into orders.
//
// A walker is told a WalkOrder: its target (resolved to the nearest public mesh
// point within 0.3 m, else kept as it is) and whether it may walk there, keeps
// a checkout queue slot, waits without a checkout, or is held still (knocked
// down). It has arrived within the agent's stopping distance plus the arrival
// distance (0.16 m by default), measured only once its path is complete.
//
// Recovery: an agent off the mesh or disabled is warped to the nearest public
// point within 0.3 m, tried every 0.5 s, standing still meanwhile; after
// WideRecoveryAfterAttempts failed tries the search widens (1, 2, 4, 8 m), so
// a walker inside a newly placed obstacle gets out. A walk that makes less than
// 0.05 m of progress in 2 s, or has no complete path, is asked again (a retry
// takes only a complete path); after WideRelocationAfterRetries retries in a row
// that found no complete path (walled in by obstacles) the walker is moved to
// the nearest point within 8 m from which the target has one.
//
// Retiring walkers (departed characters) walk to their exit and are dropped
// there, after 30 s without 0.1 m of progress or after 120 s.
//
// Tick after the navigation world's step. Runtime thread only; a warm tick does
// not allocate.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/navigation/navigation_world.hpp"

namespace Quorvane::Pellowick::Features::Customers::Walking {

using Engine::Vec3;
namespace Navigation = Engine::Navigation;

struct WalkOrder {
    Vec3 Target{0.0f};
    float Speed = 1.2f;  // metres per second, clamped to 0.01 .. 20
    bool MayWalk = true;
    // Waits in a checkout queue slot: walks back to it when pushed away, arrives within the tolerance and stays
    // arrived within twice the arrival distance beyond it.
    bool KeepQueueSlot = false;
    // Waits for a checkout without a station: also recovered when it stands off the public mesh.
    bool WaitingWithoutCheckout = false;
    // Held still (knocked down): the agent is disabled and found again afterwards.
    bool Interrupted = false;
};

struct CustomerWalkingSettings {
    float ArrivalDistance = 0.08f;     // also the agent's stopping distance
    float Acceleration = 8.0f;         // metres per second squared
    float TurnSpeedDegrees = 540.0f;   // of the yaw, per second
    float TargetResolveRadius = 0.3f;  // also the first recovery radius
    float SpawnPlacementRadius = 3.0f;
    int WideRecoveryAfterAttempts = 4;   // failed 0.5 s recovery tries
    int WideRelocationAfterRetries = 3;  // watchdog retries in a row that found no complete path
};

// What the walking did; for tests, benchmarks and diagnostics.
struct CustomerWalkingCounters {
    std::int64_t Requests = 0;         // destinations asked for a new target
    std::int64_t WatchdogRetries = 0;  // re-requests of a stalled walk or queue slot
    std::int64_t Arrivals = 0;
    std::int64_t Recoveries = 0;      // lost agents warped back within the first radius
    std::int64_t WideRecoveries = 0;  // ... or by the wider search
    std::int64_t Relocations = 0;     // stuck walkers moved to a point that reaches the target
    std::int64_t FailedRecoveries = 0;
    std::int64_t RetiredDropped = 0;  // retiring walkers dropped at the exit or by the bounds
};

struct WalkerPose {
    Vec3 Position{0.0f};
    float YawDegrees = 0.0f;  // about +Y, 0 facing +Z, in [0, 360)
    bool Moving = false;      // squared velocity above 0.002
    bool Arrived = false;
    bool Retiring = false;
};

class CustomerWalking {
public:
    static constexpr float WatchdogSeconds = 2.0f;
    static constexpr float MinimumProgress = 0.05f;
    static constexpr float RecoverySeconds = 0.5f;
    static constexpr float OffMeshTolerance = 0.01f;
    static constexpr float MovingSquaredSpeed = 0.002f;
    static constexpr float SameTargetDistance = 0.002f;
    static constexpr float RetiringStallSeconds = 30.0f;
    static constexpr float RetiringLifetimeSeconds = 120.0f;
    static constexpr float RetiringProgress = 0.1f;
    static constexpr float RetiringExitDistance = 0.3f;

    // The world must outlive the walking. Raises ArgumentOutOfRangeError ("settings") for distances, speeds or
    // counts that are not positive.
    explicit CustomerWalking(Navigation::NavigationWorld& world, CustomerWalkingSettings settings = {});
    CustomerWalking(const CustomerWalking&) = delete;
    CustomerWalking& operator=(const CustomerWalking&) = delete;
    // Removes every agent it made.
    ~CustomerWalking();

    const CustomerWalkingSettings& Settings() const noexcept { return _settings; }
    // Every area of the world but "StaffOnly" (every area when there is none).
    Navigation::AreaMask PublicAreas() const noexcept { return _publicAreas; }
    float ArrivalTolerance() const noexcept { return _settings.ArrivalDistance * 2.0f; }

    // A new walker placed at the nearest public point within SpawnPlacementRadius of `position` (else at
    // `position`, off the mesh, to be recovered), then given the order. An id that walks already gets the order;
    // a retiring one becomes active again where it is. Past the world's agent limit the walker moves straight
    // without an agent.
    void Add(std::string_view id, Vec3 position, const WalkOrder& order);
    // Gives an active walker a new order; unknown or retiring ids are ignored.
    void Apply(std::string_view id, const WalkOrder& order);
    // The walker walks to `exit` and is dropped there (RetiringExitDistance, once IsConcealed, when set, says
    // so), or by the stall and lifetime bounds; without an exit it is removed at once.
    void Retire(std::string_view id, std::optional<Vec3> exit);
    void Remove(std::string_view id);
    void Clear();
    // The ids of the active walkers, in order.
    std::vector<std::string> ActiveIds() const;

    // Advances every walker by `seconds` (finite, 0 or more; others are taken as 0).
    void Tick(double seconds);

    // The active walker stands at the target: its order's target equals the resolved `target` within 2 mm, its
    // agent is on the mesh with no path pending (or it has no agent and arrived), and it is within the arrival
    // tolerance of it.
    bool HasReachedTarget(std::string_view id, Vec3 target) const;
    bool Contains(std::string_view id) const;
    bool IsRetiring(std::string_view id) const;
    std::optional<WalkerPose> Pose(std::string_view id) const;
    // Visits the active walkers, then the retiring ones, each in id order.
    void ForEachPose(const std::function<void(std::string_view id, const WalkerPose& pose)>& visit) const;
    std::size_t ActiveCount() const noexcept { return _walkers.size() - _retiring; }
    std::size_t RetiringCount() const noexcept { return _retiring; }
    const CustomerWalkingCounters& Counters() const noexcept { return _counters; }

    // The nearest public mesh point within TargetResolveRadius, else the point itself.
    Vec3 ResolveTarget(Vec3 point) const;

    // Whether a retiring walker near its exit may vanish; unset means always.
    std::function<bool(Vec3 position)> IsConcealed;

private:
    struct Walker {
        std::optional<Navigation::AgentId> Agent;  // none past the world's agent limit
        Vec3 Position{0.0f};                       // of a walker without an agent
        float YawDegrees = 0.0f;
        WalkOrder Order;
        Vec3 Target{0.0f};  // the order's target, resolved
        bool HasTarget = false;
        bool Arrived = false;
        bool Moving = false;
        bool Stopped = true;  // navigation stopped on purpose; a request restarts it
        bool RecoveryPending = false;
        float RetrySeconds = 0.0f;  // the watchdog's and the recovery's countdown
        float OriginCheckSeconds = 0.0f;
        Vec3 ProgressPosition{0.0f};
        int FailedRecoveryAttempts = 0;
        int StalledRetries = 0;
        bool Retiring = false;
        float RetiringLifetimeSeconds = 0.0f;
        float RetiringStalledSeconds = 0.0f;
        Vec3 RetiringProgressPosition{0.0f};
    };

    void ApplyOrder(Walker& walker, const WalkOrder& order);
    void TickWalker(Walker& walker, float seconds);
    void TickQueueSlot(Walker& walker, float seconds);
    void TickWithoutAgent(Walker& walker, float seconds);
    bool TickRetiring(Walker& walker, float seconds);
    bool NeedsOriginRecovery(Walker& walker, float seconds);
    bool TryRecover(Walker& walker);
    bool TryRelocate(Walker& walker);
    bool RequestNavigation(Walker& walker, bool retry);
    void StopNavigation(Walker& walker);
    void BeginWalk(Walker& walker);
    void Turn(Walker& walker, Vec3 direction, float seconds);
    Vec3 PositionOf(const Walker& walker) const;
    // The walker of an id, or null; remembers where it found it (see _hint).
    const Walker* FindWalker(std::string_view id) const;
    bool AgentOnMesh(const Walker& walker) const;
    static WalkerPose PoseOf(const Walker& walker, Vec3 position);
    Navigation::AgentParams ParamsFor(float speed) const;

    Navigation::NavigationWorld& _world;
    CustomerWalkingSettings _settings;
    Navigation::AreaMask _publicAreas = Navigation::AllAreas;
    std::map<std::string, Walker, std::less<>> _walkers;
    // Grows whenever a walker leaves _walkers; FindWalker's last find holds while it stays as it was then.
    std::uint64_t _erasures = 0;
    mutable std::optional<std::map<std::string, Walker, std::less<>>::const_iterator> _hint;
    mutable std::uint64_t _hintErasures = 0;
    std::size_t _retiring = 0;
    CustomerWalkingCounters _counters;
    Navigation::NavigationPath _path;  // scratch, reused
};

}  // namespace Quorvane::Pellowick::Features::Customers::Walking
