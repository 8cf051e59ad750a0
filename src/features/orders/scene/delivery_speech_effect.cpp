/*
 * Builds a line of text in the world and animates it as a function of elapsed time. Advance and
 * PreviewAt only set the time; Apply then works out scale, height and opacity afresh from it, so
 * jumping backwards works as well as running on. The scene objects are held by references that can
 * go empty, so the methods check them before use. Dispose also runs from the destructor and ends
 * the effect for good.
 */
#include "features/orders/scene/delivery_speech_effect.hpp"

#include <algorithm>

#include "engine/core/easing.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::Scene {

DeliverySpeechEffect::DeliverySpeechEffect(Engine::Transform& owner, const std::shared_ptr<const Engine::Material>& font,
                                           std::string_view line, Engine::Vec3 position, const Engine::Camera* camera,
                                           bool impact)
    : _color(impact ? ImpactColor : PlainColor), _tilt(impact ? -7.0f : 3.0f), _rise(impact ? 1.8f : 1.1f) {
    auto& root = owner.Object().CreateChild("DeliverySpeechFX");
    root.GetTransform().SetPosition(position);
    _root = &root;
    // The rise is measured from this height, so repeated updates do not add up.
    _startY = position.y;
    auto& label = root.CreateChild("Text");
    label.AddComponent<Engine::RectTransform>().SetSizeDelta(Engine::Vec2(14.0f, 2.0f));
    label.AddComponent<Engine::Canvas>().SetRenderMode(Engine::CanvasRenderMode::WorldSpace);
    auto& text = label.AddComponent<Engine::TextLabel>();
    text.SetText(line);
    text.SetFontSize(impact ? 7.0f : 5.8f);
    text.SetColor(_color);
    text.SetRaycastTarget(false);
    _text = &text;
    if (font) {
        _material = font->Clone("DeliverySpeech");
        _material->SetInt("OUTLINE_ON", 1);
        _material->SetFloat("_OutlineWidth", OutlineWidth);
        _material->SetColor("_OutlineColor", OutlineColor);
        _material->SetInt("_Bold", 1);
    }
    // Turns the text and sets the starting pose at once, so it is never left at full size before
    // the first Advance.
    Face(camera);
    Apply(0.0f);
}

void DeliverySpeechEffect::Apply(float seconds) {
    auto* root = _root.Get();
    if (root == nullptr) {
        return;
    }
    // Grows from 0.45 to full size in 0.22 s, going slightly beyond it on the way because of the
    // OutBack curve.
    const float pop = 0.45f + 0.55f * static_cast<float>(Engine::Evaluate(Engine::Ease::OutBack, seconds / 0.22f));
    root->GetTransform().SetLocalScale(Engine::Vec3(pop));
    auto position = root->GetTransform().Position();
    position.y = _startY + _rise * static_cast<float>(Engine::Evaluate(Engine::Ease::OutSine, seconds / Duration));
    root->GetTransform().SetPosition(position);
    if (auto* text = _text.Get()) {
        // Opaque until 1.45 s, then fading for 1.35 s, which ends exactly at Duration. At 2.125 s
        // the curve is at 0.75, so opacity is 0.25.
        const float fade =
            seconds <= 1.45f ? 0.0f : static_cast<float>(Engine::Evaluate(Engine::Ease::OutQuad, (seconds - 1.45f) / 1.35f));
        auto color = _color;
        color.a = 1.0f - fade;
        text->SetColor(color);
    }
}

void DeliverySpeechEffect::Advance(float delta) {
    if (_disposed || Finished()) {
        return;
    }
    // A negative delta counts as zero, and the cap makes the last step land exactly on Duration,
    // which Finished tests for.
    _elapsed = std::min(Duration, _elapsed + std::max(0.0f, delta));
    Apply(_elapsed);
}

void DeliverySpeechEffect::PreviewAt(float seconds) {
    _elapsed = std::clamp(seconds, 0.0f, Duration);
    Apply(_elapsed);
}

bool DeliverySpeechEffect::Finished() const { return !_root.IsAlive() || _elapsed >= Duration; }

void DeliverySpeechEffect::Face(const Engine::Camera* camera) {
    auto* root = _root.Get();
    if (root == nullptr || camera == nullptr) {
        return;
    }
    // The tilt is multiplied on the right, so it rolls the text about its own forward axis after
    // it has taken the camera's rotation.
    root->GetTransform().SetRotation(camera->GetTransform().Rotation() *
                                     Engine::AngleAxis(_tilt, Engine::ForwardAxis()));
}

void DeliverySpeechEffect::Dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    if (auto* root = _root.Get()) {
        root->SetActive(false);
        root->Destroy();
    }
    _root = nullptr;
    _text = nullptr;
    _material.reset();
}

}  // namespace Quorvane::Pellowick::Features::Orders::Client::Scene
