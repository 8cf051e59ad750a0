#pragma once

// Owns one InteractionWorldButton made from a template and forwards to it; its
// InteractionRequested re-raises the button's.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "core/foundation/event.hpp"
#include "features/interaction/world_button/interaction_world_button.hpp"

namespace Quorvane::Pellowick::Features::Interaction {

class InteractionWorldOverlay final : public Engine::Component {
public:
    InteractionWorldOverlay() = default;

    // Raises InvalidOperationError once initialised, ArgumentNullError ("buttonTemplate") for null.
    void SetButtonTemplate(std::shared_ptr<const Engine::ObjectTemplate> buttonTemplate);
    // Where the button is made; the overlay's own node when unset.
    void SetButtonParent(Engine::Transform* parent);

    // Once. Raises InvalidOperationError without a template or when the template
    // has no InteractionWorldButton on its root.
    void Initialize(Engine::Camera* camera);
    // Raises InvalidOperationError before Initialize; otherwise as the button's Show.
    void Show(std::string_view targetId, Engine::Transform* anchor, std::string_view targetName,
              std::string_view action, std::shared_ptr<const Engine::Sprite> icon, float holdDuration);
    void Hide();
    void Tick(float unscaledDeltaTime);
    void SetExternalHold(bool held);
    void Shutdown();

    bool IsInitialized() const noexcept { return _initialized; }
    bool IsVisible() const noexcept { return _button && _button->IsVisible(); }
    InteractionWorldButton* Button() const noexcept { return _button.Get(); }
    Foundation::Event<const std::string&>& InteractionRequested() noexcept { return _interactionRequested; }

protected:
    void OnDestroy() override { Shutdown(); }

private:
    std::shared_ptr<const Engine::ObjectTemplate> _buttonTemplate;
    Engine::ObjectRef<Engine::SceneObject> _buttonParent;
    Engine::ObjectRef<InteractionWorldButton> _button;
    Foundation::Subscription _buttonRequested;
    bool _initialized = false;
    Foundation::Event<const std::string&> _interactionRequested;
};

}  // namespace Quorvane::Pellowick::Features::Interaction
