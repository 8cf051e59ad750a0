// The counter presentation's frame: the front customer's bag (claimed, parked, poured out, packed), the products'
// motion and outlines, the payment item in the customer's hand, and the tip labels.

#include <algorithm>
#include <cmath>

#include "engine/core/engine_instance.hpp"
#include "features/checkout/scene/checkout_customer_views.hpp"
#include "features/checkout/scene/checkout_product_motion.hpp"
#include "features/checkout/scene/checkout_tip_effect.hpp"
#include "features/checkout/scene/checkout_world_click_target.hpp"
#include "features/checkout/scene/checkout_world_presentation.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/root/player_feature_root.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

using Engine::Vec3;
using Shared::CustomerCheckoutStage;

// The held component is kept as a plain engine reference, so the bag interface is recovered by a
// cast on each call. An empty reference gives null, which callers read as no bag in hand.
ICheckoutShoppingBag* CheckoutWorldPresentation::HeldBag() const {
    return dynamic_cast<ICheckoutShoppingBag*>(_bag.Get());
}

// Brings the held bag in line with the given customer. Repeated calls for the same customer do
// nothing once the bag is claimed and still owned, so claim and park happen once per bag.
void CheckoutWorldPresentation::EnsureBag(const Shared::CustomerEntityStateDto* customer, bool animate) {
    // An empty id stands for no bag wanted. A null customer and one still queued both end here, so
    // either lets a held bag go.
    const std::string wanted =
        customer != nullptr && customer->CheckoutStage != CustomerCheckoutStage::Queued ? customer->EntityId : "";
    // Losing ownership counts as much as a change of customer. The method then goes on, so a new
    // bag can be claimed in the same call.
    if (auto* bag = HeldBag(); bag != nullptr && (_bagCustomer != wanted || !bag->IsOwnedBy(*this))) {
        ClearBagWork();
    }
    if (wanted.empty() || HeldBag() != nullptr || !_bagParkPoint.IsAlive() || _customers == nullptr) {
        return;
    }
    Engine::Component* component = _customers->TryGetShoppingBag(wanted);
    auto* bag = dynamic_cast<ICheckoutShoppingBag*>(component);
    if (bag == nullptr) {
        return;
    }
    _bag = component;
    _bagCustomer = wanted;
    bag->Claim(*this);
    // Only an animated arrival in the Placing stage leaves the bag where it is, because TickBag
    // will pour it from there. In any other case it goes straight to its resting place.
    if (!(animate && customer->CheckoutStage == CustomerCheckoutStage::Placing)) {
        const auto& park = _bagParkPoint->GetTransform();
        bag->Park(park.Position(), park.Rotation());
    }
}

// Ends all work that depends on the held bag. The tweens are stopped before the objects they move
// are destroyed, and the bag is given back last.
void CheckoutWorldPresentation::ClearBagWork() {
    for (auto& tween : _dropTweens) {
        tween.Kill();
    }
    for (auto& tween : _flightTweens) {
        tween.Kill();
    }
    _dropTweens.clear();
    _flightTweens.clear();
    // Each motion entry is keyed by the object's raw pointer, so it is removed before the object
    // is destroyed.
    for (auto* list : {&_packing, &_flying}) {
        for (const auto& product : *list) {
            if (auto* object = product.Get()) {
                _motions.erase(object);
                DestroyObject(object);
            }
        }
        list->clear();
    }
    // Products still waiting to fall out of the bag (or killed mid-drop) drop straight onto their slots, so
    // every item that can be scanned stays on the counter.
    _pendingDrops.clear();
    // Products already released keep their place. The others start 0.04 above their landing point,
    // with their current rotation.
    for (const auto& [key, product] : _products) {
        auto* object = product.Get();
        auto* motion = object != nullptr ? object->GetComponent<CheckoutProductMotion>() : nullptr;
        if (motion != nullptr && !motion->Released()) {
            motion->Release(motion->LandingPoint() + Engine::UpAxis() * 0.04f, object->GetTransform().Rotation(),
                            false);
        }
    }
    if (auto* bag = HeldBag()) {
        bag->Release(*this);
    }
    _bag.Reset();
    _bagCustomer.clear();
}

