#include "core/foundation/event.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace Quorvane::Pellowick::Foundation {
namespace {

TEST(Event, HandlersRunInOrderAndUnsubscribeWithTheirHandle) {
    Event<int> changed;
    std::string trace;
    auto a = changed.Subscribe([&](int v) { trace += "a" + std::to_string(v); });
    {
        auto b = changed.Subscribe([&](int v) { trace += "b" + std::to_string(v); });
        EXPECT_EQ(changed.SubscriberCount(), 2u);
        changed.Raise(1);
    }
    changed.Raise(2);
    EXPECT_EQ(trace, "a1b1a2");
    a.Reset();
    EXPECT_FALSE(changed.HasSubscribers());
}

TEST(Event, ChangesDuringARaise) {
    Event<> fired;
    std::string trace;
    std::optional<Subscription> late;
    Subscription second;
    auto first = fired.Subscribe([&] {
        trace += "1";
        second.Reset();  // not called in this raise any more
        if (!late) {
            late = fired.Subscribe([&] { trace += "L"; });  // from the next raise on
        }
    });
    second = fired.Subscribe([&] { trace += "2"; });
    fired.Raise();
    fired.Raise();
    EXPECT_EQ(trace, "11L");
}

TEST(Event, ThrowingHandlerStopsTheRaiseAndSubscriptionsOutliveTheEvent) {
    Subscription survivor;
    {
        Event<> fired;
        bool reached = false;
        auto thrower = fired.Subscribe([] { throw InvalidOperationError("boom"); });
        auto after = fired.Subscribe([&] { reached = true; });
        EXPECT_THROW(fired.Raise(), InvalidOperationError);
        EXPECT_FALSE(reached);
        survivor = fired.Subscribe([] {});
    }
    survivor.Reset();  // the event is gone; nothing to do
    EXPECT_FALSE(survivor.IsActive());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Foundation
