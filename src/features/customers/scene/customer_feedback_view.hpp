#pragma once

// A one-line feedback panel of the user interface: the view shows a message (an empty text for none) and the
// presenter passes messages to it.

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/object_ref.hpp"
#include "engine/ui/text_label.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

class CustomerFeedbackView final : public Ui::UiView {
public:
    // Template.
    void SetMessageText(Engine::TextLabel* label) noexcept { _messageText = label; }

    // The message, or an empty text for none; nothing without the label.
    void SetFeedback(std::optional<std::string_view> message);
    Engine::TextLabel* MessageText() const noexcept { return _messageText.Get(); }

private:
    Engine::ObjectRef<Engine::TextLabel> _messageText;
};

class CustomerFeedbackPresenter {
public:
    // ArgumentNullError ("view"). The view must outlive the presenter.
    explicit CustomerFeedbackPresenter(CustomerFeedbackView* view);
    void Present(std::optional<std::string_view> message);

private:
    Engine::ObjectRef<CustomerFeedbackView> _view;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
