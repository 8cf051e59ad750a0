/*
 * Shows one question or progress message at a time and reports its outcome through callbacks the
 * owner hands to Present. Button presses go through Answer, which uses up both stored callbacks,
 * so OnClosing has an interruption to report only while no answer was given. Opening, dismissing
 * and presenting share the fade tween and the _dismissing flag, and each stops a running fade-out
 * or leaves it alone according to that flag.
 */
#include "app/lobby_view/lobby_transition_view.hpp"

#include "app/lobby_view/lobby_view_helpers.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/canvas.hpp"

namespace Quorvane::Pellowick::App::LobbyView {

using namespace Parts;

void LobbyTransitionView::OnInitialized() {
    BindButton(_parts.Primary, [this] { Answer(true); });
    BindButton(_parts.Secondary, [this] { Answer(false); });
}

void LobbyTransitionView::SetAlpha(float alpha) {
    if (auto* group = Group()) group->SetAlpha(alpha);
}

void LobbyTransitionView::Present(const std::string& text, const std::optional<std::string>& yes,
                                  const std::optional<std::string>& no, std::function<void(bool)> answer,
                                  bool working, std::function<void()> interrupted) {
    // The overlay may be half transparent at this point; without the reset the new message would
    // stay at that alpha, and a later Dismiss would be ignored.
    if (_dismissing) {
        _fade.Kill();
        SetAlpha(1.0f);
        _dismissing = false;
    }
    _answer = std::move(answer);
    _interrupted = std::move(interrupted);
    Write(_parts.Message, text);
    Show(_parts.Primary, yes.has_value());
    Show(_parts.Secondary, no.has_value());
    if (yes && _parts.Primary != nullptr) {
        Caption(_parts.Primary, *yes);
        if (auto* rect = _parts.Primary->Object().GetComponent<Engine::RectTransform>()) {
            // Alone, the primary button sits at x = 0; with a secondary button it moves left to
            // -195 to make room. The height is kept.
            rect->SetAnchoredPosition(Engine::Vec2(no ? -195.0f : 0.0f, rect->AnchoredPosition().y));
        }
    }
    if (no) Caption(_parts.Secondary, *no);
    // Reads the member, since the parameter was moved from above.
    Show(_parts.Spinner, !_answer || working);
}

// Both callbacks are cleared before the call, so a second press does nothing, and the callback may
// itself present a new question or close the view without its work being wiped or an interruption
// reported.
void LobbyTransitionView::Answer(bool value) {
    auto answer = std::move(_answer);
    _answer = nullptr;
    _interrupted = nullptr;
    if (answer) answer(value);
}

void LobbyTransitionView::OnOpened() {
    if (auto* canvas = Object().GetComponent<Engine::Canvas>()) canvas->SetSortingOrder(SortingOrder);
    // A finished dismissal leaves the flag set, so reopening has to clear it or the next Dismiss
    // would do nothing.
    _dismissing = false;
    _fade.Kill();
    SetAlpha(0.0f);
    _fade = GetEngine()
                .Tweens()
                .FromTo(0.0f, 1.0f, 0.12, [this](float alpha) { SetAlpha(alpha); })
                .SetUnscaled()
                .SetLink(*this);
    _rotation.Kill();
    if (auto* spinner = _parts.Spinner) {
        auto* transform = &spinner->Object().GetTransform();
        const auto start = transform->LocalRotation();
        // A full turn at linear speed ends where it began, so the endless loop shows no jump. The
        // angle is applied on top of the rotation the spinner had when the view opened.
        _rotation = GetEngine()
                        .Tweens()
                        .FromTo(0.0f, -360.0f, 1.0,
                                [transform, start](float degrees) {
                                    transform->SetLocalRotation(start * Engine::AngleAxis(degrees, Engine::Vec3(0, 0, 1)));
                                })
                        .SetEase(Engine::Ease::Linear)
                        .SetUnscaled()
                        .SetLoops(-1)
                        .SetLink(*this);
    }
}

void LobbyTransitionView::Dismiss(std::function<void()> closed) {
    // The callback passed to a repeated call is dropped; only the first one is kept.
    if (_dismissing) return;
    _dismissing = true;
    _fade.Kill();
    // Outside play mode there is no fade to wait for, so the callback runs before Dismiss returns.
    if (!GetEngine().App().IsPlaying()) {
        if (closed) closed();
        return;
    }
    _fade = GetEngine()
                .Tweens()
                .FromTo(1.0f, 0.0f, 0.12, [this](float alpha) { SetAlpha(alpha); })
                .SetUnscaled()
                .SetLink(*this)
                .OnComplete([closed = std::move(closed)] {
                    if (closed) closed();
                });
}

void LobbyTransitionView::OnClosing() {
    _fade.Kill();
    _rotation.Kill();
    _answer = nullptr;
    // Moved out and cleared first, so the callback finds no old question left in the view and
    // cannot be called twice.
    auto interrupted = std::move(_interrupted);
    _interrupted = nullptr;
    if (interrupted) interrupted();
}

}  // namespace Quorvane::Pellowick::App::LobbyView
