/*
 * Puts a message, behind a fixed lead, on a label whose frame is active only while there is text,
 * and strips icon tags from a customer's line. The presenter forwards to the view as long as its
 * reference still resolves.
 */
#include "features/customers/scene/customer_feedback_view.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

void CustomerFeedbackView::SetFeedback(std::optional<std::string_view> message) {
    if (auto* label = _messageText.Get()) {
        const bool shown = message.has_value() && !message->empty();
        label->SetText(shown ? _lead + std::string(*message) : std::string());
        if (auto* frame = _frame.Get()) {
            frame->SetActive(shown);
        }
    }
}

std::string CustomerFeedbackView::PanelText(std::string_view line) {
    constexpr std::string_view Open = "<sprite=";
    std::string out;
    std::size_t at = 0;
    while (at < line.size()) {
        const auto tag = line.find(Open, at);
        // A tag without its closing bracket counts as no tag, so the rest of the line is kept as
        // text.
        const auto close = tag == std::string_view::npos ? std::string_view::npos : line.find('>', tag);
        if (close == std::string_view::npos) {
            out.append(line.substr(at));
            break;
        }
        out.append(line.substr(at, tag - at));
        at = close + 1;
    }
    // Trims spaces only: " <sprite=3> Hi " has become "  Hi " here and returns "Hi". A line of
    // icons alone returns an empty string, which hides the frame.
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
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
