/*
 * Drives the authority entry by hand, one tick phase at a time, with runtime seconds passed in as
 * plain numbers, so lease and ordering rules can be checked without waiting. The fixture owns the
 * entry and a scripted command handler; a test swaps the script to choose the plan a command gets.
 * Commands go in through Send, are sealed by one phase, run in a fixed step, and come out as
 * commits or results that the test drains. Tests that need a peer call Start before Ready, since
 * the handshake is stamped with the clock of the entry's latest tick.
 */
#include "core/server/entry/authority_server_entry.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "core/server/testing/scripted_handlers_for_tests.hpp"

namespace Quorvane::Pellowick::Server::Entry {
namespace {

using Commands::AuthorityCommandPlan;
using Commands::AuthorityCommandRejection;
using Foundation::InvalidOperationError;
using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimeTickContext;
using Replication::AuthorityPeerRefusal;
using Testing::Events;
using Testing::ScriptedCommandHandler;
using Testing::ScriptedPeerExpiredHandler;

// Registration and Send both use this id, so what Send queues reaches the scripted handler.
constexpr std::uint16_t CommandType = 210;

// The least a sink needs to be bound. Tests only compare its pointer, so its dispatch results stay
// default.
class AudioSink final : public Audio::IServerAudio {
public:
    Audio::AudioDispatchResult Broadcast(const Audio::AudioPlaybackRequest&) override { return {}; }
    Audio::AudioDispatchResult ToClient(const std::string&, const Audio::AudioPlaybackRequest&) override { return {}; }
    DeliveryFailedEvent& AudioDeliveryFailed() override { return _failed; }

private:
    DeliveryFailedEvent _failed;
};

class EntryTest : public ::testing::Test {
protected:
    // The handler goes in here because registrations close when the module starts. The lambda
    // looks up script at each call, so a test can replace it at any time, even after Start.
    EntryTest() {
        handler = std::make_shared<ScriptedCommandHandler>(
            CommandType, 1,
            [this](const Commands::AuthorityCommandContext& context, std::string_view) { return script(context); });
        entry.Commands().RegisterHandler(handler);
    }

    // Activation must come last, as it throws until the module has started. A failed ASSERT here
    // only leaves this helper, and the test body goes on.
    void Start() {
        ASSERT_TRUE(entry.InitializeAsync({}).IsCompletedSuccessfully());
        ASSERT_TRUE(entry.StartAsync({}).IsCompletedSuccessfully());
        entry.ActivateSession();
    }

    // The elapsed value becomes the entry's lease clock, whichever phase is run. Running one phase
    // alone lets a test stop in the middle of a frame.
    void Phase(RuntimePhase phase, double elapsed) {
        const bool fixed = phase == RuntimePhase::ServerFixedTick;
        entry.Tick(phase, RuntimeTickContext(frame, entry.ServerTick(), fixed ? 0.05 : 0.016, elapsed, fixed, 0.0));
    }

    // One frame as the kernel runs it: seal once, the due fixed steps, replication, diagnostics.
    void Frame(double elapsed, int steps = 1) {
        Phase(RuntimePhase::ServerInboxSeal, elapsed);
        for (int step = 0; step < steps; ++step) {
            Phase(RuntimePhase::ServerFixedTick, elapsed);
        }
        Phase(RuntimePhase::ServerReplication, elapsed);
        Phase(RuntimePhase::Diagnostics, elapsed);
        // Only a whole frame moves the frame number; phases run singly before it share the same
        // one.
        ++frame;
    }

    // The peer is stamped with the latest tick's time, or 0 if none has run, so its lease may
    // already be partly used when the next elapsed value is large. The default client id matches
    // that of Send.
    void Ready(const std::string& player, const std::string& client = "client-1") {
        AuthorityPeerRefusal refusal;
        ASSERT_TRUE(entry.TryBeginPeerHandshake(player, client, false, "hello", refusal));
        entry.Peers().MarkReady(player, client, 0);
    }

