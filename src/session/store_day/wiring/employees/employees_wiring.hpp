#pragma once

// The store's employees in the running store. On the host the employee authority over the scene's employee world
// (EmployeeWorldAdapter), the economy, the store's management right for hiring, pausing, resuming, dismissing and
// training, the room's notice on every management operation, the growth row with the labour signals of the
// inventory and the counters, the counters' cashier roster, the inventory's recovery position for boxes employees
// hold, the day's wages, the business tree's restock box limit, restock cart and service percent, the licences'
// employee slots, the pickers' answers to the car order (through the store's services), and the simulation step;
// every device the roster replica, the command gateway, the pose source and the shown figures' positions for the
// service doors; save section 120. Switched by the employee rule rows the session is given.
//
// The pose channel is bound with the runtime (Bind): every device gets a pose source over its router, the host a
// sink bound to the authority before the authority session activates. Labour signals (event 351) never reach a
// commit: the augmenter turns them into experience, and a plan whose signals it cannot read loses them (logged),
// never the plan.

#include <memory>

#include "core/foundation/event.hpp"
#include "features/staff/client/employee_client_runtime.hpp"
#include "features/staff/client/employee_pose_channel.hpp"
#include "features/staff/client/employee_replica.hpp"
#include "features/staff/scene/employee_presenter.hpp"
#include "features/staff/server/employee_authority.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"
#include "session/store_day/wiring/employees/employee_world_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class EmployeesWiring final : public IStoreDayFeatureWiring {
public:
    // A picker stands at its lane, the order's carton or the car within this distance of the point it walked to.
    static constexpr double PickerReach = 0.3;

    explicit EmployeesWiring(StoreDayContext& session);
    ~EmployeesWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Employees; }
    // The authority's own errors for invalid rule rows.
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    // ArgumentError "Invalid employee save." for a section that is not an employee save.
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override;
    // The saved roster (the day of the checkpoint for an older save's growth), or an empty one.
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    bool AugmentsPlans() const noexcept override { return true; }
    // Nothing for a plan without labour signals; else AugmentPlan's answer.
    std::optional<Plan> Augment(const Plan& plan, PlanEventDigest& events) override;
    Plan AugmentPlan(const Plan& plan) override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    void Bind(const Runtime::RuntimeComposition& composition) override;
    // The employee world over the scene (host) and, where the scene's employee root brings a catalog, the figures
    // drawn from the roster and the poses on every rendered frame. InvalidOperationError "Duplicate employee scene
    // root"; the presenter's own asset errors.
    void BindScene(StoreDaySceneContext& scene) override;
    // The presenter (null without a scene root with a catalog).
    Features::Employees::Client::Scene::EmployeePresenter* Presenter() const noexcept { return _presenter.get(); }
    void UnbindScene() override;
    void Dispose() override;

    // Host: the authority (null on a guest and before configuration).
    Features::Employees::Server::EmployeeAuthorityRuntime* Authority() const noexcept { return _authority.get(); }
    // Host: the scene's world as the authority sees it.
    EmployeeWorldAdapter& World() const noexcept { return *_world; }
    const std::shared_ptr<Features::Employees::Client::EmployeeReplica>& Replica() const noexcept { return _replica; }
    // Every device once bound to the runtime.
    Features::Employees::Client::EmployeeClientRuntime* Client() const noexcept { return _client.get(); }
    Features::Employees::Client::EmployeePoseReplicationBridge* Poses() const noexcept { return _poses.get(); }

private:
    std::int32_t BusinessDay() const;
    // The services' picker slots over the authority's roster and the world's points.
    void InstallPickers();
    // The picker of that id that is neither paused nor asked to leave; none otherwise or without an authority.
    std::optional<Features::Employees::Shared::EmployeeState> WorkingPicker(std::string_view id) const;

    StoreDayContext& _session;
    std::shared_ptr<Features::Employees::Client::EmployeeReplica> _replica;
    std::shared_ptr<EmployeeWorldAdapter> _world;
    // Kept until the wiring is destroyed: the server's handlers refer to it.
    std::shared_ptr<Features::Employees::Server::EmployeeAuthorityRuntime> _authority;
    std::unique_ptr<Features::Employees::Client::EmployeeClientRuntime> _client;
    std::shared_ptr<Features::Employees::Client::RouterEmployeePoseSink> _sink;
    std::unique_ptr<Features::Employees::Client::EmployeePoseReplicationBridge> _poses;
    std::unique_ptr<Features::Employees::Client::Scene::EmployeePresenter> _presenter;
    Foundation::Subscription _tick;
    Foundation::Subscription _frame;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
