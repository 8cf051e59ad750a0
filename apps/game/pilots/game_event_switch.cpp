/*
 * Polls the host's store once per presentation frame and submits a start request for one
 * configured special event until the replica shows that event active. Submitting and confirming
 * are separate: a request changes no state here, and only a later replica capture ends the
 * polling.
 */
#include "pilots/game_event_switch.hpp"

#include <cstdio>

#include "core/crypto/random.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/compositions/runtime_composition.hpp"
#include "features/events/shared/event_day_records.hpp"
#include "session/store_day/wiring/event_day/event_day_wiring.hpp"

namespace Quorvane::Pellowick::Apps::Game {

using Features::SpecialEvents::Shared::SpecialEventPhase;
using Features::SpecialEvents::Shared::SpecialEventWire;

GameEventSwitch::GameEventSwitch(Engine::EngineInstance& engine, GamePilotStore store, std::string eventId)
    : _engine(engine), _store(store), _eventId(std::move(eventId)) {
    // The callback captures this, so the object must stay at one address while subscribed.
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] { OnFrame(); });
}

void GameEventSwitch::OnFrame() {
    const auto* device = _store.Device();
    // The order matters: device is tested for null before it is dereferenced.
    if (_started || !_store.IsHost() || device == nullptr || device->Store() == nullptr || !device->Composition()) {
        return;
    }
    const auto event = device->Store()->SpecialEvents().Replica()->Capture();
    if (event.Phase == SpecialEventPhase::Active && event.EventId == _eventId) {
        _started = true;
        std::printf("pellowick-game: special event %s (%s) runs on day %d\n", event.EventId.c_str(),
                    event.RunId.c_str(), static_cast<int>(event.Day));
        std::fflush(stdout);
        _frame = {};
        return;
    }
    const double now = _engine.Time().RealtimeSinceStartup();
    // A different event that is active also blocks submitting, but polling goes on until the phase
    // is Idle again. With a try at 12.0 s, the next comes no earlier than 13.0 s.
    if (event.Phase != SpecialEventPhase::Idle || now < _nextTryAt ||
        device->Store()->Replica()->Capture().Phase != Features::StoreDay::Shared::StoreDayPhase::Open) {
        return;
    }
    // Refused while other plans are being committed: asked again a little later under a new request.
    _nextTryAt = now + RetrySeconds;
    const auto payload = Networking::Protocol::Mapping::RecordJson::Write(
        Features::SpecialEvents::Shared::StartSpecialEventRequest{Crypto::NewRandomHexId128(), _eventId});
    device->Composition()->Client()->TrySubmitIntent(
        Client::Entry::ClientIntent{SpecialEventWire::Start, SpecialEventWire::Schema, payload});
}

}  // namespace Quorvane::Pellowick::Apps::Game
