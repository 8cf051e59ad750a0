/*
 * Moves a customer's shopping bag between the pocket, the hand and a counter. Initialize builds
 * the model and a grip under the hand, and TickCarry then places the bag each time it is called,
 * for as long as no counter has claimed it. A counter takes it over with Claim, moves it with
 * Park, Pour and Pulse, and gives it back with Release. Tweens and direct placement write to the
 * same transform, so motion is stopped before control changes hands. _unfoldProgress is shared by
 * the unfolding, the carrying and the scale that StopMotion restores.
 */
#include "features/customers/scene/customer_shopping_bag.hpp"

#include <cmath>
#include <numbers>
#include <utility>

#include "engine/animation/animator.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "features/customers/scene/customer_render_visibility.hpp"
#include "features/customers/scene/rules/customer_bag_rules.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Engine::Quat;
using Engine::Vec3;

// Searches depth first: a child's own name is tested before its subtree, and that subtree before
// the next sibling. The root's own name is not tested, and null means no match.
Engine::SceneObject* FindDescendant(Engine::SceneObject& root, std::string_view name) {
    for (std::size_t i = 0; i < root.ChildCount(); ++i) {
        auto& child = root.Child(i);
        if (child.Name() == name) {
            return &child;
        }
        if (auto* found = FindDescendant(child, name)) {
            return found;
        }
    }
    return nullptr;
}

double Ease(Engine::Ease ease, double t) { return Engine::Evaluate(ease, t); }

}  // namespace

void CustomerShoppingBag::Initialize(std::shared_ptr<const Engine::ObjectTemplate> bagTemplate, Engine::Transform* hand,
                                     bool stowed) {
    // Works once: an existing model makes a second call do nothing. Without a hand or a template
    // no model is made, and the other methods check for that.
    if (hand == nullptr || !bagTemplate || _model) {
        return;
    }
    _hand = &hand->Object();
    auto& grip = hand->Object().CreateChild(std::string(GripName));
    grip.GetTransform().SetLocalPositionAndRotation(Vec3(0.0f), Engine::IdentityRotation());
    // The grip starts at the hand's origin. On a human rig with the named finger it moves part of
    // the way there: a fraction of 0 would leave it at the hand, 1 would put it on the finger.
    // Other rigs keep the origin.
    const auto* animator = hand->Object().GetComponentInParent<Engine::Animation::Animator>(true);
    if (animator != nullptr && animator->IsHuman()) {
        if (auto* finger = FindDescendant(hand->Object(), "LeftMiddleProximal")) {
            const Vec3 from = hand->Position();
            grip.GetTransform().SetPosition(from + (finger->GetTransform().Position() - from) *
                                                       CustomerBagRules::GripTowardFinger);
        }
    }
    _grip = &grip;
    auto& model = GetEngine().Instantiate(*bagTemplate, GetTransform(), false);
    model.SetName(std::string(ModelName));
    _model = &model;
    for (auto* renderer : model.GetComponentsInChildren<Engine::Renderer>(true)) {
        _renderers.emplace_back(renderer);
    }
    SetOpen(false);
    _stowed = stowed;
    model.SetActive(!stowed);
    TickCarry();
}

// Places the bag for the current pose of the hand. A fully unfolded bag hangs from the grip; one
// still unfolding is placed between pocket and hand. A claimed bag is left alone, since the
// counter moves it.
void CustomerShoppingBag::TickCarry() {
    auto* model = _model.Get();
    auto* hand = _hand.Get();
    if (!IsUnclaimed() || model == nullptr || hand == nullptr) {
        return;
    }
    // Finishes what OnDisable began, but not before the component is active again: the model
    // returns closed, and stays inactive if it is still in the pocket.
    if (_restoreAfterDisable && IsActiveAndEnabled()) {
        _restoreAfterDisable = false;
        model->SetActive(!_stowed);
        SetOpen(false);
    }
    auto& self = GetTransform();
    // The rotation comes from the customer's body plus a quarter turn, not from the hand, so the
    // bag does not twist with the wrist. As a child of the hand the grip turns with it, so this is
    // written anew on each call.
    const Quat gripRotation = self.Rotation() * Engine::AngleAxis(90.0f, Engine::UpAxis());
    auto* grip = _grip.Get();
    if (grip != nullptr) {
        grip->GetTransform().SetRotation(gripRotation);
    }
    const Vec3 gripPosition = CarryGripPosition();
    auto& transform = model->GetTransform();
    if (_unfoldProgress >= CustomerBagRules::UnfoldedProgress) {
        if (grip != nullptr && transform.Parent() != &grip->GetTransform()) {
            transform.SetParent(&grip->GetTransform(), false);
        }
        if (grip != nullptr) {
            // Shifting the model back by its handle point puts the handle, not the model's origin,
            // at the grip.
            transform.SetLocalPositionAndRotation(-CustomerBagRules::HandleGrip(), Engine::IdentityRotation());
        } else {
            // The same pose in world space, for when the grip no longer exists.
            transform.SetPositionAndRotation(gripPosition - gripRotation * CustomerBagRules::HandleGrip(),
                                             gripRotation);
        }
        return;
    }
    const Vec3 pocket = CustomerBagRules::PocketPoint(self.Position(), Engine::UpAxis(), self.Right());
    const Vec3 handPoint = gripPosition - gripRotation * CustomerBagRules::HandleGrip();
    transform.SetPositionAndRotation(CustomerBagRules::UnfoldPoint(pocket, handPoint, _unfoldProgress), gripRotation);
}

void CustomerShoppingBag::RevealFromPocket() {
    auto* model = _model.Get();
    // Only a stowed bag can be revealed, so a second call neither restarts the unfolding nor
    // shrinks a bag already out.
    if (!_stowed || model == nullptr) {
        return;
    }
    _stowed = false;
    _unfoldProgress = 0.0f;
    // Scaled to zero before it is activated, so the bag does not show at full size first.
    model->GetTransform().SetLocalScale(Vec3(0.0f));
    model->SetActive(true);
    _unfold.Kill();
    _unfold = GetEngine()
                  .Tweens()
                  .FromTo(0.0f, 1.0f, CustomerBagRules::UnfoldSeconds,
                          [this](float progress) {
                              // One value drives both size and place. It is already eased: halfway
                              // through the time OutCubic gives 0.875, so the bag is at 87.5% of
                              // its size, and TickCarry places it with the same number.
                              _unfoldProgress = progress;
                              if (auto* bag = _model.Get()) {
                                  bag->GetTransform().SetLocalScale(Vec3(progress));
                              }
                              TickCarry();
                          })
                  .SetEase(Engine::Ease::OutCubic)
                  .SetLink(Object())
                  .OnComplete([this] { _unfold = {}; });
}

// Sets the progress to its end but leaves the model's scale alone. Claim, OnDisable and OnDestroy
// call StopMotion right after it, which applies the full scale; in the other order the bag would
// keep its half-grown size.
void CustomerShoppingBag::FinishUnfold() {
    _unfold.Kill();
    _unfold = {};
    _unfoldProgress = 1.0f;
}

void CustomerShoppingBag::SetCustomerVisible(bool visible) {
    _customerVisible = visible;
    ApplyVisibility();
}

// The result depends on the claim as well as on the customer's visibility, so Claim and
// ReturnToHand call this after changing _owner. The renderers are walked only when the result
// differs from the last one.
void CustomerShoppingBag::ApplyVisibility() {
    const bool hidden = CustomerBagRules::RenderersForcedOff(!IsUnclaimed(), _customerVisible);
    if (hidden == _renderersHidden) {
        return;
    }
    _renderersHidden = hidden;
    for (const auto& renderer : _renderers) {
        if (auto* alive = renderer.Get()) {
            SetRenderingForcedOff(*alive, hidden);
        }
    }
}

void CustomerShoppingBag::SetOpen(bool open) {
    auto* model = _model.Get();
    if (model == nullptr) {
        return;
    }
    if (auto* opened = model->FindChild("Open")) {
        opened->SetActive(open);
    }
    if (auto* closed = model->FindChild("Closed")) {
        closed->SetActive(!open);
    }
}

bool CustomerShoppingBag::IsOwnedBy(const Engine::Component& counter) const { return _owner.Get() == &counter; }

