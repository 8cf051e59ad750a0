#pragma once

// The store's shared radio. On the host the radio authority (command 750, snapshot section 752; not saved: a
// store always starts on the starting track), used by every player with a non-blank id. Every device registers
// the radio replica, binds the scene's radio devices and the command results, opens the panel from a device,
// sends a song choice against the replicated revision (at most one every 0.3 s, invalid tracks refused locally)
// and, every HUD frame, plays the replicated track as the UI root's looping music at 0.45, seeking to the room's
// position the moment the clip first plays, and lights the devices while it plays. A rejection from the host
// ("队友已切歌，请重新选择" when a teammate switched first) shows as a tip. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/client/entry/client_entry.hpp"
#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "features/events/client/radio_replica.hpp"
#include "features/events/server/radio_authority.hpp"
#include "features/events/ui/radio_panel_view.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Engine {
class AudioClip;
}

namespace Quorvane::Pellowick::Audio {
class AudioManager;
}

namespace Quorvane::Pellowick::Ui {
class InGameUiRoot;
}

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class RadioWiring final : public IStoreDayFeatureWiring {
public:
    using Clock = std::function<double()>;  // monotonic seconds

    static constexpr double RequestSpacingSeconds = 0.3;
    static constexpr float MusicVolume = 0.45f;
    static constexpr std::uint32_t NothingPresented = 0xFFFFFFFFu;

    // The radio clock: a monotonic timestamp in seconds.
    static double RadioNow();
    // Where a device joining a song starts it: the room's position within the looping clip; 0 for a clip without
    // length or a position that is not finite.
    static double MusicStart(double positionSeconds, double clipSeconds);

    explicit RadioWiring(StoreDayContext& session, Clock clock = RadioNow);
    ~RadioWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Radio; }
    void ConfigureAuthority() override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    void Bind(const Runtime::RuntimeComposition& composition) override;
    void BindScene(StoreDaySceneContext& scene) override;
    void UnbindScene() override;
    void TickPresentation(double) override { PresentRadio(); }

    // A radio device's interaction: shows the panel while the client and the replica are ready and a UI root exists.
    bool OpenRadio();
    // A track (or "" for off) against the replicated revision; false when it was not sent.
    bool SelectRadio(std::string_view trackId);
    void PresentRadio();

    const std::shared_ptr<Features::Radio::Client::RadioReplica>& Replica() const noexcept { return _replica; }
    // Host only; null on a guest.
    Features::Radio::Server::RadioAuthority* Authority() const noexcept { return _authority.get(); }
    std::size_t DeviceCount() const noexcept { return _radios.size(); }
    bool Audible() const noexcept { return _audible; }
    // Where the music was last started, in seconds into the clip; none before it first played.
    std::optional<double> LastStart() const noexcept { return _lastStart; }

private:
    bool Ready() const;
    void OnRadioCommand(const Pellowick::Client::Entry::ClientCommandResultNotification& done);
    void StopPresentedMusic();
    Ui::InGameUiRoot* UiRoot() const;

    StoreDayContext& _session;
    Clock _clock;
    std::shared_ptr<Features::Radio::Client::RadioReplica> _replica;
    // Kept until the wiring is destroyed: the server's handlers refer to it.
    std::unique_ptr<Features::Radio::Server::RadioAuthority> _authority;
    Pellowick::Client::Entry::ClientEntry* _clientEntry = nullptr;
    Foundation::Subscription _results;

    std::vector<Engine::ObjectRef<Features::Radio::Client::RadioDevice>> _radios;
    Engine::ObjectRef<Features::Radio::Client::RadioPanelView> _panel;
    Engine::ObjectRef<Engine::Component> _uiRoot;  // an InGameUiRoot
    Audio::AudioManager* _radioAudio = nullptr;
    std::shared_ptr<Engine::AudioClip> _radioClip;
    std::uint32_t _radioVersion = NothingPresented;
    bool _audible = false;
    double _nextRequest = 0.0;
    std::optional<double> _lastStart;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
