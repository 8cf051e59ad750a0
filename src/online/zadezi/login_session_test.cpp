/*
 * Exercises SDK start, the initialisation wait, the login session and the account log-out on a
 * scripted kit that can fail, hang or stay silent. Time moves only through Advance, and Drain runs
 * what is ready, so a task that is still open afterwards is waiting on the kit, the gate or a
 * timer. The session belongs to the world's context and keeps its state within one test. Counts of
 * kit logins show whether an account was reused or the player was asked again.
 */
#include "online/zadezi/login_session.hpp"

#include <gtest/gtest.h>

#include "online/zadezi/zadezi_errors.hpp"
#include "online/zadezi/zadezi_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {
namespace {

using Kit::Testing::InitializationOutcome;
using Kit::Testing::KitCall;
using Kit::Testing::MakeAccount;
using Testing::FailureOf;

class ZadEziLoginTest : public ::testing::Test {
protected:
    Testing::KitWorld _world;
    ZadEziLoginSession& Session() { return _world.Context->LoginSession(); }
    // Returns the task and not its result, so a test can also look at a pending or failed call.
    // The check does nothing, which leaves a log-out as the way to supersede the call.
    Foundation::Threading::Task<Kit::KitAccount> Ensure(bool friends, bool allowLogin = true) {
        auto task = Session().EnsureAsync(
            friends, [] {}, {}, allowLogin);
        _world.Drain();
        return task;
    }
};

TEST_F(ZadEziLoginTest, InitializeSdkOnceAndRefusesAnotherConfiguration) {
    auto options = Testing::KitWorld::Options();
    _world.Kit.FailNext(KitCall::Initialize, 1000, "refused");
    EXPECT_THROW(_world.Context->InitializeSdk(options), Kit::KitError);
    _world.Context->InitializeSdk(options);  // a failed start records nothing: this one tries again
    _world.Context->InitializeSdk(options);
    // Three starts but two kit calls: the refused one and the one that succeeded. The third has
    // the same options and does not reach the kit.
    EXPECT_EQ(_world.Kit.Calls(KitCall::Initialize), 2);
    EXPECT_EQ(_world.Kit.LastCoreOptions()->ClientToken, "token");

    auto other = options;
    // A different client token alone is enough to make it another configuration.
    other.ClientToken = "other";
    try {
        _world.Context->InitializeSdk(other);
        FAIL() << "a second configuration was accepted";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "ZadEziSDK was already initialized with a different client or region.");
    }
    other = options;
    // A blank client id is reported as a bad argument even though the SDK has already started.
    other.ClientId = " ";
    EXPECT_THROW(_world.Context->InitializeSdk(other), Foundation::ArgumentError);
}

TEST_F(ZadEziLoginTest, InitializationWaitEndsByCallbackTimeOutOrDisposal) {
    _world.Context->InitializeSdk(Testing::KitWorld::Options());
    {
        ZadEziInitializationWaiter waiter(*_world.Kit.Services().Startup);
        auto wait = waiter.WaitAsync(30);
        _world.Drain();
        EXPECT_TRUE(wait.IsCompletedSuccessfully());
        // A waiter serves one wait. Its started flag stays set after a success, so a second wait
        // is refused through the task.
        EXPECT_THROW((void)waiter.WaitAsync(30).Result(), Foundation::InvalidOperationError);
    }
    _world.Kit.SetInitializationOutcome(InitializationOutcome::Fail, 1001);
    {
        ZadEziInitializationWaiter waiter(*_world.Kit.Services().Startup);
        auto wait = waiter.WaitAsync(30);
        _world.Drain();
        const auto* failed = Foundation::ErrorAs<ZadEziInitializationException>(FailureOf(wait));
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->RawCode(), 1001);
    }
    _world.Kit.SetInitializationOutcome(InitializationOutcome::Never);
    {
        ZadEziInitializationWaiter waiter(*_world.Kit.Services().Startup);
        auto wait = waiter.WaitAsync(30);
        // One second short of the limit the wait is still open; the next second ends it.
        _world.Advance(29);
        EXPECT_FALSE(wait.IsCompleted());
        _world.Advance(1);
        ASSERT_TRUE(Foundation::ErrorIs<Foundation::TimeoutError>(FailureOf(wait)));
        EXPECT_EQ(Foundation::ErrorMessage(wait.Error()), "ZadEzi SDK initialization timed out.");
    }
    {
        ZadEziInitializationWaiter waiter(*_world.Kit.Services().Startup);
        auto wait = waiter.WaitAsync(30);
        // Disposal during a wait cancels it, while waiting on a waiter that is already disposed,
        // as below, is an error.
        waiter.Dispose();
        _world.Drain();
        EXPECT_TRUE(wait.IsCanceled());
        ZadEziInitializationWaiter disposed(*_world.Kit.Services().Startup);
        disposed.Dispose();
        EXPECT_THROW((void)disposed.WaitAsync(30).Result(), Foundation::ObjectDisposedError);
    }
}