    // The result is the rejection reason, None when the command was taken in. The arrival order
    // grows across all players and also counts refused commands, while the sequence is the
    // caller's choice.
    AuthorityCommandRejection Send(const std::string& player, std::uint64_t sequence, std::string client = "client-1") {
        AuthorityCommandRejection rejection = AuthorityCommandRejection::None;
        entry.TryEnqueueCommand(
            {player, Protocol::CommandMessage{std::move(client), sequence, 0, CommandType, 1, "{}"}, ++order, 0.0},
            rejection);
        return rejection;
    }

    // Empties the processor's outgoing queue, so a second call returns only commits made since.
    std::vector<Protocol::CommitMessage> Commits() {
        std::vector<Protocol::CommitMessage> commits;
        Protocol::CommitMessage commit;
        while (entry.Commands().TryDequeueCommit(commit)) {
            commits.push_back(commit);
        }
        return commits;
    }

    // Room for four players, a lease of 15 seconds, and a journal bounded by 2048 commits and
    // 4194304 bytes. The elapsed times in the lease tests depend on the 15.
    AuthorityServerEntry entry{std::nullopt, 4, 15.0, 2048, 4194304};
    std::shared_ptr<ScriptedCommandHandler> handler;
    // By default a command is accepted with one event and no state change to run, which still
    // makes a commit and raises the revision by one.
    std::function<AuthorityCommandPlan(const Commands::AuthorityCommandContext&)> script =
        [](const Commands::AuthorityCommandContext&) { return AuthorityCommandPlan::Accept(nullptr, Events(1)); };
    std::int64_t frame = 0;
    std::int64_t order = 0;
};

TEST_F(EntryTest, IsTheAuthorityModule) {
    EXPECT_EQ(entry.ModuleId(), "runtime.authority-server");
    EXPECT_EQ(static_cast<int>(entry.TickPhases()), 568);
    // Zero and infinity stand for the two halves of the rule that a lease is positive and finite.
    EXPECT_THROW(AuthorityServerEntry(std::nullopt, 4, 0.0, 8, 8), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(AuthorityServerEntry(std::nullopt, 4, std::numeric_limits<double>::infinity(), 8, 8),
                 Foundation::ArgumentOutOfRangeError);
}

// Intake outside an active session is refused by return value, while activating too early throws.
// The failed activation does no harm: Start then succeeds on the same entry.
TEST_F(EntryTest, RefusesCommandsUntilTheSessionIsActive) {
    EXPECT_EQ(Send("p1", 1), AuthorityCommandRejection::AuthorityFaulted);
    try {
        entry.ActivateSession();
        FAIL();
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "The authority can only activate after its module has started.");
    }
    Start();
    Ready("p1");
    EXPECT_EQ(Send("p1", 1), AuthorityCommandRejection::None);
    entry.DeactivateSession();
    EXPECT_EQ(Send("p1", 2), AuthorityCommandRejection::AuthorityFaulted);
    // This frame contains a fixed step, yet the tick stays 0, because steps do not count while the
    // session is inactive.
    Frame(1.0);
    EXPECT_EQ(entry.ServerTick(), 0);
}

TEST_F(EntryTest, RegistrationsCloseWhenTheModuleStarts) {
    const auto audio = std::make_shared<AudioSink>();
    entry.BindAudio(audio);
    // A refused null leaves the earlier sink bound, as the pointer check after Start shows.
    EXPECT_THROW(entry.BindAudio(nullptr), Foundation::ArgumentNullError);
    const auto recovery = std::make_shared<ScriptedPeerExpiredHandler>(
        [](std::string_view) { return std::vector<AuthorityCommandPlan>{}; });
    entry.RegisterPeerExpiredHandler(recovery);
    try {
        entry.RegisterPeerExpiredHandler(recovery);
        FAIL();
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Authority peer lifecycle handler is already registered.");
    }
    Start();
    EXPECT_EQ(entry.Audio(), audio);

    // Gives the error text of a call, or "accepted" if nothing was thrown, so a registration that
    // wrongly succeeds fails the comparison with a readable value.
    const auto message = [](auto&& call) {
        try {
            call();
        } catch (const Foundation::Error& error) {
            return error.Message();
        }
        return std::string("accepted");
    };
    EXPECT_EQ(message([&] { entry.BindAudio(audio); }), "Bind audio during composition construction.");
    EXPECT_EQ(message([&] { entry.RegisterPeerExpiredHandler(recovery); }),
              "Authority peer lifecycle registrations are frozen.");
    EXPECT_EQ(
        message([&] { entry.Commands().RegisterHandler(std::make_shared<ScriptedCommandHandler>(211, 1, nullptr)); }),
        "Command handler registrations are frozen.");
    // Starting the module also freezes the parts the entry owns, not just its own registrations.
    EXPECT_TRUE(entry.Snapshots().IsFrozen());
    EXPECT_TRUE(entry.Ephemeral().IsFrozen());

    Ready("p1");
    Send("p1", 1);
    Frame(1.0);
    ASSERT_EQ(entry.Journal().Count(), 1);
    // Stop ends the session. The journal and the bound sink are checked only after Dispose, which
    // must leave both empty.
    entry.Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
    EXPECT_FALSE(entry.SessionActive());
    entry.Dispose();
    EXPECT_EQ(entry.Audio(), nullptr);
    EXPECT_EQ(entry.Journal().Count(), 0);
}

TEST_F(EntryTest, EachFixedStepRaisesTheServerTickAndSealsOncePerFrame) {
    Start();
    Ready("p1");
    for (std::uint64_t sequence = 1; sequence <= 3; ++sequence) {
        Send("p1", sequence);
    }
    // Three steps after one seal give ticks 1 to 3.
    Frame(1.0, 3);
    EXPECT_EQ(entry.ServerTick(), 3);
    ASSERT_EQ(handler->Contexts.size(), 3u);
    // All three sealed commands fit the first step.
    EXPECT_EQ(handler->Contexts[2].ServerTick, 1);
    EXPECT_EQ(entry.Commands().Revision(), 3);

    Send("p1", 4);
    Phase(RuntimePhase::ServerFixedTick, 1.1);  // not sealed yet
    EXPECT_EQ(handler->Calls, 3);
    Frame(1.2);
    // The first frame used ticks 1 to 3 and the lone unsealed step used 4 without running
    // anything, so the command runs at tick 5.
    EXPECT_EQ(handler->Contexts.back().ServerTick, 5);
}

TEST_F(EntryTest, FaultedProcessorRaisesTheFatalStateErrorAndStopsIntake) {
    Start();
    Ready("p1");
    script = [](const Commands::AuthorityCommandContext&) {
        // The script itself succeeds; the throw comes from the plan's state change, so the failure
        // happens while the plan is applied.
        return AuthorityCommandPlan::Accept([] { throw InvalidOperationError("disk on fire"); }, Events(1));
    };
    Send("p1", 1);
    // Without this seal the step below would find no command to run and nothing would fail.
    Phase(RuntimePhase::ServerInboxSeal, 1.0);
    try {
        Phase(RuntimePhase::ServerFixedTick, 1.0);
        FAIL();
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "The authority command processor entered a fatal state.");
        EXPECT_EQ(Foundation::ErrorMessage(error.InnerError()), "disk on fire");
    }
    EXPECT_FALSE(entry.AcceptingCommands());
    EXPECT_EQ(Send("p1", 2), AuthorityCommandRejection::AuthorityFaulted);
    // After a fault, asking for a capture does not bring the processor to a persistence boundary.
    entry.Commands().SetPersistenceCaptureRequested(true);
    EXPECT_FALSE(entry.Commands().IsAtPersistenceBoundary());
}

TEST_F(EntryTest, PersistenceCaptureDrainsSystemPlansInFramesWithoutAFixedStep) {
    Start();
    Ready("p1");
    Send("p1", 1);
    int applied = 0;
    entry.Commands().EnqueueSystemPlan("store-day-phase", AuthorityCommandPlan::Accept([&] { ++applied; }, Events(1)));
    entry.Commands().SetPersistenceCaptureRequested(true);

    Phase(RuntimePhase::ServerInboxSeal, 1.0);
    Phase(RuntimePhase::ServerReplication, 1.0);
    // With no fixed step in this frame, the replication phase ran the system plan. The client
    // command is still queued, and that does not prevent the boundary.
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(entry.Commands().QueuedCommandCount(), 1);
    EXPECT_TRUE(entry.Commands().IsAtPersistenceBoundary());

    // Fixed steps leave client commands waiting while the capture is pending.
    Frame(1.1, 2);
    EXPECT_EQ(handler->Calls, 0);
    entry.Commands().SetPersistenceCaptureRequested(false);
    // The held command was kept, not dropped, so it runs once the request is withdrawn, without
    // being sent again.
    Frame(1.2);
    EXPECT_EQ(handler->Calls, 1);
}

TEST_F(EntryTest, CheckpointDrainIsClearedOnceNoSystemPlanIsLeftAndItsFailureIsFatal) {
    Start();
    entry.Commands().EnqueueSystemPlan("spawn", AuthorityCommandPlan::Accept(nullptr, Events(1)));
    entry.SetCheckpointDrainRequested(true);
    // No fixed step is needed here: the replication phase runs the queued plan, giving revision 1,
    // and then clears the request itself.
    Phase(RuntimePhase::ServerReplication, 1.0);
    EXPECT_FALSE(entry.CheckpointDrainRequested());
    EXPECT_EQ(entry.Commands().Revision(), 1);

    entry.Commands().EnqueueSystemPlan("spawn",
                                       AuthorityCommandPlan::Accept([] { throw std::runtime_error("x"); }, Events(1)));
    entry.SetCheckpointDrainRequested(true);
    try {
        Phase(RuntimePhase::ServerReplication, 1.1);
        FAIL();
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Authority checkpoint drain failed.");
        EXPECT_EQ(Foundation::ErrorMessage(error.InnerError()), "x");
    }
    EXPECT_FALSE(entry.AcceptingCommands());
}

TEST_F(EntryTest, SilentPeerExpiresStrictlyAfterItsLeaseAndIsRecoveredOnce) {
    auto recovery = std::make_shared<ScriptedPeerExpiredHandler>([](std::string_view) {
        return std::vector<AuthorityCommandPlan>{AuthorityCommandPlan::Accept(nullptr, Events(1)),
                                                 AuthorityCommandPlan::AcceptNoChange(),
                                                 AuthorityCommandPlan::Accept(nullptr, Events(2))};
    });
    entry.RegisterPeerExpiredHandler(recovery);
    Start();
    // Sets the lease clock to 10.0 before the handshakes. Without this tick the guest would be
    // stamped at 0 and be long expired at 25.0.
    Phase(RuntimePhase::ServerInboxSeal, 10.0);
    AuthorityPeerRefusal refusal;
    ASSERT_TRUE(entry.TryBeginPeerHandshake("guest", "client-1", false, "hello", refusal));
    ASSERT_TRUE(entry.TryBeginPeerHandshake("host", "client-0", true, "hello", refusal));
    const Replication::AuthorityPeer* guest = nullptr;
    ASSERT_TRUE(entry.Peers().TryGet("guest", guest));
    EXPECT_EQ(guest->LastSeenAtSeconds, 10.0);

    // 25.0 is exactly 15 seconds after the stamp and still within the lease; 25.001 is past it.
    // The host is just as silent but is lease exempt, so it does not appear.
    Phase(RuntimePhase::Diagnostics, 25.0);
    EXPECT_TRUE(entry.LastExpiredPlayers().empty());
    Phase(RuntimePhase::Diagnostics, 25.001);
    EXPECT_EQ(entry.LastExpiredPlayers(), (std::vector<std::string>{"guest"}));
    // Of the three plans, the one without a change is not queued. A second request for the same
    // player adds nothing while these two wait.
    EXPECT_EQ(entry.Commands().QueuedSystemPlanCount(), 2);
    entry.QueuePeerTerminationRecovery("guest");
    EXPECT_EQ(entry.Commands().QueuedSystemPlanCount(), 2);
    // The expired list covers one Diagnostics tick only, so it is empty again, and the handler has
    // still been asked just once.
    Phase(RuntimePhase::Diagnostics, 26.0);
    EXPECT_TRUE(entry.LastExpiredPlayers().empty());
    EXPECT_EQ(recovery->Players, (std::vector<std::string>{"guest"}));

    Frame(26.1);
    const auto commits = Commits();
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[0].CauseClientInstanceId, "peer-terminated:0:0");
    // The last number is the plan's place in the handler's list, counting the skipped one, hence 0
    // and 2.
    EXPECT_EQ(commits[1].CauseClientInstanceId, "peer-terminated:0:2");
    // Once the plans have run the player can be recovered again.
    entry.QueuePeerTerminationRecovery("guest");
    EXPECT_EQ(entry.Commands().QueuedSystemPlanCount(), 2);
}

