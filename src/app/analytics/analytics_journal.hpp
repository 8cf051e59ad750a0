#pragma once

// Where the analytics service keeps critical events until the backend has taken them.

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/analytics/journal_record.hpp"

namespace Quorvane::Pellowick::Analytics {

class IAnalyticsJournal {
public:
    virtual ~IAnalyticsJournal() = default;
    // Whether the event is stored afterwards. `now` is Unix milliseconds.
    virtual bool Append(std::string_view environment, const AnalyticsEvent& event, std::int64_t now) = 0;
    // At most `limit` stored events of (environment, user), oldest first; may throw on a failure to read.
    virtual std::vector<AnalyticsEvent> Read(std::string_view environment, std::string_view user, std::int64_t now,
                                             std::int32_t limit) = 0;
    // Forgets a stored event; may throw.
    virtual void Remove(std::string_view environment, const AnalyticsEvent& event) = 0;
};

}  // namespace Quorvane::Pellowick::Analytics