TEST_F(ZadEziLoginTest, FirstAuthorisationAlwaysLogsInAndLaterOnesReuseTheAccount) {
    // The kit already has a usable account, yet a new session requires a login, so the first call
    // still asks for one. The second call reuses the account and the count stays at 1.
    _world.Kit.SetCurrentAccount(MakeAccount("o1"));
    _world.Kit.SetLoginResult(MakeAccount("o1"));
    auto first = Ensure(false);
    ASSERT_TRUE(first.IsCompletedSuccessfully());
    EXPECT_EQ(_world.Kit.Calls(KitCall::Login), 1);
    EXPECT_EQ(_world.Kit.LastLoginScopes(), (std::vector<std::string>{"public_profile"}));

    EXPECT_TRUE(Ensure(false).IsCompletedSuccessfully());
    EXPECT_EQ(_world.Kit.Calls(KitCall::Login), 1);

    // Friends wanted: both scopes are asked; an answer without the friends scope still passes here.
    auto withFriends = Ensure(true);
    EXPECT_TRUE(withFriends.IsCompletedSuccessfully());
    EXPECT_EQ(_world.Kit.Calls(KitCall::Login), 2);
    EXPECT_EQ(_world.Kit.LastLoginScopes(), (std::vector<std::string>{"public_profile", "user_friends"}));

    // The account still lacks user_friends, so a login would be needed again. With logins
    // forbidden the call fails instead of asking the player.
    auto notAllowed = Ensure(true, false);
    EXPECT_EQ(Foundation::ErrorMessage(FailureOf(notAllowed)), "请返回主页完成 ZadEzi 登录或好友授权后再查看。");
    EXPECT_TRUE(Foundation::ErrorIs<ZadEziLoginRequiredException>(notAllowed.Error()));
}

TEST_F(ZadEziLoginTest, AnUnfinishedLogInIsRefused) {
    // Credentials are there but public_profile is not. No account at all, tried next, gives the
    // same text.
    auto noScope = MakeAccount("o1", {});
    _world.Kit.SetLoginResult(noScope);
    EXPECT_EQ(Foundation::ErrorMessage(FailureOf(Ensure(false))), "ZadEzi 登录未完成，请重试。");
    _world.Kit.SetLoginResult(std::nullopt);
    EXPECT_EQ(Foundation::ErrorMessage(FailureOf(Ensure(false))), "ZadEzi 登录未完成，请重试。");
}

TEST_F(ZadEziLoginTest, OnlyTheLastHandedOutAccountCanBeRejected) {
    // Same player, different key id, so the two account keys differ.
    const auto older = MakeAccount("o1", {"public_profile"}, "old-key");
    const auto current = MakeAccount("o1");
    _world.Kit.SetLoginResult(current);
    ASSERT_TRUE(Ensure(false).IsCompletedSuccessfully());
    // The older key is not the last one handed out, so nothing is marked and the login count stays
    // at 1. Rejecting the current account below raises it to 2.
    Session().Reject(older);
    ASSERT_TRUE(Ensure(false).IsCompletedSuccessfully());
    EXPECT_EQ(_world.Kit.Calls(KitCall::Login), 1);

    Session().Reject(current);
    ASSERT_TRUE(Ensure(false).IsCompletedSuccessfully());
    EXPECT_EQ(_world.Kit.Calls(KitCall::Login), 2);
    ASSERT_TRUE(Ensure(false).IsCompletedSuccessfully());  // the new login cleared the refusal
    EXPECT_EQ(_world.Kit.Calls(KitCall::Login), 2);
}

TEST_F(ZadEziLoginTest, LogOutSupersedesALogInInFlightAndRunsAfterIt) {
    _world.Kit.SetLoginResult(MakeAccount("o1"));
    // The hung login keeps the gate, so the log-out can only queue behind it. It has already moved
    // the generation on, and the released login finds its own number outdated and ends as
    // cancelled before the log-out gets its turn.
    _world.Kit.HangNext(KitCall::Login);
    auto login = Ensure(false);
    ASSERT_FALSE(login.IsCompleted());
    auto* kitLogin = _world.Kit.Services().Login;
    auto logout = Session().LogoutAsync([kitLogin] { return kitLogin->LogoutAsync(); }, [] {});
    _world.Drain();
    EXPECT_FALSE(logout.IsCompleted());
    _world.Kit.ReleaseHung(KitCall::Login);
    _world.Drain();
    EXPECT_EQ(Foundation::ErrorMessage(FailureOf(login)), "Authorization superseded by logout.");
    EXPECT_TRUE(login.IsCanceled());
    EXPECT_TRUE(logout.IsCompletedSuccessfully());
    EXPECT_TRUE(Session().RequiresLogin());

    // The kit now reports a finished log-out but keeps the account, which the session notices by
    // reading the account again.
    _world.Kit.SetLogoutKeepsAccount(true);
    _world.Kit.SetCurrentAccount(MakeAccount("o1"));
    auto stuck = Session().LogoutAsync([kitLogin] { return kitLogin->LogoutAsync(); }, [] {});
    _world.Drain();
    EXPECT_EQ(Foundation::ErrorMessage(FailureOf(stuck)), "SDK logout did not clear the account.");
}

TEST_F(ZadEziLoginTest, AKitThatNeverAnswersDoesNotHoldTheGateForever) {
    _world.Kit.HangNext(KitCall::CurrentAccount);
    auto first = Ensure(false);
    // The deadline ends the silent account request, and the failed call's hold gives the gate
    // back. Without that the second call would queue and never complete.
    _world.Advance(ZadEziLoginSession::AccountSeconds);
    EXPECT_TRUE(Foundation::ErrorIs<Foundation::TimeoutError>(FailureOf(first)));
    _world.Kit.SetLoginResult(MakeAccount("o1"));
    EXPECT_TRUE(Ensure(false).IsCompletedSuccessfully());
}

TEST_F(ZadEziLoginTest, AccountLogOutWaitsForTheKitAndHonoursCancellation) {
    _world.Kit.SetCurrentAccount(MakeAccount("o1"));
    auto done = ZadEziAccountService::LogoutAsync(_world.Context, Testing::KitWorld::Options(), {});
    _world.Drain();
    EXPECT_TRUE(done.IsCompletedSuccessfully());
    EXPECT_EQ(_world.Kit.Calls(KitCall::Logout), 1);

    // The kit never reports its initialisation, so the log-out is still waiting when the token is
    // cancelled. The count stays at 1 because the kit's log-out is not reached.
    _world.Kit.SetInitializationOutcome(InitializationOutcome::Never);
    Foundation::Threading::CancellationTokenSource cancel;
    auto canceled = ZadEziAccountService::LogoutAsync(_world.Context, Testing::KitWorld::Options(), cancel.Token());
    _world.Drain();
    cancel.Cancel();
    _world.Drain();
    EXPECT_TRUE(canceled.IsCanceled());
    EXPECT_EQ(_world.Kit.Calls(KitCall::Logout), 1);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::ZadEzi