TEST_F(EntryTest, PeersSeenWithTheLeaseClockExpireAndRecoverInOrdinalOrder) {
    std::vector<std::string> recovered;
    entry.RegisterPeerExpiredHandler(std::make_shared<ScriptedPeerExpiredHandler>([&](std::string_view player) {
        recovered.emplace_back(player);
        return std::vector<AuthorityCommandPlan>{};
    }));
    Start();
    AuthorityPeerRefusal refusal;
    // No tick has run, so all three are stamped at 0. They join in an order that differs from the
    // expected one, so join order cannot pass for ordinal order.
    for (const std::string player : {"b", "a", "B"}) {
        ASSERT_TRUE(entry.TryBeginPeerHandshake(player, "c", false, "h", refusal));
    }
    Phase(RuntimePhase::ServerInboxSeal, 20.0);
    entry.MarkPeerSeen("a");
    // "b" and "B" have been silent for 20.5 seconds, over the 15 allowed, while "a" was seen 0.5
    // seconds ago. Ordinal order puts upper case first.
    Phase(RuntimePhase::Diagnostics, 20.5);
    EXPECT_EQ(entry.LastExpiredPlayers(), (std::vector<std::string>{"B", "b"}));
    EXPECT_EQ(recovered, (std::vector<std::string>{"B", "b"}));
}