// A repeated claim by the owner changes nothing, so it does not interrupt a pour in progress. A
// claim by a different counter takes the bag over.
void CustomerShoppingBag::Claim(Engine::Component& counter) {
    if (IsOwnedBy(counter)) {
        return;
    }
    FinishUnfold();
    StopMotion();
    _owner = &counter;
    if (auto* model = _model.Get()) {
        // Detached with its world pose kept, so the bag stays where the hand held it until the
        // counter moves it.
        model->GetTransform().SetParent(nullptr, true);
        model->SetActive(true);
    }
    _stowed = false;
    ApplyVisibility();
    SetOpen(true);
}

void CustomerShoppingBag::ReturnToHand() {
    StopMotion();
    // The owner is cleared before TickCarry below, which does nothing for a claimed bag.
    _owner.Reset();
    ApplyVisibility();
    if (auto* model = _model.Get()) {
        model->GetTransform().SetParent(&GetTransform(), true);
        model->SetActive(!_stowed);
    }
    SetOpen(false);
    TickCarry();
}

void CustomerShoppingBag::Release(Engine::Component& counter) {
    if (IsOwnedBy(counter)) {
        ReturnToHand();
    }
}

// Ends the pour and the pulse wherever they are. The scale goes back to the unfold progress and
// not to 1, so a pulse's squash is removed without making a half-unfolded bag full size. _ready is
// set here because a killed sequence does not reach the completion that would set it.
void CustomerShoppingBag::StopMotion() {
    _motion.Kill();
    _motion = {};
    _pulse.Kill();
    _pulse = {};
    if (auto* model = _model.Get()) {
        model->GetTransform().SetLocalScale(Vec3(_unfoldProgress));
    }
    _ready = true;
}

void CustomerShoppingBag::Park(Vec3 position, Quat rotation) {
    // A motion still running would overwrite the parked pose on its next step.
    StopMotion();
    if (auto* model = _model.Get()) {
        model->GetTransform().SetPositionAndRotation(position, rotation);
    }
}

// Jumps the bag over the station while turning it upside down, lets the products go, shakes it,
// waits, and then sets it down upright at parkedBottom. _ready is false from the start until the
// bag is parked or the motion is stopped. Without a model nothing is scheduled and releaseProducts
// is not called.
void CustomerShoppingBag::Pour(std::function<void()> releaseProducts, Vec3 invertedBottom, Quat stationRotation,
                               Vec3 parkedBottom) {
    StopMotion();
    auto* model = _model.Get();
    if (model == nullptr) {
        return;
    }
    _ready = false;
    auto& tweens = GetEngine().Tweens();
    struct Path {
        Vec3 From{0.0f};
        Quat FromRotation = Engine::IdentityRotation();
    };
    // Shared by the callbacks below: capture fills it as each leg begins, so the jump and the
    // parking start from where the bag is at that moment and not from where it was when Pour was
    // called.
    auto path = std::make_shared<Path>();
    Engine::ObjectRef<Engine::SceneObject> target = model;
    const Quat upsideDown = stationRotation * Engine::AngleAxis(180.0f, Engine::RightAxis());
    const auto capture = [path, target] {
        if (auto* bag = target.Get()) {
            path->From = bag->GetTransform().Position();
            path->FromRotation = bag->GetTransform().Rotation();
        }
    };
    auto jump = tweens.FromTo(0.0f, 1.0f, JumpSeconds, [path, target, invertedBottom, upsideDown](float t) {
        if (auto* bag = target.Get()) {
            const auto eased = static_cast<float>(Ease(Engine::Ease::InOutSine, t));
            const Vec3 along = path->From + (invertedBottom - path->From) * eased;
            // The sine is 0 at both ends and 1 in the middle, so the bag rises by JumpHeight at
            // the halfway point and still lands exactly on invertedBottom.
            const float arc = JumpHeight * std::sin(std::numbers::pi_v<float> * eased);
            bag->GetTransform().SetPositionAndRotation(along + Engine::UpAxis() * arc,
                                                       Engine::Slerp(path->FromRotation, upsideDown, eased));
        }
    });
    // The callback eases the value itself, so the tween stays linear; otherwise the easing would
    // be applied twice.
    jump.SetEase(Engine::Ease::Linear);
    const Vec3 shake = stationRotation * Vec3(0.025f, 0.035f, 0.0f);
    auto punch = tweens.FromTo(0.0f, 1.0f, ShakeSeconds, [target, invertedBottom, shake](float t) {
        if (auto* bag = target.Get()) {
            // Three vibrations, fading out; full elasticity swings as far back as forth.
            const float wave = std::sin(t * std::numbers::pi_v<float> * 2.0f * 3.0f) * (1.0f - t);
            // At t = 1/12 the sine peaks and the fade leaves 11/12 of the shake; at t = 1 the
            // offset is zero, so the bag ends the shake at invertedBottom.
            bag->GetTransform().SetPosition(invertedBottom + shake * wave);
        }
    });
    punch.SetEase(Engine::Ease::Linear);
    auto park = tweens.FromTo(0.0f, 1.0f, ParkSeconds, [path, target, parkedBottom, stationRotation](float t) {
        if (auto* bag = target.Get()) {
            const auto eased = static_cast<float>(Ease(Engine::Ease::OutCubic, t));
            bag->GetTransform().SetPositionAndRotation(path->From + (parkedBottom - path->From) * eased,
                                                       Engine::Slerp(path->FromRotation, stationRotation, eased));
        }
    });
    park.SetEase(Engine::Ease::Linear);
    auto sequence = tweens.CreateSequence();
    // The order matters: the products are released only once the bag is upside down, and the
    // second capture must follow the shake and the pause so that parking starts from the inverted
    // pose.
    sequence.AppendCallback(capture)
        .Append(jump)
        .AppendCallback(std::move(releaseProducts))
        .Append(punch)
        .AppendInterval(PauseSeconds)
        .AppendCallback(capture)
        .Append(park);
    sequence.SetLink(Object()).OnComplete([this] {
        _motion = {};
        _ready = true;
    });
    _motion = sequence;
}

