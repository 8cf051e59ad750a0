/*
 * Drives the client runtime against a scripted host and checks what it predicts, sends and shows.
 * Click advances a hand-set clock and requests a restock; Receive moves the sent commands into
 * Inbox; Answer or Publish changes the host's mirror and queues messages at the client entry;
 * Deliver lets the entry apply them; TickStocking folds them into the prediction. That order
 * matters: Answer needs a received command, and what it sends stays queued until Deliver. Both
 * sides start from the same installed world, so their revisions agree until a test makes them
 * differ.
 */
#include "features/inventory/client/inventory_client_runtime.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "features/inventory/client/inventory_world_for_tests.hpp"
#include "features/inventory/shared/inventory_command_records.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
namespace {

using namespace Testing;
using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimeTickContext;
using Networking::Protocol::CommandMessage;
using Networking::Protocol::CommandResultMessage;
using Networking::Protocol::CommandResultStatus;
using Networking::Protocol::CommitMessage;
using Pellowick::Client::Entry::ClientEntry;
using Pellowick::Client::Replication::ClientReplicaRegistry;
using Shared::Testing::Decode;
using Shared::Testing::Encode;

// Sent with rejections only; accepted results carry reason code 0.
constexpr std::uint16_t ConflictReason = 2;

// The host's side, scripted by the test: it takes the commands the client sent, and answers each restock with a
// commit (when the revisions it carries still match) or a rejection, and publishes other players' changes. Its
// own state is a second replica, so every commit it sends is one the client's replica accepts.
class ScriptedInventoryAuthority {
public:
    explicit ScriptedInventoryAuthority(std::shared_ptr<ClientEntry> entry) : _entry(std::move(entry)) {}

    // Whose carry revision is checked and whom the commits name. A test that switches the local
    // player and then wants its clicks committed has to switch this as well.
    std::string ActorPlayerId = Player;
    // Commands in the order the client sent them, oldest in front. Receive appends and Answer
    // removes one, so a test that wants only new commands clears it first.
    std::deque<CommandMessage> Inbox;

    // Replaces the mirrored state but leaves Inbox and _revision alone: commit numbers keep rising
    // across installs, and commands sent before the install are still waiting.
    void Install(const InventorySnapshotDto& world) {
        auto stage = _mirror->Stage(Encode(world));
        stage->Commit();
        stage->Dispose();
    }
    InventorySnapshotDto State() const { return _mirror->Capture(); }

    // The ClientIntent tick runs before the queue is drained, so commands the client submitted
    // since the last call are picked up in the same call.
    void Receive() {
        _entry->Tick(RuntimePhase::ClientIntent, RuntimeTickContext(0, 0, 0.05, 0, false, 0));
        CommandMessage command;
        while (_entry->TryDequeueCommand(command)) {
            Inbox.push_back(command);
        }
    }

    // Answers the oldest command: a restock whose revisions match is committed with `bonus` extra units when
    // `commit`; everything else is rejected.
    void Answer(bool commit, std::int32_t bonus = 0) {
        // Inbox must not be empty here, so tests call Receive first and answer at most as many
        // commands as were sent.
        const CommandMessage command = Inbox.front();
        Inbox.pop_front();
        const auto request = Decode<RestockInventoryRequestDto>(command.Payload);
        // The payload is dereferenced only after it has been found readable. A rejection leaves
        // the mirror as it was, which is what makes later clicks stale: if the first is rejected,
        // the second still expects box revision 5 while the mirror has 4.
        if (!commit || command.CommandTypeId != InventoryWireContract::RestockCommandTypeId || !request ||
            !Matches(*request)) {
            Result(command, CommandResultStatus::Rejected);
            return;
        }
        const auto state = State();
        const auto& box = BoxIn(state, *request->BoxEntityId);
        const auto lane = LaneIn(state, *request->LaneId);
        // Limits the move to what the box holds and the lane can take. With a bonus of 1, 20 units
        // in the box and 10 in the lane, min(2, 20, 14) gives 2.
        const std::int32_t units = std::min({1 + bonus, box.RemainingQuantity, 24 - lane.Quantity});
        // The commit is queued before the result, so the revision reported with the acceptance
        // already counts this commit.
        Send(RestockCommit(state, box.BoxEntityId, lane.LaneId, units, request->RequestId, ActorPlayerId), &command);
        Result(command, CommandResultStatus::Accepted);
    }

    // With no causing command, the message names no client instance or sequence, so it stands for
    // a change the client did not ask for.
    void Publish(const InventoryCommitDto& commit) { Send(commit, nullptr); }

    // The client drains what was sent to it.
    void Deliver() { _entry->Tick(RuntimePhase::ClientApplyEarly, RuntimeTickContext(0, 0, 0.05, 0, false, 0)); }

private:
    // The lookups come first, so the revisions are compared only when both the box and the lane
    // were found. The carry slot is that of ActorPlayerId, not of a player named in the request.
    bool Matches(const RestockInventoryRequestDto& request) const {
        ProductBoxStateDto box;
        ShelfLaneStateDto lane;
        return request.BoxEntityId && request.LaneId && _mirror->TryGetBox(*request.BoxEntityId, box) &&
               _mirror->TryGetLane(request.ShelfEntityId, *request.LaneId, lane) &&
               box.Revision == request.ExpectedBoxRevision && lane.Revision == request.ExpectedLaneRevision &&
               _mirror->GetCarry(ActorPlayerId).Revision == request.ExpectedCarryRevision;
    }

