#pragma once

// The panels pilot (--pwk-panels-pilot=, beside the lobby pilot; development builds): every panel it opens it
// closes again as a player would, once with the panel's 关闭 and once with Escape, by synthetic clicks and keys on
// the window's own event queue (GameInputEvents). In the lobby, once signed in, the leaderboards (排行榜); in the
// first store the lobby leads into, the coupon panel (the HUD's 优惠券; Escape frees the mouse first). Each step
// is said on a line ("pellowick-game: panels pilot: ...") once the panel is seen open, or seen closed; a step that
// does not come about in its time says so and the pilot gives up. The lobby pilot goes on to the store once the
// lobby's part is done (LobbyDone), the leave pilot leaves the store once the store's is (StoreDone).
// Main thread only.

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/ui/selectable.hpp"
#include "platform/game_input_events.hpp"
#include "pilots/game_input_pilot.hpp"
#include "lobby/game_lobby.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GamePanelsPilot {
public:
    // How long each step may take before the pilot gives up.
    static constexpr double StepSeconds = 30.0;

    // The engine, window and lobby outlive this.
    GamePanelsPilot(Engine::EngineInstance& engine, SDL_Window* window, GameLobby& lobby);
    GamePanelsPilot(const GamePanelsPilot&) = delete;
    GamePanelsPilot& operator=(const GamePanelsPilot&) = delete;

    // The store entered from the lobby (the window's own or a single-player room's), until it goes (none); only
    // the first one is played.
    void SetStore(std::optional<GamePilotStore> store);
    bool LobbyDone() const noexcept { return _phase >= Phase::OpenCoupons; }
    bool StoreDone() const noexcept { return _phase == Phase::Done || _phase == Phase::GaveUp; }

private:
    enum class Phase {
        OpenBoards,
        CloseBoards,
        ReopenBoards,
        EscapeBoards,
        OpenCoupons,
        CloseCoupons,
        ReopenCoupons,
        EscapeCoupons,
        Done,
        GaveUp
    };

    void Frame();
    void Next(Phase phase, std::string_view said);
    // Clicks `button` every 1.5 s; first frees a captured mouse with Escape.
    void Press(const Engine::Selectable* button);
    bool Every(double seconds);
    double Now() const;
    // The open panel's shown button called "Close", or null.
    static const Engine::Selectable* CloseButtonOf(const Ui::UiView* panel);
    // The panel when it is open, else null.
    const Ui::UiView* Boards() const;
    const Ui::UiView* Coupons() const;
    const Engine::Selectable* CouponButton() const;

    Engine::EngineInstance& _engine;
    GameLobby& _lobby;
    GameInputEvents _input;
    std::optional<GamePilotStore> _store;
    Phase _phase = Phase::OpenBoards;
    double _phaseStartedAt = 0.0;
    double _lastPress = -1.0;
    bool _escapeSent = false;
    Foundation::Subscription _frame;
};

}  // namespace Quorvane::Pellowick::Apps::Game
