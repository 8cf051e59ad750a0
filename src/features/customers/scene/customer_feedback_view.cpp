#include "features/customers/scene/customer_feedback_view.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

void CustomerFeedbackView::SetFeedback(std::optional<std::string_view> message) {
    if (auto* label = _messageText.Get()) {
        label->SetText(message.value_or(std::string_view{}));
    }
}

CustomerFeedbackPresenter::CustomerFeedbackPresenter(CustomerFeedbackView* view) : _view(view) {
    if (view == nullptr) {
        throw Foundation::ArgumentNullError("view");
    }
}

void CustomerFeedbackPresenter::Present(std::optional<std::string_view> message) {
    if (auto* view = _view.Get()) {
        view->SetFeedback(message);
    }
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
