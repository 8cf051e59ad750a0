/*
 * Runs the backend against a scripted kit and checks what reaches it: the renamed events, the user
 * each one is logged under and the number of user calls. A second test covers the ways in which a
 * backend stays unready. The world's Drain and Advance let the pending preparation proceed, so
 * readiness is asserted after them.
 */
#include "online/zadezi/analytics_backend.hpp"

#include <gtest/gtest.h>

#include "online/zadezi/zadezi_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {
namespace {

using Kit::Testing::InitializationOutcome;
using Kit::Testing::KitCall;

ZadEziRuntimeOptions AnalyticsOptions(bool enabled) {
    auto options = Testing::KitWorld::Options();
    options.EnableAnalytics = enabled;
    return options;
}

// The id, timestamp and single "stage" property are fixed, so the expected log entries can be
// written out literally.
AnalyticsEvent Event(std::string name, std::string user) {
    return AnalyticsEvent{
        std::move(name), std::move(user), "id-1", 1700000000000, {{"stage", std::string("lobby")}}, 10};
}

TEST(TapDbAnalyticsBackend, EventsAreRenamedAndLoggedUnderTheirUser) {
    Testing::KitWorld world;
    TapDbAnalyticsBackend backend(world.Context, AnalyticsOptions(true));
    // The kit's helper thread may finish its start-up at once: the refusal is checked while it has not.
    if (!backend.IsReady()) {
        EXPECT_THROW(backend.Send(Event("join_flow", "u1")), Foundation::InvalidOperationError);
    }
    world.Drain();
    ASSERT_TRUE(backend.IsReady());
    // This clear comes from the preparation itself, before any event is sent.
    EXPECT_EQ(world.Kit.Calls(KitCall::ClearUser), 1);

    backend.Send(Event("join_flow", "u1"));
    backend.Send(Event("join_flow", "u1"));
    backend.Send(Event("day_end", ""));
    const auto logged = world.Kit.LoggedEvents();
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[0].Name, "#join_flow");
    EXPECT_EQ(logged[0].User, "u1");
    // One property of the event plus event_uuid and timestamp makes three, with the event's own
    // first.
    ASSERT_EQ(logged[0].Properties.size(), 3u);
    EXPECT_EQ(logged[0].Properties[0].first, "#stage");
    EXPECT_EQ(std::get<std::string>(logged[0].Properties[0].second), "lobby");
    EXPECT_EQ(logged[0].Properties[1].first, "event_uuid");
    EXPECT_EQ(logged[0].Properties[2].first, "timestamp");
    EXPECT_EQ(std::get<std::int64_t>(logged[0].Properties[2].second), 1700000000000);
    // Two events for "u1" cause one call, because the second finds the user already cached.
    EXPECT_EQ(world.Kit.Calls(KitCall::SetUser), 1);
    EXPECT_EQ(logged[2].User, "");
    // One clear from the preparation and one from "day_end", whose user is empty.
    EXPECT_EQ(world.Kit.Calls(KitCall::ClearUser), 2);
    // The cached user is already empty, so this must not reach the kit a third time.
    backend.SetUser("");
    EXPECT_EQ(world.Kit.Calls(KitCall::ClearUser), 2);
}

TEST(TapDbAnalyticsBackend, DisabledTimedOutOrDisposedBackendsNeverBecomeReady) {
    {
        Testing::KitWorld world;
        TapDbAnalyticsBackend backend(world.Context, AnalyticsOptions(false));
        world.Drain();
        EXPECT_FALSE(backend.IsReady());
        // With analytics disabled the coroutine is never started, so the SDK is not even
        // initialized.
        EXPECT_EQ(world.Kit.Calls(KitCall::Initialize), 0);
    }
    {
        Testing::KitWorld world;
        world.Kit.SetInitializationOutcome(InitializationOutcome::Never);
        TapDbAnalyticsBackend backend(world.Context, AnalyticsOptions(true));
        // Moves time forward by the full start-up limit, so the wait ends in a timeout.
        world.Advance(ZadEziKitContext::InitializationSeconds);
        EXPECT_FALSE(backend.IsReady());
        // A kit that would succeed from now on does not revive the backend: preparation is not
        // retried.
        world.Kit.SetInitializationOutcome(InitializationOutcome::Succeed);
        world.Advance(60);
        EXPECT_FALSE(backend.IsReady());
    }
    {
        Testing::KitWorld world;
        world.Kit.SetInitializationOutcome(InitializationOutcome::Never);
        TapDbAnalyticsBackend backend(world.Context, AnalyticsOptions(true));
        world.Drain();
        backend.Dispose();
        world.Drain();
        EXPECT_FALSE(backend.IsReady());
        // Zero clears show that the preparation stopped before it touched the kit's user.
        EXPECT_EQ(world.Kit.Calls(KitCall::ClearUser), 0);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::ZadEzi
