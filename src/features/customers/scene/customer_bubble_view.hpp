#pragma once

// One speech bubble on screen: a small world-space canvas over a speaker's
// head with a rich-text label and a canvas group whose alpha is the fade-in
// times the distance fade. The label reads icon tags "<sprite=N>" as the Nth
// icon of the bubble's set (CustomerBubbleEmoji::Names). Template() builds
// our bubble in code.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/text_label.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

class CustomerBubbleView final : public Engine::Component, private Engine::ITextPreprocessor {
public:
    static constexpr double FadeSeconds = 0.18;
    // The template's rectangle in canvas units (at 0.005 m a unit: 1.8 m x 0.55 m).
    static constexpr float TemplateWidth = 360.0f;
    static constexpr float TemplateHeight = 110.0f;

    CustomerBubbleView() = default;
    ~CustomerBubbleView() override;

    // Template: the parts of the bubble.
    void Configure(Engine::RichTextLabel* text, Engine::CanvasGroup* group);

    // Stops a running fade, sets the text, and fades the activated bubble in from 0 to 1 in 0.18 s.
    void Show(std::string_view text);
    // Stops the fade and deactivates the bubble.
    void Hide();
    // Activates the bubble at full fade.
    void Resume();
    // The distance fade, 0 to 1.
    void SetVisibility(float alpha);
    // The text as given to Show.
    const std::string& Text() const noexcept { return _shown; }
    float Fade() const noexcept { return _fade; }
    float Visibility() const noexcept { return _visibility; }
    float Alpha() const noexcept { return _fade * _visibility; }
    Engine::RichTextLabel* Label() const noexcept { return _text.Get(); }

    // Our bubble: a white panel with a dark label, CustomerBubbleView on its root.
    static std::shared_ptr<const Engine::ObjectTemplate> Template();
    // "<sprite=N>" as the label's sprite tag of icon N; other text as it is.
    static std::string ToLabelText(std::string_view text);

protected:
    void OnDisable() override;
    void OnDestroy() override;

private:
    std::string PreprocessText(std::string_view text) override { return ToLabelText(text); }
    void ApplyAlpha();
    void StopFade();

    Engine::ObjectRef<Engine::RichTextLabel> _text;
    Engine::ObjectRef<Engine::CanvasGroup> _group;
    Engine::Tween _motion;
    std::string _shown;
    float _fade = 0.0f;
    float _visibility = 1.0f;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
