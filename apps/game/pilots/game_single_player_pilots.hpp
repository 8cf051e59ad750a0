#pragma once

// The test pilots of a single-player store (development builds): single player is a room of one that the lobby's
// controller runs, and while that room's store is on screen the pilots the window's switches ask for play it as
// they play the window's own store: the input pilot's plan (--pwk-input-pilot=, --pwk-lobby-pilot-plan=), the
// lobby pilot's exit (--pwk-lobby-pilot-leave=, the first store only, after the panels pilot's store part), the
// panels pilot's coupon panel and the special event switch (--pwk-special-event=). Each room's store gets new
// ones; they are let go as its scene goes. Main thread only.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "engine/core/engine_instance.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "pilots/game_event_switch.hpp"
#include "pilots/game_input_pilot.hpp"
#include "pilots/game_leave_pilot.hpp"
#include "pilots/game_panels_pilot.hpp"
#include "room/game_room_composition.hpp"

namespace Quorvane::Pellowick::Apps::Game {

struct GameSinglePlayerPilotOptions {
    std::optional<GamePilotOptions> Pilot;  // the input pilot's plan
    std::optional<double> LeaveAfterSeconds;  // the first store's exit
    bool ClaimGiftFirst = false;  // the exit claims a gift's store cash first (PELLOWICK_LEAVE_PILOT_CLAIM_GIFT=1)
    GamePanelsPilot* Panels = nullptr;  // may be null
    std::string SpecialEvent;           // empty: none
};

class GameSinglePlayerPilots {
public:
    // The engine, backend, room and panels pilot outlive this.
    GameSinglePlayerPilots(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend,
                           GameRoomComposition& room, GameSinglePlayerPilotOptions options);
    GameSinglePlayerPilots(const GameSinglePlayerPilots&) = delete;
    GameSinglePlayerPilots& operator=(const GameSinglePlayerPilots&) = delete;
    ~GameSinglePlayerPilots();

    // Every lobby frame: the pilots start once a single-player room's store is on screen and go when it goes.
    void Frame();
    // Lets the pilots go (as the store's end does) and gives the input pilots' outcome: 0 when none failed (their
    // Finish), else the first failure's status.
    int Finish();

private:
    void Start();
    void Stop();

    Engine::EngineInstance& _engine;
    Engine::Desktop::DesktopBackend& _backend;
    GameRoomComposition& _room;
    GameSinglePlayerPilotOptions _options;
    bool _running = false;
    std::stop_source _pilotDone;  // the input pilot's end leaves the store running
    std::unique_ptr<GameInputPilot> _pilot;
    std::unique_ptr<GameLeavePilot> _leave;
    std::unique_ptr<GameEventSwitch> _event;
    int _status = 0;
};

}  // namespace Quorvane::Pellowick::Apps::Game
