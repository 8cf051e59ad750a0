#include "core/foundation/event.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// RaiseEach hands each throwing handler's error to its callback and goes on, with a short list and a long one.
TEST(Event, RaiseEachRunsTheHandlersAfterAThrowingOne) {
    for (const std::size_t size : {std::size_t{3}, std::size_t{12}}) {
        Event<int> fired;
        std::string trace;
        std::vector<Subscription> handlers;
        for (std::size_t i = 0; i < size; ++i) {
            handlers.push_back(fired.Subscribe([&, i](int v) {
                if (i % 2 == 0) {
                    throw InvalidOperationError("boom " + std::to_string(i));
                }
                trace += std::to_string(i) + ":" + std::to_string(v) + " ";
            }));
        }
        std::vector<std::string> errors;
        fired.RaiseEach(
            [&](std::exception_ptr error) {
                try {
                    std::rethrow_exception(error);
                } catch (const InvalidOperationError& e) {
                    errors.emplace_back(e.what());
                }
            },
            7);
        std::string expected;
        std::vector<std::string> expectedErrors;
        for (std::size_t i = 0; i < size; ++i) {
            if (i % 2 == 0) {
                expectedErrors.push_back("boom " + std::to_string(i));
            } else {
                expected += std::to_string(i) + ":7 ";
            }
        }
        EXPECT_EQ(trace, expected) << size << " handlers";
        EXPECT_EQ(errors, expectedErrors) << size << " handlers";
        // Raise keeps stopping at the first error.
        EXPECT_THROW(fired.Raise(1), InvalidOperationError);
    }
}

// A list longer than a raise keeps on the stack follows the same rules, also for a raise from within a handler
// and for a handler that destroys the event.
TEST(Event, ALongHandlerListKeepsTheRulesThroughNestedRaisesAndTheEventsEnd) {
    auto fired = std::make_unique<Event<bool>>();
    std::string trace;
    bool nest = true;
    bool destroy = false;
    std::vector<Subscription> handlers(12);
    for (std::size_t i = 0; i < handlers.size(); ++i) {
        handlers[i] = fired->Subscribe([&, i](bool nested) {
            trace += static_cast<char>((nested ? 'A' : 'a') + i);
            if (nested) {
                return;
            }
            if (i == 0 && std::exchange(nest, false)) {
                fired->Raise(true);
            } else if (i == 5) {
                handlers[9].Reset();  // not called later in this raise
            } else if (i == 11 && destroy) {
                fired.reset();
            }
        });
    }
    fired->Raise(false);
    EXPECT_EQ(trace, "aABCDEFGHIJKLbcdefghikl");
    trace.clear();
    fired->Raise(false);
    EXPECT_EQ(trace, "abcdefghikl");
    trace.clear();
    destroy = true;
    fired->Raise(false);
    EXPECT_EQ(trace, "abcdefghikl");
    EXPECT_EQ(fired, nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Foundation
