/*
 * Keeps one actor in the scene for each employee that is to be shown. Refresh compares the
 * replica's roster with `_views`, creates and destroys actors and then has RefreshBoxes settle
 * what they hold. ApplyPose feeds in pose samples, and Tick advances the motion, places the actors
 * and drives their animators. Without a pose source, Refresh passes the roster to the motion
 * instead. Dispose ends the subscriptions and removes the actors.
 */
#include "features/staff/scene/employee_presenter.hpp"

#include <algorithm>
#include <utility>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "features/staff/shared/employee_hiring_rules.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene {

using Engine::Animation::Animator;
using Shared::EmployeeRole;
using Shared::EmployeeState;

namespace {

// Smallest move that snaps an actor on its return; compared squared, as 0.0225.
constexpr float ResetMetres = 0.15f;

// Hashed once because Tick uses them for each actor. The names must equal the parameters declared
// in EmployeeArt's BodyController.
const std::int32_t IsMovingId = Animator::Hash("IsMoving");
const std::int32_t MoveXId = Animator::Hash("MoveX");
const std::int32_t MoveYId = Animator::Hash("MoveY");
const std::int32_t CarryingId = Animator::Hash("Carrying");
const std::int32_t WorkingId = Animator::Hash("Working");

void SetLayer(Animator& animator, std::string_view layer, bool on) {
    // Skips a layer that is not found, and also index 0, so the weight of the first layer is never
    // touched.
    if (const int index = animator.GetLayerIndex(layer); index > 0) {
        animator.SetLayerWeight(index, on ? 1.0f : 0.0f);
    }
}

// For a component reference the whole object it sits on is destroyed, not just the component. The
// reference is cleared in any case, so a second call does nothing.
template <class T>
void DestroyObject(Engine::ObjectRef<T>& ref) {
    if (auto* target = ref.Get()) {
        if constexpr (std::is_same_v<T, Engine::SceneObject>) {
            target->Destroy();
        } else {
            target->Object().Destroy();
        }
    }
    ref = nullptr;
}

}  // namespace

EmployeePresenter::EmployeePresenter(EmployeeSceneRoot& root, std::shared_ptr<EmployeeReplica> replica,
                                     std::shared_ptr<Inventory::Client::InventoryReplica> inventory,
                                     std::shared_ptr<Inventory::Shared::ProductCatalog> products,
                                     Shared::IEmployeePoseSource* poses)
    : _root(root),
      _catalog(root.Catalog),
      _replica(std::move(replica)),
      _inventory(std::move(inventory)),
      _products(std::move(products)) {
    // The checks run before any subscription, so a failed construction leaves no handler that
    // points to this object.
    if (!_replica) {
        throw Foundation::ArgumentNullError("replica");
    }
    if (!_catalog) {
        throw Foundation::InvalidOperationError("Missing employee presentation assets.");
    }
    if (!_catalog->CartTemplate) {
        throw Foundation::InvalidOperationError("Missing employee restock cart template.");
    }
    _catalog->Validate(_root.Object());
    _changed = _replica->Changed().Subscribe([this] { Refresh(); });
    if (_inventory) {
        // A commit can change who holds which box but not the roster, so the boxes alone are
        // settled again; a snapshot goes through the full Refresh.
        _commitApplied = _inventory->CommitApplied().Subscribe([this](const auto&) { RefreshBoxes(); });
        _snapshotApplied = _inventory->SnapshotApplied().Subscribe([this] { Refresh(); });
    }
    if (poses) {
        // Has to be set before the Refresh below, which would otherwise make the new motions
        // follow the roster.
        _usesPoses = true;
        _poseSubscription = poses->Subscribe([this](const Shared::EmployeePoseSnapshot& sample) { ApplyPose(sample); });
    }
    // The subscriptions report later changes; this call builds the actors for the present state.
    Refresh();
}

// Subscriptions go first, so no callback can create or touch a view while the actors are being
// removed. Body, broom, cart and carton are created below the actor and need no step of their own.
void EmployeePresenter::Dispose() {
    _changed = {};
    _commitApplied = {};
    _snapshotApplied = {};
    _poseSubscription.reset();
    for (auto& [id, view] : _views) {
        DestroyObject(view.Actor);
    }
    _views.clear();
}

