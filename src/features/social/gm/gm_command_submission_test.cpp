/*
 * Runs submissions between a room's host and a joined guest, with time advanced by stepping the
 * room, and checks how they end: accepted, rejected, without a client, refused by the client,
 * unanswered or canceled. For builds a submission, Submit starts it, and the room is stepped where
 * an answer or a timeout is awaited. The fixture's replaced flag and lifetime source steer a
 * submission from outside.
 */
#include "features/social/gm/gm_command_submission.hpp"

#include <gtest/gtest.h>

#include "core/foundation/error_message_for_tests.hpp"
#include "features/social/testing/social_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm {
namespace {

using Foundation::Threading::Task;
using Testing::NoticedFeature;

// Gives the empty text for success but also for a canceled or unfinished task, so completion has
// to be asserted separately.
std::string FailureOf(const Task<std::string>& task) {
    return task.IsFaulted() ? Foundation::Testing::MessageOf([&] { task.Result(); }) : std::string();
}

// GM commands over the real router: a host whose stand-in feature accepts command 4000 and knows no 4999.
class GmCommandSubmissionTest : public ::testing::Test {
protected:
    void SetUp() override {
        room.StartHost();
        room.JoinGuest("guest");
    }

    GmCommandSubmission For(const std::string& device) {
        // The flag is read on each call, so setting it also affects a submission that already
        // exists.
        return GmCommandSubmission([this, device]() -> ClientCore::Entry::ClientEntry* {
            return replaced ? nullptr : &room.Device(device).Client();
        }, &room.Bench.Dispatcher(), lifetime.Token());
    }

    Task<std::string> Submit(GmCommandSubmission& submission, std::uint16_t type, std::string payload) {
        // The waits resume on the dispatcher current at the call, so the room's dispatcher is made
        // current while the submission starts.
        Foundation::Threading::Dispatcher::Scope scope(room.Bench.Dispatcher());
        return submission.SubmitAsync(type, 1, std::move(payload));
    }

    Testing::SocialRouterRoom room;
    Foundation::Threading::CancellationTokenSource lifetime;
    bool replaced = false;
};

TEST_F(GmCommandSubmissionTest, AnAcceptedCommandEndsOnceTheReplicaHasItsRevision) {
    auto submission = For("guest");
    auto task = Submit(submission, NoticedFeature::Command, R"({"RequestId":"a1"})");
    ASSERT_TRUE(room.StepUntil([&] { return task.IsCompleted(); }));
    EXPECT_EQ(FailureOf(task), "");
    auto& guest = room.Device("guest");
    ASSERT_FALSE(guest.Results.empty());
    const auto& answer = guest.Results.back();
    EXPECT_EQ(answer.Result.Status, Networking::Protocol::CommandResultStatus::Accepted);
    // At least, not equal: the replica may already have moved past the revision the answer names.
    EXPECT_GE(guest.Client().Replication().AppliedRevision(), answer.Result.ResultingRevision)
        << "the tip shows only what this device already sees";
    // Keeps the comparison above from holding trivially with a revision of 0.
    EXPECT_GT(answer.Result.ResultingRevision, 0);
}

TEST_F(GmCommandSubmissionTest, TheHostsRefusalIsTheFailureWordForWord) {
    auto submission = For("guest");
    auto task = Submit(submission, 4999, R"({"RequestId":"b1"})");
    ASSERT_TRUE(room.StepUntil([&] { return task.IsCompleted(); }));
    auto& guest = room.Device("guest");
    ASSERT_FALSE(guest.Results.empty());
    const auto& answer = guest.Results.back();
    ASSERT_EQ(answer.Result.Status, Networking::Protocol::CommandResultStatus::Rejected);
    // An empty reason would let the comparison below pass for a task that had not failed at all.
    EXPECT_FALSE(answer.Result.Reason.empty());
    EXPECT_EQ(FailureOf(task), answer.Result.Reason);
}

// Each row leaves the submission without an answer it can trust; the failure names why.
TEST_F(GmCommandSubmissionTest, WithoutATrustedAnswerTheSubmissionSaysWhy) {
    struct Case {
        const char* Name;
        std::function<void(GmCommandSubmission&)> Before;  // before the submission
        std::function<void()> After;                       // right after it
        std::string_view Expected;
        double Seconds;  // how long the submission waited, at least
    };
    // The second row must wait at least 14.95 s, the 15 s timeout less 0.05 s of tolerance, which
    // shows that the submission waited for its timer instead of failing early.
    const std::vector<Case> cases{
        {"no store", [this](auto&) { replaced = true; }, [] {}, GmCommandSubmission::NoStore, 0.0},
        {"the answer is lost to a resynchronisation", [](auto&) {},
         [this] { room.Device("guest").Client().RequestResync(Networking::Protocol::ResyncReason::QueueOverflow); },
         GmCommandSubmission::Unconfirmed, GmCommandSubmission::TimeoutSeconds - 0.05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Undoes the first row's change, which would otherwise make the next row fail with
        // NoStore.
        replaced = false;
        auto submission = For("guest");
        c.Before(submission);
        const double start = room.Bench.Now();
        // The row's name makes each payload different, so a result belonging to one row cannot
        // match another's submission.
        auto task = Submit(submission, NoticedFeature::Command, std::string(R"({"RequestId":")") + c.Name + "\"}");
        // Runs after the intent is sent but before the room is stepped, so the resynchronisation
        // is requested while the answer is still outstanding.
        c.After();
        // The limit is 16 s, one second beyond the timeout, so the submission's own timer ends the
        // wait first.
        room.StepUntil([&] { return task.IsCompleted(); }, GmCommandSubmission::TimeoutSeconds + 1.0);
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_EQ(FailureOf(task), c.Expected);
        EXPECT_GE(room.Bench.Now() - start, c.Seconds);
    }

    // The last row: a client that refuses intents.
    replaced = false;
    // Placed after the rows because they need a client that still takes intents.
    room.Device("guest").Client().RestrictPlay();
    auto submission = For("guest");
    auto refused = Submit(submission, NoticedFeature::Command, R"({"RequestId":"c9"})");
    // No stepping is needed: the refusal happens before the first wait, so the task has already
    // failed when Submit returns.
    EXPECT_EQ(FailureOf(refused), GmCommandSubmission::NotReady);
}

TEST_F(GmCommandSubmissionTest, TheLifetimeEndsAPendingSubmissionAsCanceled) {
    auto submission = For("guest");
    auto task = Submit(submission, NoticedFeature::Command, R"({"RequestId":"d1"})");
    lifetime.Cancel();
    // The limit of 1 s is far below the 15 s timeout, so completion here comes from the
    // cancellation and not from the timer.
    room.StepUntil([&] { return task.IsCompleted(); }, 1.0);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_TRUE(task.IsCanceled());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Social::Gm
