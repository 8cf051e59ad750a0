#pragma once

// The host's reporting of what happens in a store, read from the published authority commits: tutorial milestones
// (event 396), day openings (320) and settlements (322, with the business tree's "tree." projects) and stock orders
// (340). The day and revision counters only grow and start from the store as it was when the observer began, so a
// commit observed twice, or a milestone, opening or settlement that happened before, is never reported again. An
// event whose payload does not read is skipped; the rest of its commit is still examined. Settlement events are
// critical, their ids the lower-case SHA-256 of "<store>:day:<d>:<part>". Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/protocol/command_messages.hpp"
#include "features/progression/guidance/shared/tutorial_records.hpp"
#include "features/progression/shared/business_growth_records.hpp"
#include "session/store_day/wiring/analytics/analytics_front.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreAnalyticsObserver {
public:
    using Growth = std::function<std::optional<Features::BusinessGrowth::Shared::BusinessGrowthState>()>;
    using UtcClock = std::function<std::int64_t()>;  // Unix milliseconds

    // `store` empty: the settlement ids use the store session id. `growth` empty: no business-tree events.
    StoreAnalyticsObserver(std::shared_ptr<Analytics::IAnalytics> analytics, std::string store, std::string session,
                           Features::Tutorial::Shared::TutorialMilestone baseline, std::int32_t settledDay,
                           std::int32_t openedDay, Growth growth, UtcClock clock = {});

    void Observe(const Networking::Protocol::CommitMessage* commit);
    // Adds the store, the store session and the commit revision; critical with an event id and a critical front.
    void Send(std::string_view name, Analytics::AnalyticsFields fields, const std::string* eventId);

    const std::string& StoreSession() const noexcept { return _session; }
    std::int32_t OpenedDay() const noexcept { return _openedDay; }
    std::int32_t SettledDay() const noexcept { return _settledDay; }

    static std::int64_t UtcNowMilliseconds();

private:
    void ObserveTutorial(const Networking::Protocol::DomainEventRecord& event);
    void ObserveOpened(const Networking::Protocol::DomainEventRecord& event);
    void ObserveClosed(const Networking::Protocol::DomainEventRecord& event);
    void ObserveOrder(const Networking::Protocol::DomainEventRecord& event);

    std::shared_ptr<Analytics::IAnalytics> _analytics;
    std::string _store;
    std::string _session;
    Features::Tutorial::Shared::TutorialMilestone _milestones;
    std::int32_t _settledDay = 0;
    std::int32_t _openedDay = 0;
    std::int64_t _revision = -1;
    Growth _growth;
    UtcClock _clock;
};

// The name of a single milestone flag ("ShelfBuilt"); empty for anything else.
std::string_view TutorialMilestoneName(Features::Tutorial::Shared::TutorialMilestone milestone) noexcept;

}  // namespace Quorvane::Pellowick::Session::StoreDay