// Builds the actor with its body, animator, hand IK and, for a cleaner, the broom. The caller
// stores the view; name text and boxes follow later in Refresh.
EmployeePresenter::View EmployeePresenter::CreateView(const EmployeeState& employee) {
    auto& engine = _root.GetEngine();
    auto& actor = engine.Instantiate(*_catalog->ActorTemplate, _root.GetTransform());
    actor.SetName(employee.Id);
    actor.GetTransform().SetPosition(Engine::Vec3(employee.Position.X, employee.Position.Y, employee.Position.Z));
    // `_paused` still holds the ids from the previous Refresh here, because it is rebuilt after
    // the views are made.
    View view(EmployeeActorMotion(employee, _paused.contains(employee.Id)), employee);
    view.Actor = &actor;
    auto* actorView = actor.GetComponent<EmployeeActorView>();
    view.ActorView = actorView;
    // Dereferenced without a check: the actor template must carry an EmployeeActorView with its
    // visual root set.
    auto& visualRoot = *actorView->VisualRoot();
    auto& visual = engine.Instantiate(*_catalog->Visual(employee.Role), visualRoot.GetTransform());
    visual.GetTransform().SetLocalPositionAndRotation(Engine::Vec3(0.0f), Engine::IdentityRotation());
    auto* animator = visual.GetComponentInChildren<Animator>(true);
    if (animator == nullptr) {
        throw Foundation::InvalidOperationError("Employee visual requires Animator.");
    }
    // The controller must be in place before carryIk.Initialize, which looks up its "Carrying"
    // layer and throws without one.
    animator->SetController(_catalog->ControllerFor(employee.Role));
    // The position comes from the view's motion through Place, so the clips must not move the
    // actor as well.
    animator->SetApplyRootMotion(false);
    auto& carryIk = animator->Object().AddComponent<EmployeeCarryIk>();
    carryIk.Initialize(animator);
    view.Animator = animator;
    view.CarryIk = &carryIk;
    if (employee.Role == EmployeeRole::Cleaner && _catalog->BroomTemplate) {
        // Hangs from the visual root and not from the carry anchor, as its rest pose is given
        // relative to the figure. It stays in the cleaner's hands for the life of the view.
        auto& broom = engine.Instantiate(*_catalog->BroomTemplate, visualRoot.GetTransform());
        auto* prop = broom.GetComponent<EmployeeCleaningProp>();
        prop->Restore();
        carryIk.SetBox(&broom);
        view.Broom = prop;
    }
    Place(view);
    return view;
}

