/*
 * Checks the start-up update check through its visible effects: the warnings it logs, the issued
 * flag on the context and the number of kit calls. The fixture collects warnings in a list, and
 * all calls in one test share one context, so a later call sees what an earlier one left behind.
 */
#include "online/zadezi/game_update.hpp"

#include <gtest/gtest.h>

#include "online/zadezi/zadezi_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {
namespace {

using Kit::Testing::InitializationOutcome;
using Kit::Testing::KitCall;

class ZadEziGameUpdateTest : public ::testing::Test {
protected:
    Testing::KitWorld _world;
    std::vector<std::string> _warnings;
    Foundation::Threading::Task<void> Check(Foundation::Threading::CancellationToken lifetime = {}) {
        return ZadEziGameUpdate::CheckOnceAsync(_world.Context, Testing::KitWorld::Options(), lifetime,
                                                [this](const std::string& line) { _warnings.push_back(line); });
    }
};

TEST_F(ZadEziGameUpdateTest, AsksOnceAndRetriesOnlyAfterAFailedStart) {
    _world.Kit.SetInitializationOutcome(InitializationOutcome::Never);
    auto first = Check();
    // Start-up never finishes here, so moving the clock by the full limit makes the wait time out.
    _world.Advance(ZadEziKitContext::InitializationSeconds);
    EXPECT_TRUE(first.IsCompletedSuccessfully());
    EXPECT_EQ(_warnings, std::vector<std::string>{"[StartupUpdate] TimeoutError"});
    EXPECT_FALSE(_world.Context->UpdateCheckIssued());

    _world.Kit.SetInitializationOutcome(InitializationOutcome::Succeed);
    auto second = Check();
    _world.Drain();
    EXPECT_TRUE(second.IsCompletedSuccessfully());
    EXPECT_EQ(_world.Kit.Calls(KitCall::UpdateCheck), 1);
    // The flag set by the second call makes this one return before it touches the kit.
    auto third = Check();
    _world.Drain();
    EXPECT_EQ(_world.Kit.Calls(KitCall::UpdateCheck), 1);
    // The second attempt repeated only the wait: the context already counted the kit as
    // initialised with the same options.
    EXPECT_EQ(_world.Kit.Calls(KitCall::Initialize), 1);
}

TEST_F(ZadEziGameUpdateTest, ACancelledLifetimeLeavesTheCheckUnissued) {
    Foundation::Threading::CancellationTokenSource lifetime;
    lifetime.Cancel();
    auto canceled = Check(lifetime.Token());
    _world.Drain();
    EXPECT_TRUE(canceled.IsCompletedSuccessfully());
    // Cancellation is tested before InitializeSdk, so the kit is not even initialised.
    EXPECT_EQ(_world.Kit.Calls(KitCall::Initialize), 0);
    EXPECT_FALSE(_world.Context->UpdateCheckIssued());

    _world.Kit.FailNext(KitCall::UpdateCheck, 5);
    auto failing = Check();
    _world.Drain();
    EXPECT_TRUE(failing.IsCompletedSuccessfully());
    // The warning carries the kind but not the code 5, and its being the only entry shows that the
    // cancelled call logged nothing.
    EXPECT_EQ(_warnings, std::vector<std::string>{"[StartupUpdate] KitError"});
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::ZadEzi
