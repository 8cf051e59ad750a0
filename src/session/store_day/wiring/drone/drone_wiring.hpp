#pragma once

// The two stockroom drones in the running store. On the host both drone authorities, each over its own
// DroneWorld, the first one's save section 221 carrying the second's save, ticked on every simulation step (the
// second only once it is bought, and first when it carries a box and the first does not), and the box-escape
// planners while a scene is bound; the host device offers "{}" every second per drone (1091, and 1092 once a
// "drone.pad.second" pad is registered), which the authorities answer with clock samples. Every device the two
// replicas, the pads the construction registers (their state, toggle and drone model) and the clock samples,
// each taken above the floor of the same authority and epoch, so a restarted host (counting from 1 again) is
// heard. The second drone's purchase and the coupon level are the rewarded-ad feature's hooks on the
// authorities (`CouponLevel`, `ResolveSpeedScale`, `ResolveBatteryTier`) and the services' DroneCouponUnlocked;
// without them only the first drone runs and every pad counts as unlocked. The pads' sites are the services'
// DronePad, filled by the construction. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/client/entry/client_entry_records.hpp"
#include "core/client/replication/authority_receive_floor.hpp"
#include "core/foundation/event.hpp"
#include "core/protocol/command_messages.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "features/inventory/ui/delivery/inventory_delivery_scene_settings.hpp"
#include "features/orders/scene/delivery_truck_scene.hpp"
#include "features/staff/drones/client/drone_replica.hpp"
#include "features/staff/drones/server/drone_authority.hpp"
#include "features/staff/drones/view/drone_pad_view.hpp"
#include "features/staff/drones/view/drone_visual.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"
#include "session/store_day/spine/store_day_services.hpp"
#include "session/store_day/wiring/drone/drone_route.hpp"
#include "session/store_day/spine/presentation_frames.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;
class DroneWorld;

class DroneWiring final : public IStoreDayFeatureWiring {
public:
    using DroneSave = Features::Drones::Shared::DroneSave;
    using DroneJob = Features::Drones::Shared::DroneJob;
    using Authority = Features::Drones::Server::DroneAuthority;
    using Replica = Features::Drones::Client::DroneReplica;
    using PadView = Features::Drones::View::DronePadView;

    static constexpr double PulseSeconds = 1.0;
    static constexpr std::string_view PadBlocked = "请先暂停，等待无人机返回";
    static constexpr std::string_view PadName = "无人机停机坪";
    static constexpr std::string_view PadAction = "启动";
    static constexpr float PadReach = 2.5f;
    // Where the drone rests on a pad, local to the pad (the pad art's home point).
    static constexpr std::array<float, 3> PadHome = DronePadHome;

    explicit DroneWiring(StoreDayContext& session);
    ~DroneWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Drones; }
    // Both authorities (the first's save carries the second's), ticked on every simulation step.
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    // ArgumentError "Invalid drone save", "Second drone save does not match construction and entitlement",
    // "Invalid saved drone pad identity" or "Invalid saved drone cargo"; nothing changes.
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override;
    // Each drone from its save with the box it held.
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    void Bind(const Runtime::RuntimeComposition& composition) override;
    // InvalidOperationError "Drone requires delivery scene settings" without InventoryDeliverySceneSettings.
    void BindScene(StoreDaySceneContext& scene) override;
    void UnbindScene() override;
    void Dispose() override;

    // The store's drone section (221), none without one. ArgumentError "Invalid drone save" for one that does not
    // read as a drone save.
    static std::optional<DroneSave> SavedDrone(const StoreCheckpointState& checkpoint);
    // The second drone's save as its own record (none without one).
    static std::optional<DroneSave> SecondSave(const std::optional<DroneSave>& first);
    // The box a saved drone holds: the single saved box held by its pad; none without a pad or a box.
    static std::optional<DroneJob> SavedDroneCargo(const StoreCheckpointState& checkpoint,
                                                   const std::optional<DroneSave>& save);
    static void ValidateDroneCargo(const StoreCheckpointState& checkpoint);

    // Host: moving or removing a pad. Accepted without change without an authority.
    Plan PlanChangeDronePad(std::string_view padId) const;
    // The construction's pad views; `drone` is the model shown over the pad (none: no model), `cargo` the carton
    // drawn under it while it carries a box (a ProductBoxPresentation on its root; none: the employees' carry box
    // of the scene's EmployeeSceneRoot, else nothing drawn). The pad's InteractionTarget (added when it has none)
    // is configured with the pad id, PadName, PadAction, the pad's home and PadReach.
    void RegisterDronePad(std::string_view padId, PadView& view, std::shared_ptr<const Engine::ObjectTemplate> drone,
                          std::shared_ptr<const Engine::ObjectTemplate> cargo = nullptr);
    void UnregisterDronePad(PadView& view);
    // A pad view with this id is registered in the bound scene.
    bool HasPadView(std::string_view padId) const { return _pads.find(padId) != _pads.end(); }

    void TickDrones(std::int32_t milliseconds);
    // One rendered frame: pads, drone models and, on the host device, the pulse.
    void PresentDrone(double seconds);
    void DroneCommandCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& result);
    // A clock sample, under the router's pinned authority and epoch.
    void ReceiveDrone(const Networking::Protocol::EphemeralMessage& message);
    void ReceiveDrone(const Networking::Protocol::EphemeralMessage& message, std::string_view authorityPlayerId,
                      std::uint32_t authorityEpoch);

    // Host: where a player stands (none: unknown; unset: the player's last admitted pose) and whether the player
    // may not act now (knocked down, at a begging stall; unset: never). Filled by combat and begging.
    std::function<std::optional<DronePoint>(std::string_view playerId)> PlayerPosition;
    std::function<bool(std::string_view playerId)> PlayerBusy;
    // The services' SecondDronePurchased: raised with false when the coupon levels or the number of pads change
    // (the construction refreshes its catalogue), with true when the second drone was just bought.
    Foundation::Event<bool>& SecondDronePurchased() noexcept;

    Authority* DroneAuthority(bool second = false) const noexcept {
        return second ? _secondAuthority.get() : _authority.get();
    }
    const std::shared_ptr<Replica>& DroneReplica(bool second = false) const noexcept {
        return second ? _secondReplica : _replica;
    }
    DroneWorld* World(bool second) const noexcept { return second ? _secondWorld.get() : _world.get(); }
    DroneBoxEscape* Escape(bool second) const noexcept { return second ? _secondEscape.get() : _escape.get(); }
    // The construction's pad of this drone (none: not placed).
    std::optional<DronePadSite> PadSite(bool second) const;
    Session::Inventory::InventoryDeliverySceneSettings* Delivery() const noexcept { return _delivery.Get(); }
    Features::Orders::Client::Scene::DeliveryTruckScene* TruckScene() const noexcept { return _trucks.Get(); }
    const Pellowick::Client::Replication::AuthorityReceiveFloor& ReceiveFloor(bool second) const noexcept {
        return second ? _secondReceived : _received;
    }
    std::uint64_t PulseSequence() const noexcept { return _sequence; }
    bool Pending() const noexcept { return _pending; }

