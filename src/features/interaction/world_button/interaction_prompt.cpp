/*
 * Passes the two prompt strings from the presenter through the view to its labels, resolving each
 * reference again at every write.
 */
#include "features/interaction/world_button/interaction_prompt.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Interaction {

void InteractionPromptView::SetTexts(Engine::TextLabel* targetText, Engine::TextLabel* actionText) {
    _targetText = targetText;
    _actionText = actionText;
}

void InteractionPromptView::SetPrompt(std::string_view target, std::string_view action) {
    if (auto* text = _targetText.Get()) {
        text->SetText(target);
    }
    if (auto* text = _actionText.Get()) {
        text->SetText(action);
    }
}

InteractionPromptPresenter::InteractionPromptPresenter(InteractionPromptView* view) : _view(view) {
    // Null is refused only at construction; if the reference turns empty later, Present does
    // nothing.
    if (view == nullptr) {
        throw Foundation::ArgumentNullError("view");
    }
}

void InteractionPromptPresenter::Present(std::string_view target, std::string_view action) {
    if (auto* view = _view.Get()) {
        view->SetPrompt(target, action);
    }
}

}  // namespace Quorvane::Pellowick::Features::Interaction
