/*
 * Moves advert-gap events into a journal through a submit callback that may refuse them. Record
 * tries a local event at once, queues or folds it on refusal, and then polls; Tick, spaced a
 * second apart unless a poll forces it, drains the local queue and then the two streams. Progress
 * within a stream's batch is remembered, so a refused or failed pass resumes at the first event
 * not yet accepted, and the batch is acknowledged after its last one. Dispose makes a final drain
 * before it releases the source.
 */
#include "features/rewarded_ads/integration/ad_gap_telemetry_pump.hpp"

#include <algorithm>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {

namespace {

using Shared::AdGapEvent;
using Shared::AdGapTelemetryFields;
using Shared::AnalyticsFields;
using Shared::AnalyticsValue;

// The result points into `fields`, so it holds only while that container is unchanged; null means
// the name is absent.
const AnalyticsValue* Field(const AnalyticsFields& fields, const std::string& name) {
    const auto found = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == name; });
    return found == fields.end() ? nullptr : &found->second;
}

// Decides which queued events may be folded together: all five labels must be present in both and
// equal. A missing label counts as a difference.
bool SameClass(const AnalyticsFields& a, const AnalyticsFields& b) {
    for (const auto* name : {"ad_gap_phase", "ad_gap_release_reason", "ad_gap_download_state", "ad_gap_failure_reason",
                             "ad_gap_duration_known"}) {
        const auto* x = Field(a, name);
        const auto* y = Field(b, name);
        if (!x || !y || *x != *y) {
            return false;
        }
    }
    return true;
}

// The gate for locally recorded events. A late result must describe exactly one settlement, and
// its reason must agree with the rejected requests: "claimed" goes with 0 and "guest_notice" with
// 1, so "claimed" with 1 is refused.
bool Accepted(const AdGapEvent& e) {
    if (e.downloadState != "not_applicable" || !e.durationKnown) {
        return false;
    }
    if (e.event == "ad-prepare-no-native-snapshot") {
        return e.phase == "finished" && e.releaseReason == "none";
    }
    const bool phase = e.phase == "startup" || e.phase == "foreground" || e.phase == "notification" || e.phase == "poll";
    return e.event == "ad-late-result" && phase && e.count == 1 && e.failureReason == "none" &&
           ((e.releaseReason == "claimed" && e.rejectedRequests == 0) ||
            (e.releaseReason == "guest_notice" && e.rejectedRequests == 1));
}

}  // namespace

AdGapTelemetryPump::AdGapTelemetryPump(std::unique_ptr<IAdGapEventSource> source, Submit submit,
                                       std::function<double()> clock, std::function<std::int64_t()> utc,
                                       std::optional<Shared::AdRuntimeEnvironment> fallback,
                                       std::function<void(const std::string&)> warn)
    : _source(std::move(source)), _submit(std::move(submit)), _clock(std::move(clock)), _utc(std::move(utc)),
      _fallback(fallback.value_or(Shared::AdRuntimeEnvironment{})), _warn(std::move(warn)) {
    // The parameters have been moved from by now, so the members are tested.
    if (!_source) throw Foundation::ArgumentNullError("source");
    if (!_submit) throw Foundation::ArgumentNullError("submit");
    if (!_clock) throw Foundation::ArgumentNullError("clock");
    if (!_utc) throw Foundation::ArgumentNullError("utc");
}

AdGapTelemetryPump::~AdGapTelemetryPump() {
    try {
        Dispose();
    } catch (...) {
    }
}

void AdGapTelemetryPump::Warn(const std::string& reason) const {
    if (_warn) {
        _warn(reason);
    }
}

Shared::AdRuntimeEnvironment AdGapTelemetryPump::Environment() {
    // The first successful read is kept for the pump's lifetime. A failed one is not, so the next
    // call tries again and the fallback serves meanwhile; after Dispose there is no source to ask.
    if (!_environment && _source) {
        try {
            _environment = _source->ReadEnvironment();
        } catch (const std::exception&) {
            Warn("environment-unavailable");
        }
    }
    return _environment.value_or(_fallback);
}

void AdGapTelemetryPump::Record(const AdGapEvent& event) {
    if (_disposed) {
        Warn("local-event-after-dispose");
        return;
    }
    if (!Accepted(event)) {
        throw Foundation::ArgumentError(
            "Managed ad telemetry accepts measured prepare completion or late reward settlement only", "event");
    }
    const auto environment = Environment();
    // Accepted lets two event names through, and the dereference relies on EventName knowing both.
    // The id and time are fixed here, so later attempts from the queue repeat them.
    LocalEvent local{"ad-gap:local:" + Crypto::NewRandomHexId128(), *AdGapTelemetryFields::EventName(event.event),
                     AdGapTelemetryFields::Build(&event, &environment), _utc()};
    // Tried ahead of events already queued, so the journal may receive local events out of order;
    // each carries its own time.
    if (!SubmitLocal(local)) {
        // Folding keeps repeated refusals of one kind from growing the queue. The queued event
        // keeps its id and time.
        const auto same = std::find_if(_local.begin(), _local.end(), [&](const LocalEvent& queued) {
            return queued.Name == local.Name && SameClass(queued.Fields, local.Fields);
        });
        if (same != _local.end()) {
            for (auto& [name, value] : same->Fields) {
                const auto* add = Field(local.Fields, name);
                if (!add || !std::holds_alternative<std::int64_t>(value)) {
                    continue;
                }
                auto& into = std::get<std::int64_t>(value);
                const auto other = std::get<std::int64_t>(*add);
                // The total takes the larger value while counts and durations add up: durations of
                // 40 and 60 become 100, totals of 40 and 60 become 60. Other integers stay as
                // first queued.
                if (name == "ad_gap_total_duration_ms") {
                    into = std::max(into, other);
                } else if (name == "ad_gap_count" || name == "ad_gap_rejected_requests" || name == "ad_gap_duration_ms") {
                    into += other;
                }
            }
            Warn("local-events-coalesced-after-journal-rejection");
        } else {
            _local.push_back(std::move(local));
            Warn("journal-rejected-local-event");
        }
    }
    // Runs after a refusal too, so the queue gets another attempt straight away.
    PollNow();
}