TEST_F(EntryTest, RecoveryPlanningErrorsReachTheCallerAndCanBeRetried) {
    bool fail = true;
    entry.RegisterPeerExpiredHandler(std::make_shared<ScriptedPeerExpiredHandler>([&](std::string_view) {
        if (fail) {
            throw std::runtime_error("inventory");
        }
        return std::vector<AuthorityCommandPlan>{AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict)};
    }));
    Start();
    try {
        entry.QueuePeerTerminationRecovery("guest");
        FAIL();
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Authority peer recovery planning failed.");
        EXPECT_EQ(Foundation::ErrorMessage(error.InnerError()), "inventory");
    }
    fail = false;
    try {
        // The failed attempt must not leave the player marked as queued, or this call would return
        // quietly and reach FAIL. The handler now answers with a rejection, which is not allowed
        // as a recovery plan.
        entry.QueuePeerTerminationRecovery("guest");
        FAIL();
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Authority peer recovery produced an invalid system plan.");
    }
    // A blank player id is ignored: the handler would still return the rejected plan, which would
    // throw.
    EXPECT_NO_THROW(entry.QueuePeerTerminationRecovery(" "));
}

TEST_F(EntryTest, OversizedClientInstanceIdIsRefusedAndTheHostKeepsRunning) {
    Start();
    Ready("p1");
    EXPECT_EQ(Send("p1", 1, std::string(3000, 'c')), AuthorityCommandRejection::InvalidEnvelope);
    EXPECT_NO_THROW(Frame(1.0));
    // The refused command did not use up sequence 1, so the same number is accepted with a normal
    // client id.
    EXPECT_EQ(Send("p1", 1), AuthorityCommandRejection::None);
    EXPECT_NO_THROW(Frame(1.1));
    Commands::AuthorityCommandResultDispatch dispatch;
    ASSERT_TRUE(entry.Commands().TryDequeueResult(dispatch));
    EXPECT_EQ(dispatch.Result.Status, Protocol::CommandResultStatus::Accepted);
    // Only the accepted command produced a result; the refusal was reported to the sender's call
    // alone.
    EXPECT_FALSE(entry.Commands().TryDequeueResult(dispatch));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Server::Entry
