/*
 * Puts a short text on screen as a tip and prints it to the terminal, holding back one shown less
 * than RepeatSeconds ago.
 */
#include "hud/game_tips.hpp"

#include <cstdio>

#include "engine/core/engine_instance.hpp"

namespace Quorvane::Pellowick::Apps::Game {

GameTips::GameTips(Ui::InGameUiRoot& root) : _root(&root) {}

bool GameTips::Show(std::string_view text, Ui::UiTipKind kind) {
    auto* root = _root.Get();
    if (root == nullptr || text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return false;
    }
    const double now = root->GetEngine().Time().RealtimeSinceStartup();
    const auto last = _shownAt.find(text);
    if (last != _shownAt.end() && now - last->second < RepeatSeconds) {
        return false;
    }
    std::printf("pellowick-game: %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
    // The terminal line is already out by now. A refused tip gets no time in `_shownAt`, so the
    // next try is not held back as a repeat.
    if (!root->IsInitialized() || !root->Notify(text, kind)) {
        return false;
    }
    _shownAt.insert_or_assign(std::string(text), now);
    // Texts seen long ago are forgotten, so the map stays as small as what is on screen.
    std::erase_if(_shownAt, [now](const auto& entry) { return now - entry.second >= RepeatSeconds; });
    return true;
}

}  // namespace Quorvane::Pellowick::Apps::Game
