#pragma once

// The window draws no inline sprites, so a coin sprite tag would show as a box: on the labels it is attached to,
// GameCoinText shows each coin tag as the yuan sign instead (one character, so colour spans stay in place). A
// preprocessor the label had before, when it is a component, runs first while it lives. Main thread only.

#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/text_label.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameCoinText final : public Engine::Component, public Engine::ITextPreprocessor {
public:
    static constexpr std::string_view Sign = "¥";

    // Attaches one to every rich label under `root` (inactive ones too) that has none yet.
    static void AttachUnder(Engine::SceneObject& root);
    // `text` with each coin sprite tag as the sign.
    static std::string Replace(std::string_view text);

    void Attach(Engine::RichTextLabel& label);
    std::string PreprocessText(std::string_view text) override;

protected:
    void OnDestroy() override;

private:
    Engine::ObjectRef<Engine::RichTextLabel> _label;
    Engine::ITextPreprocessor* _earlier = nullptr;
    Engine::ObjectRef<Engine::Component> _earlierOwner;
};

}  // namespace Quorvane::Pellowick::Apps::Game