void EmployeePresenter::Refresh() {
    const auto roster = _replica->Capture();
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> shown;
    for (const auto& e : roster.Employees) {
        if (EmployeeActorMotion::IsShown(e)) {
            shown.insert(e.Id);
        }
    }
    // Removal comes before creation. Erase returns the next iterator, so the loop advances by
    // itself only when a view is kept.
    for (auto it = _views.begin(); it != _views.end();) {
        if (!shown.contains(it->first)) {
            DestroyObject(it->second.Actor);
            it = _views.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& e : roster.Employees) {
        if (!shown.contains(e.Id)) {
            continue;
        }
        auto found = _views.find(e.Id);
        if (found == _views.end()) {
            found = _views.emplace(e.Id, CreateView(e)).first;
        } else if (e.Reason == "重新到岗") {
            // An employee with this reason is moved at once instead of walking there. The distance
            // is taken from the last roster position, not the drawn one: 0.1 m gives 0.01 and is
            // left alone, 0.2 m gives 0.04 and snaps.
            const auto& p = found->second.State.Position;
            const float dx = p.X - e.Position.X, dy = p.Y - e.Position.Y, dz = p.Z - e.Position.Z;
            if (dx * dx + dy * dy + dz * dz > ResetMetres * ResetMetres) {
                found->second.Motion.Reset(e.Position);
                Place(found->second);
            }
        }
        auto& view = found->second;
        // Stored after the comparison above, which needs the old position, and before
        // RefreshBoxes, which reads the new state.
        view.State = e;
        if (auto* actorView = view.ActorView.Get()) {
            actorView->SetDisplayName(Shared::EmployeeIdentityRules::Name(e));
        }
        // With a pose source the samples drive the motion; following the roster too would give it
        // two competing targets.
        if (!_usesPoses) {
            view.Motion.Follow(e);
        }
    }
    // Rebuilt last, so that CreateView above sees who was paused before this roster.
    _paused.clear();
    for (const auto& e : roster.Employees) {
        if (e.Paused) {
            _paused.insert(e.Id);
        }
    }
    RefreshBoxes();
}

void EmployeePresenter::RefreshBoxes() {
    for (auto& [id, view] : _views) {
        RefreshBox(id, view);
    }
}

// Clearing the id makes the next carton count as not yet drawn.
void EmployeePresenter::DropBox(View& view) {
    DestroyObject(view.Box);
    view.BoxId.clear();
}

void EmployeePresenter::RefreshBox(const std::string& id, View& view) {
    // A broom or a bound order box already fills the hands, and its grip was set where it was
    // attached.
    if (view.Broom || view.OrderBox) {
        return;
    }
    auto* carryIk = view.CarryIk.Get();
    auto* actorView = view.ActorView.Get();
    if (carryIk == nullptr || actorView == nullptr) {
        return;
    }
    auto& engine = _root.GetEngine();
    // With a cart, the cartons stand on it and the hands go to its handle, so the single carried
    // carton is dropped first. The cart is created once and kept while the state asks for it.
    if (view.State.UsesCart) {
        DropBox(view);
        if (!view.Cart) {
            auto& cart = engine.Instantiate(*_catalog->CartTemplate, view.Actor->GetTransform());
            cart.GetTransform().SetLocalPositionAndRotation(Engine::Vec3(0.0f), Engine::IdentityRotation());
            view.Cart = cart.GetComponent<EmployeeRestockCartView>();
        }
        std::vector<Inventory::Shared::ProductBoxStateDto> held;
        if (_inventory) {
            for (auto& box : _inventory->Capture().Boxes) {
                if (box.HeldByEmployeeId == id) {
                    held.push_back(std::move(box));
                }
            }
        }
        // Sorting by id gives the boxes a fixed order, so they do not trade places on the cart
        // when the inventory lists them differently.
        std::ranges::sort(held, Foundation::Text::Utf16OrdinalLess{},
                          &Inventory::Shared::ProductBoxStateDto::BoxEntityId);
        view.Cart->Present(held, *_catalog->CarryBoxTemplate, _products.get());
        carryIk->SetBox(&view.Cart->Object());
        return;
    }
    DestroyObject(view.Cart);
    Inventory::Shared::ProductBoxStateDto box;
    // Roster and inventory are separate sources, so a carton is shown only when both agree: the
    // employee names the box and the box names the employee. If they disagree, the hands stay
    // empty until a later refresh finds a match.
    if (!view.State.BoxId.empty() && _inventory && _inventory->TryGetBox(view.State.BoxId, box) &&
        box.HeldByEmployeeId == id) {
        // The carton object is reused when the employee changes to another box; just its look is
        // redrawn below.
        if (!view.Box) {
            auto& carton = engine.Instantiate(*_catalog->CarryBoxTemplate, actorView->CarryAnchor()->GetTransform());
            carton.GetTransform().SetLocalPositionAndRotation(Engine::Vec3(0.0f), Engine::IdentityRotation());
            carton.GetTransform().SetLocalScale(Engine::Vec3(_catalog->CarryBoxScale));
            carryIk->SetBox(&carton);
            view.Box = &carton;
            view.BoxId.clear();
        }
        // Redraws on a new box or a new revision of the same one. Revision 4 to 5 draws again,
        // while a refresh that still finds 5 costs nothing.
        if (view.BoxId != box.BoxEntityId || view.BoxRevision != box.Revision) {
            DrawCarriedBox(*view.Box, box, _products.get());
            view.BoxId = box.BoxEntityId;
            view.BoxRevision = box.Revision;
        }
        return;
    }
    // The hands are released before the carton they hold is destroyed.
    carryIk->SetBox(nullptr);
    DropBox(view);
}

// Hands an externally made box to an employee, or takes the binding away with null. Returns false
// if the employee has no view. While bound, RefreshBox leaves this employee alone.
bool EmployeePresenter::BindOrderBox(std::string_view employeeId, Engine::SceneObject* box) {
    const auto found = _views.find(employeeId);
    if (found == _views.end()) {
        return false;
    }
    auto& view = found->second;
    view.OrderBox = box;
    if (box != nullptr) {
        if (auto* actorView = view.ActorView.Get(); actorView != nullptr) {
            // Pose and scale are relative to the parent, so they are set after the box hangs from
            // the carry anchor.
            box->GetTransform().SetParent(&actorView->CarryAnchor()->GetTransform(), false);
            box->GetTransform().SetLocalPositionAndRotation(Engine::Vec3(0.0f), Engine::IdentityRotation());
            box->GetTransform().SetLocalScale(Engine::Vec3(_catalog->CarryBoxScale));
        }
    }
    if (auto* carryIk = view.CarryIk.Get()) {
        // SetBox throws for an object without both hand anchors, so GripOf is asked first; a box
        // without them is carried with the hands left to the clip.
        carryIk->SetBox(box != nullptr && EmployeeCarryIk::GripOf(*box) != nullptr ? box : nullptr);
    }
    return true;
}

void EmployeePresenter::ApplyPose(const Shared::EmployeePoseSnapshot& sample) {
    for (const auto& entry : sample.Employees) {
        const auto found = _views.find(entry.EmployeeId);
        // Entries for employees without a view are skipped. When ApplyPose returns true, the actor
        // is placed at once and does not wait for the next Tick.
        if (found != _views.end() && found->second.Motion.ApplyPose(entry, found->second.State.Position)) {
            Place(found->second);
        }
    }
}

// Motion comes first, since its result decides the look, and the look then feeds both animator and
// broom.
void EmployeePresenter::Tick(float dt, const Engine::Transform* viewer) {
    for (auto& [id, view] : _views) {
        const bool moving = view.Motion.Advance(dt, view.State.SpeedMillimetersPerSecond);
        Place(view);
        if (auto* actorView = view.ActorView.Get()) {
            actorView->TickNameplate(viewer);
        }
        const bool box = static_cast<bool>(view.Box);
        // Anything in the hands counts as holding, but the broom and the single carton are also
        // passed on their own, so that Look can tell them apart from a cart or an order box.
        const bool holds = box || view.Cart || view.Broom || view.OrderBox;
        view.Look = EmployeeActorMotion::Look(view.State, moving, holds, static_cast<bool>(view.Broom), box);
        if (auto* animator = view.Animator.Get()) {
            animator->SetBool(IsMovingId, view.Look.IsMoving);
            // Sideways movement stays 0, because the figure is turned by its yaw and walks
            // forward.
            animator->SetFloat(MoveXId, 0.0f);
            animator->SetFloat(MoveYId, view.Look.MoveY);
            // The bool selects the state and the layer weight brings in the layer with its IK
            // pass, so the two are set from the same value.
            animator->SetBool(CarryingId, view.Look.Carrying);
            SetLayer(*animator, "Carrying", view.Look.Carrying);
            animator->SetBool(WorkingId, view.Look.Working);
            SetLayer(*animator, "Working", view.Look.Working);
        }
        if (auto* broom = view.Broom.Get()) {
            // Called on each tick with the present value; false also puts the broom back at rest.
            broom->SetWorking(view.Look.Sweeping);
        }
    }
}

// Applies the motion to the scene. Just the yaw is used, so the figure stays upright.
void EmployeePresenter::Place(View& view) {
    if (auto* actor = view.Actor.Get()) {
        const auto& p = view.Motion.Position();
        actor->GetTransform().SetPositionAndRotation(Engine::Vec3(p.X, p.Y, p.Z),
                                                     Engine::Euler(0.0f, view.Motion.Yaw(), 0.0f));
    }
}

Engine::SceneObject* EmployeePresenter::Actor(std::string_view employeeId) const {
    const auto found = _views.find(employeeId);
    return found == _views.end() ? nullptr : found->second.Actor.Get();
}

// The look worked out by the last Tick, or a default one for an employee without a view.
EmployeeActorLook EmployeePresenter::LookOf(std::string_view employeeId) const {
    const auto found = _views.find(employeeId);
    return found == _views.end() ? EmployeeActorLook{} : found->second.Look;
}

// Adds to the list without clearing it. The positions are those drawn in the scene, which can
// differ from the roster's, and inactive actors are left out.
void EmployeePresenter::AppendPresentedPositions(std::vector<Engine::Vec3>& positions) const {
    for (const auto& [id, view] : _views) {
        if (auto* actor = view.Actor.Get(); actor && actor->ActiveInHierarchy()) {
            positions.push_back(actor->GetTransform().Position());
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene
