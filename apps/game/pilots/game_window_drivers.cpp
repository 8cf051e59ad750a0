// A development build's window drivers: the pilots and captures the switches and the environment ask for.

#include "platform/game_window_drivers.hpp"

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "capture/game_capture.hpp"
#include "capture/game_day_capture.hpp"
#include "capture/game_effect_capture.hpp"
#include "capture/game_look_capture.hpp"
#include "core/foundation/event.hpp"
#include "core/runtime/build_modes/build_flags.hpp"
#include "lobby/game_lobby.hpp"
#include "pilots/game_event_switch.hpp"
#include "pilots/game_input_pilot.hpp"
#include "pilots/game_leave_pilot.hpp"
#include "pilots/game_lobby_motion_pilot.hpp"
#include "pilots/game_panels_pilot.hpp"
#include "pilots/game_settings_pilot.hpp"
#include "pilots/game_single_player_pilots.hpp"
#include "settings/game_settings.hpp"
#include "store/game_store.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// PELLOWICK_LEAVE_PILOT_CLAIM_GIFT=1: a gift's store cash claimed before the leave pilot leaves.
bool ClaimGiftFirst() {
    // getenv gives null for an unset variable, and a std::string must not be built from null, so
    // the pointer is tested first. The match is exact: "1" turns the claim on, while "01", "true"
    // or an empty value leave it off.
    const char* claim = std::getenv("PELLOWICK_LEAVE_PILOT_CLAIM_GIFT");
    return claim != nullptr && std::string(claim) == "1";
}

// The settings pilot (the store's settings panel played, then a way out) and the lobby camera's motion pilot.
class EverySceneDrivers final : public GameWindowDriving {
public:
    // Both stay empty until DriveEveryScene emplaces them, so the holder can come back with
    // nothing in it when neither variable is set.
    std::optional<GameSettingsPilot> Settings;
    std::optional<GameLobbyMotionPilot> LobbyMotion;
};

class SceneCaptures final : public GameWindowDriving {
public:
    std::optional<GameEffectCapture> Effects;
    std::optional<GameLookCapture> Looks;
    std::optional<GameDayCapture> Day;
};

// The direct store's: the capture's verdict first, then the input pilot's.
class StoreDrivers final : public GameWindowDriving {
public:
    // The capture is built with the holder itself, whereas the other drivers wait for their switch
    // and are emplaced later.
    StoreDrivers(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend, GameStore& store,
                 const GameCaptureOptions& capture, std::stop_source& stop)
        : Capture(engine, backend, store, capture, stop) {}

    // The leave pilot is destroyed before either verdict is taken. The input pilot's Finish runs
    // only when the capture gave 0, so a capture status of 2 is returned as 2 and the pilot's
    // verdict is not asked for.
    int Finish() override {
        Leave.reset();
        int status = Capture.Finish();
        if (Pilot && status == 0) status = Pilot->Finish();
        return status;
    }

    GameCapture Capture;
    std::optional<GameEventSwitch> SpecialEvent;
    std::optional<GameInputPilot> Pilot;
    std::optional<GameLeavePilot> Leave;
};

// The lobby's: the panels pilot and the single-player store's pilots, whose verdict it gives.
class LobbyDrivers final : public GameWindowDriving {
public:
    // Without single-player pilots there is no verdict to give, and 0 is returned.
    int Finish() override { return SinglePlayer ? SinglePlayer->Finish() : 0; }

    // The order of these members matters, since they are destroyed from the last to the first: the
    // frame subscription, whose callback refers to the object in SinglePlayer, goes first, then
    // SinglePlayer, which was handed a pointer to the panels pilot, and Panels last.
    std::optional<GamePanelsPilot> Panels;
    std::optional<GameSinglePlayerPilots> SinglePlayer;
    Foundation::Subscription SinglePlayerFrames;
};

}  // namespace

std::unique_ptr<GameWindowDriving> DriveEveryScene(Engine::EngineInstance& engine, bool development,
                                                   std::string& error) {
    // Null has two meanings for the caller: no drivers in this build, or a plan that could not be
    // read. Clearing the text first keeps an older message from making the first look like the
    // second.
    error.clear();
    if (!development) return nullptr;
    auto drivers = std::make_unique<EverySceneDrivers>();
    if (const char* plan = std::getenv(GameSettingsPilot::Setting); plan != nullptr) {
        auto read = GameSettingsPilotPlan::Parse(plan, error);
        if (!read) return nullptr;
        drivers->Settings.emplace(engine, std::move(*read));
    }
    // Only the variable's presence counts here, so even a value of "0" starts the motion pilot.
    if (std::getenv(GameLobbyMotionPilot::Setting) != nullptr) drivers->LobbyMotion.emplace(engine);
    return drivers;
}

