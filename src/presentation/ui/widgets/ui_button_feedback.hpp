#pragma once

// Press feedback of a button: a short squeeze of its visual target and a click
// sound. The primary pointer's press plays it (one held pointer at a time),
// submit plays it too; the held pointer leaving cancels it at once. It plays
// only while this component is active and enabled and the control on the same
// object is active and interactable. The animation runs on real time (unless
// told otherwise), is bound to the object and restores the rest scale when it
// ends or is killed; disabling and destroying cancel it.

#include <cstdint>
#include <optional>
#include <string>

#include "presentation/audio/audio_services.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/event_handlers.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace Quorvane::Pellowick::Ui {

class UiButtonFeedback : public Engine::UiBehaviour,
                         public Engine::IPointerDownHandler,
                         public Engine::IPointerUpHandler,
                         public Engine::IPointerExitHandler,
                         public Engine::ISubmitHandler {
public:
    UiButtonFeedback() = default;

    // The control's feedback, added when missing.
    static UiButtonFeedback& Ensure(Engine::Selectable& control);

    void SetSound(std::string soundId) { _soundId = std::move(soundId); }
    const std::string& SoundId() const noexcept { return _soundId; }
    void BindAudio(Audio::IAudioPlayback* audio) noexcept { _audio = audio; }
    Audio::IAudioPlayback* BoundAudio() const noexcept { return _audio; }
    void CancelFeedback();

    // The node that is scaled; null means the button itself.
    Engine::Transform* VisualTarget() const;
    void SetVisualTarget(Engine::Transform* target);
    Engine::Vec3 RestScale() const noexcept { return _restScale; }
    bool IsPlaying() const noexcept { return _tween.IsActive(); }
    std::optional<std::int32_t> HeldPointer() const noexcept { return _pointerId; }

    // Tuning (template values).
    void SetPressedScale(float scale) noexcept { _pressedScale = scale; }
    void SetDurations(float press, float release) noexcept {
        _pressDuration = press;
        _releaseDuration = release;
    }
    void SetUseUnscaledTime(bool value) noexcept { _useUnscaledTime = value; }

    void OnPointerDown(Engine::PointerEventData& data) override;
    void OnPointerUp(Engine::PointerEventData& data) override;
    void OnPointerExit(Engine::PointerEventData& data) override;
    void OnSubmit(Engine::UiEventData& data) override;

protected:
    // An empty tween means no animation (the visuals are restored at once).
    virtual Engine::Tween CreateFeedbackTween();
    virtual void RestoreVisuals();
    void OnDisable() override;
    void OnDestroy() override;

    Engine::Transform* CapturedTarget() const;
    float PressedScale() const noexcept { return _pressedScale; }
    float PressDuration() const noexcept { return _pressDuration; }
    float ReleaseDuration() const noexcept { return _releaseDuration; }

private:
    bool CanPlay();
    void Play();

    Engine::ObjectRef<Engine::SceneObject> _visualTarget;
    float _pressedScale = 0.97f;
    float _pressDuration = 0.07f;
    float _releaseDuration = 0.13f;
    bool _useUnscaledTime = true;
    std::string _soundId = "ui.click";
    Audio::IAudioPlayback* _audio = nullptr;
    Engine::ObjectRef<Engine::Selectable> _selectable;
    Engine::ObjectRef<Engine::SceneObject> _capturedTarget;
    Engine::Vec3 _restScale{1.0f};
    Engine::Tween _tween;
    std::uint64_t _tweenGeneration = 0;
    bool _captured = false;
    std::optional<std::int32_t> _pointerId;
};

}  // namespace Quorvane::Pellowick::Ui
