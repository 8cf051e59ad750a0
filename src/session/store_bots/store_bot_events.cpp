// The bot driver's special events: what every device reports of them, and the development start the host's
// player sends when the day it plays brings none.

#include "core/crypto/random.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/events/shared/event_day_records.hpp"
#include "session/store_bots/store_bot_driver.hpp"
#include "session/store_bots/store_bot_lines.hpp"
#include "session/store_day/wiring/event_day/event_day_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreBots {

using namespace DriverLines;
using Features::SpecialEvents::Shared::SpecialEventPhase;
using Features::SpecialEvents::Shared::SpecialEventWire;
using Features::StoreDay::Shared::StoreDayPhase;

void StoreBotDriver::ReportSpecialEvent() {
    // Read in place every frame: saying a line changes no replica.
    const auto& event = _device.Store()->SpecialEvents().Replica()->State();
    const bool running = event.Phase == SpecialEventPhase::Active;
    if (running && event.RunId != _eventRun) {
        _eventRun = event.RunId;
        Say(_options.PlayerId + " special event " + event.EventId + " (" + event.RunId + ") on day " +
            std::to_string(event.Day));
    } else if (!running && event.Phase == SpecialEventPhase::Idle && !_eventRun.empty()) {
        Say(_options.PlayerId + " special event " + _eventRun + " ended, tips " + Money(event.TipCents));
        _eventRun.clear();
    }
}

void StoreBotDriver::StartSpecialEvent() {
    const auto day = _device.Store()->Replica()->Capture();
    const auto event = _device.Store()->SpecialEvents().Replica()->Capture();
    if (event.Phase != SpecialEventPhase::Idle) {
        _eventDay = event.Day;  // the day brought one (or ours runs)
        return;
    }
    if (day.Phase != StoreDayPhase::Open || _eventDay == day.DayNumber || PastTheRun(day.DayNumber) ||
        _now < _nextEventAt) {
        return;
    }
    // Refused while other plans are being committed: tried again a little later under a new request.
    _nextEventAt = _now + RetrySeconds;
    const auto payload = Networking::Protocol::Mapping::RecordJson::Write(
        Features::SpecialEvents::Shared::StartSpecialEventRequest{Crypto::NewRandomHexId128(), _options.SpecialEvent});
    if (_composition->Client()->TrySubmitIntent(Pellowick::Client::Entry::ClientIntent{SpecialEventWire::Start,
                                                                                        SpecialEventWire::Schema,
                                                                                        payload})) {
        Say(_options.PlayerId + " events: starting " + _options.SpecialEvent + " on day " +
            std::to_string(day.DayNumber));
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreBots
