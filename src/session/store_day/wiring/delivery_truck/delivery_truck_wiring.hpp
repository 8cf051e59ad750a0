#pragma once

// The delivery trucks in the running store. On the host the delivery truck authority runs the fleet with the
// store balance's speeds and times and the restored fleet, ticked on every simulation step, and asks its road
// questions of the session's DeliveryWorld: the road is ready while a truck scene and the street traffic are
// bound; a truck stops 2.5 m before a person on a crossing and 3 m before a lane car or the curbside car; a truck
// reaching a person (within 3.3 m ahead or behind its step and less than 1.65 m aside) knocks them down through
// the traffic road hits; an express truck throws every lane car its body overlaps into the air for 6 s. The trucks
// (except those waiting or flying) are obstacles for the lane cars and the curbside car. Every device registers the truck replica and, when the scene
// has a DeliveryTruckScene (the last one), binds it and presents it on every rendered frame, its horn sounding
// through the audio of the scene's UI root (bound at any time). Until a gameplay scene is bound the road is not
// ready without a reason (the fleet waits and says nothing); a bound scene without trucks is the reason "no
// delivery truck scene". Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "features/orders/client/delivery_truck_replica.hpp"
#include "features/orders/scene/delivery_truck_scene.hpp"
#include "features/orders/server/delivery_truck_authority.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"
#include "session/store_day/spine/store_day_services.hpp"
#include "session/store_day/spine/presentation_frames.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class DeliveryTruckWiring final : public IStoreDayFeatureWiring {
public:
    using Obstacle = Features::Traffic::Shared::TrafficObstacle;
    using TruckScene = Features::Orders::Client::Scene::DeliveryTruckScene;

    static constexpr float HalfLength = 3.0f;
    static constexpr float HalfWidth = 1.35f;
    static constexpr float CrossingGap = 2.5f;
    static constexpr float CarGap = 3.0f;
    static constexpr float HitReach = 3.3f;
    static constexpr float HitSide = 1.65f;
    static constexpr float HitHeight = 2.5f;
    static constexpr float LaunchReach = 3.0f;
    static constexpr std::int64_t LaunchMilliseconds = 6000;
    static constexpr float StillMeters = 0.00001f;

    // Fills the road's truck obstacles (the store's services) with this fleet's (none once this wiring is gone);
    // asks the road, its bodies, clock and hits of the store's services.
    explicit DeliveryTruckWiring(StoreDayContext& session);
    ~DeliveryTruckWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::DeliveryTruck; }
    // Host, after the orders authority: the tip percent, the fleet authority over the restored fleet, its tick.
    void ConfigureAuthority() override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    // The scene's last DeliveryTruckScene, when there is one, bound to the replica (the scene's last camera) and,
    // frame by frame, to the audio of the scene's last UI root.
    void BindScene(StoreDaySceneContext& scene) override;
    void UnbindScene() override;
    void Dispose() override;

    // Host: the fleet's trucks as road obstacles; none without a truck scene or an authority.
    std::vector<Obstacle> DeliveryObstacles() const;
    // Every truck of `fleet` except those waiting or flying, at its point of the road, 3 m by 1.35 m.
    static std::vector<Obstacle> FleetObstacles(const Features::Orders::Shared::DeliveryFleetState& fleet,
                                                const TruckScene& scene);
    // One rendered frame of the trucks.
    void PresentDeliveryTruck(double frameSeconds, bool ready);

    // The road questions of the fleet authority (the session's DeliveryWorld).
    Features::Orders::Server::IDeliveryTruckWorld& World() const noexcept;
    Features::Orders::Server::DeliveryTruckAuthority* Authority() const noexcept { return _authority.get(); }
    const std::shared_ptr<Features::Orders::Client::DeliveryTruckReplica>& Replica() const noexcept {
        return _replica;
    }
    TruckScene* Scene() const noexcept { return _scene.Get(); }

private:
    class DeliveryWorld;

    float Clearance(const Features::Orders::Shared::DeliveryTruckState& truck) const;
    void Sweep(float before, float after, bool express);
    void UnbindTrucks();
    // The people on the road and the crossings' obstacles they make, as the store's services tell them: read once
    // for a whole fleet step (nobody moves while the trucks step; a hit is only planned), and afresh at any other
    // time.
    const std::vector<RoadActor>& RoadActorsNow() const;
    const std::vector<Obstacle>& CrossingObstaclesNow() const;
    void ReadStepActors() const;

    StoreDayContext& _session;
    std::shared_ptr<DeliveryWorld> _world;
    std::shared_ptr<Features::Orders::Client::DeliveryTruckReplica> _replica;
    // Kept until the wiring is destroyed: the server's registrations and the orders' delivery check refer to it.
    std::unique_ptr<Features::Orders::Server::DeliveryTruckAuthority> _authority;
    Foundation::Subscription _tick;
    bool _stepping = false;                  // the fleet is stepping (its tick)
    mutable bool _stepActorsRead = false;    // and _stepActors and _stepCrossings hold this step's
    mutable std::vector<RoadActor> _stepActors;
    mutable std::vector<Obstacle> _stepCrossings;

    Engine::ObjectRef<TruckScene> _scene;
    // A gameplay scene was bound (and searched for a truck scene) and not unbound since.
    bool _sceneSearched = false;
    Engine::ObjectRef<Ui::InGameUiRoot> _uiRoot;
    PresentationFrames _presentation;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
