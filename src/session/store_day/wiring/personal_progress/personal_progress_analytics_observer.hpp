#pragma once

// The local player's personal progress facts (received through the personal progress replica) as analytics
// events. Each fact is keyed by profile revision, kind, id and source; a key seen among the last 256 is not sent
// again. Career experience is not sent one award at a time: it is summed per source ("labor", "duplicate") and
// sent as "career_experience_summary" at each Flush, an entry kept until the front accepts it. Other facts are
// sent as critical events (id: the lower-case SHA-256 of "<actor>:<key>") when the front takes them. Main thread
// only.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "features/personal/shared/wire_records.hpp"
#include "session/store_day/spine/analytics_front.hpp"
#include "session/store_day/spine/personal_facts_analytics.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class PersonalProgressAnalyticsObserver final : public IPersonalFactsAnalytics {
public:
    using UtcClock = std::function<std::int64_t()>;  // Unix milliseconds
    static constexpr std::size_t RememberedFacts = 256;

    PersonalProgressAnalyticsObserver(std::shared_ptr<Analytics::IAnalytics> analytics, std::string actor,
                                      UtcClock clock = {});

    void Observe(const Features::Personal::Shared::PersonalProgressFact* fact,
                 const Analytics::AnalyticsFields& context) override;
    void Flush() override;

    // Whether the number reads as a date written yyyyMMdd, and that date.
    static std::optional<std::chrono::year_month_day> TryDate(std::int64_t number);

    const std::map<std::string, std::int64_t>& PendingExperience() const noexcept { return _experience; }

private:
    std::shared_ptr<Analytics::IAnalytics> _analytics;
    std::string _actor;
    std::set<std::string> _seen;
    std::deque<std::string> _recent;
    std::map<std::string, std::int64_t> _experience;
    Analytics::AnalyticsFields _lastContext;
    UtcClock _clock;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
