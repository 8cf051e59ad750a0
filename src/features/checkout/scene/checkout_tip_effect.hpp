#pragma once

// A customer's tip floating up from the counter: the word 小费, the coin icon
// and the amount in warm gold on a world-space label that scales in (0.18 s,
// out-back), rises 0.55 m (1.6 s, out-sine) and fades out in its last 0.8 s,
// facing the camera. The counter keeps at most four and disposes each once
// it has finished.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/inline_sprite_set.hpp"

namespace Quorvane::Pellowick::Engine {
class RichTextLabel;
}

namespace Quorvane::Pellowick::Features::Customers::Client {

class CheckoutTipEffect {
public:
    static constexpr const char* RootName = "CheckoutTipFX";
    static constexpr Engine::Vec4 Gold{1.0f, 0.91f, 0.45f, 1.0f};
    // The label's text size; the text rectangle is 6 × 1 (TextFontSize is its glyph height in the same units).
    static constexpr float TextFontSize = 0.2f;
    static constexpr float LifeSeconds = 1.6f;

    // "小费 + " + the coin icon + the amount (at most two decimals, no trailing zeros).
    static std::string Text(std::int64_t cents);

    // Builds the label under `owner` at the world position, facing the camera (may be null), and starts it; the
    // label draws its coin from `icons` (may be null: an empty square).
    CheckoutTipEffect(Engine::SceneObject& owner, std::int64_t cents, Engine::Vec3 position,
                      const Engine::Transform* camera, std::shared_ptr<const Engine::InlineSpriteSet> icons = nullptr);
    CheckoutTipEffect(const CheckoutTipEffect&) = delete;
    CheckoutTipEffect& operator=(const CheckoutTipEffect&) = delete;
    ~CheckoutTipEffect() { Dispose(); }

    Engine::SceneObject* Root() const { return _root.Get(); }
    Engine::RichTextLabel* Label() const;
    bool Finished() const { return !_animation.IsActive() || _animation.IsComplete(); }
    void Face(const Engine::Transform* camera);
    // Kills the animation and destroys the label.
    void Dispose();

private:
    Engine::ObjectRef<Engine::SceneObject> _root;
    Engine::ObjectRef<Engine::Component> _label;  // a RichTextLabel
    Engine::Sequence _animation;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
