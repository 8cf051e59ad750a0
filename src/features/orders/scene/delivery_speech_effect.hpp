#pragma once

// A driver's floating speech bubble: world-space text with its own outlined copy of the speech font's material,
// popping in, rising and fading out over 2.8 s. The effect owns its root and its material.

#include <memory>
#include <string_view>

#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/material.hpp"
#include "engine/ui/text_label.hpp"

namespace Quorvane::Pellowick::Engine {
class Camera;
}

namespace Quorvane::Pellowick::Features::Orders::Client::Scene {

class DeliverySpeechEffect {
public:
    static constexpr float Duration = 2.8f;
    static constexpr Engine::Vec4 ImpactColor{1.0f, 0.78f, 0.23f, 1.0f};
    static constexpr Engine::Vec4 PlainColor{1.0f, 0.97f, 0.83f, 1.0f};
    static constexpr Engine::Vec4 OutlineColor{0.1f, 0.16f, 0.18f, 1.0f};
    static constexpr float OutlineWidth = 0.24f;

    // A "DeliverySpeechFX" root under `owner` at `position`, turned to the camera, with the line in bold,
    // centred, unwrapped text (size 7 for an impact, else 5.8) on a 14 × 2 rectangle.
    DeliverySpeechEffect(Engine::Transform& owner, const std::shared_ptr<const Engine::Material>& font,
                         std::string_view line, Engine::Vec3 position, const Engine::Camera* camera, bool impact);
    DeliverySpeechEffect(const DeliverySpeechEffect&) = delete;
    DeliverySpeechEffect& operator=(const DeliverySpeechEffect&) = delete;
    ~DeliverySpeechEffect() { Dispose(); }

    // Runs the animation on by `delta` seconds.
    void Advance(float delta);
    // The animation is over, or its root is gone.
    bool Finished() const;
    // The camera's rotation, then the tilt about the forward axis.
    void Face(const Engine::Camera* camera);
    // Jumps the animation to that time.
    void PreviewAt(float seconds);
    // Destroys the root and drops the material.
    void Dispose();

    Engine::SceneObject* Root() const noexcept { return _root.Get(); }
    Engine::TextLabel* Text() const noexcept { return _text.Get(); }
    const std::shared_ptr<Engine::Material>& Material() const noexcept { return _material; }
    float Tilt() const noexcept { return _tilt; }
    float Elapsed() const noexcept { return _elapsed; }

private:
    void Apply(float seconds);

    Engine::ObjectRef<Engine::SceneObject> _root;
    Engine::ObjectRef<Engine::TextLabel> _text;
    std::shared_ptr<Engine::Material> _material;
    Engine::Vec4 _color;
    float _tilt;
    float _rise;
    float _startY = 0.0f;
    float _elapsed = 0.0f;
    bool _disposed = false;
};

}  // namespace Quorvane::Pellowick::Features::Orders::Client::Scene
