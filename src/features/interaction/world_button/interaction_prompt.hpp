#pragma once

// A plain two-line prompt (target and action) in a UI view, and the presenter
// that writes it.

#include <string_view>

#include "engine/core/object_ref.hpp"
#include "engine/ui/text_label.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Features::Interaction {

class InteractionPromptView final : public Ui::UiView {
public:
    InteractionPromptView() = default;

    // Template: the two texts (either may be missing).
    void SetTexts(Engine::TextLabel* targetText, Engine::TextLabel* actionText);

    // Writes each text that exists.
    void SetPrompt(std::string_view target, std::string_view action);

    Engine::TextLabel* TargetText() const noexcept { return _targetText.Get(); }
    Engine::TextLabel* ActionText() const noexcept { return _actionText.Get(); }

private:
    Engine::ObjectRef<Engine::TextLabel> _targetText;
    Engine::ObjectRef<Engine::TextLabel> _actionText;
};

class InteractionPromptPresenter {
public:
    // Raises ArgumentNullError naming "view" for null.
    explicit InteractionPromptPresenter(InteractionPromptView* view);

    void Present(std::string_view target, std::string_view action);

private:
    Engine::ObjectRef<InteractionPromptView> _view;
};

}  // namespace Quorvane::Pellowick::Features::Interaction
