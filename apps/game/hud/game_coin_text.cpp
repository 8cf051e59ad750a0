/*
 * Replaces coin sprite tags in label text with the sign, leaving the stored text alone and
 * changing only what is drawn. Replace is a plain scan from left to right; PreprocessText applies
 * it to whatever the label is about to show. Attach puts the component in the label's preprocessor
 * slot and keeps the one it found there, which OnDestroy puts back if it still lives.
 */
#include "hud/game_coin_text.hpp"

#include <array>

namespace Quorvane::Pellowick::Apps::Game {
namespace {

constexpr std::string_view CoinTag = "<sprite name=\"coin\"";
// The tails that complete a tag; none is a prefix of another, so their order does not matter.
constexpr std::array<std::string_view, 3> TagEnds{">", " tint=0>", " tint=1>"};

}  // namespace

std::string GameCoinText::Replace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto found = text.find(CoinTag, at);
        if (found == std::string_view::npos) {
            break;
        }
        out.append(text.substr(at, found - at));
        at = found + CoinTag.size();
        bool closed = false;
        for (const auto end : TagEnds) {
            if (text.substr(at).starts_with(end)) {
                out += Sign;
                at += end.size();
                closed = true;
                break;
            }
        }
        if (!closed) {
            out.append(CoinTag);  // not a sprite tag: left as it is
        }
    }
    // Also reached by the break, so it copies what follows the last tag, or the whole text when
    // there is none.
    out.append(text.substr(std::min(at, text.size())));
    return out;
}

void GameCoinText::AttachUnder(Engine::SceneObject& root) {
    for (auto* label : root.GetComponentsInChildren<Engine::RichTextLabel>(true)) {
        if (dynamic_cast<GameCoinText*>(label->TextPreprocessor()) == nullptr) {
            label->Object().AddComponent<GameCoinText>().Attach(*label);
        }
    }
}

void GameCoinText::Attach(Engine::RichTextLabel& label) {
    _label = &label;
    _earlier = label.TextPreprocessor();
    auto* owner = dynamic_cast<Engine::Component*>(_earlier);
    if (owner != nullptr) {
        _earlierOwner = owner;
    } else {
        _earlier = nullptr;  // not one whose life can be followed: not run
    }
    label.SetTextPreprocessor(this);
    label.MarkDirty();
}

std::string GameCoinText::PreprocessText(std::string_view text) {
    // The raw pointer is followed only while the component reference still resolves.
    if (_earlier != nullptr && _earlierOwner.Get() != nullptr) {
        return Replace(_earlier->PreprocessText(text));
    }
    return Replace(text);
}

void GameCoinText::OnDestroy() {
    // A preprocessor set on the label after this one is left in place.
    if (auto* label = _label.Get(); label != nullptr && label->TextPreprocessor() == this) {
        label->SetTextPreprocessor(_earlierOwner.Get() != nullptr ? _earlier : nullptr);
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