    // Applies the commit to the mirror and queues the same bytes for the client, so both replicas
    // go through identical changes.
    void Send(const InventoryCommitDto& commit, const CommandMessage* cause) {
        const auto payload = Encode(commit);
        _mirror->Apply(payload);
        CommitMessage message;
        // The old number is stored before the counter is raised, so the messages form a gapless
        // chain: 0 to 1, then 1 to 2.
        message.PreviousRevision = _revision;
        message.Revision = ++_revision;
        message.ServerTick = _revision;
        if (cause != nullptr) {
            message.CauseClientInstanceId = cause->ClientInstanceId;
            message.CauseCommandSequence = cause->CommandSequence;
        }
        message.Events.push_back(Networking::Protocol::DomainEventRecord{
            InventoryWireContract::CommitEventTypeId, InventoryWireContract::SchemaVersion, payload});
        // A failed assertion leaves only this method; the caller carries on, and Answer would
        // still send its result.
        ASSERT_TRUE(_entry->TryEnqueueCommit("host", message, 0));
    }

    // Sends the outcome of one command, identified by client instance and sequence. Both revision
    // fields hold the latest commit number, which after a rejection is that of an earlier commit.
    void Result(const CommandMessage& command, CommandResultStatus status) {
        CommandResultMessage result;
        result.ClientInstanceId = command.ClientInstanceId;
        result.CommandSequence = command.CommandSequence;
        result.Status = status;
        result.ResultingRevision = _revision;
        result.CurrentRevision = _revision;
        result.ReasonCode = status == CommandResultStatus::Rejected ? ConflictReason : 0;
        ASSERT_TRUE(_entry->TryEnqueueCommandResult("host", result, 0));
    }

