#pragma once

// The overlay that covers the screen while the application moves between lobby and store: a message with a
// spinner and up to two answer buttons, fading in and out on unscaled time, drawn above every other view. The
// owner supplies every text; an answered question never reports an interruption, one closed unanswered does.

#include <functional>
#include <optional>
#include <string>

#include "engine/core/tween.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::App::LobbyView {

struct LobbyTransitionParts {
    Engine::TextLabel* Message = nullptr;
    Engine::RectTransform* Spinner = nullptr;
    Engine::Button* Primary = nullptr;
    Engine::Button* Secondary = nullptr;
};

class LobbyTransitionView final : public Ui::UiView {
public:
    static constexpr int SortingOrder = 32000;

    void SetParts(LobbyTransitionParts parts) { _parts = parts; }
    const LobbyTransitionParts& Parts() const noexcept { return _parts; }

    bool AllowDuringFullScreen() const override { return true; }
    bool OccludesFullScreen() const override { return false; }

    // Shows `text` with a "yes" (primary) and a "no" (secondary) button for the texts given; the spinner shows
    // when there is no answer callback or `working` is set. A running fade-out is cancelled (its callback is
    // then never called).
    void Present(const std::string& text, const std::optional<std::string>& yes, const std::optional<std::string>& no,
                 std::function<void(bool)> answer, bool working, std::function<void()> interrupted);
    // Fades out and then calls `closed`; nothing while a dismissal runs.
    void Dismiss(std::function<void()> closed);
    // The primary button answers true, the secondary false.
    void Answer(bool value);
    bool IsDismissing() const noexcept { return _dismissing; }

protected:
    void OnInitialized() override;
    void OnOpened() override;
    void OnClosing() override;

private:
    void SetAlpha(float alpha);

    LobbyTransitionParts _parts;
    std::function<void(bool)> _answer;
    std::function<void()> _interrupted;
    Engine::Tween _rotation;
    Engine::Tween _fade;
    bool _dismissing = false;
};

}  // namespace Quorvane::Pellowick::App::LobbyView
