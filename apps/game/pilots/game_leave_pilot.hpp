#pragma once

// The lobby pilot's exit (--pwk-lobby-pilot-leave=): after its time in the store it leaves as a player does, by
// synthetic keys and clicks on the window's own event queue (GameInputEvents): Escape frees the mouse, 设置 opens
// the settings panel, 返回大厅 asks "返回大厅？"; Escape then only takes the question back (the panel stays open),
// 返回大厅 asks again and the confirm button answers it, which starts the store's departure (the panel's return
// home, GameSettings::Targets::ReturnHome). Each press is said on a line ("pellowick-game: leave pilot: ...");
// a press that does not come about in its time says so and the pilot gives up. Afterwards it answers the
// departure's questions (a failed save): "留在房间" in the departure it began, "重试" in every later one.
// The store is the window's own or a room's (the pilot goes before the room's scene does). Main thread only.

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/ui/selectable.hpp"
#include "platform/game_input_events.hpp"
#include "pilots/game_input_pilot.hpp"
#include "settings/game_settings.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameLeavePilot {
public:
    // How long each press may take before the pilot gives up.
    static constexpr double PressSeconds = 20.0;

    // Starts pressing `afterSeconds` (of real time) from now, and not before `ready` (when given) says so; the
    // engine, window, store and settings outlive this.
    GameLeavePilot(Engine::EngineInstance& engine, SDL_Window* window, GamePilotStore store, GameSettings& settings,
                   double afterSeconds, std::function<bool()> ready = {});
    GameLeavePilot(const GameLeavePilot&) = delete;
    GameLeavePilot& operator=(const GameLeavePilot&) = delete;

    // The confirm button was pressed and the store's departure began.
    bool Confirmed() const noexcept { return _phase == Phase::Done; }
    // Before 返回大厅: the panel's 礼物 tab, the first gift whose 领取 can be used pressed and its question
    // confirmed, then the store's success tip awaited (its store cash paid here), each said on a line.
    void ClaimStoreGiftFirst() { _claimGift = true; }

    // How long the claimed gift may take to be paid and confirmed.
    static constexpr double PaidSeconds = 60.0;

private:
    enum class Phase { Waiting, OpenPanel, GiftTab, Claim, ClaimConfirm, Claimed, Ask, TakeBack, AskAgain, Confirm,
                       Done, GaveUp };

    void Frame();
    // The next phase, said on a line.
    void Next(Phase phase, std::string_view said);
    // Clicks `button` every 1.5 s once the mouse is free (Escape frees it first).
    void Press(const Engine::Selectable* button);
    // The departure's question on the store's UI root, answered (see above).
    void Answer();
    // The settings panel's shown button of that name, or null.
    const Engine::Selectable* PanelButton(std::string_view name) const;
    bool Every(double seconds);
    // What the settings panel's 礼物 tab shows, for the line of a claim that found nothing to press.
    std::string GiftTabSeen() const;
    double Now() const;

    Engine::EngineInstance& _engine;
    std::function<bool()> _ready;
    GamePilotStore _store;
    GameSettings& _settings;
    GameInputEvents _input;
    double _startAt = 0.0;
    double _phaseStartedAt = 0.0;
    double _lastPress = -1.0;
    Phase _phase = Phase::Waiting;
    bool _escapeSent = false;
    std::int64_t _leftGeneration = 0;  // the departure the confirm press began
    std::int64_t _answeredGeneration = -1;
    bool _claimGift = false;
    const Engine::Selectable* _claimButton = nullptr;  // the gift row's 领取 pressed
    std::string _paid;                                 // the store's success tip heard after the claim
    Foundation::Subscription _succeeded;
    Foundation::Subscription _frame;
};

}  // namespace Quorvane::Pellowick::Apps::Game
