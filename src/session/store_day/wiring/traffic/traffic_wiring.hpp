#pragma once

// Street traffic in the running store. On the host the traffic authority keeps the traffic clock and the cars'
// instructions; every simulation step its sweep advances the road (the TrafficFlow built from the scene's car
// routes), holds the cars back for people on a crossing, for the delivery trucks and for the curbside car, and
// turns a car, or the curbside car while it drives in or out, running into a player, a customer or a pedestrian
// into a vehicle hit (at most one accepted hit a step, queued under a bounded cause: the clock and a short hash of
// the actor id). Every device registers the traffic replica and binds
// the scene's StreetTrafficSceneRoot to it, presented on every rendered frame (the tick of the scene's last player
// root, else the engine's presentation frame); the host device publishes the clock sample every second, and a
// device takes a sample only above the floor of the same authority and epoch (a restarted host starts again
// from 1). The road meets the other features through the store's services (StoreDayServices): it answers the
// road's bodies, obstacles, clock and hits, and asks combat's character positions and vehicle hit plan (without
// them nobody is hit and the cars still drive), the trucks' obstacles and the curbside car. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/replication/authority_receive_floor.hpp"
#include "core/foundation/event.hpp"
#include "core/protocol/command_messages.hpp"
#include "engine/core/object_ref.hpp"
#include "features/curbside/shared/curbside_records.hpp"
#include "features/events/client/traffic_replica.hpp"
#include "features/events/server/traffic_authority.hpp"
#include "features/events/shared/traffic_flow.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"
#include "session/store_day/spine/store_day_services.hpp"
#include "session/store_day/wiring/traffic/traffic_scene_root.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class TrafficWiring final : public IStoreDayFeatureWiring {
public:
    using Position = std::array<float, 3>;
    using Obstacle = Features::Traffic::Shared::TrafficObstacle;

    static constexpr double SampleSeconds = 1.0;
    static constexpr float HitRadius = 0.34f;
    static constexpr float MovedTravelMilliseconds = 0.01f;
    static constexpr float MovingSpeed = 1.0f;
    static constexpr float RoadCentreZ = -23.0f;
    static constexpr float RoadHalfWidth = 5.4f;
    static constexpr float CrossingHalfLength = 0.4f;
    static constexpr float CrossingHeight = 2.0f;
    static constexpr float KnockBackPerSpeed = 0.45f;
    static constexpr float MinimumKnockBack = 1.0f;
    static constexpr float MaximumKnockBack = 4.0f;
    static constexpr std::string_view HitCausePrefix = "traffic-hit-";
    // The curbside car's body on the road, and its reach: 2.9 m ahead of or behind its step, less than 1.5 m aside
    // and 2 m in height; a step of at most 1 cm (squared: 0.0001) reaches nobody.
    static constexpr float CurbsideHalfLength = 2.6f;
    static constexpr float CurbsideHalfWidth = 1.2f;
    static constexpr float CurbsideReach = 2.9f;
    static constexpr float CurbsideSide = 1.5f;
    static constexpr float CurbsideHeight = 2.0f;
    static constexpr float CurbsideStillSquared = 0.0001f;

    // Fills the road's answers in the store's services (the road itself once a traffic scene is bound).
    explicit TrafficWiring(StoreDayContext& session);
    ~TrafficWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Traffic; }
    // Host: the authority with its host id, scene readiness and sweep; its tick on every simulation step.
    void ConfigureAuthority() override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    // The scene's last StreetTrafficSceneRoot, when there is one: the road is built and the cars bound.
    void BindScene(StoreDaySceneContext& scene) override;
    void UnbindScene() override;
    void Dispose() override;

    // Host: the players (every peer with a position), the street's pedestrians, then the active customers with a
    // position.
    std::vector<RoadActor> CaptureRoadActors() const;
    // The same written over `into` (its entries' ids keep their storage, so a steady store allocates nothing).
    void CaptureRoadActors(std::vector<RoadActor>& into) const;
    // The actor stands on a crossing of the scene (none without crossings).
    bool ShouldYieldTo(const RoadActor& actor) const;
    // A person on a crossing blocks the whole road for 0.8 m along it.
    static Obstacle RoadObstacle(const RoadActor& actor);
    // The crossing obstacles of the actors that stand on one, in order.
    std::vector<Obstacle> CrossingObstacles(const std::vector<RoadActor>& actors) const;
    // The same added at the end of `into`.
    void AppendCrossingObstacles(const std::vector<RoadActor>& actors, std::vector<Obstacle>& into) const;
    // The curbside car where it is now, 2.6 m by 1.2 m; none without an order or a bound curbside scene.
    std::optional<Obstacle> CurbsideObstacle() const;
    // Host: plans the vehicle hit (knock-back speed x 0.45, within 1..4 m) and queues it when accepted; false when
    // refused, when the queue has no room or without combat.
    bool SubmitRoadHit(const RoadActor& actor, float dx, float dz, float speed, std::int64_t clock);
    // "traffic-hit-" + clock + "-" + 16 hex digits of the actor id's hash: bounded whatever the id's length.
    static std::string RoadHitCauseId(std::int64_t clock, std::string_view actorId);
    // Host, the traffic authority's sweep: one step of the road from `before` to `after` (traffic clock ms).
    void SweepTrafficPlayers(std::int64_t before, std::int64_t after);

    // One rendered frame: the cars, and on the host device every SampleSeconds the clock sample.
    void PresentTraffic(double frameSeconds);
    // A sample the authority sent, under the router's authority and epoch.
    void OnTrafficSample(const Networking::Protocol::EphemeralMessage& message);
    void ReceiveTraffic(const Networking::Protocol::EphemeralMessage& message, std::string_view authorityPlayerId,
                        std::uint32_t authorityEpoch);

    Features::Traffic::Server::TrafficAuthority* Authority() const noexcept { return _authority.get(); }
    const std::shared_ptr<Features::Traffic::Client::TrafficReplica>& Replica() const noexcept { return _replica; }
    // The road; null while no traffic scene is bound.
    Features::Traffic::Shared::TrafficFlow* Flow() const noexcept { return _flow.get(); }
    StreetTrafficSceneRoot* SceneRoot() const noexcept { return _root.Get(); }
    std::uint64_t SampleSequence() const noexcept { return _sequence; }
    const Pellowick::Client::Replication::AuthorityReceiveFloor& ReceiveFloor() const noexcept { return _floor; }
    std::int64_t SamplesApplied() const noexcept { return _samplesApplied; }
    std::int64_t HitsQueued() const noexcept { return _hitsQueued; }

