#pragma once

// The analytics pipeline of the application: named events with small property maps become validated,
// size-bounded records for an analytics backend. Ordinary events wait in a bounded memory queue; critical events
// go to the journal first (when there is one) and leave it only once the backend has taken them. The service is
// the store's analytics front (IAnalytics, ICriticalAnalytics). No operation throws: a refused or failed event
// only raises a counter. Main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/analytics/analytics_journal.hpp"
#include "online/zadezi/analytics_backend.hpp"
#include "session/store_day/wiring/analytics/analytics_front.hpp"

namespace Quorvane::Pellowick::Analytics {

using IAnalyticsBackend = Networking::ZadEzi::IAnalyticsBackend;
using IAnalyticsIdentityBackend = Networking::ZadEzi::IAnalyticsIdentityBackend;
// Event properties in their order: the common ones first, then the caller's.
using AnalyticsProperties = Networking::Kit::KitEventProperties;
// Counter name and value, in a fixed order.
using AnalyticsDiagnostics = std::vector<std::pair<std::string, std::int64_t>>;

// A backend that keeps the last 128 events it was sent; for local play and tests.
class MemoryAnalyticsBackend final : public IAnalyticsBackend {
public:
    static constexpr std::size_t MaximumEvents = 128;

    bool IsReady() const override { return _ready; }
    void SetReady(bool ready) noexcept { _ready = ready; }
    // Ignored when not ready; the oldest event makes room for the 129th.
    void Send(const AnalyticsEvent& event) override;
    // The held events, oldest first.
    std::vector<AnalyticsEvent> Capture() const { return {_events.begin(), _events.end()}; }
    // Not ready any more, nothing held.
    void Dispose();

private:
    bool _ready = true;
    std::deque<AnalyticsEvent> _events;
};

class AnalyticsService final : public IAnalytics, public ICriticalAnalytics {
public:
    // Unix milliseconds.
    using Clock = std::function<std::int64_t()>;

    static constexpr std::size_t MaximumEvents = 256;
    static constexpr std::int64_t MaximumBytes = 262'144;
    static constexpr std::int32_t MaximumEventBytes = 8192;
    static constexpr std::size_t MaximumProperties = 48;
    static constexpr std::size_t MaximumNameLength = 48;
    static constexpr std::size_t MaximumTextLength = 256;     // UTF-16 units
    static constexpr std::size_t MaximumEventIdLength = 128;  // UTF-16 units
    static constexpr double MaximumMagnitude = 9'000'000'000'000'000.0;
    static constexpr std::int32_t MaximumJournalBatch = 4;
    static constexpr std::int32_t MaximumQueueBatch = 32;
    static constexpr std::int64_t JournalPollMilliseconds = 1000;
    static constexpr std::int64_t MaximumRetryMilliseconds = 60'000;

    // Any of them may be absent: without a backend every event is refused uncounted; without a clock the system's
    // UTC clock is used; without a journal critical events wait in the memory queue like ordinary ones.
    AnalyticsService(std::shared_ptr<IAnalyticsBackend> backend, AnalyticsProperties common, Clock clock,
                     std::shared_ptr<IAnalyticsJournal> journal);
    ~AnalyticsService() override;
    AnalyticsService(const AnalyticsService&) = delete;
    AnalyticsService& operator=(const AnalyticsService&) = delete;

    // An ordinary event stamped with the clock and a new id; whether it was accepted.
    bool Track(std::string_view name, const AnalyticsFields& fields) override;
    // A critical event with the caller's id (1 to 128 units, not blank) and occurrence time (positive).
    bool TrackCritical(std::string_view name, std::string_view eventId, std::int64_t unixMilliseconds,
                       const AnalyticsFields& fields) override;

    // The pseudonymous analytics user of later events ("" for none). A change resets the journal's back-off and
    // runs Pump(0), which hands the user to an identity backend without sending anything.
    void SetUser(std::string_view user);
    // Delivery when the backend is ready: up to min(4, budget) journalled events of the current user (backing off
    // 1, 2, 4 ... 60 s after failures), then up to min(32, budget) queued events. Budgets: 8 each frame, 32 on
    // pause, resume and disposal, 0 to pass the user on only.
    void Pump(std::int32_t budget);
    // Pump(32), then every still-queued event counts as dropped; the backend is told "" and disposed. Once.
    void Dispose();

    // "rejected", "oversize", "memory_queue_full", "sdk_submission_exception", "persistence_failure",
    // "sdk_submitted_not_ingested", then the file journal's "journal_expired", "journal_full", "journal_corrupt",
    // "journal_io_failure" (0 without one).
    AnalyticsDiagnostics CaptureDiagnostics() const;
    // The events a MemoryAnalyticsBackend holds; empty for any other backend.
    std::vector<AnalyticsEvent> CaptureLocalEvents() const;

    std::size_t PendingCount() const noexcept { return _pending.size(); }
    const std::string& UserId() const noexcept { return _user; }
    const std::string& Environment() const noexcept { return _environment; }
    std::int64_t DroppedCount() const noexcept { return _dropped; }
    std::int64_t SubmittedCount() const noexcept { return _submitted; }
    std::int64_t FailedCount() const noexcept { return _failed; }
    std::int64_t PersistenceFailedCount() const noexcept { return _persistenceFailed; }
    std::int64_t OversizeCount() const noexcept { return _oversize; }
    std::int64_t QueueFullCount() const noexcept { return _queueFull; }

    // 1 to 48 of a-z 0-9 '_', beginning with a letter: event and property names.
    static bool ValidName(std::string_view name) noexcept;
    // Well-formed text of at most 256 units, a boolean, or a finite number within +-9e15.
    static bool ValidValue(const AnalyticsValue& value) noexcept;

private:
    // A critical event when it has an id.
    bool Submit(std::string_view name, const std::string* eventId, std::int64_t occurredAt,
                const AnalyticsFields& fields);
    bool Drop();
    void ReplayJournal(std::int32_t budget, std::int64_t now);

    std::shared_ptr<IAnalyticsBackend> _backend;
    AnalyticsProperties _common;
    Clock _clock;
    std::shared_ptr<IAnalyticsJournal> _journal;
    std::deque<AnalyticsEvent> _pending;
    std::string _user;
    std::string _environment;
    std::int64_t _bytes = 0;
    bool _disposed = false;
    std::int64_t _retryAt = 0;
    std::int64_t _journalPollAt = 0;
    std::int32_t _retryCount = 0;

    std::int64_t _dropped = 0;
    std::int64_t _submitted = 0;
    std::int64_t _failed = 0;
    std::int64_t _persistenceFailed = 0;
    std::int64_t _oversize = 0;
    std::int64_t _queueFull = 0;
};

}  // namespace Quorvane::Pellowick::Analytics