void AdGapTelemetryPump::PollNow() {
    if (!_disposed) {
        _nextPoll = 0.0;
        Tick();
    }
}

void AdGapTelemetryPump::Tick() {
    if (_disposed || _clock() < _nextPoll) {
        return;
    }
    // Counted from the current reading, not from the previous slot, so a late tick is not followed
    // by catch-up passes.
    _nextPoll = _clock() + 1.0;
    DrainLocal();
    DrainStream("surface");
    DrainStream("child");
}

bool AdGapTelemetryPump::SubmitLocal(const LocalEvent& event) {
    try {
        return _submit(event.Name, event.Id, event.Utc, event.Fields);
    } catch (const std::exception&) {
        // An exception counts as a refusal, so the event stays queued.
        Warn("journal-submit-exception");
        return false;
    }
}

void AdGapTelemetryPump::DrainLocal() {
    // Stops at the first refusal, which keeps the queue's order, and removes an event only once it
    // was accepted.
    while (!_local.empty() && SubmitLocal(_local.front())) {
        _local.erase(_local.begin());
    }
}

// Counts passes per stream against the batch id; another id starts again from 0. With a limit of
// 3, the first two passes only warn and the third acknowledges the batch. If that acknowledgement
// is refused the count stays, so the next pass tries it again.
bool AdGapTelemetryPump::Hold(const std::string& stream, const std::string& batchId, const char* reason) {
    auto& held = _held[stream];
    if (held.Id != batchId) {
        held = {batchId, 0};
    }
    Warn(reason);
    if (++held.Passes < HeldPassesBeforeDrop) {
        return false;
    }
    if (_source->Acknowledge(stream, batchId)) {
        Warn("invalid-native-batch-dropped");
        // `held` refers to this map entry and must not be used after the erase.
        _held.erase(stream);
        _progress.erase(stream);
    }
    return true;
}

void AdGapTelemetryPump::DrainStream(const std::string& stream) {
    try {
        const auto batch = _source->ReadPending(stream);
        if (!batch || batch->events.empty()) {
            return;
        }
        // Checked before any event is submitted, so an oversized batch sends nothing.
        if (batch->batchId.empty() || batch->batchId.size() > MaximumBatchIdLength ||
            batch->events.size() > MaximumBatchEvents) {
            Hold(stream, batch->batchId, "invalid-native-batch-held");
            return;
        }
        auto& progress = _progress[stream];
        if (progress.Id != batch->batchId) {
            // The time is chosen once per batch, so retried events repeat it even when it came
            // from _utc() because the batch had no positive creation time.
            progress = {batch->batchId, 0, batch->createdUtcMs >= 1 ? batch->createdUtcMs : _utc()};
        }
        const auto environment = Environment();
        for (auto i = static_cast<std::size_t>(progress.Accepted); i < batch->events.size(); ++i) {
            const auto& event = batch->events[i];
            const auto name = AdGapTelemetryFields::EventName(event.event);
            bool valid = name.has_value();
            AnalyticsFields fields;
            if (valid) {
                try {
                    fields = AdGapTelemetryFields::Build(&event, &environment);
                } catch (const Foundation::ArgumentError&) {
                    valid = false;
                }
            }
            // Events before this one have already been submitted. This one and those after it are
            // not, and they go with the batch if Hold drops it.
            if (!valid) {
                Hold(stream, batch->batchId, "invalid-native-event-held");
                return;
            }
            // Built from stream, batch and index, so an event has the same id on each attempt.
            const auto id = "ad-gap:" + stream + ":" + batch->batchId + ":" + std::to_string(i);
            if (!_submit(*name, id, progress.Utc, fields)) {
                Warn("journal-rejected-native-batch");
                return;
            }
            // Counted only after acceptance; if _submit throws, the next pass starts at this same
            // event.
            ++progress.Accepted;
        }
        if (_source->Acknowledge(stream, batch->batchId)) {
            _progress.erase(stream);
            _held.erase(stream);
        } else {
            // Progress stays at the end of the batch, so the next pass submits nothing and only
            // acknowledges again.
            Warn("native-ack-retry");
        }
    } catch (const std::exception&) {
        Warn("native-batch-retry");
    }
}

void AdGapTelemetryPump::Dispose() {
    if (_disposed) {
        return;
    }
    // Drains directly because Tick could skip the pass when its second is not over. The source is
    // released last, as both streams still read from it.
    DrainLocal();
    DrainStream("surface");
    DrainStream("child");
    if (!_local.empty()) {
        Warn("local-events-unpersisted-at-dispose");
    }
    _disposed = true;
    _source.reset();
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