// Pours waiting products out of the bag and sends scanned ones into it. A pour waits until nothing
// is being packed or in flight, so the two movements do not cross.
void CheckoutWorldPresentation::TickBag() {
    std::erase_if(_dropTweens, [](const Engine::Sequence& tween) { return !tween.IsActive(); });
    std::erase_if(_flightTweens, [](const Engine::Sequence& tween) { return !tween.IsActive(); });
    ICheckoutShoppingBag* bag = HeldBag();
    auto& tweens = GetEngine().Tweens();
    // Having no bag counts as ready. Otherwise the drops would wait for a pour that nobody can
    // make.
    if (!_pendingDrops.empty() && (bag == nullptr || bag->Ready()) && _packing.empty() && _flying.empty()) {
        // The batch is taken out of the member and copied into the callback, which the bag may run
        // later. Products added meanwhile form the next batch.
        auto dropping = std::move(_pendingDrops);
        _pendingDrops.clear();
        auto release = [this, dropping] {
            ICheckoutShoppingBag* current = HeldBag();
            auto& engineTweens = GetEngine().Tweens();
            for (std::size_t i = 0; i < dropping.size(); ++i) {
                auto* object = dropping[i].Get();
                // A product may have left the counter between the pour and this callback, so only
                // those still listed in _products are dropped.
                const bool ours = object != nullptr &&
                                  std::any_of(_products.begin(), _products.end(),
                                              [object](const auto& entry) { return entry.second.Get() == object; });
                auto* motion = ours ? object->GetComponent<CheckoutProductMotion>() : nullptr;
                if (motion == nullptr) {
                    continue;
                }
                // The bag is looked up again here because it may have been let go since the pour
                // began. Without one, the product falls from 0.5 above its own slot.
                const Vec3 drop = current != nullptr ? current->Mouth() : motion->LandingPoint() + Engine::UpAxis() * 0.5f;
                // Alternates the products to either side of the mouth: even indexes shift by
                // -0.045 along the right axis, odd ones by +0.045.
                const Vec3 jitter = GetTransform().Right() * ((static_cast<float>(i % 2) - 0.5f) * 0.09f);
                const Vec3 origin = drop + jitter - Engine::UpAxis() * 0.2f;
                const Engine::Quat rotation = GetTransform().Rotation();
                Engine::ObjectRef<Engine::Component> motionRef = motion;
                auto sequence = engineTweens.CreateSequence();
                // Staggers the fall: the first product leaves at once, the fourth (i = 3) after
                // 0.195 s.
                sequence.AppendInterval(static_cast<double>(i) * 0.065);
                sequence.AppendCallback([motionRef, origin, rotation] {
                    if (auto* target = static_cast<CheckoutProductMotion*>(motionRef.Get())) {
                        target->Release(origin, rotation, true);
                    }
                });
                sequence.SetLink(*object);
                _dropTweens.push_back(sequence);
            }
        };
        if (bag != nullptr) {
            const auto& pour = _bagPourPoint.IsAlive() ? _bagPourPoint->GetTransform() : _bagParkPoint->GetTransform();
            bag->Pour(release, pour.Position(), pour.Rotation(), _bagParkPoint->GetTransform().Position());
        } else {
            release();
        }
    }
    if (bag == nullptr || !bag->Ready() || _packing.empty()) {
        return;
    }
    for (const auto& product : _packing) {
        Engine::SceneObject* object = product.Get();
        if (object == nullptr) {
            continue;
        }
        // Listed as flying before its tween exists, so that ClearBagWork finds it there if the bag
        // is let go halfway.
        _flying.push_back(product);
        Engine::Transform& transform = object->GetTransform();
        const Vec3 start = transform.Position();
        const Vec3 mouth = bag->Mouth();
        const Vec3 above = mouth + Engine::UpAxis() * 0.08f;
        auto jump = tweens.FromTo(0.0f, 1.0f, 0.3, [&transform, start, above](float t) {
            // A straight line plus a parabola that is zero at both ends and peaks at 0.22 for t =
            // 0.5; at t = 0.25 it adds 0.165.
            transform.SetPosition(start + (above - start) * t + Engine::UpAxis() * (0.22f * 4.0f * t * (1.0f - t)));
        });
        jump.SetEase(Engine::Ease::InOutSine);
        auto flight = tweens.CreateSequence();
        flight.Append(jump);
        // After the 0.3 s arc the product dives into the mouth and shrinks during the same 0.12 s,
        // so a flight lasts 0.42 s.
        flight.Append(tweens.Move(transform, mouth - Engine::UpAxis() * 0.12f, 0.12));
        flight.Join(tweens.LocalScale(transform, Vec3(0.04f), 0.12));
        Engine::ObjectRef<Engine::SceneObject> flown = object;
        flight.OnComplete([this, flown] {
            Engine::SceneObject* landed = flown.Get();
            // If the object is already gone, landed is null and this removes the dead entries. A
            // leftover entry would hold back every later pour.
            std::erase_if(_flying, [landed](const auto& entry) { return entry.Get() == landed; });
            if (landed != nullptr) {
                _motions.erase(landed);
                DestroyObject(landed);
            }
            if (auto* current = HeldBag(); current != nullptr && current->IsOwnedBy(*this)) {
                current->Pulse();
            }
        });
        flight.SetLink(*object);
        _flightTweens.push_back(flight);
    }
    _packing.clear();
}

