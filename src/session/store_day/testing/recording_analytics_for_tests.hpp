/*
 * Keeps tracked events in one list, in call order, and lets a test read them back by name, as a
 * list of names or directly. Ordinary events are stored without an id and with time 0, while
 * critical ones keep the id and time they were sent with. Both kinds share the list and the one
 * answer, so their relative order stays visible.
 */
#pragma once

// An analytics front that keeps what it is sent, for tests: ordinary events, and with `critical` also critical
// ones with their ids. `accept` answers every call.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/store_day/wiring/analytics/analytics_front.hpp"

namespace Quorvane::Pellowick::Session::StoreDay::Testing {

struct RecordedEvent {
    std::string Name;
    std::optional<std::string> Id;  // critical events only
    std::int64_t Time = 0;
    Analytics::AnalyticsFields Fields;

    // A missing key and a value held as another type both give T{}, so a result of 0 or an empty
    // string does not prove the field was sent; Has tells whether the key is there.
    template <class T>
    T Get(std::string_view key) const {
        const auto found = Fields.find(key);
        if (found == Fields.end() || !std::holds_alternative<T>(found->second)) {
            return T{};
        }
        return std::get<T>(found->second);
    }
    bool Has(std::string_view key) const { return Fields.find(key) != Fields.end(); }
};

class RecordingAnalytics : public Analytics::IAnalytics {
public:
    bool Track(std::string_view name, const Analytics::AnalyticsFields& fields) override {
        // The event is stored before the answer is given, so refused events are recorded as well.
        Events.push_back({std::string(name), std::nullopt, 0, fields});
        return Accept;
    }

    // The pointers lead into Events and may dangle once another event is recorded, since the
    // vector can reallocate; call this again after further tracking.
    std::vector<const RecordedEvent*> Named(std::string_view name) const {
        std::vector<const RecordedEvent*> found;
        for (const auto& event : Events) {
            if (event.Name == name) {
                found.push_back(&event);
            }
        }
        return found;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& event : Events) {
            names.push_back(event.Name);
        }
        return names;
    }

    std::vector<RecordedEvent> Events;
    bool Accept = true;
};

// A type of its own, so that a test can also supply a front that does not implement the critical
// interface.
class RecordingCriticalAnalytics final : public RecordingAnalytics, public Analytics::ICriticalAnalytics {
public:
    bool TrackCritical(std::string_view name, std::string_view eventId, std::int64_t unixMilliseconds,
                       const Analytics::AnalyticsFields& fields) override {
        Events.push_back({std::string(name), std::string(eventId), unixMilliseconds, fields});
        return Accept;
    }
};

}  // namespace Quorvane::Pellowick::Session::StoreDay::Testing
