/*
 * Ties a click listener to a button for as long as the binding object lives. Bind checks both
 * arguments before it touches the button, so a null argument leaves neither a feedback component
 * nor a subscription behind.
 */
#include "presentation/ui/widgets/ui_button_binding.hpp"

#include "core/foundation/errors.hpp"
#include "presentation/ui/widgets/ui_button_feedback.hpp"

namespace Quorvane::Pellowick::Ui {

std::unique_ptr<UiButtonBinding> UiButtonBinding::Bind(Engine::Button* button, std::function<void()> listener,
                                                       bool feedback) {
    if (button == nullptr) {
        throw Foundation::ArgumentNullError("button");
    }
    if (!listener) {
        throw Foundation::ArgumentNullError("listener");
    }
    if (feedback) {
        UiButtonFeedback::Ensure(*button);
    }
    // The constructor is private, so std::make_unique cannot be used here.
    return std::unique_ptr<UiButtonBinding>(new UiButtonBinding(*button, std::move(listener)));
}

UiButtonBinding::UiButtonBinding(Engine::Button& button, std::function<void()> listener)
    : _button(button), _subscription(button.OnClick().Subscribe(std::move(listener))) {}

void UiButtonBinding::Dispose() noexcept {
    _subscription.Reset();
    _button.Reset();
}

}  // namespace Quorvane::Pellowick::Ui
