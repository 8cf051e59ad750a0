#pragma once

// The boss phone on a device: the phone device in the storeroom that players use, the HUD subtitle line, the call
// panel with its typed-out speech and rescue buttons, the two icons drawn from vertices (a boss silhouette and a
// bowl) and the barrier in front of the claw machines until they open. The store-day session binds and presents
// them every frame from the phone replica. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "features/progression/guidance/client/boss_phone_speech.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {

class BossPhoneDevice final : public Engine::Component, public Interaction::IInteractionAction {
public:
    // The sounds (ids in the scene's sound catalog) of a ringing call, a call taken and a call ended.
    std::string Ring = "phone.ring";
    std::string Pickup = "phone.pickup";
    std::string Hangup = "phone.hangup";
    Engine::ObjectRef<Engine::SceneObject> Lamp;

    // `ready`: the client and the phone replica are ready; `answer`: sends Answer. Both empty to unbind.
    void Bind(std::function<bool()> ready, std::function<void()> answer);

    bool CanInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override { return "老板电话"; }
    std::string ActionText() const override { return "接听 / 记录"; }
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }

private:
    std::function<bool()> _ready;
    std::function<void()> _answer;
};

class BossPhoneHudView final : public Ui::UiView {
public:
    Engine::ObjectRef<Engine::TextLabel> Subtitle;
    Engine::ObjectRef<Engine::SceneObject> SubtitleRoot;

    bool AllowDuringFullScreen() const override { return true; }
    // The line shows exactly while the subtitle is not empty.
    void Present(std::string_view subtitle);
};

class BossPhonePanelView final : public Ui::UiView {
public:
    Engine::ObjectRef<Engine::TextLabel> Body;
    Engine::ObjectRef<Engine::TextLabel> PrimaryLabel;
    Engine::ObjectRef<Engine::TextLabel> SecondaryLabel;
    Engine::ObjectRef<Engine::Button> Primary;
    Engine::ObjectRef<Engine::Button> Secondary;
    Engine::ObjectRef<Engine::Button> Exit;  // optional
    Engine::ObjectRef<Engine::SceneObject> CouponIcon;  // optional
    // The voice sounds (sound catalog ids) the typed-out speech plays in turn through the root's audio.
    std::vector<std::string> SpeechPops{"speech.pop-1", "speech.pop-2", "speech.pop-3"};

    // An offer: the whole body, accept and decline buttons (decline hidden without a text; primary shown but not
    // clickable without an accept action), the coupon mark when paid.
    void Present(std::string_view body, std::string_view primaryText, std::string_view secondaryText,
                 std::function<void()> accept, std::function<void()> decline, bool coupon);
    // One frame of the speech on the line; hides the buttons.
    void PresentSpeech(std::string_view key, std::string_view text, std::int32_t elapsed, double now);
    void SetExit(std::function<void()> action);

protected:
    void OnInitialized() override;
    void OnDestroyed() override;

private:
    static void Show(Engine::Component* component, bool shown);

    std::function<void()> _primary;
    std::function<void()> _secondary;
    std::function<void()> _exitAction;
    SpeechTypewriter _typewriter;
};

// Mapped unit shapes in the graphic's own rectangle, in its colour.
class BossSilhouetteGraphic final : public Engine::Graphic {
protected:
    void OnPopulateMesh(Engine::UiMesh& mesh) override;
};

class BowlBuffIcon final : public Engine::Graphic {
protected:
    void OnPopulateMesh(Engine::UiMesh& mesh) override;
};

class ClawOpeningGate final : public Engine::Component {
public:
    Engine::ObjectRef<Engine::SceneObject> Barrier;
    Engine::ObjectRef<Engine::TextLabel> Notice;

    void Present(std::int32_t day, std::int32_t unlockDay);
};

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
