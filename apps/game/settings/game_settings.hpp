#pragma once

// The device settings in the game window. The settings service keeps them in
// the engine's key-value store and applies every change to the running window at
// once: the field of view to the local player's camera, the mouse sensitivity
// and inverted look to its input, the display distance to the player root's
// culling, the volumes to the application's audio, quality and frame rate to the
// engine. The settings launcher ("设置", on the HUD beside its buttons) opens the
// settings panel through the presenter; Escape backs out of it (a pending
// confirmation first, then the panel), and leaving the panel, by Escape or its
// close button, gives the mouse back to the world (GamePointer). While the panel
// is up the player neither walks nor looks. "返回大厅" (asked "返回大厅？" first)
// leaves the room through the store's departure: back to the lobby, or the quit
// as the close button does (Targets::ReturnHome); "退出登录" (asked "退出登录？" first, shown while the
// application offers it) signs out (Targets::Logout). Changes are saved half a second after
// the last one, when the panel closes and when the window quits or lets go of this (whatever
// ended it: the close button, a signal, the frame limit, leaving the room), into the engine's
// key-value store in the profile's folder (DeviceFolder), so the next run starts with them.
// Main thread only.

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/render/camera.hpp"
#include "features/player/input/input_system_player_input_source.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "presentation/audio/audio_manager.hpp"
#include "presentation/settings/engine_settings_output.hpp"
#include "presentation/settings/local_settings_service.hpp"
#include "presentation/settings/local_settings_storage.hpp"
#include "presentation/settings/settings_presenter.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameSettings {
public:
    // What the settings reach in the window; each getter may answer null (the player not in the store yet).
    struct Targets {
        std::function<Features::Player::Client::PlayerFeatureRoot*()> Players;
        std::function<Engine::Camera*()> Camera;
        std::function<Features::Player::Client::InputSystemPlayerInputSource*()> Input;
        // The panel's 返回大厅, once confirmed: the store's departure, then the lobby (or the quit on a store started
        // by itself). Unset: the window closes as its close button does (the same departure, then the quit).
        std::function<void()> ReturnHome;
        // The analytics user id the panel's 复制统计标识 copies; unset or empty: the button is not offered.
        std::function<std::string()> AnalyticsIdentity;
        // The panel's 退出登录, once confirmed: the application's sign-out (in a store the store's departure
        // first, then the lobby's landing page, signed out). Unset: the button is not offered.
        std::function<Foundation::Threading::Task<void>()> Logout;
        // Whether the application offers signing out now (the button shows only then); unset: it does while
        // Logout is set.
        std::function<bool()> CanLogout;
        // Whether the window's audio output plays (a device opened); false: the volume sliders are locked and say
        // why. Unset: the audio given is taken as heard.
        std::function<bool()> AudioOutput;
    };

    static constexpr std::string_view LauncherText = "设置";

    // The folder the window gives the engine for what outlives the process (its key-value store, and with it these
    // settings): `profileDirectory` (--pwk-profile-dir=) when given; else the folder of profile `profile`
    // (--pwk-profile=, or the profile the lobby and the development windows play when none is named); else, for a
    // store started without a profile, GamePlayerIdentity::DefaultProfiles. So two profiles never share the file.
    // Empty with `error` when the profile has no folder (an invalid name, no home folder).
    // Each frame, the volumes of the service `settings` gives (the lobby's, whose output holds no audio) reach
    // the audio `audio` gives when they changed, so the volumes of an earlier run come back with the lobby's music.
    // Either getter may answer null (nothing then); a disposed service or audio is left alone.
    static Foundation::Subscription FollowVolumes(Engine::EngineInstance& engine,
                                                  std::function<Settings::LocalSettingsService*()> settings,
                                                  std::function<Audio::AudioManager*()> audio);

    static std::filesystem::path DeviceFolder(const std::optional<std::string>& profile,
                                              const std::filesystem::path& profileDirectory, std::string& error);

    // `root` must be initialised with the settings catalog (the store scene's UI binding is, GameHud::Catalogs) and
    // bound with the application audio; `audio` may be null (no volumes then).
    // Shows the launcher on `root`. The engine, root and audio outlive this. `shared`: the application's settings
    // service (the lobby's), which its owner ticks and keeps, applied here as it changes; null: a service of this
    // window's own over the engine's key-value store.
    GameSettings(Engine::EngineInstance& engine, Ui::InGameUiRoot& root, Audio::AudioManager* audio, Targets targets,
                 std::shared_ptr<Settings::LocalSettingsService> shared = nullptr);
    GameSettings(const GameSettings&) = delete;
    GameSettings& operator=(const GameSettings&) = delete;
    // Saves pending changes (a shared service's too) and lets go of the panel, the launcher and the Escape action.
    ~GameSettings();

    Settings::SettingsPresenter& Presenter() const { return *_presenter; }
    Settings::LocalSettingsService& Service() const { return *_using; }
    bool PanelOpen() const;

private:
    void Frame();
    void Apply(const Settings::LocalSettingsData& settings);
    // The settings the engine's output does not reach: camera, look, culling; again whenever a target changes.
    void ApplyToPlayer();
    void DressLauncher();
    // One terminal line with what the window now runs with, read back from the camera, the engine and the audio.
    void ReportApplied(const Engine::Camera& camera) const;

    Engine::EngineInstance& _engine;
    Engine::ObjectRef<Ui::InGameUiRoot> _root;
    Targets _targets;
    Audio::AudioManager* _audio;
    Settings::KeyValueSettingsStorage _storage;
    Settings::EngineSettingsOutput _output;
    std::unique_ptr<Settings::LocalSettingsService> _service;  // this window's own; null with a shared one
    std::shared_ptr<Settings::LocalSettingsService> _shared;
    Settings::LocalSettingsService* _using = nullptr;  // the one in use
    Foundation::Subscription _sharedChanged;
    std::unique_ptr<Settings::SettingsPresenter> _presenter;
    Settings::LocalSettingsData _applied;
    // What the settings were last given to, so a player coming (or coming back) later gets them too.
    const void* _appliedCamera = nullptr;
    const void* _appliedInput = nullptr;
    const void* _appliedPlayers = nullptr;
    const void* _reportedCamera = nullptr;  // the camera ReportApplied last spoke of
    bool _blocking = false;
    Foundation::Subscription _frame;
    Foundation::Subscription _quitting;
};

}  // namespace Quorvane::Pellowick::Apps::Game
