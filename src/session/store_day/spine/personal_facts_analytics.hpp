#pragma once

// The analytics of the local player's personal progress facts: the analytics wiring hands every fact it takes
// from the personal progress queue to one of these, with the store's context of the moment, and flushes it every
// minute and when the player leaves. The personal progress wiring makes it (StoreDayServices). Main thread only.

#include "features/personal/shared/wire_records.hpp"
#include "session/store_day/spine/analytics_front.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class IPersonalFactsAnalytics {
public:
    virtual ~IPersonalFactsAnalytics() = default;
    // One fact with the context it was observed in; null or another player's fact is ignored.
    virtual void Observe(const Features::Personal::Shared::PersonalProgressFact* fact,
                         const Analytics::AnalyticsFields& context) = 0;
    // Sends what is held back (the experience summaries), kept until the front accepts it.
    virtual void Flush() = 0;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
