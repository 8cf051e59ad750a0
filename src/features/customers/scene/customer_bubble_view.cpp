/*
 * Runs one bubble's text, alpha and activation. Configure makes the component its label's
 * preprocessor, so Show hands over the raw line and ToLabelText rewrites the icon tags when the
 * label asks for it. The fade-in and the distance fade are stored apart and meet in ApplyAlpha, so
 * one can change without losing the other. The fade-in tween calls back into the component, so
 * Show, Hide, Resume and the disable and destroy hooks all stop it first.
 */
#include "features/customers/scene/customer_bubble_view.hpp"

#include <algorithm>
#include <charconv>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/customers/scene/customer_bubble_icons.hpp"
#include "features/customers/scene/rules/customer_bubble_phrases.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

// Takes this component out of a label that may outlive it, but leaves a preprocessor that someone
// else has set since.
CustomerBubbleView::~CustomerBubbleView() {
    if (auto* label = _text.Get(); label != nullptr && label->TextPreprocessor() == this) {
        label->SetTextPreprocessor(nullptr);
    }
}

void CustomerBubbleView::Configure(Engine::RichTextLabel* text, Engine::CanvasGroup* group) {
    if (auto* old = _text.Get(); old != nullptr && old->TextPreprocessor() == this) {
        old->SetTextPreprocessor(nullptr);
    }
    _text = text;
    _group = group;
    if (text != nullptr) {
        text->SetTextPreprocessor(this);
    }
    ApplyAlpha();
}

void CustomerBubbleView::StopFade() {
    _motion.Kill();
    _motion = {};
}

void CustomerBubbleView::Show(std::string_view text) {
    StopFade();
    _shown = std::string(text);
    if (auto* label = _text.Get()) {
        label->SetText(text);
    }
    // The fade is 0 before the bubble is activated, so a reused one does not flash at its last
    // alpha. The distance fade stays as it was.
    _fade = 0.0f;
    ApplyAlpha();
    Object().SetActive(true);
    _motion = GetEngine()
                  .Tweens()
                  .FromTo(0.0f, 1.0f, FadeSeconds,
                          [this](float fade) {
                              _fade = fade;
                              ApplyAlpha();
                          })
                  .SetEase(Engine::Ease::Linear)
                  .SetLink(Object())
                  .OnComplete([this] { _motion = {}; });
}

void CustomerBubbleView::Hide() {
    StopFade();
    Object().SetActive(false);
}

void CustomerBubbleView::Resume() {
    StopFade();
    // Hide may have cut a fade-in short and left this between 0 and 1.
    _fade = 1.0f;
    ApplyAlpha();
    Object().SetActive(true);
}

void CustomerBubbleView::SetVisibility(float alpha) {
    _visibility = std::clamp(alpha, 0.0f, 1.0f);
    ApplyAlpha();
}

void CustomerBubbleView::ApplyAlpha() {
    if (auto* group = _group.Get()) {
        // Halfway through the fade-in at a visibility of 0.4 the group gets 0.5 * 0.4 = 0.2.
        group->SetAlpha(_fade * _visibility);
    }
}

void CustomerBubbleView::OnDisable() { StopFade(); }

void CustomerBubbleView::OnDestroy() { StopFade(); }

std::string CustomerBubbleView::ToLabelText(std::string_view text) {
    std::string out;
    std::size_t at = 0;
    constexpr std::string_view Open = "<sprite=";
    while (at < text.size()) {
        const auto tag = text.find(Open, at);
        if (tag == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        const auto close = text.find('>', tag);
        std::size_t index = 0;
        const char* first = text.data() + tag + Open.size();
        // Without a closing bracket the range is empty, so from_chars fails and npos is never used
        // as an offset.
        const char* last = close == std::string_view::npos ? first : text.data() + close;
        const auto parsed = std::from_chars(first, last, index);
        // The number must fill the tag up to its bracket and name an existing icon; 2x, a negative
        // or an empty number is refused. A refused tag is copied only up to its equals sign, so a
        // good tag starting right after it is still found.
        if (close == std::string_view::npos || parsed.ec != std::errc{} || parsed.ptr != last ||
            index >= CustomerBubbleEmoji::Names.size()) {
            out.append(text.substr(at, tag + Open.size() - at));
            at = tag + Open.size();
            continue;
        }
        out.append(text.substr(at, tag - at));
        out.append("<sprite name=\"").append(CustomerBubbleEmoji::Names[index]).append("\" tint=0>");
        at = close + 1;
    }
    return out;
}

std::shared_ptr<const Engine::ObjectTemplate> CustomerBubbleView::Template() {
    static const auto bubble =
        std::make_shared<Engine::ObjectTemplate>("CustomerBubble", [](Engine::SceneObject& root) {
            auto& canvas = Engine::UiBuild::Canvas(root);
            canvas.SetRenderMode(Engine::CanvasRenderMode::WorldSpace);
            root.GetComponent<Engine::RectTransform>()->SetSizeDelta({TemplateWidth, TemplateHeight});
            auto& group = root.AddComponent<Engine::CanvasGroup>();
            group.SetBlocksRaycasts(false);
            group.SetInteractable(false);
            auto& panel = Engine::UiBuild::Image(root, "Panel", {TemplateWidth, TemplateHeight});
            panel.SetColor({1.0f, 0.99f, 0.95f, 0.94f});
            auto& label =
                Engine::UiBuild::RichLabel(panel.Object(), "Text", "", {TemplateWidth - 24.0f, TemplateHeight - 16.0f});
            label.SetColor({0.12f, 0.12f, 0.16f, 1.0f});
            label.SetFontSize(34.0f);
            label.SetInlineSprites(CustomerBubbleIcons::Set());
            // Comes last because it needs both parts; it also sets the group's alpha to 0, the
            // fade's starting value.
            root.AddComponent<CustomerBubbleView>().Configure(&label, &group);
        });
    return bubble;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
