/*
 * Both kinds of event pass through Submit, which validates them, merges them with the common
 * properties and estimates their size before storing anything. A critical event goes to the
 * journal if there is one; otherwise it joins _pending, whose estimated bytes are summed in
 * _bytes. Pump is the way out to the backend: it replays the journal, drains the queue and then
 * passes the current user on. Dispose pumps one last time and then sets _disposed, after which
 * Submit, SetUser and Pump return at once.
 */
#include "app/analytics/analytics_service.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <type_traits>
#include <variant>

#include "app/analytics/file_analytics_journal.hpp"
#include "core/crypto/random.hpp"
#include "core/foundation/text.hpp"
#include "online/zadezi/analytics_backend.hpp"

namespace Quorvane::Pellowick::Analytics {
namespace {

using Networking::Kit::KitEventValue;

std::int64_t SystemUnixMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The limit counts UTF-16 units, not bytes: 256 of a three-byte character such as 店 pass although
// they take 768 bytes.
bool ValidText(std::string_view text) noexcept {
    return Foundation::Text::IsValidUtf8(text) &&
           Foundation::Text::Utf16Length(text) <= AnalyticsService::MaximumTextLength;
}

bool ValidNumber(double number) noexcept {
    return std::isfinite(number) && number >= -AnalyticsService::MaximumMagnitude &&
           number <= AnalyticsService::MaximumMagnitude;
}

// Either value variant: text, boolean or a number.
template <class Variant>
bool ValidAnyValue(const Variant& value) noexcept {
    return std::visit(
        [](const auto& held) {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return ValidText(held);
            } else if constexpr (std::is_same_v<T, bool>) {
                return true;
            } else {
                return ValidNumber(static_cast<double>(held));
            }
        },
        value);
}

// Text is weighed by its UTF-8 bytes, which ValidText does not limit directly: 256 three-byte
// characters pass there but add 6 x 768 = 4608 here.
template <class Variant>
std::int64_t ValueEstimate(const Variant& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return 6 * static_cast<std::int64_t>(text->size());
    return 32;
}

// A valid caller value as the backend's value (integers of every width as 64-bit; they are within +-9e15).
KitEventValue ToEventValue(const AnalyticsValue& value) {
    return std::visit(
        [](const auto& held) -> KitEventValue {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_same_v<T, double>) {
                return held;
            } else {
                return static_cast<std::int64_t>(held);
            }
        },
        value);
}

}  // namespace

void MemoryAnalyticsBackend::Send(const AnalyticsEvent& event) {
    if (!_ready) return;
    if (_events.size() >= MaximumEvents) _events.pop_front();
    _events.push_back(event);
}

void MemoryAnalyticsBackend::Dispose() {
    _ready = false;
    _events.clear();
}

AnalyticsService::AnalyticsService(std::shared_ptr<IAnalyticsBackend> backend, AnalyticsProperties common, Clock clock,
                                   std::shared_ptr<IAnalyticsJournal> journal)
    : _backend(std::move(backend)),
      _common(std::move(common)),
      _clock(clock ? std::move(clock) : Clock(SystemUnixMilliseconds)),
      _journal(std::move(journal)) {
    // Only the first "environment" entry counts, and one that is not text leaves _environment
    // empty. Append, Read and Remove are all called with this string, so it must stay the same for
    // the life of the service.
    for (const auto& [key, value] : _common) {
        if (key != "environment") continue;
        if (const auto* text = std::get_if<std::string>(&value)) _environment = *text;
        break;
    }
}

AnalyticsService::~AnalyticsService() { Dispose(); }

