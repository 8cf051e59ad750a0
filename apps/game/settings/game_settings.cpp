/*
 * Carries one settings record to the running window and gets it saved on the way out. Changes
 * arrive in Apply, either as the callback of a service owned here or through a subscription to a
 * shared one; Apply hands them to the engine output and then, through ApplyToPlayer, to camera,
 * look input and player root. Frame repeats that last step, because those targets are fetched
 * through getters and may appear later. The presenter works on the same service through a raw
 * pointer, so it is torn down before the service.
 */
#include "settings/game_settings.hpp"

#include <cmath>
#include <cstdio>

#include "app/profile/player_profile.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/player/input/device_input_settings.hpp"
#include "platform/game_player_id.hpp"
#include "settings/game_privacy_policy.hpp"
#include "hud/game_summary_layout.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// In the HUD's top-right column, under 优惠券's right end (the room players' launcher beside it).
constexpr Engine::Vec2 LauncherSize{130.0F, 60.0F};
constexpr Engine::Vec2 LauncherPosition{-75.0F, -180.0F};

// Rounds to the nearest whole percent where a plain cast would cut off: 0.256 gives 26, not 25.
int Percent(float volume) { return static_cast<int>(std::lround(volume * 100.0f)); }

}  // namespace

// The first match wins: with a directory given, the profile name is not even looked at, so "host"
// with "/elsewhere/p" gives "/elsewhere/p". Only the named-profile branch passes `error` on, and
// an empty path is how its failure shows.
std::filesystem::path GameSettings::DeviceFolder(const std::optional<std::string>& profile,
                                                 const std::filesystem::path& profileDirectory, std::string& error) {
    if (!profileDirectory.empty()) return profileDirectory;
    if (!profile) return GamePlayerIdentity::DefaultProfiles();
    const auto folders = App::Profile::ResolveProfile(*profile, error);
    return folders ? folders->Root : std::filesystem::path();
}

Foundation::Subscription GameSettings::FollowVolumes(Engine::EngineInstance& engine,
                                                    std::function<Settings::LocalSettingsService*()> settings,
                                                    std::function<Audio::AudioManager*()> audio) {
    // The last volumes sent and the output they went to live inside the mutable lambda, so each
    // call of FollowVolumes keeps its own memory. The -1 start values match no volume in the 0 to
    // 1 range, so the first frame with both sides present sends.
    return engine.Frame().Subscribe(
        Engine::FrameSlot::ApplicationPresentation,
        [settings = std::move(settings), audio = std::move(audio), applied = std::array<float, 3>{-1.0F, -1.0F, -1.0F},
         to = static_cast<const void*>(nullptr)]() mutable {
            auto* service = settings ? settings() : nullptr;
            auto* output = audio ? audio() : nullptr;
            // Returning here leaves `applied` and `to` untouched, so a frame without a usable
            // service or output is simply tried again on the next one.
            if (service == nullptr || service->IsDisposed() || output == nullptr || output->IsDisposed()) return;
            const auto current = service->Current();
            const std::array<float, 3> volumes{current.MasterVolume, current.MusicVolume, current.SfxVolume};
            // The output is compared as well as the volumes: a new audio manager at another
            // address gets the volumes even when the numbers have not moved.
            if (volumes == applied && output == to) return;
            output->SetVolumes(volumes[0], volumes[1], volumes[2]);
            applied = volumes;
            to = output;
        });
}

GameSettings::GameSettings(Engine::EngineInstance& engine, Ui::InGameUiRoot& root, Audio::AudioManager* audio,
                           Targets targets, std::shared_ptr<Settings::LocalSettingsService> shared)
    : _engine(engine),
      _root(&root),
      _targets(std::move(targets)),
      _audio(audio),
      _storage(engine.KeyValues()),
      _output(engine.Graphics(), audio) {
    if (shared != nullptr) {
        // One record for the device: what the lobby and this store change is written from the same copy.
        _shared = std::move(shared);
        _using = _shared.get();
        // The subscription covers later changes; the direct Apply after it brings in the record as
        // it already stands.
        _sharedChanged = _using->Changed().Subscribe([this] { Apply(_using->Current()); });
        Apply(_using->Current());
    } else {
        // The callback passes the record as an argument and Apply never reads `_using`, which is
        // still null until this constructor has returned.
        _service = std::make_unique<Settings::LocalSettingsService>(
            &_storage, [this](const Settings::LocalSettingsData& settings) { Apply(settings); }, &engine.Log());
        _using = _service.get();
    }
    Settings::SettingsPresenterCallbacks callbacks;
    // Leaving the room runs the store's departure (the personal progress and the store saved first): back to
    // the lobby, or, without one, the window's close.
    callbacks.ReturnHome = [this, &engine] {
        if (_targets.ReturnHome) {
            _targets.ReturnHome();
        } else {
            engine.App().RequestClose();
        }
        return Foundation::Threading::CompletedTask();
    };
    if (_targets.AnalyticsIdentity) callbacks.AnalyticsIdentity = _targets.AnalyticsIdentity;
    // 退出登录 only where the application signs out (none without Logout); the panel asks each time it is shown.
    callbacks.Logout = _targets.Logout;
    callbacks.CanLogout = _targets.CanLogout;
    callbacks.AudioOutput = _targets.AudioOutput;
    callbacks.OpenPrivacy = GamePrivacyPolicyAction(&root);
    _presenter = std::make_unique<Settings::SettingsPresenter>(&root, _using, true, std::move(callbacks));
    DressLauncher();
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] { Frame(); });
    // A closed window takes the scene: the panel goes first, with the settings saved.
    _quitting = engine.App().Quitting().Subscribe([this] {
        // Frame and change callbacks are cut first, so neither runs against a presenter or service
        // being shut down. The presenter is disposed but not reset, so Presenter() still refers to
        // an object until the destructor.
        _frame = {};
        _sharedChanged = {};
        if (_presenter) {
            _presenter->Dispose();
        }
        if (_service) {
            _service->Dispose();
        } else if (_using != nullptr && !_using->IsDisposed()) {
            // A shared service is only saved, not disposed, since its owner goes on using it.
            _using->Save();
        }
    });
}

GameSettings::~GameSettings() {
    _frame = {};
    _quitting = {};
    _sharedChanged = {};
    // The presenter was given the raw `_using` pointer, so it must go before `_service` is
    // released.
    _presenter.reset();
    if (_service) {
        _service->Dispose();
    } else if (_using != nullptr && !_using->IsDisposed()) {
        _using->Save();
    }
    _service.reset();
    // Lifts the block only if Frame set it; otherwise a player root that outlives this would stay
    // blocked with nobody left to release it.
    if (auto* players = _targets.Players ? _targets.Players() : nullptr; players != nullptr && _blocking) {
        players->SetUiInputBlocked(false);
    }
}

bool GameSettings::PanelOpen() const {
    const auto* panel = _presenter ? _presenter->Panel() : nullptr;
    return panel != nullptr && panel->IsOpen();
}

void GameSettings::DressLauncher() {
    auto* launcher = _presenter->Launcher();
    auto* button = launcher != nullptr ? launcher->Object().GetComponentInChildren<Engine::Button>(true) : nullptr;
    if (button == nullptr) {
        return;
    }
    if (auto* rect = button->Object().GetComponent<Engine::RectTransform>()) {
        rect->SetSizeDelta(LauncherSize);
        rect->SetAnchoredPosition(LauncherPosition);
    }
    if (auto* label = button->Object().FindChild("Label")) {
        if (auto* text = label->GetComponent<Engine::TextLabel>()) {
            text->SetText(LauncherText);
        }
    }
    MakeButtonsReadable(launcher->Object());
}

// Forgetting the three targets makes ApplyToPlayer treat them as new; without that, a changed
// field of view would be skipped for the camera already served. `_reportedCamera` is kept, so
// dragging a slider does not print a terminal line for each step.
void GameSettings::Apply(const Settings::LocalSettingsData& settings) {
    _applied = settings;
    _output.Apply(settings);
    _appliedCamera = nullptr;
    _appliedInput = nullptr;
    _appliedPlayers = nullptr;
    ApplyToPlayer();
}

// Each target is served once per record and address. With a field of view of 80 and no camera yet,
// nothing happens; the frame the camera appears it gets 80, and later frames skip it until Apply
// runs again or another camera comes.
void GameSettings::ApplyToPlayer() {
    if (auto* camera = _targets.Camera ? _targets.Camera() : nullptr; camera != nullptr && camera != _appliedCamera) {
        const bool newCamera = camera != _reportedCamera;
        camera->SetFieldOfView(_applied.FieldOfView);
        _appliedCamera = camera;
        if (newCamera) {
            _reportedCamera = camera;
            // Runs after SetFieldOfView because the report reads the value back from the camera.
            ReportApplied(*camera);
        }
    }
    if (auto* input = _targets.Input ? _targets.Input() : nullptr; input != nullptr && input != _appliedInput) {
        Features::Player::Client::ApplyDeviceInputSettings(_applied, *input, nullptr);
        _appliedInput = input;
    }
    if (auto* players = _targets.Players ? _targets.Players() : nullptr;
        players != nullptr && players != _appliedPlayers) {
        players->SetDisplayDistanceTier(_applied.DisplayDistance);
        _appliedPlayers = players;
    }
}

void GameSettings::ReportApplied(const Engine::Camera& camera) const {
    std::printf("pellowick-game: settings applied: field of view %.0f, %d frames a second, volumes %d%% %d%% %d%%\n",
                static_cast<double>(camera.FieldOfView()), _engine.Graphics().TargetFrameRate(),
                Percent(_audio != nullptr ? _audio->MasterVolume() : _applied.MasterVolume),
                Percent(_audio != nullptr ? _audio->MusicVolume() : _applied.MusicVolume),
                Percent(_audio != nullptr ? _audio->SfxVolume() : _applied.SfxVolume));
    std::fflush(stdout);
}

void GameSettings::Frame() {
    if (_service) {
        _service->Tick(_engine.Time().UnscaledDeltaTime());  // a shared one is its owner's to tick
    }
    ApplyToPlayer();
    // The panel (a view blocking gameplay) holds the player still; so does any other such view.
    auto* root = _root.Get();
    auto* players = _targets.Players ? _targets.Players() : nullptr;
    const bool blocking = root != nullptr && root->IsGameplayInputBlocked();
    // Only changes are sent, and `_blocking` moves only when a player root received them. If a
    // view blocks before the player exists, the difference stays pending and the block is sent
    // once the root appears.
    if (players != nullptr && blocking != _blocking) {
        players->SetUiInputBlocked(blocking);
        _blocking = blocking;
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