private:
    struct DronePresentation {
        Engine::ObjectRef<Features::Drones::View::DroneVisual> Visual;
        Engine::ObjectRef<Engine::SceneObject> Cargo;  // a child of the visual's cargo anchor
        std::string CargoId;
        std::uint32_t CargoRevision = 0;
        Features::Drones::Shared::DroneState Frame;  // this frame's state, its storage kept between frames
    };
    struct PadEntry {
        Engine::ObjectRef<PadView> View;
        std::shared_ptr<const Engine::ObjectTemplate> Drone;
        std::shared_ptr<const Engine::ObjectTemplate> Cargo;
    };

    static bool IsSecond(std::string_view padId) noexcept;
    bool Available() const;
    bool Submit(std::string_view padId, bool second);
    void PresentDroneModel(double seconds, bool ready, const std::string& padId, PadEntry& pad, bool second);
    // The box a carrying drone holds under its cargo anchor, drawn again when its id or revision changes.
    void PresentCargo(const Features::Drones::Shared::DroneState& state, const PadEntry& pad,
                      Features::Drones::View::DroneVisual& visual, DronePresentation& model);
    static void ClearCargo(DronePresentation& model);
    static void ClearDroneModel(DronePresentation& model);
    void Pulse(double seconds);
    void UnbindDrone();

    StoreDayContext& _session;
    std::shared_ptr<Replica> _replica;
    std::shared_ptr<Replica> _secondReplica;
    // Kept until the wiring is destroyed: the server's registrations refer to them.
    std::shared_ptr<DroneWorld> _world;
    std::shared_ptr<DroneWorld> _secondWorld;
    std::unique_ptr<Authority> _authority;
    std::unique_ptr<Authority> _secondAuthority;
    std::unique_ptr<DroneBoxEscape> _escape;
    std::unique_ptr<DroneBoxEscape> _secondEscape;
    std::map<std::string, PadEntry, std::less<>> _pads;
    std::array<DronePresentation, 2> _models;
    Engine::ObjectRef<Session::Inventory::InventoryDeliverySceneSettings> _delivery;
    Engine::ObjectRef<Features::Orders::Client::Scene::DeliveryTruckScene> _trucks;
    Engine::ObjectRef<Ui::InGameUiRoot> _uiRoot;
    Engine::ObjectRef<Features::Player::Client::PlayerFeatureRoot> _playerRoot;
    Engine::EngineInstance* _engine = nullptr;
    Engine::Scene _scene{};
    bool _bound = false;
    Pellowick::Client::Replication::AuthorityReceiveFloor _received;
    Pellowick::Client::Replication::AuthorityReceiveFloor _secondReceived;
    std::array<std::int32_t, 3> _catalogState{0, 0, 0};
    double _pulse = 0.0;
    bool _pending = false;
    std::uint64_t _sequence = 0;
    Foundation::Subscription _tick;
    PresentationFrames _presentation;
    Foundation::Subscription _completed;
    Foundation::Subscription _samples;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
