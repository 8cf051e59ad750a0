/*
 * Turns the state of the room into starts and stops of one set of pilots per store. Frame compares
 * what is on screen with the running flag and calls Start or Stop on a change. The room's
 * store-going callback, Finish and the destructor also lead to Stop, which keeps the input pilot's
 * status for Finish to return.
 */
#include "pilots/game_single_player_pilots.hpp"

#include <utility>

namespace Quorvane::Pellowick::Apps::Game {

GameSinglePlayerPilots::GameSinglePlayerPilots(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend,
                                               GameRoomComposition& room, GameSinglePlayerPilotOptions options)
    : _engine(engine), _backend(backend), _room(room), _options(std::move(options)) {
    // The pilots go before anything of the store they play does.
    _room.SetStoreGoing([this] { Stop(); });
}

GameSinglePlayerPilots::~GameSinglePlayerPilots() {
    // The callback captures this, so it is cleared before the object goes.
    _room.SetStoreGoing({});
    Stop();
}

void GameSinglePlayerPilots::Frame() {
    const bool shown = _room.SinglePlayer() && _room.GameplayLoaded() && _room.Store() != nullptr &&
                       _room.SettingsPanel() != nullptr;
    if (shown && !_running) Start();
    if (!shown && _running) Stop();
}

int GameSinglePlayerPilots::Finish() {
    Stop();
    return _status;
}

void GameSinglePlayerPilots::Start() {
    _running = true;
    const GamePilotStore store(_room);
    if (_options.Pilot) {
        // A stop request cannot be withdrawn, so each store needs a new source; a used one would
        // already read as stopped.
        _pilotDone = std::stop_source();
        _pilot = std::make_unique<GameInputPilot>(_engine, _backend, store, *_options.Pilot, _pilotDone);
    }
    if (!_options.SpecialEvent.empty()) _event = std::make_unique<GameEventSwitch>(_engine, store, _options.SpecialEvent);
    auto* panels = _options.Panels;
    if (panels != nullptr) panels->SetStore(store);
    // The exit leaves the first store only.
    if (const auto after = std::exchange(_options.LeaveAfterSeconds, std::nullopt)) {
        std::function<bool()> ready;
        if (panels != nullptr) ready = [panels] { return panels->StoreDone(); };
        _leave = std::make_unique<GameLeavePilot>(_engine, _backend.Window(), store, *_room.SettingsPanel(), *after,
                                                  std::move(ready));
        if (_options.ClaimGiftFirst) _leave->ClaimStoreGiftFirst();
    }
}

void GameSinglePlayerPilots::Stop() {
    // Several paths can end the same store; the later calls do nothing.
    if (!_running) return;
    _running = false;
    _leave.reset();
    _event.reset();
    if (_options.Panels != nullptr) _options.Panels->SetStore(std::nullopt);
    if (_pilot) {
        // Only the first failure is kept: stores ending with 0, 3 and 5 leave 3.
        if (const int status = _pilot->Finish(); status != 0 && _status == 0) _status = status;
        _pilot.reset();
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
