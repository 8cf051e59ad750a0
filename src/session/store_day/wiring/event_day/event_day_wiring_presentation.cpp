// Special event days as every device shows them: tips over the counters, the seasonal look and the event music.

#include "engine/core/engine_instance.hpp"
#include "engine/core/frame_loop.hpp"
#include "engine/render/camera.hpp"
#include "features/checkout/scene/checkout_world_presentation.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/wiring/event_day/event_day_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::SpecialEvents::Shared::SpecialEventPhase;
using Features::SpecialEvents::Shared::SpecialEventWire;
using Features::StoreDay::Shared::StoreDaySnapshotDto;

// Returns the first atmosphere effect that also carries its data; one of that kind without data is
// skipped. The pointer refers into the given rule, so it is valid only as long as that rule.
const DataTables::SpecialEventEffectData* AtmosphereEffect(const std::optional<DataTables::SpecialEventRuleData>& rule) {
    if (!rule) {
        return nullptr;
    }
    for (const auto& effect : rule->Effects) {
        if (effect.Kind == SpecialEventWire::AtmosphereKind && effect.Atmosphere) {
            return &effect;
        }
    }
    return nullptr;
}

}  // namespace


void SpecialEventsWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(&registry);
    // What the other features read of the mirrored event (the GM panel's status line and guards).
    _session.Services().MirroredSpecialEvent = [replica = std::weak_ptr(_replica)]() -> std::optional<State> {
        const auto mirrored = replica.lock();
        return mirrored ? std::optional(mirrored->Capture()) : std::nullopt;
    };
}

void SpecialEventsWiring::BindScene(StoreDaySceneContext& context) {
    // Lets go of an earlier binding first, so its music override and looks are undone on the old
    // scene's objects before the members point at the new ones.
    UnbindScene();
    auto scene = context.GameplayScene();
    _scene = scene;
    _bound = true;
    // Either reference may come back empty; PresentMusic and PresentLooks search again when they
    // need one.
    _uiRoot = Engine::ObjectRef(scene.FindLastComponent<Ui::InGameUiRoot>());
    _lighting = Engine::ObjectRef(scene.FindLastComponent<Features::StoreDay::Client::StoreDayLighting>());
    auto* player = scene.FindLastComponent<Features::Player::Client::PlayerFeatureRoot>();
    _presentation.Present(player, context.EngineInstance(), [this](float seconds) { PresentSpecialEvents(seconds); });
}

void SpecialEventsWiring::UnbindScene() {
    // Stops the frames before anything is put back, and does so even when no scene is bound.
    _presentation.Reset();
    if (!_bound) {
        return;
    }
    _replica->ClearTips();
    // Looks and music have to be restored while _lighting, _scene and _music are still set;
    // clearing those first would leave nothing to restore them on.
    PresentLooks(std::string(), std::nullopt);
    ClearMusic();
    _lookKey.clear();
    // A built quote key contains slashes and is never empty, so the first frame after the next
    // bind refreshes the quote.
    _lastQuoteKey.clear();
    _uiRoot = {};
    _lighting = {};
    _scene = {};
    _bound = false;
}

void SpecialEventsWiring::PresentSpecialEvents(double) {
    auto* client = _session.Client();
    const bool ready = client != nullptr && client->IsReady();
    // Runs on every frame, ready or not, because it also empties the queue of tips.
    PresentTips(ready);

    const auto state = _replica->Capture();
    // A device that is not ready gets no effect, hence an empty key, and falls back to the
    // ordinary look and music below. The pointer refers into state, which must stay in scope until
    // the last use.
    const auto* effect = ready && state.Phase == SpecialEventPhase::Active ? AtmosphereEffect(state.Rules) : nullptr;
    const std::string key = effect != nullptr ? state.RunId + "/" + effect->EffectId : std::string();
    _lookKey = key;

    const auto& day = _session.Replica();
    const auto snapshot = day ? day->Capture() : StoreDaySnapshotDto{};
    // Joins everything that can move a quote: run r7 in phase 1 with a forecast for day 4 and
    // store phase 2 gives "r7/1/4/2". Without a forecast the third part is empty.
    const std::string quoteKey = state.RunId + "/" + std::to_string(static_cast<int>(state.Phase)) + "/" +
                                 (state.Forecast ? std::to_string(state.Forecast->Day) : std::string()) + "/" +
                                 std::to_string(static_cast<int>(snapshot.Phase));
    if (quoteKey != _lastQuoteKey) {
        // Stored whether or not a callback is set, so a callback set later is first called at the
        // next change.
        _lastQuoteKey = quoteKey;
        if (RefreshPurchaseQuote) {
            RefreshPurchaseQuote();
        }
    }
    WriteSpecialForecastText(state.Forecast, _forecastLine);
    _forecastEventId = state.Forecast && state.Forecast->Rules ? state.Forecast->Rules->EventId : std::string();

    PresentLooks(key, effect != nullptr ? effect->Atmosphere : std::nullopt);
    PresentMusic(key);
}

void SpecialEventsWiring::PresentTips(bool ready) {
    // Drained before the checks, so old tips do not pile up and appear together once the device is
    // ready.
    auto tips = _replica->DrainTips();
    if (tips.empty() || !ready || !_scene.IsValid()) {
        return;  // tips nobody is there to see are dropped
    }
    // The camera and the counters are looked up only when there is a tip to show, which spares
    // ordinary frames the search.
    auto* camera = _scene.FindLastComponent<Engine::Camera>();
    if (camera == nullptr) {
        return;
    }
    const auto* eye = &camera->GetTransform();
    const auto counters = _scene.FindComponents<Features::Customers::Client::CheckoutWorldPresentation>();
    for (const auto& tip : tips) {
        for (auto* counter : counters) {
            if (!counter->IsBound() || counter->StationId() != tip.StationId) {
                continue;
            }
            // The limit is inclusive: a counter at exactly 12 m shows the tip, one at 12.5 m does
            // not.
            if (glm::length(counter->ScanFocusPosition() - eye->Position()) <= TipViewMeters) {
                counter->ShowTip(tip.Cents, eye);
            }
            // The first bound counter with the station id settles the tip, even when it was too
            // far away to show it.
            break;
        }
    }
}

// Sums up all that the look depends on. The ordinary look is "|14|0|0|18"; key r7/e1 with hours 10
// and 17, 30 percent pumpkins and 20 percent ghosts gives "r7/e1|10|30|20|17".
std::string SpecialEventsWiring::LookOf(const std::string& key, const std::optional<Atmosphere>& atmosphere) {
    return key + "|" + std::to_string(atmosphere ? atmosphere->CustomerStartHour : OrdinaryCustomerHour) + "|" +
           std::to_string(atmosphere ? atmosphere->PumpkinPercent : 0) + "|" +
           std::to_string(atmosphere ? atmosphere->GhostPercent : 0) + "|" +
           std::to_string(atmosphere ? atmosphere->StreetStartHour : OrdinaryStreetHour);
}

void SpecialEventsWiring::PresentLooks(const std::string& key, const std::optional<Atmosphere>& atmosphere) {
    // LookOf uses the same fallbacks as the calls below. A new value passed to customers or street
    // must be added there too, or a change in it alone would go unnoticed.
    auto look = LookOf(key, atmosphere);
    if (look == _appliedLook) {
        return;  // the look is given once as it changes, not every frame
    }
    _appliedLook = std::move(look);
    if (auto* customers = _session.CustomerPresentation()) {
        customers->SetSeasonalEvent(key, atmosphere ? atmosphere->CustomerStartHour : OrdinaryCustomerHour,
                                    atmosphere ? atmosphere->PumpkinPercent : 0,
                                    atmosphere ? atmosphere->GhostPercent : 0);
    }
    if (!_lighting && _scene.IsValid()) {
        // A window may add its day lighting after the scene was bound.
        _lighting = Engine::ObjectRef(_scene.FindLastComponent<Features::StoreDay::Client::StoreDayLighting>());
    }
    if (auto* lighting = _lighting.Get()) {
        lighting->SetSeasonalEvent(
            key, static_cast<float>(atmosphere ? atmosphere->StreetStartHour : OrdinaryStreetHour));
    }
}

void SpecialEventsWiring::PresentMusic(const std::string& key) {
    // Searches only when the key changes, so a scene without a UI root is not searched on every
    // frame.
    if (!_uiRoot && key != _musicOwner && _scene.IsValid()) {
        _uiRoot = Engine::ObjectRef(_scene.FindLastComponent<Ui::InGameUiRoot>());
    }
    auto* root = _uiRoot.Get();
    // Null when there is no UI root or its playback cannot override music; the key is still
    // remembered then.
    auto* control = root != nullptr ? dynamic_cast<Audio::IMusicOverrideControl*>(root->AudioPlayback()) : nullptr;
    // Both are compared, so a new event and a new playback each lead to a fresh override, while an
    // unchanged pair does not restart the music.
    if (control == _music && key == _musicOwner) {
        return;
    }
    // The old override is cleared under its own key, so this has to come before the two members
    // are overwritten.
    ClearMusic();
    _music = control;
    _musicOwner = key;
    // An empty key means no event: the override was just cleared and none is set.
    if (_music != nullptr && !_musicOwner.empty()) {
        _music->SetMusicOverride(_musicOwner, MusicCue, MusicFadeSeconds);
    }
}

void SpecialEventsWiring::ClearMusic() {
    if (_music != nullptr && !_musicOwner.empty()) {
        _music->ClearMusicOverride(_musicOwner, MusicFadeSeconds);
    }
    // Resetting both members makes a second call do nothing.
    _music = nullptr;
    _musicOwner.clear();
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
