#pragma once

// A one-line feedback panel of the user interface: the view shows a message (an empty text for none, its frame
// then hidden) and the presenter passes messages to it. The store scene places one on its HUD, fed with what the
// customers say (their speech bubbles' lines, flyer and stall replies included).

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
    // Template: the panel's frame (its backing and the label), shown only while there is a message; optional.
    void SetFrame(Engine::SceneObject* frame) noexcept { _frame = frame; }
    // Template: the words put before every message (who speaks); none by default.
    void SetLead(std::string lead) { _lead = std::move(lead); }

    // A customer's line as the panel shows it: its icon tags (<sprite=N>) left out and the spaces round it trimmed.
    static std::string PanelText(std::string_view line);

    // The message, or an empty text for none; nothing without the label.
    void SetFeedback(std::optional<std::string_view> message);
    Engine::TextLabel* MessageText() const noexcept { return _messageText.Get(); }
    Engine::SceneObject* Frame() const noexcept { return _frame.Get(); }

private:
    Engine::ObjectRef<Engine::TextLabel> _messageText;
    Engine::ObjectRef<Engine::SceneObject> _frame;
    std::string _lead;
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
