#pragma once

// The pedestrians on the street in front of the store. On the host the street
// authority over the session's StreetWorld (the scene's street, its routes
// walked in straight runs on the customers' navigation, its concealment),
// ticked on every customer simulation step; its pedestrians are the customer
// authority's street admissions. Every device registers the street replica
// and binds the scene's street (the customer presentation root's street scene
// root) to it on every rendered frame: the tick of the scene's player root
// (the last one) where there is one, else the engine's presentation frame. The
// host device offers a pulse every
// 0.2 s, which the authority answers with a pose sample of at most 8
// pedestrians for every device; a device takes a sample only above the floor
// of the same authority and epoch (a restarted host starts again from 1).
// The other features reach the street through the store's services: the
// authority (Pedestrians) from ConfigureAuthority to Dispose, the scene's
// street (StreetScene) while bound and the replica (StreetReplica) while the
// wiring lives. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/client/replication/authority_receive_floor.hpp"
#include "core/foundation/event.hpp"
#include "core/protocol/command_messages.hpp"
#include "engine/core/object_ref.hpp"
#include "features/customers/scene/customer_presentation_scene_root.hpp"
#include "features/customers/server/customer_world_point.hpp"
#include "features/customers/street/client/street_population_replica.hpp"
#include "features/customers/street/client/street_population_scene_root.hpp"
#include "features/customers/street/server/street_population_authority.hpp"
#include "features/progression/guidance/shared/tutorial_records.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"
#include "session/store_day/spine/presentation_frames.hpp"

namespace Quorvane::Pellowick::Engine {
class EngineInstance;
}

namespace Quorvane::Pellowick::Features::Player::Client {
class PlayerFeatureRoot;
}

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class StreetPopulationWiring final : public IStoreDayFeatureWiring {
public:
    using StreetPoint = Features::Customers::Shared::StreetPoint;
    using TutorialMilestone = Features::Tutorial::Shared::TutorialMilestone;

    static constexpr double PulseSeconds = 0.2;
    static constexpr float CornerMeters = 0.01f;
    static constexpr float WaitingSampleMeters = 1.0f;

    explicit StreetPopulationWiring(StoreDayContext& session);
    ~StreetPopulationWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Street; }
    // Host: the authority, the customers' street admissions and tutorial delegate, the simulation tick.
    void ConfigureAuthority() override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    // The customer presentation root's street, when the scene has one; its own binding errors pass through.
    void BindScene(StoreDaySceneContext& scene) override;
    void UnbindScene() override;
    void Dispose() override;

    // Host: the tutorial (its milestones as the store's services tell; none: no tutorial) wants a pedestrian
    // waiting in front of the store, and where.
    bool NeedsTutorialWaitingCustomer() const;
    std::optional<Features::Customers::Server::CustomerWorldPoint> TutorialCustomerWaitingPoint() const;

    // Host device: one presentation frame; every PulseSeconds a pulse, unless the street stands as the devices
    // last saw it (the authority's HasPoseChanges).
    void PublishStreetPulse(double frameSeconds);
    // A sample the authority sent, under the router's authority and epoch.
    void OnStreetPose(const Networking::Protocol::EphemeralMessage& message);
    void ReceiveStreetPose(const Networking::Protocol::EphemeralMessage& message, std::string_view authorityPlayerId,
                           std::uint32_t authorityEpoch);

    // The scene questions of the street authority (the session's StreetWorld).
    Features::Customers::Server::IStreetPopulationWorld& World() const noexcept;
    Features::Customers::Server::StreetPopulationAuthority* Authority() const noexcept { return _authority.get(); }
    const std::shared_ptr<Features::Customers::Client::StreetPopulationReplica>& Replica() const noexcept {
        return _replica;
    }
    Features::Customers::Client::StreetPopulationSceneRoot* Street() const noexcept { return _street; }
    // The player root whose tick drives the street; null where the engine's frame does.
    Features::Player::Client::PlayerFeatureRoot* StreetPlayer() const;
    std::uint64_t PulseSequence() const noexcept { return _sequence; }
    const Pellowick::Client::Replication::AuthorityReceiveFloor& ReceiveFloor() const noexcept { return _floor; }
    std::int64_t PosesApplied() const noexcept { return _posesApplied; }

private:
    class StreetWorld;

    bool TryPath(const StreetPoint& from, const StreetPoint& to, std::vector<StreetPoint>& path) const;
    bool TryBuildRoute(std::int32_t route, bool reverse, std::vector<StreetPoint>& path) const;
    bool IsConcealed(const StreetPoint& point) const;
    void UnbindStreet();

    StoreDayContext& _session;
    std::shared_ptr<StreetWorld> _world;
    std::shared_ptr<Features::Customers::Client::StreetPopulationReplica> _replica;
    // Kept until the wiring is destroyed: the server's registrations and the customers' admissions refer to it.
    std::unique_ptr<Features::Customers::Server::StreetPopulationAuthority> _authority;
    Foundation::Subscription _tick;

    Features::Customers::Client::StreetPopulationSceneRoot* _street = nullptr;
    Engine::ObjectRef<Features::Customers::Client::CustomerPresentationSceneRoot> _presentation;
    Engine::ObjectRef<Engine::Component> _player;  // a PlayerFeatureRoot
    Engine::EngineInstance* _engine = nullptr;
    // The player root's presentation tick, or each rendered frame's unscaled seconds where no player root ticks.
    PresentationFrames _frames;
    Foundation::Subscription _pulse;
    Foundation::Subscription _poses;
    Foundation::Subscription _presented;
    Foundation::Subscription _viewRemoved;

    double _sample = 0.0;
    std::uint64_t _sequence = 0;
    Pellowick::Client::Replication::AuthorityReceiveFloor _floor;
    std::int64_t _posesApplied = 0;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
