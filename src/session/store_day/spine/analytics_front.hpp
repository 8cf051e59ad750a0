#pragma once

// The analytics front the running store reports to: named events with a flat map of values. Ordinary events go
// through Track; a front that also offers ICriticalAnalytics takes events that must survive a crash or a lost
// connection with an id (by which duplicates are dropped) and their time of occurrence. The application gives the
// store its front; without one the store builds and sends nothing. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace Quorvane::Pellowick::Analytics {

using AnalyticsValue = std::variant<std::string, bool, std::int32_t, std::int64_t, std::uint64_t, double>;
using AnalyticsFields = std::map<std::string, AnalyticsValue, std::less<>>;

class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    // Whether the event was accepted.
    virtual bool Track(std::string_view name, const AnalyticsFields& fields) = 0;
};

class ICriticalAnalytics {
public:
    virtual ~ICriticalAnalytics() = default;
    virtual bool TrackCritical(std::string_view name, std::string_view eventId, std::int64_t unixMilliseconds,
                               const AnalyticsFields& fields) = 0;
};

// The critical side of a front, when it has one.
inline ICriticalAnalytics* CriticalSide(IAnalytics* front) noexcept {
    return dynamic_cast<ICriticalAnalytics*>(front);
}

}  // namespace Quorvane::Pellowick::Analytics
