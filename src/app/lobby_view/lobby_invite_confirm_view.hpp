#pragma once

// The question asked before an accepted friend invitation takes the player out of the room they are in: a
// message (a stronger warning for a host, whose store closes for everybody) with accept and cancel. It may open
// while a full-screen view is shown. The answer runs once: true on accept, false on cancel or when the view
// closes any other way.

#include <functional>
#include <memory>

#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "presentation/ui/ui_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::App::LobbyView {

struct LobbyInviteConfirmParts {
    Engine::TextLabel* Message = nullptr;
    Engine::Button* Accept = nullptr;
    Engine::Button* Cancel = nullptr;
};

class LobbyInviteConfirmView final : public Ui::UiView {
public:
    // Template: before the view is initialised.
    void SetParts(LobbyInviteConfirmParts parts) { _parts = parts; }
    const LobbyInviteConfirmParts& Parts() const noexcept { return _parts; }

    bool AllowDuringFullScreen() const override { return true; }
    bool OccludesFullScreen() const override { return false; }

    // Keeps `answer` and writes the host's or the guest's question.
    void Present(bool host, std::function<void(bool)> answer);
    // Takes the pending answer, closes the view, then answers `accepted`.
    void Answer(bool accepted);
    bool IsAwaitingAnswer() const noexcept { return static_cast<bool>(_answer); }

protected:
    void OnInitialized() override;
    void OnClosing() override;

private:
    LobbyInviteConfirmParts _parts;
    std::function<void(bool)> _answer;
};

// The code-built layout, on the Modal layer.
std::shared_ptr<const Ui::UiViewTemplate> LobbyInviteConfirmViewTemplate();

}  // namespace Quorvane::Pellowick::App::LobbyView
