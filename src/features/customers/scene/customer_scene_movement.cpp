// How shown customers move and animate: a state becomes a walk order, the host's characters follow their walking
// agents (which decide arrival, queue slots, the watchdog and recovery), guests close on the received poses,
// customers face shelves, the customer ahead, the cashier or a conversation partner, and far or off-screen
// characters are not drawn.

#include <algorithm>
#include <cmath>

#include "engine/core/scene.hpp"
#include "engine/core/transform.hpp"
#include "features/customers/scene/customer_animator_states.hpp"
#include "features/customers/scene/customer_presentation_scene_root.hpp"
#include "features/customers/scene/customer_render_visibility.hpp"
#include "features/customers/scene/rules/customer_bag_rules.hpp"
#include "features/inventory/shelves/shelf_fixture.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Engine::Quat;
using Engine::Vec3;
using Shared::CustomerActivityPhase;
using Shared::CustomerEntityStateDto;

// Leaves the height out and stays squared, so callers must compare it with squared limits: an
// offset of (3, 9, 4) gives 25, which stands for 5 m along the floor.
float HorizontalSquared(Vec3 offset) { return offset.x * offset.x + offset.z * offset.z; }

// Climbs from the object itself through its parents, so an object counts as being under itself. A
// null root ends the loop before its first pass and gives false, which lets the caller pass the
// model of a customer without a bag.
bool IsUnder(const Engine::SceneObject& object, const Engine::SceneObject* root) {
    for (const Engine::SceneObject* at = &object; root != nullptr && at != nullptr; at = at->Parent()) {
        if (at == root) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The state carries whole millimetres while the scene uses metres, so 1500 becomes 1.5 before the
// point is resolved.
Vec3 CustomerPresentationSceneRoot::ToTarget(const CustomerEntityStateDto& state) const {
    return ResolveNavigationTarget(Vec3(static_cast<float>(state.TargetXMillimeters),
                                        static_cast<float>(state.TargetYMillimeters),
                                        static_cast<float>(state.TargetZMillimeters)) /
                                   1000.0f);
}

// ApplyTarget and HasReachedTarget both send their points through here, so the two can be compared
// afterwards. The point comes back unchanged on a guest, without navigation, or when no public
// point lies within ResolveRadius.
Vec3 CustomerPresentationSceneRoot::ResolveNavigationTarget(Vec3 point) const {
    if (_simulateNavigation && Navigation != nullptr) {
        if (const auto nearest = Navigation->FindNearestPublicPoint(point, ResolveRadius)) {
            return *nearest;
        }
    }
    return point;
}

void CustomerPresentationSceneRoot::SetAnimatorBool(Engine::Animation::Animator* animator, std::string_view name,
                                                    bool value) {
    if (animator == nullptr || !animator->HasController()) {
        return;
    }
    const auto id = Engine::Animation::Animator::Hash(name);
    // A controller need not have every parameter. One that is absent, or is not a Bool, is skipped
    // without a sign to the caller.
    if (animator->HasParameter(id, Engine::Animation::AnimatorParameterKind::Bool)) {
        animator->SetBool(id, value);
    }
}

// The view's own flag is written before the animator is looked at, so it stays right for a
// character with no animator or controller. MoveX and MoveY get the fixed pair (0, 1) whether or
// not the customer walks; IsMoving alone tells the two apart.
void CustomerPresentationSceneRoot::SetMoving(CustomerView& view, bool moving) {
    view.Moving = moving;
    auto* animator = view.Animator.Get();
    if (animator == nullptr || !animator->HasController()) {
        return;
    }
    using Kind = Engine::Animation::AnimatorParameterKind;
    // Hashed once for the whole program, because this runs for shown customers in every frame.
    static const auto moveX = Engine::Animation::Animator::Hash("MoveX");
    static const auto moveY = Engine::Animation::Animator::Hash("MoveY");
    static const auto isMoving = Engine::Animation::Animator::Hash("IsMoving");
    if (animator->HasParameter(moveX, Kind::Float)) {
        animator->SetFloat(moveX, 0.0f);
    }
    if (animator->HasParameter(moveY, Kind::Float)) {
        animator->SetFloat(moveY, 1.0f);
    }
    if (animator->HasParameter(isMoving, Kind::Bool)) {
        animator->SetBool(isMoving, moving);
    }
}

// A conversation takes away both walking and the queue slot in the order only. The view keeps
// MovementAllowed and MaintainQueueSlot, so building the order again after the talk brings the
// earlier walk back. Every field read here must be up to date before the call.
CustomerWalkOrder CustomerPresentationSceneRoot::OrderOf(const CustomerView& view) {
    CustomerWalkOrder order;
    order.Target = view.Target;
    order.Speed = view.Speed;
    order.MayWalk = view.MovementAllowed && !view.ConversationPaused;
    order.KeepQueueSlot = view.MaintainQueueSlot && !view.ConversationPaused;
    order.WaitingWithoutCheckout = view.WaitingWithoutCheckout;
    order.Held = view.Interrupted;
    return order;
}

// Turns the character at once, where TurnToward spreads the turn over frames. The height is
// dropped so that a higher or lower point does not tilt the character.
void CustomerPresentationSceneRoot::Face(CustomerView& view, Vec3 point) {
    auto* character = view.Transform.Get();
    if (character == nullptr) {
        return;
    }
    Vec3 offset = point - character->GetTransform().Position();
    offset.y = 0.0f;
    // A point almost at the character's own position gives no usable direction, so the present
    // rotation is kept.
    if (HorizontalSquared(offset) > CustomerMotionRules::FacingLeastSquared) {
        character->GetTransform().SetRotation(Engine::LookRotation(offset, Engine::UpAxis()));
    }
}

// Needs a living character, since view.Transform is used without a test. The turn allowed in one
// call is TurnSpeedDegrees times dt, so its pace follows time and not the frame rate. Returning on
// a zero angle also keeps that angle out of TurnFraction.
void CustomerPresentationSceneRoot::TurnToward(CustomerView& view, Quat wanted, float dt) {
    auto& transform = view.Transform->GetTransform();
    const Quat current = transform.Rotation();
    const float angle = CustomerMotionRules::TurnAngle(glm::dot(current, wanted));
    if (angle <= 0.0f) {
        return;
    }
    transform.SetRotation(
        Engine::Slerp(current, wanted, CustomerMotionRules::TurnFraction(angle, _settings.TurnSpeedDegrees * dt)));
}

void CustomerPresentationSceneRoot::FindShelfLookTarget(CustomerView& view, const CustomerEntityStateDto& state) {
    // Cleared before the phase is tested, so a customer who moves on from a shelf does not go on
    // facing it.
    view.ShelfLookTarget.Reset();
    if (state.Phase != CustomerActivityPhase::InspectingShelf && state.Phase != CustomerActivityPhase::TakingProduct) {
        return;
    }
    ShelfLane* lane = nullptr;
    // A resolver replaces the scene search entirely: when it finds no lane, the scene is not
    // searched after it.
    if (ShelfResolver) {
        lane = ShelfResolver(state.ShelfEntityId, state.LaneId);
    } else {
        const auto scene = Object().GetScene();
        for (auto* candidate : scene.FindComponents<ShelfLane>()) {
            const auto* fixture = candidate->Fixture();
            // The lane id alone does not settle the match; the shelf of its fixture must agree
            // too. Lanes without a fixture are passed over.
            if (candidate->LaneId() == state.LaneId && fixture != nullptr &&
                fixture->ShelfEntityId() == state.ShelfEntityId) {
                lane = candidate;
                break;
            }
        }
    }
    if (lane != nullptr) {
        view.ShelfLookTarget = &lane->Object();
    }
}

// Copies a customer state into the view and hands the resulting order to the agent. What also
// concerns a knocked-down customer (hit, speed, bubbles, bag) comes first, because an interrupted
// state returns before the target is touched. With `snapshot` set, the state describes something
// that has already happened, so the pumpkin does not react to the hit.
void CustomerPresentationSceneRoot::ApplyTarget(CustomerView& view, const CustomerEntityStateDto& state,
                                                bool snapshot) {
    view.MinimumMotionRevision = _replica ? _replica->StateRevision() : 0;
    // Has to run before view.Hit is overwritten below. With a stored hit of 2, an interrupted
    // state with hit 3 makes the pumpkin react; the same state again compares 3 with 3 and does
    // nothing.
    if (!snapshot && state.IsInterrupted && state.HitSequence != view.Hit) {
        if (auto* pumpkin = view.Pumpkin.Get()) {
            pumpkin->ReactToHit();
        }
    }
    // A pose received before a knock-down or a recovery no longer fits. Dropping it makes
    // TickRemoteMotion hold the character still until HasMotion is set again.
    if (state.IsInterrupted != view.Interrupted || state.HitSequence != view.Hit) {
        view.HasMotion = false;
    }
    view.Hit = state.HitSequence;
    view.TheftStopped = state.Outcome == Shared::CustomerShoppingOutcome::TheftStopped;
    view.Speed = static_cast<float>(state.WalkSpeedMillimetersPerSecond) / 1000.0f;
    SetAnimatorBool(view.Animator.Get(), "IsEscaping", view.TheftStopped);
    if (_bubbles) {
        _bubbles->Apply(state, view.Transform.Get(), snapshot);
    }
    if (auto* bag = view.Bag.Get()) {
        if (CustomerBagRules::RevealsFromPocket(state)) {
            bag->RevealFromPocket();
        }
        // Once the state no longer allows the bag to stay with the counter it goes back to the
        // hand, except a bag that counts as unclaimed.
        if (!CustomerBagRules::MayStayWithCounter(state) && !bag->IsUnclaimed()) {
            bag->ReturnToHand();
        }
    }
    // Must be stored before OrderOf reads it as Held. The return leaves the target, the queue slot
    // and MovementAllowed as they were, so the state that ends the interruption is compared with
    // the walk from before it.
    view.Interrupted = state.IsInterrupted;
    if (view.Interrupted) {
        if (_simulateNavigation && view.Agent) {
            view.Agent->Apply(OrderOf(view));
        }
        SetMoving(view, false);
        return;
    }
    const Vec3 target = ToTarget(state);
    const auto movement = CustomerMotionRules::Movement(state);
    view.CheckoutStationId = state.CheckoutStationId;
    view.QueueIndex = state.QueueIndex;
    view.MaintainQueueSlot = movement.KeepsQueueSlot;
    view.WaitingWithoutCheckout = movement.WaitsWithoutCheckout;
    const Vec3 moved = target - view.Target;
    // Worked out before Target and MovementAllowed are overwritten, as it compares old with new.
    // The first target counts as a change through HasTarget, whatever its position.
    const bool changed =
        !view.HasTarget || movement.MayWalk != view.MovementAllowed || glm::dot(moved, moved) > TargetChangedSquared;
    view.Target = target;
    view.HasTarget = true;
    view.MovementAllowed = movement.MayWalk;
    SetAnimatorBool(view.Animator.Get(), "PresentPayment",
                    state.CheckoutStage == Shared::CustomerCheckoutStage::Presenting ||
                        state.CheckoutStage == Shared::CustomerCheckoutStage::AwaitingPayment);
    // On a guest the walk comes from received poses, so arrival and the shelf to look at are not
    // worked out here.
    if (!_simulateNavigation) {
        SetMoving(view, false);
        return;
    }
    // With an agent, arrival is its own answer to the order just given. Without one, a customer
    // who may neither walk nor keep a slot has arrived where it stands, and only a changed target
    // takes an arrival back, so a repeated state does not restart a finished walk.
    if (view.Agent) {
        view.Agent->Apply(OrderOf(view));
        view.Arrived = view.Agent->Pose().Arrived;
    } else if (!view.MovementAllowed && !view.MaintainQueueSlot) {
        view.Arrived = true;
    } else if (changed) {
        view.Arrived = false;
    }
    FindShelfLookTarget(view, state);
    if (view.Arrived) {
        if (auto* shelf = view.ShelfLookTarget.Get()) {
            Face(view, shelf->GetTransform().Position());
        }
    }
    // A customer in a queue slot may still have to move up, so whether it walks is left to the
    // next tick.
    if (view.MaintainQueueSlot) {
        return;
    }
    SetMoving(view, view.MovementAllowed && !view.Arrived);
}

// Copies the agent's position in full but its heading only while it moves. A standing character
// thus keeps the direction that Face gave it towards a shelf or the queue.
void CustomerPresentationSceneRoot::FollowAgent(CustomerView& view, float dt) {
    auto* character = view.Transform.Get();
    if (view.Agent == nullptr || character == nullptr) {
        return;
    }
    const CustomerAgentPose pose = view.Agent->Pose();
    character->GetTransform().SetPosition(pose.Position);
    view.Arrived = pose.Arrived;
    if (pose.Moving) {
        // Yaw 0 gives (0, 0, 1) and yaw 90 gives (1, 0, 0), so sine belongs to x and cosine to z.
        const float yaw = glm::radians(pose.YawDegrees);
        TurnToward(view, Engine::LookRotation(Vec3(std::sin(yaw), 0.0f, std::cos(yaw)), Engine::UpAxis()), dt);
    }
}

// One frame of one customer: take the agent's pose, settle visibility, carry the bag, then either
// converse or walk. Visibility comes before the return for interrupted customers, so a
// knocked-down one is still hidden and shown as the camera moves.
void CustomerPresentationSceneRoot::TickView(CustomerView& view, float dt) {
    auto* character = view.Transform.Get();
    if (_simulateNavigation && !view.Interrupted && !view.ConversationPaused) {
        FollowAgent(view, dt);
    }
    if (character != nullptr && _player != nullptr) {
        const Engine::Bounds box{character->GetTransform().Position() + Engine::UpAxis(), Vec3(1.2f, 1.5f, 1.2f)};
        // The last answer goes back in as an argument, so the distance test can depend on whether
        // the customer was near already.
        view.NearCamera =
            _player->WithinDisplayDistance(box, NearDisplayMeters, StandardDisplayMeters, view.NearCamera);
        const bool visible = view.NearCamera && _player->IntersectsDisplayView(box);
        // Acts on a change only, since hiding goes through all the renderers of the character.
        if (visible != view.DisplayVisible) {
            view.DisplayVisible = visible;
            if (_bubbles) {
                _bubbles->SetCustomerVisible(view.EntityId, visible);
            }
            ApplyDisplayVisibility(view);
        }
    }
    if (auto* bag = view.Bag.Get(); bag != nullptr && view.DisplayVisible) {
        bag->TickCarry();
    }
    if (character == nullptr || view.Interrupted) {
        return;
    }
    if (ConversationLookTarget) {
        if (const auto point = ConversationLookTarget(view.EntityId)) {
            // The order goes out once, when the talk begins, and not in each frame of it. The flag
            // is set first because OrderOf reads it.
            if (!view.ConversationPaused) {
                view.ConversationPaused = true;
                if (_simulateNavigation && view.Agent) {
                    view.Agent->Apply(OrderOf(view));
                }
            }
            Vec3 offset = *point - character->GetTransform().Position();
            offset.y = 0.0f;
            if (HorizontalSquared(offset) > CustomerMotionRules::FacingLeastSquared) {
                TurnToward(view, Engine::LookRotation(offset, Engine::UpAxis()), dt);
            }
            SetMoving(view, false);
            return;
        }
    }
    // Reached when no partner is given any more. The flag is cleared before the order is built,
    // which lets the customer walk or queue again.
    if (view.ConversationPaused) {
        view.ConversationPaused = false;
        if (_simulateNavigation && view.Agent) {
            view.Agent->Apply(OrderOf(view));
        }
    }
    if (!_simulateNavigation) {
        TickRemoteMotion(view, dt);
        return;
    }
    TickHostView(view, dt);
}

// Reads the pose again, because the order may have changed since FollowAgent when a conversation
// has just ended. Only an arrived customer is turned here; on the way, FollowAgent sets the
// heading.
void CustomerPresentationSceneRoot::TickHostView(CustomerView& view, float dt) {
    if (view.Agent == nullptr) {
        TickStraight(view, dt);
        return;
    }
    const CustomerAgentPose pose = view.Agent->Pose();
    view.Arrived = pose.Arrived;
    if (pose.Arrived) {
        if (view.MaintainQueueSlot) {
            FaceQueueAhead(view);
        } else if (auto* shelf = view.ShelfLookTarget.Get()) {
            Face(view, shelf->GetTransform().Position());
        }
    }
    SetMoving(view, pose.Moving);
}

// Without navigation (or without an agent) the host walks characters straight to their targets, except with a
// street or while waiting without a checkout.
void CustomerPresentationSceneRoot::TickStraight(CustomerView& view, float dt) {
    auto& transform = view.Transform->GetTransform();
    if (view.Arrived || (!view.MovementAllowed && !view.MaintainQueueSlot)) {
        if (view.Arrived && view.MaintainQueueSlot) {
            FaceQueueAhead(view);
        } else if (auto* shelf = view.ShelfLookTarget.Get(); shelf != nullptr && view.Arrived) {
            Face(view, shelf->GetTransform().Position());
        }
        SetMoving(view, false);
        return;
    }
    if (_settings.StreetPopulation != nullptr || view.WaitingWithoutCheckout) {
        SetMoving(view, false);
        return;
    }
    Vec3 offset = view.Target - transform.Position();
    // Arrival is judged along the floor, so a target at another height can still be reached. The
    // step below uses the full offset and therefore carries the character up or down as well.
    offset.y = 0.0f;
    if (std::sqrt(HorizontalSquared(offset)) <= _settings.ArrivalDistance) {
        view.Arrived = true;
        SetMoving(view, false);
        return;
    }
    TurnToward(view, Engine::LookRotation(offset, Engine::UpAxis()), dt);
    const Vec3 toward = view.Target - transform.Position();
    const float distance = glm::length(toward);
    // Capped at the distance left, so the character cannot pass its target: at 1.2 m/s and 0.05 s
    // the step is 0.06 m, but with 0.04 m left it is 0.04 m.
    const float step = std::min(distance, view.Speed * dt);
    transform.SetPosition(transform.Position() + (distance > 0.0f ? toward / distance * step : Vec3(0.0f)));
    SetMoving(view, step > 0.0f);
}

// Picks what a queuing customer looks at. The resolver's point for the slot ahead wins; after it
// comes the station's queue point for that slot, then its look target. With QueueIndex 2 it asks
// for slot 1; with 0 nobody is ahead and only the look target remains. If nothing is found, the
// facing stays.
void CustomerPresentationSceneRoot::FaceQueueAhead(CustomerView& view) {
    const auto found = _stations.find(view.CheckoutStationId);
    const Station* station = found == _stations.end() ? nullptr : &found->second;
    std::optional<Vec3> point;
    if (view.QueueIndex >= 1 && station != nullptr && station->Resolver) {
        point = station->Resolver(view.QueueIndex - 1);
    }
    if (!point) {
        Engine::SceneObject* look = station != nullptr ? station->LookTarget.Get() : nullptr;
        // Only the initial station may borrow the look target from the settings, and only while it
        // has none of its own.
        if (look == nullptr && view.CheckoutStationId == InitialStationId) {
            look = _settings.CheckoutLookTarget;
        }
        if (look != nullptr) {
            point = look->GetTransform().Position();
        }
        // The index is tested to be at least 1 before the cast; 0 minus 1 would otherwise become a
        // huge unsigned number.
        if (view.QueueIndex >= 1 && station != nullptr &&
            static_cast<std::size_t>(view.QueueIndex - 1) < station->QueuePoints.size()) {
            if (auto* ahead = station->QueuePoints[static_cast<std::size_t>(view.QueueIndex - 1)].Get()) {
                point = ahead->GetTransform().Position();
            }
        }
    }
    if (point) {
        Face(view, *point);
    }
}

// Closes in on the last received pose instead of jumping to it, with GuestStep choosing the length
// from the distance left, the speed and the frame time. Until a pose has come in, the character
// stands.
void CustomerPresentationSceneRoot::TickRemoteMotion(CustomerView& view, float dt) {
    auto* character = view.Transform.Get();
    if (character == nullptr || !view.HasMotion) {
        SetMoving(view, false);
        return;
    }
    auto& transform = character->GetTransform();
    const Vec3 before = transform.Position();
    const Vec3 toward = view.MotionPosition - before;
    const float distance = glm::length(toward);
    if (distance > 0.0f) {
        const float step = CustomerMotionRules::GuestStep(distance, view.Speed, dt);
        transform.SetPosition(before + toward / distance * step);
    }
    TurnToward(view, view.MotionRotation, dt);
    // The animation follows the distance covered in this frame, so a character that has caught up
    // with its pose stops walking even if the customer's state allows movement.
    const Vec3 moved = transform.Position() - before;
    SetMoving(view, glm::dot(moved, moved) > GuestMovingSquared);
}

// Hides by forcing renderers off and remembers exactly those it switched. Renderers that were
// already off are left out of the list, so showing the customer again does not turn them on.
void CustomerPresentationSceneRoot::ApplyDisplayVisibility(CustomerView& view) {
    auto* character = view.Transform.Get();
    if (character == nullptr) {
        return;
    }
    const Engine::SceneObject* bagModel = view.Bag ? view.Bag->Model() : nullptr;
    if (!view.DisplayVisible) {
        view.DisplayRenderers = character->GetComponentsInChildren<Engine::Renderer>(true);
        for (auto* renderer : view.DisplayRenderers) {
            // The bag's model is skipped because the bag is told about the visibility itself, at
            // the end of this method.
            if (IsUnder(renderer->Object(), bagModel) || IsRenderingForcedOff(*renderer)) {
                continue;
            }
            SetRenderingForcedOff(*renderer, true);
            view.HiddenRenderers.emplace_back(renderer);
        }
        view.DisplayRenderers.clear();
    } else {
        for (const auto& renderer : view.HiddenRenderers) {
            // A renderer may have been destroyed while the customer was hidden; its handle then
            // gives null and is passed over.
            if (auto* alive = renderer.Get()) {
                SetRenderingForcedOff(*alive, false);
            }
        }
        view.HiddenRenderers.clear();
    }
    if (auto* bag = view.Bag.Get()) {
        bag->SetCustomerVisible(view.DisplayVisible);
    }
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