void CheckoutWorldPresentation::Tick(float deltaSeconds) {
    const Engine::Transform* camera = nullptr;
    if (auto* root = static_cast<Player::Client::PlayerFeatureRoot*>(_player.Get())) {
        if (auto* local = root->LocalPlayer()) {
            camera = local->ViewTransform();
        }
    }
    // Runs backwards so that erasing a finished tip does not shift the ones still to be visited.
    for (std::size_t i = _tipEffects.size(); i > 0; --i) {
        auto& tip = _tipEffects[i - 1];
        if (tip->Finished()) {
            tip->Dispose();
            _tipEffects.erase(_tipEffects.begin() + static_cast<std::ptrdiff_t>(i - 1));
        } else {
            tip->Face(camera);
        }
    }
    TickBag();
    for (const auto& [object, motion] : _motions) {
        if (auto* productMotion = static_cast<CheckoutProductMotion*>(motion.Get())) {
            productMotion->Tick(deltaSeconds);
        }
    }
    for (const auto& [object, click] : _clicks) {
        if (auto* target = static_cast<CheckoutWorldClickTarget*>(click.Get())) {
            target->RefreshHighlight();
        }
    }
    for (const auto& [customerId, payment] : _payments) {
        Engine::SceneObject* object = payment.Get();
        if (object == nullptr) {
            continue;
        }
        // The hand is looked up on each tick, so the payment item follows a hand that appears late
        // and is hidden, not destroyed, while there is none.
        Engine::Transform* hand = _customers != nullptr ? _customers->TryGetRightHand(customerId) : nullptr;
        if (hand != nullptr) {
            Engine::Transform& transform = object->GetTransform();
            if (transform.Parent() != hand) {
                transform.SetParent(hand, false);
            }
            transform.SetLocalPositionAndRotation(_catalog->GripPosition, _catalog->GripRotation());
            transform.SetLocalScale(Vec3(1.0f));
            object->SetActive(true);
        } else {
            object->SetActive(false);
        }
    }
}

// Shows a floating tip label above the scan position. Amounts of zero or less, a null camera, a
// disabled component and a catalog without tip font or icons are ignored without an error.
void CheckoutWorldPresentation::ShowTip(std::int64_t cents, const Engine::Transform* camera) {
    if (cents <= 0 || !IsActiveAndEnabled() || !_catalog || _catalog->TipFont.empty() || !_catalog->HasTipIcons() ||
        camera == nullptr) {
        return;
    }
    // New tips are appended, so the front one is the oldest and makes room when the limit is
    // reached.
    if (_tipEffects.size() >= MaximumTips) {
        _tipEffects.front()->Dispose();
        _tipEffects.erase(_tipEffects.begin());
    }
    _tipEffects.push_back(std::make_unique<CheckoutTipEffect>(
        Object(), cents, ScanFocusPosition() + Engine::UpAxis() * 0.7f, camera, _catalog->TipSprites));
}

void CheckoutWorldPresentation::ClearTips() {
    for (auto& tip : _tipEffects) {
        tip->Dispose();
    }
    _tipEffects.clear();
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
