/*
 * Builds a small world-space canvas with a text label under an owner object and animates it with
 * one tween sequence. The constructor does all the setup and starts the three overlapping tweens:
 * scale, rise and fade. The tween callbacks reach the label through object references, and Dispose
 * ends the sequence before it destroys the objects.
 */
#include "features/checkout/scene/checkout_tip_effect.hpp"

#include <functional>

#include "engine/core/engine_instance.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "features/checkout/cashier/checkout_money.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

std::string CheckoutTipEffect::Text(std::int64_t cents) {
    return "小费 + <sprite name=\"coin\">" + CheckoutMoney::Short(cents);
}

CheckoutTipEffect::CheckoutTipEffect(Engine::SceneObject& owner, std::int64_t cents, Engine::Vec3 position,
                                     const Engine::Transform* camera,
                                     std::shared_ptr<const Engine::InlineSpriteSet> icons) {
    Engine::SceneObject& root = owner.CreateChild(RootName);
    _root = &root;
    // The layout owns a canvas's local position: the label is placed and raised through its anchored position.
    auto& rect = root.AddComponent<Engine::RectTransform>();
    rect.SetSizeDelta(Engine::Vec2(6.0f, 1.0f));
    const Engine::Transform& space = owner.GetTransform();
    // The root is a direct child of the owner, so the world position is converted into the owner's
    // space.
    rect.SetAnchoredPosition3D(space.InverseTransformPoint(position));
    root.AddComponent<Engine::Canvas>().SetRenderMode(Engine::CanvasRenderMode::WorldSpace);
    auto& labelRect = root.CreateChild("Text").AddComponent<Engine::RectTransform>();
    labelRect.Stretch();
    auto& label = labelRect.Object().AddComponent<Engine::RichTextLabel>();
    label.SetInlineSprites(std::move(icons));
    label.SetText(Text(cents));
    label.SetFontSize(TextFontSize);
    label.SetColor(Gold);
    // Keeps the floating text from catching pointer hits meant for what lies behind it.
    label.SetRaycastTarget(false);
    _label = &label;

    Face(camera);
    auto& transform = root.GetTransform();
    // Starting size for the first tween, whose out-back ease swells slightly past 1.0 before
    // settling there.
    transform.SetLocalScale(Engine::Vec3(0.8f));
    auto& tweens = owner.GetEngine().Tweens();
    _animation = tweens.CreateSequence();
    _animation.Append(tweens.LocalScale(transform, Engine::Vec3(1.0f), 0.18).SetEase(Engine::Ease::OutBack));
    // The callbacks capture references by value and test them on each use, since locals of this
    // constructor are gone by the time the tweens run.
    Engine::ObjectRef<Engine::Component> rectRef = &rect;
    const auto place = [rectRef](Engine::Vec3 local) {
        if (auto* target = static_cast<Engine::RectTransform*>(rectRef.Get())) {
            target->SetAnchoredPosition3D(local);
        }
    };
    const auto placed = [rectRef] {
        auto* target = static_cast<Engine::RectTransform*>(rectRef.Get());
        return target != nullptr ? target->AnchoredPosition3D() : Engine::Vec3(0.0f);
    };
    // Inserted at 0, so the rise runs alongside the scaling. The 0.55 is added in world space
    // before the conversion, which keeps the climb vertical and its height true even if the owner
    // is turned or scaled.
    _animation.Insert(0.0, tweens.To(std::function<Engine::Vec3()>(placed), std::function<void(Engine::Vec3)>(place),
                                     space.InverseTransformPoint(position + Engine::Vec3(0.0f, 0.55f, 0.0f)),
                                     LifeSeconds)
                               .SetEase(Engine::Ease::OutSine));
    Engine::ObjectRef<Engine::Component> text = &label;
    // Starts at 0.8 s and lasts 0.8 s, so it ends at 1.6 s together with the rise; a change to
    // LifeSeconds needs these numbers changed too. Only alpha is written, which keeps the gold.
    _animation.Insert(0.8, tweens.FromTo(1.0f, 0.0f, 0.8, [text](float alpha) {
        if (auto* target = static_cast<Engine::RichTextLabel*>(text.Get())) {
            Engine::Vec4 color = target->Color();
            color.a = alpha;
            target->SetColor(color);
        }
    }));
    _animation.SetLink(root);
}

Engine::RichTextLabel* CheckoutTipEffect::Label() const { return static_cast<Engine::RichTextLabel*>(_label.Get()); }

void CheckoutTipEffect::Face(const Engine::Transform* camera) {
    if (auto* root = _root.Get(); root != nullptr && camera != nullptr) {
        // Copies the camera's rotation instead of aiming at its position, so the text lies
        // parallel to the view. It is applied once per call: a moving camera needs Face called
        // again.
        root->GetTransform().SetRotation(camera->Rotation());
    }
}

// May be called early and again by the destructor: the handle and references are cleared, so a
// second call finds nothing left to do.
void CheckoutTipEffect::Dispose() {
    if (_animation.IsValid()) {
        _animation.Kill();
        _animation = Engine::Sequence();
    }
    if (auto* root = _root.Get()) {
        root->SetActive(false);
        root->Destroy();
    }
    _root.Reset();
    _label.Reset();
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
