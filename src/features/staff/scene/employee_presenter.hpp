#pragma once

// Every device's employee figures in the store scene: one actor per shown employee (every role but Security),
// built from the scene root's catalog (the actor, the role's visual with its animator controller and the hands'
// IK, a cleaner's broom), placed from the host's pose samples (or from the roster without a pose channel) and
// smoothed towards them each frame, carrying the box the inventory says it holds, pushing the restock cart with
// its boxes, and animated (walking, carrying, sweeping, working). The catalog is checked at construction, so
// refreshes inside replica changes meet no asset errors. Runtime thread only.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundation/event.hpp"
#include "core/foundation/text.hpp"
#include "engine/animation/animator.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "features/inventory/client/inventory_replica.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/staff/client/employee_replica.hpp"
#include "features/staff/scene/employee_actor_motion.hpp"
#include "features/staff/scene/employee_actor_view.hpp"
#include "features/staff/scene/employee_carry_ik.hpp"
#include "features/staff/scene/employee_cleaning_prop.hpp"
#include "features/staff/scene/employee_restock_cart_view.hpp"
#include "features/staff/scene/employee_scene_root.hpp"
#include "features/staff/shared/employee_pose.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene {

class EmployeePresenter {
public:
    // Raises ArgumentNullError "replica", InvalidOperationError "Missing employee presentation assets." without
    // a catalog or a restock cart template, and EmployeeCatalog::Validate's errors. `inventory` (boxes in hand
    // and on carts), `products` (box contents) and `poses` may be null.
    EmployeePresenter(EmployeeSceneRoot& root, std::shared_ptr<EmployeeReplica> replica,
                      std::shared_ptr<Inventory::Client::InventoryReplica> inventory,
                      std::shared_ptr<Inventory::Shared::ProductCatalog> products, Shared::IEmployeePoseSource* poses);
    EmployeePresenter(const EmployeePresenter&) = delete;
    EmployeePresenter& operator=(const EmployeePresenter&) = delete;
    ~EmployeePresenter() { Dispose(); }

    void Refresh();
    void RefreshBoxes();
    void ApplyPose(const Shared::EmployeePoseSnapshot& sample);
    // Each presentation frame; `viewer` is the local player's view (null: name plates hidden).
    void Tick(float dt, const Engine::Transform* viewer);
    // The curbside order box on the employee's carry anchor (null releases it); false without that actor.
    bool BindOrderBox(std::string_view employeeId, Engine::SceneObject* box);
    // Drops the subscriptions and destroys every actor.
    void Dispose();

    std::size_t Count() const noexcept { return _views.size(); }
    bool UsesAuthorityPoseStream() const noexcept { return _usesPoses; }
    Engine::SceneObject* Actor(std::string_view employeeId) const;
    // The look of the last Tick; default for an unknown id.
    EmployeeActorLook LookOf(std::string_view employeeId) const;
    // The world positions of the active actors (for the store's automatic doors).
    void AppendPresentedPositions(std::vector<Engine::Vec3>& positions) const;

private:
    struct View {
        View(EmployeeActorMotion motion, Shared::EmployeeState state)
            : Motion(std::move(motion)), State(std::move(state)) {}

        Engine::ObjectRef<Engine::SceneObject> Actor;
        Engine::ObjectRef<EmployeeActorView> ActorView;
        Engine::ObjectRef<Engine::Animation::Animator> Animator;
        Engine::ObjectRef<EmployeeCarryIk> CarryIk;
        Engine::ObjectRef<Engine::SceneObject> Box;
        Engine::ObjectRef<EmployeeRestockCartView> Cart;
        Engine::ObjectRef<Engine::SceneObject> OrderBox;
        Engine::ObjectRef<EmployeeCleaningProp> Broom;
        std::string BoxId;
        std::uint32_t BoxRevision = 0;
        EmployeeActorMotion Motion;
        Shared::EmployeeState State;
        EmployeeActorLook Look;
    };

    View CreateView(const Shared::EmployeeState& employee);
    void Place(View& view);
    void RefreshBox(const std::string& id, View& view);
    void DropBox(View& view);

    EmployeeSceneRoot& _root;
    std::shared_ptr<const EmployeeCatalog> _catalog;
    std::shared_ptr<EmployeeReplica> _replica;
    std::shared_ptr<Inventory::Client::InventoryReplica> _inventory;
    std::shared_ptr<Inventory::Shared::ProductCatalog> _products;
    bool _usesPoses = false;
    std::map<std::string, View, Foundation::Text::Utf16OrdinalLess> _views;
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> _paused;
    Foundation::Subscription _changed;
    Foundation::Subscription _commitApplied;
    Foundation::Subscription _snapshotApplied;
    std::shared_ptr<void> _poseSubscription;
};

}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene
