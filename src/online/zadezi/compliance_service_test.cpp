/*
 * Runs the compliance service against a fake kit whose clock the tests set by hand. A check starts
 * and waits; a code emitted on the kit is flushed into the service's queue, Pump turns it into a
 * verdict or a restriction, and draining the dispatcher completes the waiting task. The tests then
 * read three results: the check's outcome, the restriction that can be taken, and the number of
 * start-up or exit calls the kit saw.
 */
#include "online/zadezi/compliance_service.hpp"

#include <gtest/gtest.h>

#include "online/zadezi/zadezi_errors.hpp"
#include "online/zadezi/zadezi_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {
namespace {

using Kit::Testing::KitCall;
using Testing::FailureOf;

// Gives -1 for an error of another type, a value no test here emits as a code, so a wrong failure
// can't match by chance.
std::int32_t RefusalCode(const std::exception_ptr& error) {
    const auto* refused = Foundation::ErrorAs<ZadEziComplianceException>(error);
    return refused != nullptr ? refused->Code() : -1;
}

class ZadEziComplianceTest : public ::testing::Test {
protected:
    Testing::KitWorld _world;
    // Must stay declared after _world: members are destroyed in reverse order, so the service goes
    // while the context and the clock its lambda reads still exist.
    ZadEziComplianceService _service{_world.Context, [this] { return _world.Now; }};

    // Kit codes reach the service on the helper thread; the pump acts on them.
    void Answer(std::int32_t code) {
        _world.Kit.EmitCompliance(code);
        // Flush comes before Pump because a code not yet handed over would be missed by this pump.
        _world.Kit.Flush();
        _service.Pump();
        _world.Drain();
    }
    Foundation::Threading::Task<void> Ensure(const std::string& identity,
                                             Foundation::Threading::CancellationToken token = {}) {
        // The drain lets the check get as far as it can without a verdict, so the returned task is
        // usually still pending until Answer.
        auto task = _service.EnsureAsync(identity, token);
        _world.Drain();
        return task;
    }
    void Allow(const std::string& identity) {
        auto check = Ensure(identity);
        Answer(500);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(check.IsCompletedSuccessfully());
    }
};

TEST_F(ZadEziComplianceTest, OneStartUpServesEveryCallerOfTheSameIdentity) {
    auto first = Ensure("o1");
    auto second = Ensure("o1");
    EXPECT_EQ(_world.Kit.ComplianceStartups(), (std::vector<std::string>{"o1"}));
    Answer(500);
    EXPECT_TRUE(first.IsCompletedSuccessfully());
    EXPECT_TRUE(second.IsCompletedSuccessfully());
    EXPECT_NO_THROW(_service.RequireAllowed());
    // No Answer follows, so this check can complete only from the verdict already granted.
    EXPECT_TRUE(Ensure("o1").IsCompletedSuccessfully());
    EXPECT_EQ(_world.Kit.ComplianceStartups().size(), 1u);
}

TEST_F(ZadEziComplianceTest, APlayTimeRefusalIsTakenOnceAndKeepsRefusingPlay) {
    Allow("o1");
    Answer(1050);
    std::int32_t code = 0;
    ASSERT_TRUE(_service.TryTakeRestriction(code));
    EXPECT_EQ(code, 1050);
    EXPECT_EQ(_service.GetRestrictionMessage(code), "今日可玩时长已用完。");
    // An empty take also overwrites the caller's code with 0. Taking the restriction doesn't
    // restore play: RequireAllowed still throws with 1050.
    EXPECT_FALSE(_service.TryTakeRestriction(code));
    EXPECT_EQ(code, 0);
    try {
        _service.RequireAllowed();
        FAIL() << "play was allowed after the refusal";
    } catch (const ZadEziComplianceException& refused) {
        EXPECT_EQ(refused.Code(), 1050);
        EXPECT_STREQ(refused.what(), "ZadEzi compliance did not grant play access.");
    }
}

TEST_F(ZadEziComplianceTest, RefusalsDuringACheckFailItWithTheirCode) {
    struct Case {
        std::int32_t Code;
        bool RequiresLogin;
    };
    for (const auto c : {Case{1030, false}, Case{1100, false}, Case{9002, false}, Case{4242, false}, Case{1000, true},
                         Case{1001, true}}) {
        // A fresh world for each code keeps a restriction or a rejected log-in from leaking into
        // the next case.
        Testing::KitWorld world;
        ZadEziComplianceService service(world.Context, [&] { return world.Now; });
        world.Kit.SetLoginResult(Kit::Testing::MakeAccount("o1"));
        // The player logs in first, so a RequiresLogin that is true at the end comes from the code
        // and not from a session that never began.
        auto session = world.Context->LoginSession().EnsureAsync(false, [] {});
        world.Drain();
        ASSERT_TRUE(session.IsCompletedSuccessfully());
        auto check = service.EnsureAsync("o1");
        world.Drain();
        world.Kit.EmitCompliance(c.Code);
        world.Kit.Flush();
        service.Pump();
        world.Drain();
        EXPECT_EQ(RefusalCode(FailureOf(check)), c.Code);
        EXPECT_EQ(world.Context->LoginSession().RequiresLogin(), c.RequiresLogin) << c.Code;
        std::int32_t code = 0;
        EXPECT_TRUE(service.TryTakeRestriction(code));
        EXPECT_EQ(code, c.Code);
    }
}

TEST_F(ZadEziComplianceTest, AnotherIdentityOrARecentResetIsRefused) {
    Allow("o1");
    auto other = Ensure("o2");
    // Asking for o2 while o1 holds the session is refused with 1000 and also sends the kit one
    // exit.
    EXPECT_EQ(RefusalCode(FailureOf(other)), 1000);
    EXPECT_EQ(_world.Kit.Calls(KitCall::ComplianceExit), 1);

    Testing::KitWorld world;
    ZadEziComplianceService service(world.Context, [&] { return world.Now; });
    world.Kit.SetAnswerComplianceExit(false);
    auto check = service.EnsureAsync("o1");
    world.Drain();
    service.Reset();
    world.Drain();
    EXPECT_TRUE(check.IsCanceled());
    auto early = service.EnsureAsync("o1");
    world.Drain();
    EXPECT_EQ(RefusalCode(FailureOf(early)), 1200);
    // The kit never answers the exit: after the bound the service checks again instead of refusing until restart.
    world.Now += ZadEziComplianceService::ExitAnswerSeconds;
    // The clock moved by exactly the bound, so reaching the deadline already counts as running
    // out.
    service.Pump();
    auto later = service.EnsureAsync("o1");
    world.Drain();
    EXPECT_FALSE(later.IsCompleted());
    // The two start-ups are the first check and this one; the early check was refused without
    // reaching the kit.
    EXPECT_EQ(world.Kit.ComplianceStartups().size(), 2u);
}

TEST_F(ZadEziComplianceTest, TooManyCodesBetweenPumpsCountAsALostVerdict) {
    auto check = Ensure("o1");
    // These 32 codes fill the queue to CallbackCapacity, so the 500 after them is the one that
    // doesn't fit. The check fails with 1200, neither 1030 nor 500: after a loss the queued codes
    // don't decide the outcome.
    for (int i = 0; i < 32; ++i) _world.Kit.EmitCompliance(1030);
    _world.Kit.EmitCompliance(500);
    _world.Kit.Flush();
    _service.Pump();
    _world.Drain();
    EXPECT_EQ(RefusalCode(FailureOf(check)), 1200);
    EXPECT_EQ(_world.Kit.Calls(KitCall::ComplianceExit), 1);
    std::int32_t code = 0;
    EXPECT_TRUE(_service.TryTakeRestriction(code));
    EXPECT_EQ(code, 1200);
    EXPECT_FALSE(_service.TryTakeRestriction(code));
}

TEST_F(ZadEziComplianceTest, NoVerdictWithinThreeMinutesOrACancellation) {
    auto check = Ensure("o1");
    _world.Advance(ZadEziComplianceService::VerdictSeconds);
    EXPECT_EQ(RefusalCode(FailureOf(check)), 1200);
    EXPECT_EQ(_world.Kit.Calls(KitCall::ComplianceExit), 1);
    std::int32_t code = 0;
    // Takes the timeout's restriction now, so the last expectation speaks only for the canceled
    // check.
    EXPECT_TRUE(_service.TryTakeRestriction(code));
    Answer(1000);

    Foundation::Threading::CancellationTokenSource cancel;
    auto canceled = Ensure("o1", cancel.Token());
    cancel.Cancel();
    _world.Drain();
    EXPECT_TRUE(canceled.IsCanceled());
    EXPECT_FALSE(_service.TryTakeRestriction(code));
}

TEST_F(ZadEziComplianceTest, StartUpFailuresCodesWithoutSessionAndDisposal) {
    // The kit's own error 9 isn't passed on; a start-up that fails reads as 1200, like a missing
    // verdict.
    _world.Kit.FailNext(KitCall::ComplianceStartup, 9);
    EXPECT_EQ(RefusalCode(FailureOf(Ensure("o1"))), 1200);
    Answer(1000);  // the exit's answer
    Answer(1050);  // no session: ignored
    std::int32_t code = 0;
    EXPECT_FALSE(_service.TryTakeRestriction(code));
    EXPECT_THROW((void)Ensure(" ").Result(), Foundation::ArgumentError);

    for (const auto unlisted : {1200, 7}) {
        EXPECT_EQ(_service.GetRestrictionMessage(unlisted),
                  "合规认证未完成，请检查网络后重试；若仍失败，请重新打开游戏。");
    }
    ZadEziComplianceService second(_world.Context);
    // The first service still holds the context's compliance registration, so a second one on the
    // same context can't start a check.
    EXPECT_THROW((void)second.EnsureAsync("o2").Result(), Foundation::InvalidOperationError);

    _service.Dispose();
    EXPECT_THROW(_service.RequireAllowed(), Foundation::ObjectDisposedError);
    EXPECT_TRUE(Foundation::ErrorIs<Foundation::ObjectDisposedError>(FailureOf(Ensure("o1"))));
    auto third = std::make_unique<ZadEziComplianceService>(_world.Context);
    auto attached = third->EnsureAsync("o3");  // the bridge is free again
    // Still pending means it got past the registration that refused the second service.
    EXPECT_FALSE(attached.IsCompleted());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::ZadEzi