bool AnalyticsService::ValidName(std::string_view name) noexcept {
    if (name.empty() || name.size() > MaximumNameLength || name.front() < 'a' || name.front() > 'z') return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

bool AnalyticsService::ValidValue(const AnalyticsValue& value) noexcept { return ValidAnyValue(value); }

bool AnalyticsService::Track(std::string_view name, const AnalyticsFields& fields) {
    return Submit(name, nullptr, 0, fields);
}

bool AnalyticsService::TrackCritical(std::string_view name, std::string_view eventId, std::int64_t unixMilliseconds,
                                     const AnalyticsFields& fields) {
    if (_disposed || !_backend) return false;
    try {
        const std::string id(eventId);
        return Submit(name, &id, unixMilliseconds, fields);
    } catch (...) {
        return Drop();
    }
}

// Every counted refusal ends here, so _dropped also includes the events that raise _oversize,
// _queueFull or _persistenceFailed. Returning false lets Submit refuse in one statement.
bool AnalyticsService::Drop() {
    ++_dropped;
    return false;
}

bool AnalyticsService::Submit(std::string_view name, const std::string* eventId, std::int64_t occurredAt,
                              const AnalyticsFields& fields) {
    if (_disposed || !_backend) return false;
    const bool critical = eventId != nullptr;
    try {
        if (!ValidName(name)) return Drop();
        if (critical) {
            if (Foundation::Text::IsNullOrWhiteSpace(*eventId) || !Foundation::Text::IsValidUtf8(*eventId) ||
                Foundation::Text::Utf16Length(*eventId) > MaximumEventIdLength || occurredAt <= 0) {
                return Drop();
            }
        }
        AnalyticsProperties merged = _common;
        merged.reserve(_common.size() + fields.size());
        for (const auto& [key, value] : fields) {
            for (const auto& entry : _common) {
                if (entry.first == key) return Drop();
            }
            if (!ValidName(key) || !ValidValue(value)) return Drop();
            merged.emplace_back(key, ToEventValue(value));
        }
        if (merged.size() > MaximumProperties) return Drop();

        std::int64_t estimate = 512 + 6 * static_cast<std::int64_t>(_user.size());
        for (const auto& [key, value] : merged) {
            // The caller's entries passed these checks above; this repeats them for the common
            // ones, which the constructor took as they came. One bad common property therefore
            // refuses each event that gets this far.
            if (!ValidName(key) || !ValidAnyValue(value)) return Drop();
            estimate += 32 + 6 * static_cast<std::int64_t>(key.size()) + ValueEstimate(value);
        }
        if (estimate > MaximumEventBytes) {
            ++_oversize;
            return Drop();
        }

        AnalyticsEvent event;
        event.Name = std::string(name);
        event.UserId = _user;
        event.Id = critical ? *eventId : Crypto::NewGuidHex();
        event.Timestamp = critical ? occurredAt : _clock();
        event.Properties = std::move(merged);
        // The cast fits, since the estimate is at most 8192 here. Pump later subtracts this field
        // from _bytes, so it must equal the amount added below.
        event.EstimatedBytes = static_cast<std::int32_t>(estimate);

        if (critical && _journal) {
            bool stored = false;
            // A throw counts the same as a refused Append. Left to the outer catch, it would raise
            // _dropped but not _persistenceFailed.
            try {
                stored = _journal->Append(_environment, event, _clock());
            } catch (...) {
                stored = false;
            }
            if (!stored) {
                ++_persistenceFailed;
                return Drop();
            }
            // Makes the next Pump read the journal without waiting out the poll interval; _retryAt
            // stays, so a back-off still holds.
            _journalPollAt = 0;
            return true;
        }
        if (_pending.size() >= MaximumEvents || _bytes + estimate > MaximumBytes) {
            ++_queueFull;
            return Drop();
        }
        // Pushed before the bytes are added, so a throw leaves _bytes matching the queue.
        _pending.push_back(std::move(event));
        _bytes += estimate;
        return true;
    } catch (...) {
        return Drop();
    }
}

void AnalyticsService::SetUser(std::string_view user) {
    if (_disposed || user == _user) return;
    try {
        _user = std::string(user);
    } catch (...) {
        ++_failed;
        return;
    }
    _retryAt = 0;
    _journalPollAt = 0;
    _retryCount = 0;
    Pump(0);
}

void AnalyticsService::ReplayJournal(std::int32_t budget, std::int64_t now) {
    if (budget == 0 || !_journal || now < _retryAt || now < _journalPollAt) return;
    try {
        const auto events = _journal->Read(_environment, _user, now, budget);
        // A full batch suggests more is waiting, so the next Pump reads again; 3 events for a
        // budget of 4 postpone it by 1000 ms.
        _journalPollAt = static_cast<std::int32_t>(events.size()) < budget ? now + JournalPollMilliseconds : now;
        for (const auto& event : events) {
            if (event.UserId != _user) {
                ++_persistenceFailed;
                break;
            }
            try {
                _backend->Send(event);
            } catch (...) {
                // Rethrown below so the outer handler sets the back-off; a failed send thus raises
                // both _failed and _persistenceFailed, and the event is not removed.
                ++_failed;
                throw;
            }
            ++_submitted;
            // Removal follows the send, so an exception in between leads to a repeated delivery
            // rather than a lost event.
            _journal->Remove(_environment, event);
            _retryCount = 0;
            _retryAt = 0;
        }
    } catch (...) {
        ++_persistenceFailed;
        // The counts 0 to 5 give 1 to 32 s; from 6 on the shift stays at 6, and 64 s is cut to 60
        // s. The capped shift also keeps the value from overflowing as _retryCount grows.
        const auto wait = std::min<std::int64_t>(MaximumRetryMilliseconds, 1000LL << std::min(6, _retryCount));
        _retryAt = now + wait;
        ++_retryCount;
    }
}

void AnalyticsService::Pump(std::int32_t budget) {
    if (_disposed || !_backend) return;
    try {
        if (!_backend->IsReady()) return;
        const auto now = _clock();
        // The journal and the queue each get the budget: Pump(8) can send 4 stored and 8 queued
        // events. A negative budget becomes 0.
        ReplayJournal(std::min(MaximumJournalBatch, std::max(0, budget)), now);
        const auto queued = std::min(MaximumQueueBatch, std::max(0, budget));
        for (std::int32_t sent = 0; sent < queued && !_pending.empty(); ++sent) {
            const auto event = std::move(_pending.front());
            // The event leaves the queue and _bytes before the send, so a failed one is not
            // retried, unlike a journalled one.
            _pending.pop_front();
            _bytes -= event.EstimatedBytes;
            try {
                _backend->Send(event);
                ++_submitted;
            } catch (...) {
                ++_failed;
            }
        }
        // Reached with a budget of 0 too, which is what SetUser relies on, but not while the
        // backend is unready.
        if (auto* identity = dynamic_cast<IAnalyticsIdentityBackend*>(_backend.get())) identity->SetUser(_user);
    } catch (...) {
        ++_failed;
    }
}

void AnalyticsService::Dispose() {
    if (_disposed) return;
    // Must come before _disposed is set, because Pump returns at once afterwards.
    Pump(MaximumQueueBatch);
    _disposed = true;
    _dropped += static_cast<std::int64_t>(_pending.size());
    _pending.clear();
    _bytes = 0;
    if (!_backend) return;
    try {
        if (auto* identity = dynamic_cast<IAnalyticsIdentityBackend*>(_backend.get())) identity->SetUser("");
    } catch (...) {
        ++_failed;
    }
    // A separate try, so a failure to clear the user does not keep the backend from being
    // disposed. Other backend types match neither cast and are left as they are.
    try {
        if (auto* memory = dynamic_cast<MemoryAnalyticsBackend*>(_backend.get())) {
            memory->Dispose();
        } else if (auto* platform = dynamic_cast<Networking::ZadEzi::TapDbAnalyticsBackend*>(_backend.get())) {
            platform->Dispose();
        }
    } catch (...) {
        ++_failed;
    }
}

AnalyticsDiagnostics AnalyticsService::CaptureDiagnostics() const {
    const auto* file = dynamic_cast<const FileAnalyticsJournal*>(_journal.get());
    return {
        {"rejected", _dropped},
        {"oversize", _oversize},
        {"memory_queue_full", _queueFull},
        {"sdk_submission_exception", _failed},
        {"persistence_failure", _persistenceFailed},
        {"sdk_submitted_not_ingested", _submitted},
        {"journal_expired", file ? file->ExpiredCount() : 0},
        {"journal_full", file ? file->FullCount() : 0},
        {"journal_corrupt", file ? file->CorruptCount() : 0},
        {"journal_io_failure", file ? file->IoFailureCount() : 0},
    };
}

std::vector<AnalyticsEvent> AnalyticsService::CaptureLocalEvents() const {
    if (const auto* memory = dynamic_cast<const MemoryAnalyticsBackend*>(_backend.get())) return memory->Capture();
    return {};
}

}  // namespace Quorvane::Pellowick::Analytics
