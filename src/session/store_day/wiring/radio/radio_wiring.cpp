/*
 * Plays the room's shared radio track on this device and lets the player choose another one. A
 * choice goes from the panel through SelectRadio to the client entry as an intent carrying the
 * replica's revision, and a rejection comes back through OnRadioCommand as a notice. PresentRadio
 * compares the replica's version with the one last presented and updates music, devices and panel.
 * Bind has to run before BindScene, which subscribes to command results only if a client entry is
 * known.
 */
#include "session/store_day/wiring/radio/radio_wiring.hpp"

#include <chrono>
#include <cmath>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "engine/audio/audio_clip.hpp"
#include "features/events/ui/events_ui_templates.hpp"
#include "presentation/audio/audio_manager.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Radio::Client::RadioDevice;
using Features::Radio::Client::RadioPanelView;
using Features::Radio::Shared::RadioWire;

namespace {

// Empty text counts as blank, because the loop finds nothing to refuse.
bool Blank(std::string_view text) {
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v') {
            return false;
        }
    }
    return true;
}

// A device's clip of a track, as the radio objects keep it (an engine audio clip behind an opaque pointer).
std::shared_ptr<Engine::AudioClip> ClipOf(const RadioDevice& device, std::string_view trackId) {
    if (trackId.empty()) {
        return nullptr;
    }
    auto clip = device.FindClip(trackId);
    // The static cast has no runtime check, so the devices must hold nothing but engine audio
    // clips behind that pointer.
    return std::const_pointer_cast<Engine::AudioClip>(std::static_pointer_cast<const Engine::AudioClip>(clip));
}

}  // namespace

// A steady clock does not jump when the system time is changed. Its zero point is arbitrary, so
// only differences between readings mean anything.
double RadioWiring::RadioNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double RadioWiring::MusicStart(double positionSeconds, double clipSeconds) {
    // Written as a negated comparison so that a NaN length is caught too. The finite checks keep
    // fmod from receiving an infinity or NaN.
    if (!(clipSeconds > 0.0) || !std::isfinite(clipSeconds) || !std::isfinite(positionSeconds) ||
        positionSeconds <= 0.0) {
        return 0.0;
    }
    // Wraps the position into the looping clip: 400 seconds into a 180 second clip gives 40.
    return std::fmod(positionSeconds, clipSeconds);
}

// The replica is created from _clock, so _clock must be declared before _replica in the class. An
// empty clock argument falls back to RadioNow.
RadioWiring::RadioWiring(StoreDayContext& session, Clock clock)
    : _session(session),
      _clock(clock ? std::move(clock) : Clock(RadioNow)),
      _replica(Features::Radio::Client::RadioReplica::Create(_clock)) {}

RadioWiring::~RadioWiring() = default;

void RadioWiring::ConfigureAuthority() {
    _authority = std::make_unique<Features::Radio::Server::RadioAuthority>(
        _clock, [](std::string_view playerId) { return !playerId.empty() && !Blank(playerId); });
    _authority->Register(_session.AuthorityServer());
}

void RadioWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(&registry);
}

// Keeps a plain, non-owning pointer, so the composition's client must outlive its use here.
void RadioWiring::Bind(const Runtime::RuntimeComposition& composition) { _clientEntry = composition.Client().get(); }

bool RadioWiring::Ready() const {
    auto* client = _session.Client();
    return client != nullptr && client->IsReady() && _replica->IsReady();
}

// The downcast holds because BindScene stores only an InGameUiRoot in this reference.
Ui::InGameUiRoot* RadioWiring::UiRoot() const { return static_cast<Ui::InGameUiRoot*>(_uiRoot.Get()); }

void RadioWiring::BindScene(StoreDaySceneContext& scene) {
    UnbindScene();
    auto gameplay = scene.GameplayScene();
    auto* root = gameplay.FindLastComponent<Ui::InGameUiRoot>();
    _uiRoot = Engine::ObjectRef<Engine::Component>(root);
    const auto devices = gameplay.FindComponents<RadioDevice>();
    if (root != nullptr && !devices.empty()) {
        // The panel a device opens, on a root whose owner did not register it already.
        try {
            root->AddCatalog(std::make_shared<Ui::UiViewCatalog>(
                "StoreDayRadio",
                std::vector<Ui::UiViewCatalog::Entry>{{Features::Events::UI::RadioPanelTemplate(), false}}));
        } catch (const Foundation::InvalidOperationError&) {
            // The root has the panel's template (this root was bound before, or its owner brings one).
        }
    }
    for (auto* device : devices) {
        device->Bind([this] { return Ready() && UiRoot() != nullptr; }, [this] { return OpenRadio(); });
        _radios.emplace_back(device);
    }
    if (_clientEntry != nullptr) {
        _results = _clientEntry->CommandCompleted().Subscribe(
            [this](const Pellowick::Client::Entry::ClientCommandResultNotification& done) { OnRadioCommand(done); });
    }
}

// Order matters: StopPresentedMusic reads _radioAudio and _radioVersion, so both are reset only
// after it has run.
void RadioWiring::UnbindScene() {
    _results = {};
    for (auto& radio : _radios) {
        if (auto* device = radio.Get()) {
            device->Unbind();
        }
    }
    _radios.clear();
    if (auto* panel = _panel.Get()) {
        // The callback is removed before closing, so the panel no longer holds a pointer to this
        // object.
        panel->Bind(nullptr);
        panel->Close();
    }
    StopPresentedMusic();
    _radioAudio = nullptr;
    _radioClip = nullptr;
    _panel = {};
    _uiRoot = {};
    _audible = false;
    _radioVersion = NothingPresented;
}

bool RadioWiring::OpenRadio() {
    auto* root = UiRoot();
    if (!Ready() || root == nullptr) {
        return false;
    }
    try {
        auto& panel = root->Show<RadioPanelView>();
        panel.Bind([this](const std::string& trackId) { return SelectRadio(trackId); });
        _panel = Engine::ObjectRef(&panel);
    } catch (const Foundation::KeyNotFoundError&) {
        _session.LogWarning("[Radio] The radio panel has no template.");
        return false;
    }
    // Fills the panel at once with the current track.
    PresentRadio();
    return true;
}

bool RadioWiring::SelectRadio(std::string_view trackId) {
    if (_clientEntry == nullptr || !Ready() || !RadioWire::ValidTrack(trackId)) {
        return false;
    }
    const double now = _clock();
    // With a request accepted at 100.0, further ones are refused until 100.0 plus
    // RequestSpacingSeconds; one exactly at that moment passes.
    if (now < _nextRequest) {
        return false;
    }
    Features::Radio::Shared::RadioRequest request{std::string(trackId), _replica->Capture().Revision};
    const Pellowick::Client::Entry::ClientIntent intent{RadioWire::Command, RadioWire::Schema,
                                                        Networking::Protocol::Mapping::RecordJson::Write(request)};
    if (!_clientEntry->TrySubmitIntent(intent)) {
        return false;
    }
    // Set only after the entry has taken the intent, so a failed submission can be retried without
    // waiting.
    _nextRequest = now + RequestSpacingSeconds;
    return true;
}

void RadioWiring::OnRadioCommand(const Pellowick::Client::Entry::ClientCommandResultNotification& done) {
    // The subscription reports other commands too; only a rejected radio command is shown to the
    // player.
    if (done.Command.CommandTypeId != RadioWire::Command ||
        done.Result.Status != Networking::Protocol::CommandResultStatus::Rejected) {
        return;
    }
    if (auto* root = UiRoot()) {
        root->Notify(done.Result.Reason, Ui::UiTipKind::Normal);
    }
}

void RadioWiring::StopPresentedMusic() {
    // Music is stopped only if this wiring has presented a state. Once the version is
    // NothingPresented, repeated calls leave the audio manager alone.
    if (_radioAudio != nullptr && _radioVersion != NothingPresented) {
        _radioAudio->StopMusic(true);
    }
}

void RadioWiring::PresentRadio() {
    auto* root = UiRoot();
    if (_radios.empty() || root == nullptr) {
        return;
    }
    const bool ready = Ready();
    const auto state = _replica->Capture();
    auto* audio = dynamic_cast<Audio::AudioManager*>(root->AudioPlayback());
    if (audio != nullptr && ready) {
        // Playback is touched only when the audio manager or the replica's version changes. If
        // version 7 is already presented, further calls at 7 leave the song running; 8 looks up
        // the clip again and starts or stops it.
        if (audio != _radioAudio || _replica->Version() != _radioVersion) {
            _radioAudio = audio;
            _radioVersion = _replica->Version();
            // Cleared so that the new clip counts as newly audible below, and its start position
            // is worked out afresh.
            _audible = false;
            auto* first = _radios.front().Get();
            _radioClip = first != nullptr ? ClipOf(*first, state.TrackId) : nullptr;
            if (_radioClip) {
                audio->PlayMusic(_radioClip, true, MusicVolume, false);
            } else {
                audio->StopMusic(true);
            }
        }
        // Having asked for the clip is not enough: it must also be what the audio manager reports
        // as its current music.
        const bool audible = _radioClip && audio->CurrentMusic() == _radioClip;
        if (audible && !_audible && _radioClip->Length() > 0.0) {
            // The room's moment in the song, where this device joins it.
            _lastStart = MusicStart(state.PositionSeconds, _radioClip->Length());
        }
        _audible = audible;
    }
    if (!ready) {
        StopPresentedMusic();
        _audible = false;
        // Forgetting the version makes the comparison above fail once the radio is ready again, so
        // the track restarts even if the replica's version did not change in between.
        _radioVersion = NothingPresented;
    }
    // Event-day music plays as an override the session cannot read back yet: the lights and panel assume none.
    const bool eventMusic = false;
    for (auto& radio : _radios) {
        if (auto* device = radio.Get()) {
            // Runs on every call, ready or not, so devices also go dark when the connection drops.
            device->PresentPlayback(ready && _audible && !eventMusic);
        }
    }
    if (auto* panel = _panel.Get(); panel != nullptr && panel->IsOpen()) {
        panel->Present(state.TrackId, ready, eventMusic);
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
