#pragma once

// Every device's employee figures in the store scene: one actor per shown employee (every role but Security),
// placed from the host's pose samples (or from the roster without a pose channel) and smoothed towards them each
// frame, with the carried box, the restock cart and the cleaner's broom shown by the employee's record, and the
// frame's look (moving, carrying, sweeping, working) for the actor's animator. Actors are built with the given
// builder (the visual template), or as plain parts "Body", "Box", "Cart" and "Broom". Runtime thread only.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "core/foundation/text.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "features/staff/client/employee_replica.hpp"
#include "features/staff/shared/employee_pose.hpp"
#include "features/staff/ui/employee_actor_motion.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::UI {

class EmployeePresenter {
public:
    // Builds the visual of one actor under `actor` (it may add "Box", "Cart" and "Broom" children).
    using ActorBuilder = std::function<void(Engine::SceneObject& actor, Shared::EmployeeRole role)>;

    // Raises ArgumentNullError "replica". `poses` may be null (then the roster positions are followed).
    EmployeePresenter(Engine::SceneObject& root, std::shared_ptr<EmployeeReplica> replica,
                      Shared::IEmployeePoseSource* poses, ActorBuilder builder = {});
    EmployeePresenter(const EmployeePresenter&) = delete;
    EmployeePresenter& operator=(const EmployeePresenter&) = delete;
    ~EmployeePresenter();

    void Refresh();
    void ApplyPose(const Shared::EmployeePoseSnapshot& sample);
    void Tick(float dt);

    std::size_t Count() const noexcept { return _views.size(); }
    Engine::SceneObject* Actor(std::string_view employeeId) const;
    // The look of the last Tick; default for an unknown id.
    EmployeeActorLook LookOf(std::string_view employeeId) const;
    // The world positions of the active actors (for the store's automatic doors).
    void AppendPresentedPositions(std::vector<Engine::Vec3>& positions) const;

private:
    struct View {
        Engine::ObjectRef<Engine::SceneObject> Actor;
        EmployeeActorMotion Motion;
        Shared::EmployeeState State;
        EmployeeActorLook Look;
    };

    void Place(View& view);
    void ShowParts(View& view);

    Engine::SceneObject& _root;
    std::shared_ptr<EmployeeReplica> _replica;
    ActorBuilder _builder;
    bool _usesPoses = false;
    std::map<std::string, View, Foundation::Text::Utf16OrdinalLess> _views;
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> _paused;
    Foundation::Subscription _changed;
    std::shared_ptr<void> _poseSubscription;
};

}  // namespace Quorvane::Pellowick::Features::Employees::Client::UI
