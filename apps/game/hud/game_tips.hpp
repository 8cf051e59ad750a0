#pragma once

// Short messages over the store for what the player tried and could not do: a
// refused action, a command the host turned down. Each is a tip on the scene's
// UI root (the tip view on the Toast layer, above every panel) and a line in the
// terminal. The same text again while it is still on screen (RepeatSeconds) is
// not queued a second time, so a key held down or a bot retrying does not
// stack copies. Main thread only.

#include <map>
#include <string>
#include <string_view>

#include "engine/core/object_ref.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_tips.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameTips {
public:
    static constexpr double RepeatSeconds = 3.0;

    // The root must hold the tip view (UiSceneBuilders::TipQueueViewTemplate) once initialised.
    explicit GameTips(Ui::InGameUiRoot& root);
    GameTips(const GameTips&) = delete;
    GameTips& operator=(const GameTips&) = delete;

    // Shows `text` on screen and writes it to the terminal; false for blank text, a repeat still on screen, a root
    // that is gone or a tip the view refused.
    bool Show(std::string_view text, Ui::UiTipKind kind = Ui::UiTipKind::Warning);

private:
    Engine::ObjectRef<Ui::InGameUiRoot> _root;
    // When each text was last shown (real time since start-up).
    std::map<std::string, double, std::less<>> _shownAt;
};

}  // namespace Quorvane::Pellowick::Apps::Game
