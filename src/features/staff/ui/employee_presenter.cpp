/*
 * Keeps one scene actor for each shown employee in step with the replica's roster. Refresh runs at
 * construction and on roster changes: it drops views that are no longer shown, builds missing ones
 * and stores the newest record in each view. ApplyPose only feeds samples into a view's motion,
 * while Tick advances that motion, moves the actor and recomputes the look from the stored record.
 */
#include "features/staff/ui/employee_presenter.hpp"

#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::UI {

using Shared::EmployeeRole;
using Shared::EmployeeState;

namespace {

constexpr float ResetMetres = 0.15f;

void DefaultActor(Engine::SceneObject& actor, EmployeeRole role) {
    actor.CreateChild("Body");
    actor.CreateChild("Box").SetActive(false);
    actor.CreateChild("Cart").SetActive(false);
    if (role == EmployeeRole::Cleaner) {
        actor.CreateChild("Broom");
    }
}

// A custom builder may leave parts out, so a missing child is skipped.
void SetChildActive(Engine::SceneObject& actor, std::string_view name, bool active) {
    if (auto* child = actor.FindChild(name)) {
        child->SetActive(active);
    }
}

}  // namespace

EmployeePresenter::EmployeePresenter(Engine::SceneObject& root, std::shared_ptr<EmployeeReplica> replica,
                                     Shared::IEmployeePoseSource* poses, ActorBuilder builder)
    : _root(root), _replica(std::move(replica)), _builder(std::move(builder)) {
    if (!_replica) {
        throw Foundation::ArgumentNullError("replica");
    }
    if (!_builder) {
        _builder = DefaultActor;
    }
    _changed = _replica->Changed().Subscribe([this] { Refresh(); });
    if (poses) {
        _usesPoses = true;
        _poseSubscription = poses->Subscribe([this](const Shared::EmployeePoseSnapshot& sample) { ApplyPose(sample); });
    }
    // Builds the first views; pose samples that arrive before this find no view and are ignored.
    Refresh();
}

EmployeePresenter::~EmployeePresenter() {
    // Both handlers capture this, so they are released before the views they work on are torn
    // down.
    _changed = {};
    _poseSubscription.reset();
    for (auto& [id, view] : _views) {
        if (auto* actor = view.Actor.Get()) {
            actor->Destroy();
        }
    }
}

void EmployeePresenter::Refresh() {
    const auto roster = _replica->Capture();
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> shown;
    for (const auto& e : roster.Employees) {
        if (EmployeeActorMotion::IsShown(e)) {
            shown.insert(e.Id);
        }
    }
    for (auto it = _views.begin(); it != _views.end();) {
        if (!shown.contains(it->first)) {
            if (auto* actor = it->second.Actor.Get()) {
                actor->Destroy();
            }
            it = _views.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& e : roster.Employees) {
        if (!EmployeeActorMotion::IsShown(e)) {
            continue;
        }
        auto found = _views.find(e.Id);
        if (found == _views.end()) {
            auto& actor = _root.CreateChild(e.Id);
            _builder(actor, e.Role);
            found = _views.emplace(e.Id, View{&actor, EmployeeActorMotion(e, _paused.contains(e.Id)), e, {}}).first;
        } else if (e.Reason == "重新到岗") {
            // State still holds the previous record here, so this measures the jump between two
            // roster positions, not the distance from the smoothed figure. A shift of 0.1 in X and
            // Z gives 0.02, below 0.0225 (0.15 squared), and the figure walks on; 0.2 in X alone
            // gives 0.04 and resets it.
            const auto& p = found->second.State.Position;
            const float dx = p.X - e.Position.X, dy = p.Y - e.Position.Y, dz = p.Z - e.Position.Z;
            if (dx * dx + dy * dy + dz * dz > ResetMetres * ResetMetres) {
                found->second.Motion.Reset(e.Position);
            }
        }
        auto& view = found->second;
        view.State = e;
        // With a pose source the samples drive the motion, so the roster position must not compete
        // with them.
        if (!_usesPoses) {
            view.Motion.Follow(e);
        }
        Place(view);
        ShowParts(view);
    }
    // Rebuilt only after the loop, because a new view's motion is told whether its employee was
    // paused in the previous roster, not in this one.
    _paused.clear();
    for (const auto& e : roster.Employees) {
        if (e.Paused) {
            _paused.insert(e.Id);
        }
    }
}

void EmployeePresenter::ApplyPose(const Shared::EmployeePoseSnapshot& sample) {
    for (const auto& entry : sample.Employees) {
        // Ids without a view, such as hidden employees, are skipped. The actor itself moves at the
        // next Tick.
        const auto found = _views.find(entry.EmployeeId);
        if (found != _views.end()) {
            found->second.Motion.ApplyPose(entry, found->second.State.Position);
        }
    }
}

void EmployeePresenter::Tick(float dt) {
    for (auto& [id, view] : _views) {
        const bool moving = view.Motion.Advance(dt, view.State.SpeedMillimetersPerSecond);
        Place(view);
        // A cart takes precedence over a box, as in ShowParts. A cleaner's broom also counts
        // towards the combined flag, so a cleaner without box or cart still passes true there.
        const bool box = !view.State.BoxId.empty() && !view.State.UsesCart;
        const bool broom = view.State.Role == EmployeeRole::Cleaner;
        view.Look = EmployeeActorMotion::Look(view.State, moving, box || view.State.UsesCart || broom, broom, box);
    }
}

void EmployeePresenter::Place(View& view) {
    if (auto* actor = view.Actor.Get()) {
        const auto& p = view.Motion.Position();
        actor->GetTransform().SetPositionAndRotation(Engine::Vec3(p.X, p.Y, p.Z),
                                                     Engine::Euler(0.0f, view.Motion.Yaw(), 0.0f));
    }
}

// Depends on the record alone, so Refresh calls it and Tick does not.
void EmployeePresenter::ShowParts(View& view) {
    if (auto* actor = view.Actor.Get()) {
        SetChildActive(*actor, "Box", !view.State.BoxId.empty() && !view.State.UsesCart);
        SetChildActive(*actor, "Cart", view.State.UsesCart);
    }
}

Engine::SceneObject* EmployeePresenter::Actor(std::string_view employeeId) const {
    const auto found = _views.find(employeeId);
    // Null means either an unknown id or a view whose actor no longer exists.
    return found == _views.end() ? nullptr : found->second.Actor.Get();
}

EmployeeActorLook EmployeePresenter::LookOf(std::string_view employeeId) const {
    const auto found = _views.find(employeeId);
    return found == _views.end() ? EmployeeActorLook{} : found->second.Look;
}

void EmployeePresenter::AppendPresentedPositions(std::vector<Engine::Vec3>& positions) const {
    for (const auto& [id, view] : _views) {
        if (auto* actor = view.Actor.Get(); actor && actor->ActiveInHierarchy()) {
            positions.push_back(actor->GetTransform().Position());
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::Employees::Client::UI
