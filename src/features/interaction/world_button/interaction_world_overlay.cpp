/*
 * Creates a single world button from a template and passes calls and its request event through.
 * The template must be set before Initialize, which builds the button, and Show needs a completed
 * Initialize. Hide, Tick and SetExternalHold do nothing without a button, whereas Show throws.
 * Shutdown undoes Initialize and also runs on destruction.
 */
#include "features/interaction/world_button/interaction_world_overlay.hpp"

#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Interaction {

void InteractionWorldOverlay::SetButtonTemplate(std::shared_ptr<const Engine::ObjectTemplate> buttonTemplate) {
    if (_initialized) {
        throw Foundation::InvalidOperationError(
            "The world interaction overlay's button template cannot change once it is initialized.");
    }
    if (buttonTemplate == nullptr) {
        throw Foundation::ArgumentNullError("buttonTemplate");
    }
    _buttonTemplate = std::move(buttonTemplate);
}

// Read only by Initialize, so a change made later does not move an existing button.
void InteractionWorldOverlay::SetButtonParent(Engine::Transform* parent) {
    _buttonParent = parent != nullptr ? &parent->Object() : nullptr;
}

void InteractionWorldOverlay::Initialize(Engine::Camera* camera) {
    if (_initialized) {
        return;
    }
    if (_buttonTemplate == nullptr) {
        throw Foundation::InvalidOperationError("The world interaction overlay needs a button template.");
    }
    auto* parentObject = _buttonParent.Get();
    auto& parent = parentObject != nullptr ? parentObject->GetTransform() : GetTransform();
    auto& instance = GetEngine().Instantiate(*_buttonTemplate, parent);
    instance.SetName("InteractionWorldButton");
    auto* button = instance.GetComponent<InteractionWorldButton>();
    if (button == nullptr) {
        // The instance is destroyed on either failure below, so no half-made button stays in the
        // scene and Initialize can be tried again.
        instance.DestroyImmediate();
        throw Foundation::InvalidOperationError(
            "The world interaction overlay's button template has no InteractionWorldButton.");
    }
    try {
        button->Initialize(camera);
    } catch (...) {
        instance.DestroyImmediate();
        throw;
    }
    _button = button;
    // The handler captures this overlay, so its subscription is stored as a member and replaced
    // first in Shutdown, before the button is shut down and destroyed.
    _buttonRequested =
        button->InteractionRequested().Subscribe([this](const std::string& id) { _interactionRequested.Raise(id); });
    _initialized = true;
}

void InteractionWorldOverlay::Show(std::string_view targetId, Engine::Transform* anchor, std::string_view targetName,
                                   std::string_view action, std::shared_ptr<const Engine::Sprite> icon,
                                   float holdDuration) {
    // The button is checked as well as the flag, because its reference can be empty while the
    // overlay still counts as initialized.
    if (!_initialized || !_button) {
        throw Foundation::InvalidOperationError("Initialize the world interaction overlay before showing it.");
    }
    _button->Show(targetId, anchor, targetName, action, std::move(icon), holdDuration);
}

void InteractionWorldOverlay::Hide() {
    if (auto* button = _button.Get()) {
        button->Hide();
    }
}

void InteractionWorldOverlay::Tick(float unscaledDeltaTime) {
    if (auto* button = _button.Get(); _initialized && button != nullptr) {
        button->Tick(unscaledDeltaTime);
    }
}

void InteractionWorldOverlay::SetExternalHold(bool held) {
    if (auto* button = _button.Get(); _initialized && button != nullptr) {
        button->SetExternalHold(held);
    }
}

void InteractionWorldOverlay::Shutdown() {
    if (!_initialized) {
        return;
    }
    _buttonRequested = {};
    if (auto* button = _button.Get()) {
        button->Shutdown();
        button->Object().Destroy();
    }
    _button.Reset();
    // The template is kept and the flag cleared, so the overlay can be initialized again or given
    // another template.
    _initialized = false;
}

}  // namespace Quorvane::Pellowick::Features::Interaction