    std::shared_ptr<ClientEntry> _entry;
    std::shared_ptr<InventoryReplica> _mirror = std::make_shared<InventoryReplica>();
    // The number of commits sent so far, shared by answers and published changes.
    std::int64_t _revision = 0;
};

// The world of these tests adds a loose box that player.1 simulates.
InventorySnapshotDto RuntimeWorld() {
    auto world = TestWorld();
    auto loose = TestBox("box.loose", Cola, 24, 6);
    // TrySettlePhysics is tested against this owner and epoch: it has to be called by this player
    // and with epoch 2.
    loose.SetPhysicsOwnerPlayerId(Player);
    loose.SetPhysicsOwnershipEpoch(2);
    loose.EnsurePhysics().Sleeping = false;
    world.Boxes.push_back(loose);
    // This shelf also has a lane.1, so a lane is identified only by shelf and lane id together.
    // The reconciliation cases use it for a change that must not disturb the run.
    world.Shelves.push_back(
        ShelfFixtureStateDto{"shelf.2", InventoryStorageType::Ambient, {4, 0, 1}, {{"lane.1", Cola, 5, 24, 1}}});
    return world;
}

class InventoryClientRuntimeTest : public ::testing::Test {
protected:
    // The replica is registered before the registry is frozen, and the world is installed before
    // the authority is bound. Ready is asserted because the runtime refuses clicks without it.
    void SetUp() override {
        replica->Register(registry.get());
        registry->FreezeRegistrations();
        ASSERT_TRUE(entry->InitializeAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
        ASSERT_TRUE(entry->StartAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
        Install(RuntimeWorld());
        entry->BindAuthority("host", "session.1", 1, 0, true);
        ASSERT_TRUE(runtime.IsReady());
        runtime.SetLocalPlayerId(Player);
        // The clock reads the fixture's field on each call, so a test moves time by changing now.
        runtime.SetStockingClockSeconds([this] { return now; });
        // Records each change in order, including the empty value that marks the end of a
        // prediction.
        _subscription = runtime.RestockPredictionChanged().Subscribe(
            [this](const std::optional<InventoryRestockPrediction>& p) { shown.push_back(p); });
    }

    // Loads one world into both sides so that their revisions agree. Loading the client's replica
    // also ends a running prediction and drops its pending clicks; the clock and the host's Inbox
    // are kept.
    void Install(const InventorySnapshotDto& world) {
        auto stage = replica->Stage(Encode(world));
        stage->Commit();
        stage->Dispose();
        authority.Install(world);
    }

    // A click on lane.1 from the held box, `seconds` after the previous one.
    bool Click(const std::string& requestId, double seconds = 0.22, const std::string& box = "box.held",
               const std::string& lane = "lane.1") {
        // Time moves on even if the click is then refused, so the waits of refused clicks add up:
        // 0.1 s refused and 0.12 s more make the 0.22 s the default pace asks for.
        now += seconds;
        return runtime.TryRestock(requestId, box, "shelf.1", lane);
    }

    // Returns all commands still in Inbox, not just the new ones, and expects each to be a
    // restock. It suits only tests that have sent nothing else.
    std::vector<RestockInventoryRequestDto> SentRestocks() {
        authority.Receive();
        std::vector<RestockInventoryRequestDto> sent;
        for (const auto& command : authority.Inbox) {
            EXPECT_EQ(command.CommandTypeId, 212);
            EXPECT_EQ(command.CommandSchemaVersion, 31);
            sent.push_back(*Decode<RestockInventoryRequestDto>(command.Payload));
        }
        return sent;
    }

    // Reads the client's committed state on shelf.1, without any prediction. An unknown lane
    // records a failure and returns a default lane.
    ShelfLaneStateDto MirroredLane(const std::string& laneId = "lane.1") const {
        ShelfLaneStateDto lane;
        EXPECT_TRUE(replica->TryGetLane("shelf.1", laneId, lane));
        return lane;
    }

    // The declaration order matters: the entry is built from the registry, the authority from the
    // entry, and the runtime from the entry and the replica. Destruction runs the other way, so
    // the runtime goes before the objects it was built from.
    std::shared_ptr<ClientReplicaRegistry> registry =
        std::make_shared<ClientReplicaRegistry>(std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    std::shared_ptr<InventoryReplica> replica = std::make_shared<InventoryReplica>();
    std::shared_ptr<ClientEntry> entry = std::make_shared<ClientEntry>("client.1", registry, registry, "catalog");
    ScriptedInventoryAuthority authority{entry};
    InventoryClientRuntime runtime{entry, replica};
    double now = 10.0;
    // Tests clear this before a tick when they want to see only what that tick raised.
    std::vector<std::optional<InventoryRestockPrediction>> shown;

private:
    Foundation::Subscription _subscription;
};

TEST_F(InventoryClientRuntimeTest, ChecksItsArguments) {
    try {
        // The constructor has to raise by itself: if it returns, FAIL ends the test.
        InventoryClientRuntime(nullptr, replica);
        FAIL();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "client");
    }
    try {
        InventoryClientRuntime(entry, nullptr);
        FAIL();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "replica");
    }
}

TEST_F(InventoryClientRuntimeTest, QuickClicksArePredictedAtOnceAndCarryTheRevisionsTheyLeadTo) {
    ASSERT_TRUE(Click("r.1"));
    ASSERT_TRUE(Click("r.2"));
    ASSERT_TRUE(Click("r.3"));
    EXPECT_EQ(runtime.QueuedStockingClicks(), 3);
    const auto sent = SentRestocks();
    ASSERT_EQ(sent.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        // A request carries the revisions before its click, counting the clicks still in flight.
        // The third one expects box 6 and lane 5, although the replica still shows 4 and 3; the
        // carry revision stays 2 because stocking does not change the hand.
        EXPECT_EQ(sent[i], (RestockInventoryRequestDto{"r." + std::to_string(i + 1), std::string("box.held"), "shelf.1",
                                                       std::string("lane.1"), 4 + i, 3 + i, 2}));
    }
    ASSERT_EQ(shown.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(shown[i]);
        EXPECT_FALSE(shown[i]->IsReconciliation);
        EXPECT_EQ(shown[i]->Units, 1);
        EXPECT_EQ(shown[i]->ActorPlayerId, Player);
        EXPECT_EQ(shown[i]->Lane.Quantity, 11 + i);
        EXPECT_EQ(shown[i]->Box.RemainingQuantity, 19 - i);
        // The shown lane carries the revision after the click, one more than its request expects:
        // the first request expects 3 and the prediction shows 4.
        EXPECT_EQ(shown[i]->Lane.Revision, 4u + i);
    }
    EXPECT_EQ(runtime.PendingStockingPrediction(), shown.back());
    EXPECT_EQ(MirroredLane().Quantity, 10) << "the replica changes only through commits";
}

TEST_F(InventoryClientRuntimeTest, ClicksArePacedByTheProfileAndLimitedToThreeInFlight) {
    ASSERT_TRUE(Click("r.1", 0));
    EXPECT_FALSE(Click("r.2", 0.1));
    // The id r.2 can be used again because the earlier attempt was refused and left nothing
    // pending.
    EXPECT_TRUE(Click("r.2", 0.12 - 0.0000005)) << "220 ms after the first, within the tolerance";
    ASSERT_TRUE(Click("r.3"));
    EXPECT_FALSE(Click("r.4")) << "three are in flight";
    authority.Receive();
    authority.Answer(true);
    authority.Deliver();
    // One place is free and enough time has passed, so only the repeated id, whose click is still
    // pending, can cause this refusal.
    EXPECT_FALSE(Click("r.2")) << "a request id is used once";
    // The delivered commit alone frees the place; TickStocking has not run yet. No extra time is
    // needed either, as the two refused clicks before it already moved the clock by 0.44 s.
    EXPECT_TRUE(Click("r.4", 0)) << "one of them was committed";
    EXPECT_EQ(runtime.QueuedStockingClicks(), 3);

    runtime.ResetStocking();
    // This profile moves 3 units per click with 500 ms between clicks. It is read from the
    // player's profile function, so the new pace applies without building another runtime.
    runtime.SetStockingProfileForPlayer([](std::string_view) { return InventoryStockingProfile(3, 500, 0); });
    ASSERT_TRUE(Click("r.5", 0.5));
    EXPECT_EQ(shown.back()->Units, 3);
    EXPECT_FALSE(Click("r.6", 0.4));
    // 0.4 s from the refused click and 0.1 s now add up to the required 0.5 s.
    EXPECT_TRUE(Click("r.6", 0.1));
}

TEST_F(InventoryClientRuntimeTest, ClicksStopAtTheLaneCapacityAndStayOnOneLane) {
    auto world = RuntimeWorld();
    // Two free places are left, so the clicks lead to 23 and 24 and a third has no room, although
    // the replica still shows 22.
    world.Shelves[0].Lanes[0].Quantity = 22;
    Install(world);
    ASSERT_TRUE(Click("r.1"));
    ASSERT_TRUE(Click("r.2"));
    EXPECT_EQ(shown.back()->Lane.Quantity, 24);
    EXPECT_FALSE(Click("r.3")) << "the lane is full with the clicks in flight";
    EXPECT_FALSE(Click("r.4", 0.22, "box.held", "lane.3")) << "one stocking run at a time";
    authority.Receive();
    authority.Answer(true);
    authority.Answer(true);
    authority.Deliver();
    // The commits alone do not end the run. The tick finds nothing pending any more and clears the
    // prediction, and only then is another lane accepted.
    runtime.TickStocking();
    EXPECT_FALSE(runtime.PendingStockingPrediction());
    EXPECT_TRUE(Click("r.4", 0.22, "box.held", "lane.3")) << "the run has ended";
}

TEST_F(InventoryClientRuntimeTest, StockingFromTheCartNeedsALabelledLaneAndAnEmptyHand) {
    runtime.SetLocalPlayerId(OtherPlayer);
    // The host has to check this player's carry slot as well, or the answer below would compare
    // the wrong carry revision.
    authority.ActorPlayerId = OtherPlayer;
    EXPECT_FALSE(Click("r.1", 0.22, "box.cart.c", "lane.3")) << "no cart is driven";
    runtime.SetDrivenCartCapacity([] { return 6; });
    EXPECT_FALSE(Click("r.1", 0.22, "box.cart.c", "lane.2")) << "an unlabelled lane";
    EXPECT_FALSE(Click("r.1", 0.22, "box.cart.b", "lane.3")) << "an empty box";
    ASSERT_TRUE(Click("r.1", 0.22, "box.cart.c", "lane.3"));
    EXPECT_EQ(shown.back()->Lane.Quantity, 1);
    std::int32_t units = 0;
    // The search counts units over the cart boxes of this product and uses the predicted box in
    // place of the replica's. The replica changes only when the commit is delivered.
    EXPECT_EQ(runtime.FindDrivenCartBox(std::string_view(Cola), &units), "box.cart.c");
    EXPECT_EQ(units, 11) << "6 predicted in the stocked box and 5 in the other";
    authority.Receive();
    authority.Answer(true);
    authority.Deliver();
    runtime.TickStocking();
    EXPECT_EQ(MirroredLane("lane.3").Quantity, 1);
    EXPECT_EQ(shown.back(), std::nullopt);

    runtime.SetLocalPlayerId(Player);
    EXPECT_FALSE(Click("r.2", 0.22, "box.cart.c", "lane.3")) << "a full hand cannot stock from the cart";
    ASSERT_TRUE(Click("r.2", 0.22, "box.held", "lane.2")) << "a box in hand labels an empty lane";
    // The unlabelled lane takes its product and its capacity from the prediction, before the host
    // has confirmed anything.
    EXPECT_EQ(shown.back()->Lane.ProductId, Cola);
    EXPECT_EQ(shown.back()->Lane.Capacity, 24);
}

// Three clicks start from the held box (20 units, revision 4) and lane.1 (10 of 24, revision 3). The host then
// answers some of them, or someone else changes the lane, and the next tick folds that in.
TEST_F(InventoryClientRuntimeTest, ThePredictionIsReconciledWithWhatTheHostDecided) {
    // Bonus is a commit that moves one unit more than the client predicted; Reject is a refusal
    // even if the revisions match.
    enum class Answer { Commit, Bonus, Reject };
    enum class Foreign { None, SameLane, OtherLane };
    const struct Case {
        std::string name;
        int clicks;
        std::vector<Answer> answers;
        Foreign foreign;
        bool reconciled;  // the tick showed a reconciliation
        // The lane and box quantities the last shown prediction must have after the tick, and
        // below them the number of clicks still unanswered.
        std::int32_t lane;
        std::int32_t box;
        std::int32_t pending;
        bool ended;
        bool moreClicks;  // a further click is accepted
    } cases[] = {
        {"one click committed", 1, {Answer::Commit}, Foreign::None, true, 11, 19, 0, true, true},
        {"the first of three committed", 3, {Answer::Commit}, Foreign::None, true, 13, 17, 2, false, true},
        {"all three committed",
         3,
         {Answer::Commit, Answer::Commit, Answer::Commit},
         Foreign::None,
         true,
         13,
         17,
         0,
         true,
         true},
        {"a bonus unit is shown with the pending click",
         2,
         {Answer::Bonus},
         Foreign::None,
         true,
         13,
         17,
         1,
         false,
         true},
        {"a rejection shows the committed state",
         3,
         {Answer::Commit, Answer::Reject},
         Foreign::None,
         true,
         11,
         19,
         1,
         false,
         false},
        {"a rejection makes the later clicks stale",
         3,
         {Answer::Reject, Answer::Commit, Answer::Commit},
         Foreign::None,
         true,
         10,
         20,
         0,
         true,
         true},
        {"another player's take from the lane interrupts", 2, {}, Foreign::SameLane, true, 9, 20, 2, false, false},
        {"a change to another lane is ignored", 2, {}, Foreign::OtherLane, false, 12, 18, 2, false, true},
    };
    // The cases share one fixture and run in sequence, so each has to start by clearing what the
    // previous one left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Install(RuntimeWorld());  // the snapshot resets the previous case's run
        // The closing r.9 click of the previous case may still be waiting to be sent. It is
        // collected and thrown away so that Answer starts with this case's r.1.
        authority.Receive();
        authority.Inbox.clear();
        for (int i = 0; i < c.clicks; ++i) {
            ASSERT_TRUE(Click("r." + std::to_string(i + 1)));
        }
        authority.Receive();
        for (const auto answer : c.answers) {
            // In the bonus case the first commit moves 2 units, to lane 12 and box 18. The pending
            // second click is then predicted on top of that, which gives 13 and 17.
            authority.Answer(answer != Answer::Reject, answer == Answer::Bonus ? 1 : 0);
        }
        if (c.foreign != Foreign::None) {
            // Built from the host's current state, so the commit follows the revisions of both
            // replicas. The take lowers lane.1 from 10 to 9, and the tick shows 9 with a full box
            // of 20: the two pending clicks are no longer counted in.
            auto take = CustomerTakeCommit(authority.State(), "lane.1");
            if (c.foreign == Foreign::OtherLane) {  // the lane of the same id on another shelf
                // Only the shelf differs from the lane being stocked. Matching by lane id alone
                // would wrongly interrupt the run here.
                take.ShelfEntityId = "shelf.2";
                take.Lane = ShelfLaneStateDto{"lane.1", Cola, 4, 24, 2};
            }
            authority.Publish(take);
        }
        authority.Deliver();
        // The predictions raised by the clicks are dropped, so what follows is the work of this
        // one tick.
        shown.clear();
        runtime.TickStocking();

        ASSERT_EQ(shown.empty(), !c.reconciled);
        // A run that ends raises two changes, the final state and then the empty value, so the
        // state is the last but one. With fewer than two entries the index is out of range and
        // at() throws.
        const auto& current = c.ended ? shown.at(shown.size() - 2) : runtime.PendingStockingPrediction();
        ASSERT_TRUE(current);
        // When the change was ignored, the prediction is still the one the last click made, so the
        // flag is false there too.
        EXPECT_EQ(current->IsReconciliation, c.reconciled);
        EXPECT_EQ(current->Lane.Quantity, c.lane);
        EXPECT_EQ(current->Box.RemainingQuantity, c.box);
        // A reconciliation keeps the id of the last click made, even when that click was rejected
        // or an earlier one was answered.
        EXPECT_EQ(current->RequestId, "r." + std::to_string(c.clicks));
        EXPECT_EQ(runtime.QueuedStockingClicks(), c.pending);
        EXPECT_EQ(!runtime.PendingStockingPrediction(), c.ended);
        if (c.ended) {
            EXPECT_EQ(shown.back(), std::nullopt);
            EXPECT_EQ(current->Lane, MirroredLane()) << "the last state shown is the committed one";
        }
        // Refused while an interrupted run still has a pending click. Once the run has ended, or
        // if it was not interrupted, the click is accepted.
        EXPECT_EQ(Click("r.9"), c.moreClicks);
    }
}

TEST_F(InventoryClientRuntimeTest, AnInterruptedRunEndsWhenItsLastClickResolves) {
    ASSERT_TRUE(Click("r.1"));
    ASSERT_TRUE(Click("r.2"));
    ASSERT_TRUE(Click("r.3"));
    authority.Receive();
    authority.Answer(true);
    authority.Answer(false);
    authority.Deliver();
    runtime.TickStocking();
    // The tick resolved two clicks: r.1 by its commit and r.2 by its rejection. The run is
    // interrupted but stays current because r.3 is unanswered.
    ASSERT_EQ(runtime.QueuedStockingClicks(), 1);
    InventoryRestockPrediction found;
    EXPECT_TRUE(runtime.TryGetStockingPrediction("r.3", Player, found));
    EXPECT_FALSE(runtime.TryGetStockingPrediction("r.3", OtherPlayer, found));
    EXPECT_FALSE(runtime.TryGetStockingPrediction("r.2", Player, found)) << "the rejected click is gone";

    // The click expects box 6 and lane 5, but after one commit the host has 5 and 4.
    authority.Answer(true);  // stale now: rejected
    authority.Deliver();
    shown.clear();
    runtime.TickStocking();
    // The tick first shows the committed state, 10 + 1 = 11 units, and then the end of the run.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->Lane.Quantity, 11);
    EXPECT_EQ(shown[1], std::nullopt);
    EXPECT_TRUE(Click("r.4"));
}

TEST_F(InventoryClientRuntimeTest, ACommittedClickStaysFindableUntilTheNextTickFoldsItIn) {
    ASSERT_TRUE(Click("r.1"));
    ASSERT_TRUE(Click("r.2"));
    authority.Receive();
    bool findableDuringCommit = false;
    auto sub = replica->CommitApplied().Subscribe([&](const InventoryCommitDto& commit) {
        InventoryRestockPrediction found;
        // The lookup runs inside the commit notification, so it has to succeed whether the click
        // is still among the pending ones or has already moved to the completed ones.
        findableDuringCommit = runtime.TryGetStockingPrediction(commit.RequestId, commit.ActorPlayerId, found);
    });
    authority.Answer(true);
    authority.Deliver();
    EXPECT_TRUE(findableDuringCommit);
    InventoryRestockPrediction found;
    EXPECT_TRUE(runtime.TryGetStockingPrediction("r.1", Player, found));
    EXPECT_EQ(found.Units, 1);
    // The tick folds the completed click in and forgets it; the pending one stays findable.
    runtime.TickStocking();
    EXPECT_FALSE(runtime.TryGetStockingPrediction("r.1", Player, found));
    EXPECT_TRUE(runtime.TryGetStockingPrediction("r.2", Player, found));
}

TEST_F(InventoryClientRuntimeTest, ThePredictionEndsWhenTheBoxCanNoLongerBeUsed) {
    // A snapshot.
    ASSERT_TRUE(Click("r.1"));
    // The snapshot ends the run at once, with no tick in between.
    Install(RuntimeWorld());
    EXPECT_EQ(shown.back(), std::nullopt);
    EXPECT_EQ(runtime.QueuedStockingClicks(), 0);

    // The held box put down.
    ASSERT_TRUE(Click("r.2"));
    // The commit is put together by hand from the host's state, so it has to raise the box and
    // carry revisions itself: box 4 to 5 and carry 2 to 3.
    auto drop = TestCommit(InventoryOperationKind::Drop, Player, "drop.1");
    drop.Box = BoxIn(authority.State(), "box.held");
    drop.Box->HeldByPlayerId.clear();
    drop.Box->Revision += 1;
    drop.CarrySlot = PlayerCarryStateDto{Player, "", NetworkCarryableKind::ProductBox, "", 3};
    authority.Publish(drop);
    authority.Deliver();
    runtime.TickStocking();
    EXPECT_EQ(shown.back(), std::nullopt);
    EXPECT_FALSE(runtime.PendingStockingPrediction());

    // The cart released.
    Install(RuntimeWorld());
    runtime.SetLocalPlayerId(OtherPlayer);
    std::int32_t capacity = 6;
    runtime.SetDrivenCartCapacity([&] { return capacity; });
    ASSERT_TRUE(Click("r.3", 0.22, "box.cart.c", "lane.1"));
    // The capacity function is asked again during the tick, so letting go of the cart ends the run
    // without any message from the host.
    capacity = 0;
    runtime.TickStocking();
    EXPECT_EQ(shown.back(), std::nullopt);

    // The cart box moved into a rack by someone else: the next tick shows it, the one after ends the run.
    capacity = 6;
    ASSERT_TRUE(Click("r.6", 0.22, "box.cart.c", "lane.1"));
    auto stored = TestCommit(InventoryOperationKind::CartBoxStored, Player, "store.1");
    stored.Box = BoxIn(authority.State(), "box.cart.c");
    stored.Box->BoxStorageSlotId = "rack.1.slot.1";
    stored.Box->Revision += 1;
    // The stored box gets a new ownership epoch along with its slot and revision, as one change.
    stored.Box->SetPhysicsOwnershipEpoch(2);
    authority.Publish(stored);
    authority.Deliver();
    runtime.TickStocking();
    ASSERT_TRUE(runtime.PendingStockingPrediction());
    EXPECT_EQ(runtime.PendingStockingPrediction()->Box.BoxStorageSlotId, "rack.1.slot.1");
    runtime.TickStocking();
    EXPECT_EQ(shown.back(), std::nullopt);

    // Not ready any more.
    ASSERT_TRUE(Click("r.4", 0.22, "box.cart.a", "lane.1"));
    // The click is left unanswered; losing the session is enough for the next tick to end the
    // prediction.
    entry->ResetSessionBoundary();
    runtime.TickStocking();
    EXPECT_EQ(shown.back(), std::nullopt);
    EXPECT_FALSE(Click("r.5", 0.22, "box.cart.a", "lane.1"));
}

TEST_F(InventoryClientRuntimeTest, RefusedSubmissionsLeaveNoPredictionAndInvalidClocksRaise) {
    // The quote in the request id is enough to have the click refused; box, shelf and lane are the
    // same as in accepted clicks.
    EXPECT_FALSE(runtime.TryRestock("r\"1", "box.held", "shelf.1", "lane.1"));
    runtime.SetLocalPlayerId("");
    EXPECT_FALSE(Click("r.1"));
    runtime.SetLocalPlayerId(Player);
    // From here on the entry refuses to submit. The click must then leave neither a pending entry
    // nor a raised change, as if it had not been made.
    entry->RestrictPlay();
    EXPECT_FALSE(Click("r.1"));
    EXPECT_FALSE(runtime.PendingStockingPrediction());
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(replica->CommitApplied().SubscriberCount(), 0u) << "nothing is pending, so nothing listens";
    EXPECT_EQ(entry->CommandCompleted().SubscriberCount(), 0u);

    // A negative or non-finite time is an error of the caller and raises, unlike a refused click,
    // which returns false. Play is still restricted here, so the clock is checked even when
    // nothing could be sent.
    for (const double bad : {-1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        runtime.SetStockingClockSeconds([bad] { return bad; });
        try {
            runtime.TryRestock("r.2", "box.held", "shelf.1", "lane.1");
            ADD_FAILURE() << bad;
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_STREQ(error.what(), "Invalid stocking clock.");
        }
    }
}

TEST_F(InventoryClientRuntimeTest, RequestsCarryTheRevisionsTheReplicaShows) {
    runtime.SetDrivenCartCapacity([] { return 6; });
    // These requests are not predicted and leave the replica unchanged, so the ones that concern
    // box.held all carry box revision 4 and carry revision 2.
    ASSERT_TRUE(runtime.TryPickup("q.1", "box.col.5"));
    ASSERT_TRUE(runtime.TryDrop("q.2", "box.held", {1, 2, 3}, {0, 1, 0, 0}, true));
    ASSERT_TRUE(runtime.TryStoreBox("q.3", "box.held", "rack.1.slot.2"));
    ASSERT_TRUE(runtime.TryReturnToBox("q.4", "box.held", "shelf.1", "lane.1"));
    ASSERT_TRUE(runtime.TryClearLaneLabel("q.5", "shelf.1", "lane.3"));
    ASSERT_TRUE(runtime.TryDisposeBox("q.6", "box.held", "bin.1"));
    ASSERT_TRUE(runtime.TrySettlePhysics("q.7", "box.loose", 2, 40));
    EXPECT_FALSE(runtime.TryDisposeCartEmptyBoxes("q.8", "bin.1")) << "the hand is not empty";
    authority.Receive();
    std::vector<std::uint16_t> types;
    for (const auto& command : authority.Inbox) {
        types.push_back(command.CommandTypeId);
        EXPECT_EQ(command.CommandSchemaVersion, 31);
    }
    // Dropping and storing share command 211. The refused q.8 is absent, which shows that a
    // refusal sends nothing.
    EXPECT_EQ(types, (std::vector<std::uint16_t>{210, 211, 211, 215, 216, 214, 213}));
    const auto& sent = authority.Inbox;
    EXPECT_EQ(*Decode<PickupInventoryRequestDto>(sent[0].Payload),
              (PickupInventoryRequestDto{"q.1", "box.col.5", 1, 2}));
    DropInventoryRequestDto drop{"", true, "q.2", "box.held", 4, 2, {1, 2, 3}, {0, 1, 0, 0}, std::nullopt};
    EXPECT_EQ(*Decode<DropInventoryRequestDto>(sent[1].Payload), drop) << "no position of the player given: none said";
    // Storing names the slot and leaves position and rotation at their defaults, while a drop
    // leaves the slot empty and fills them in.
    DropInventoryRequestDto store{"rack.1.slot.2", false, "q.3", "box.held", 4, 2, {}, {}, std::nullopt};
    EXPECT_EQ(*Decode<DropInventoryRequestDto>(sent[2].Payload), store);
    // Returning units uses the same record as a restock; only the command type, 215 instead of
    // 212, tells them apart.
    EXPECT_EQ(*Decode<RestockInventoryRequestDto>(sent[3].Payload),
              (RestockInventoryRequestDto{"q.4", std::string("box.held"), "shelf.1", std::string("lane.1"), 4, 3, 2}));
    EXPECT_EQ(*Decode<ClearLaneLabelRequestDto>(sent[4].Payload),
              (ClearLaneLabelRequestDto{"q.5", "shelf.1", "lane.3", 1, 2}));
    EXPECT_EQ(*Decode<DisposeBoxRequestDto>(sent[5].Payload),
              (DisposeBoxRequestDto{false, "q.6", "box.held", "bin.1", 4, 2}));
    // Settling carries the box revision, the ownership epoch and the physics sequence, but no
    // carry revision.
    EXPECT_EQ(*Decode<SettleProductBoxPhysicsRequestDto>(sent[6].Payload),
              (SettleProductBoxPhysicsRequestDto{"q.7", std::string("box.loose"), 6, 2, 40}));

    // This player's hand is empty, and the cart capacity set at the start still applies, so the
    // request refused above is now possible.
    runtime.SetLocalPlayerId(OtherPlayer);
    ASSERT_TRUE(runtime.CanDisposeCartEmptyBoxes());
    ASSERT_TRUE(runtime.TryDisposeCartEmptyBoxes("q.8", "bin.1"));
    authority.Inbox.clear();
    authority.Receive();
    ASSERT_EQ(authority.Inbox.size(), 1u);
    // Clearing the cart names no single box: the flag is set, the box id is empty and its revision
    // is 0. Only the carry revision, 1 for this player, is checked against the replica.
    EXPECT_EQ(*Decode<DisposeBoxRequestDto>(authority.Inbox[0].Payload),
              (DisposeBoxRequestDto{true, "q.8", "", "bin.1", 0, 1}));

    // A drop says where the local player stands now.
    runtime.SetLocalPlayerPosition([] { return std::optional(InventoryPositionDto{4, 0, 5}); });
    ASSERT_TRUE(runtime.TryDrop("q.9", "box.held", {5, 0, 5}, {0, 0, 0, 1}, false));
    // Cleared before receiving, so the drop is the only command left at index 0.
    authority.Inbox.clear();
    authority.Receive();
    ASSERT_EQ(authority.Inbox.size(), 1u);
    EXPECT_EQ(Decode<DropInventoryRequestDto>(authority.Inbox[0].Payload)->PlayerPosition,
              (InventoryPositionDto{4, 0, 5}));
}

// Each call breaks one condition and has to return false. The closing check on Inbox makes sure
// that the refusal happens in the client and not at the host.
TEST_F(InventoryClientRuntimeTest, RequestsAreRefusedForWhatTheReplicaDoesNotShow) {
    EXPECT_FALSE(runtime.TryPickup("q.1", "box.none"));
    EXPECT_FALSE(runtime.TryDrop("q.1", "box.none", {}, {}, false));
    EXPECT_FALSE(runtime.TryStoreBox("q.1", "box.none", "rack.1.slot.1"));
    EXPECT_FALSE(runtime.TryReturnToBox("q.1", "box.held", "shelf.1", "lane.9"));
    EXPECT_FALSE(runtime.TryClearLaneLabel("q.1", "shelf.9", "lane.1"));
    EXPECT_FALSE(runtime.TryDisposeBox("q.1", "box.col.1", "bin.1")) << "not in the local hand";
    // A blank request id is refused although the box, epoch and sequence are the ones accepted
    // elsewhere.
    EXPECT_FALSE(runtime.TrySettlePhysics(" ", "box.loose", 2, 40));
    EXPECT_FALSE(runtime.TrySettlePhysics("q.1", "box.loose", 1, 40)) << "another epoch";
    // A physics sequence of 0 is refused; the accepted call elsewhere uses 40.
    EXPECT_FALSE(runtime.TrySettlePhysics("q.1", "box.loose", 2, 0));
    EXPECT_FALSE(runtime.TrySettlePhysics("q.1", "box.col.1", 1, 40)) << "nobody simulates it";
    runtime.SetLocalPlayerId(OtherPlayer);
    EXPECT_FALSE(runtime.TrySettlePhysics("q.1", "box.loose", 2, 40)) << "simulated by another player";
    authority.Receive();
    EXPECT_TRUE(authority.Inbox.empty());
}

TEST_F(InventoryClientRuntimeTest, OnlyLaneLabelsAndPhysicsSettlingAreSentDuringAPrediction) {
    ASSERT_TRUE(Click("r.1"));
    // The same kinds of request are accepted when no run is current, so the pending click is what
    // blocks them here.
    EXPECT_FALSE(runtime.TryPickup("q.1", "box.col.5"));
    EXPECT_FALSE(runtime.TryDrop("q.2", "box.held", {}, {}, false));
    EXPECT_FALSE(runtime.TryStoreBox("q.3", "box.held", "rack.1.slot.2"));
    EXPECT_FALSE(runtime.TryReturnToBox("q.4", "box.held", "shelf.1", "lane.1"));
    EXPECT_FALSE(runtime.TryDisposeBox("q.6", "box.held", "bin.1"));
    runtime.SetLocalPlayerId(OtherPlayer);
    runtime.SetDrivenCartCapacity([] { return 6; });
    // This player's empty hand and the cart would allow the disposal; the prediction still blocks
    // it, even though another player made the click.
    EXPECT_FALSE(runtime.CanDisposeCartEmptyBoxes());
    EXPECT_FALSE(runtime.TryDisposeCartEmptyBoxes("q.8", "bin.1"));
    // Settling box.loose is only open to the player who simulates it, so the local player is set
    // back first.
    runtime.SetLocalPlayerId(Player);
    EXPECT_TRUE(runtime.TryClearLaneLabel("q.5", "shelf.1", "lane.3"));
    EXPECT_TRUE(runtime.TrySettlePhysics("q.7", "box.loose", 2, 40));
    runtime.CancelQueuedRestocks();
    runtime.CancelQueuedRestocks("shelf.1", "lane.1");
    EXPECT_EQ(runtime.QueuedStockingClicks(), 1) << "a submitted click is never withdrawn";
    authority.Receive();
    std::vector<std::uint16_t> types;
    for (const auto& command : authority.Inbox) {
        types.push_back(command.CommandTypeId);
    }
    // The order is that of the calls: the click, the lane label and the settling. None of the
    // refused requests in between was sent.
    EXPECT_EQ(types, (std::vector<std::uint16_t>{212, 216, 213}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client