std::unique_ptr<GameWindowDriving> CaptureScenes(Engine::EngineInstance& engine,
                                                 Engine::Desktop::DesktopBackend& backend,
                                                 Rendering::ComicOutlineFeature& ink, const GameArguments& parsed) {
    auto captures = std::make_unique<SceneCaptures>();
    if (parsed.EffectShots) captures->Effects.emplace(engine, backend, *parsed.EffectShots);
    if (parsed.LookShots) captures->Looks.emplace(engine, backend, ink, *parsed.LookShots);
    if (parsed.DayShots) captures->Day.emplace(engine, backend, *parsed.DayShots);
    return captures;
}

std::unique_ptr<GameWindowDriving> DriveStore(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend,
                                              GameStore& store, GameSettings& settings, const GameArguments& parsed,
                                              std::stop_source& stop) {
    const bool development = Runtime::BuildModes::DevelopmentBuild::Enabled();
    auto drivers = std::make_unique<StoreDrivers>(engine, backend, store, parsed.Capture, stop);
    if (!parsed.SpecialEvent.empty() && development) drivers->SpecialEvent.emplace(engine, store, parsed.SpecialEvent);
    if (parsed.Pilot) drivers->Pilot.emplace(engine, backend, store, *parsed.Pilot, stop);
    // The lobby pilot's exit: it presses the store's own control (设置, then 返回大厅) as a player would, which
    // closes the window.
    if (parsed.LobbyPilotLeaveSeconds) {
        // The last argument is an empty std::function, so no condition is handed over with the
        // seconds.
        drivers->Leave.emplace(engine, backend.Window(), store, settings, *parsed.LobbyPilotLeaveSeconds,
                               std::function<bool()>());
        // The claim is set on the pilot itself, so this has to follow the emplace above.
        if (development && ClaimGiftFirst()) drivers->Leave->ClaimStoreGiftFirst();
    }
    return drivers;
}

std::unique_ptr<GameWindowDriving> DriveLobby(Engine::EngineInstance& engine, Engine::Desktop::DesktopBackend& backend,
                                              GameLobby& lobby, const GameArguments& parsed) {
    if (!Runtime::BuildModes::DevelopmentBuild::Enabled()) return nullptr;
    lobby.InstallPilots();
    lobby.PilotThroughWindow(backend.Window());
    if (parsed.LobbyPilotSlot) lobby.PilotSinglePlayer(*parsed.LobbyPilotSlot);
    auto drivers = std::make_unique<LobbyDrivers>();
    if (parsed.PanelsPilot) {
        drivers->Panels.emplace(engine, backend.Window(), lobby);
        // The lambda keeps the address of the pilot inside the heap-allocated drivers. Returning
        // the unique_ptr does not move that object, but the address is good only while the drivers
        // live.
        lobby.HoldPilot([panels = &*drivers->Panels] { return panels->LobbyDone(); });
    }
    // Single player is a room of one the controller runs: the store's pilots play it while it is on screen.
    if (lobby.Rooms() != nullptr) {
        GameSinglePlayerPilotOptions pilots;
        pilots.Pilot = parsed.Pilot;
        if (parsed.LobbyPilotLeaveSeconds)
            pilots.LeaveAfterSeconds = *parsed.LobbyPilotLeaveSeconds;  // its first store only
        pilots.ClaimGiftFirst = ClaimGiftFirst();
        // This points into the same drivers object, or is null when no panels pilot was asked for;
        // the panels pilot therefore has to be emplaced before this block.
        pilots.Panels = drivers->Panels ? &*drivers->Panels : nullptr;
        pilots.SpecialEvent = parsed.SpecialEvent;
        auto& singlePlayer = drivers->SinglePlayer.emplace(engine, backend, *lobby.Rooms(), std::move(pilots));
        // The callback captures the emplaced object, not the local reference, so it stays valid
        // after this function returns for as long as SinglePlayer holds that object.
        drivers->SinglePlayerFrames = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation,
                                                               [&singlePlayer] { singlePlayer.Frame(); });
    }
    return drivers;
}

}  // namespace Quorvane::Pellowick::Apps::Game
