#pragma once

// When the game window stops and what it captures: after a number of frames,
// or once the store shows a customer inside (or the day summary, or the
// settings panel, which it opens from the launcher through the engine's input
// as a player would) with that number as the limit. The captured frame is checked as a player would see it:
// every HUD label drawn with baked glyphs, products on the shelves, customers
// or the summary present; a check that fails makes the exit status non-zero.

#include <cstdint>
#include <stop_token>

#include "core/foundation/event.hpp"
#include "core/foundation/threading/task.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "platform/game_arguments.hpp"
#include "features/social/pressure/ui/network_pressure_view.hpp"
#include "store/game_store.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameCapture {
public:
    static constexpr std::int32_t SettleFrames = 40;

    // Ends the run through `stop` (the scene stays until the store has shut down).
    GameCapture(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend, GameStore& store,
                GameCaptureOptions options, std::stop_source stop);

    // After the loop: writes the screenshot and reports; the exit status.
    int Finish();

private:
    void OnFrame();
    bool MomentReached() const;
    // Settings: Escape frees the mouse, then a click on the launcher; again while the panel stays shut.
    void OpenSettings(std::int64_t frame);
    // GM: frees the mouse and clicks the GM launcher like OpenSettings; once the panel shows, runs its network
    // monitor action. The moment comes once the monitor has drawn two rates of this device's traffic, the newest
    // with packets sent.
    void OpenGm(std::int64_t frame);
    // The open network monitor, or null.
    Features::Social::Pressure::UI::NetworkPressureView* NetworkMonitor() const;
    // The centre of the first button under `view`, clicked with the mouse; false without one.
    bool ClickFirstButton(Engine::SceneObject& view);
    int CheckFrame();

    Engine::EngineInstance& _engine;
    Engine::Desktop::DesktopBackend& _backend;
    GameStore& _store;
    GameCaptureOptions _options;
    std::stop_source _stop;
    std::int32_t _reachedAt = -1;
    std::int64_t _playerSince = -1;
    bool _captureRequested = false;
    bool _captured = false;
    bool _gmPanelSeen = false;
    Foundation::Threading::Task<void> _gmAction = Foundation::Threading::CompletedTask();  // the monitor action
    int _status = 0;
    Foundation::Subscription _frame;
};

}  // namespace Quorvane::Pellowick::Apps::Game