void CustomerShoppingBag::Pulse() {
    auto* model = _model.Get();
    if (model == nullptr) {
        return;
    }
    _pulse.Kill();
    // Each pulse starts from full size. If one interrupted another without this, it would take the
    // squashed scale as its start and return to that.
    model->GetTransform().SetLocalScale(Vec3(1.0f));
    _pulse = GetEngine()
                 .Tweens()
                 .LocalScale(model->GetTransform(), {1.14f, 0.91f, 1.14f}, PulseSeconds)
                 .SetEase(Engine::Ease::OutSine)
                 .SetLoops(2, Engine::LoopType::Yoyo)
                 .OnComplete([this] {
                     if (auto* bag = _model.Get()) {
                         bag->GetTransform().SetLocalScale(Vec3(1.0f));
                     }
                     _pulse = {};
                 });
}

Vec3 CustomerShoppingBag::Mouth() const {
    if (auto* model = _model.Get()) {
        return model->GetTransform().TransformPoint(CustomerBagRules::MouthPoint());
    }
    return GetTransform().Position();
}

// Falls back from the grip to the hand and then to the customer's own position, so there is a
// usable point even after either object is gone.
Vec3 CustomerShoppingBag::CarryGripPosition() const {
    if (auto* grip = _grip.Get()) {
        return grip->GetTransform().Position();
    }
    if (auto* hand = _hand.Get()) {
        return hand->GetTransform().Position();
    }
    return GetTransform().Position();
}

void CustomerShoppingBag::OnDisable() {
    FinishUnfold();
    StopMotion();
    _owner.Reset();
    _restoreAfterDisable = true;
    // A model with no parent was detached by a claim and would stay in the scene after the
    // customer is disabled, so it is hidden here. TickCarry brings it back once the component is
    // active again.
    if (auto* model = _model.Get(); model != nullptr && model->GetTransform().Parent() == nullptr) {
        model->SetActive(false);
    }
}

// The model and the grip are destroyed by hand because they need not be children of this object:
// the grip hangs under the hand, and a claimed model has no parent at all.
void CustomerShoppingBag::OnDestroy() {
    FinishUnfold();
    StopMotion();
    if (auto* model = _model.Get()) {
        model->Destroy();
    }
    if (auto* grip = _grip.Get()) {
        grip->Destroy();
    }
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