private:
    void UnbindTraffic();
    // The curbside car's part of a sweep: a car driving in or out since the previous sweep (the same order, the
    // same phase) reaches the first actor it passes; true once a hit was queued.
    bool SweepCurbsideCar(const std::vector<RoadActor>& actors, std::int64_t clock);

    StoreDayContext& _session;
    std::shared_ptr<Features::Traffic::Client::TrafficReplica> _replica;
    // Kept until the wiring is destroyed: the server's registrations refer to it.
    std::unique_ptr<Features::Traffic::Server::TrafficAuthority> _authority;
    Foundation::Subscription _tick;

    Engine::ObjectRef<StreetTrafficSceneRoot> _root;
    std::unique_ptr<Features::Traffic::Shared::TrafficFlow> _flow;
    Foundation::Event<float> _frames;
    Foundation::Subscription _frame;
    Foundation::Subscription _present;
    Foundation::Subscription _samples;

    // The bodies of the last sweep, refilled in place each sweep.
    std::vector<RoadActor> _sweepActors;
    // The last sweep's obstacles and the cars as they were before its step, kept for their storage.
    std::vector<Obstacle> _sweepObstacles;
    std::vector<Features::Traffic::Shared::TrafficMotion> _sweepPreviousCars;
    // The curbside order the previous sweep saw.
    std::optional<Features::Curbside::Shared::CurbsideState> _lastOrder;
    double _pulse = 0.0;
    std::uint64_t _sequence = 0;
    Pellowick::Client::Replication::AuthorityReceiveFloor _floor;
    std::int64_t _samplesApplied = 0;
    std::int64_t _hitsQueued = 0;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
