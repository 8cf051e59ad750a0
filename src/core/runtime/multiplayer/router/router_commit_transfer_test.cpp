// Commit transfer in a room of a host and two guests: commits reach every
// replica in the authority's revision order, each sender hears the result of
// its own commands, and small commits travel in one batch packet shared by the
// guests that wait for them, at once when they answer a command and gathered
// for at most the batch interval otherwise.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_map.hpp"
#include "core/runtime/testing/router_room_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {
namespace {

using Client::Commands::ClientCommandCompletion;
using Client::Entry::ClientCommandResultNotification;
using Networking::Protocol::CommandResultMessage;
using Networking::Protocol::CommandResultStatus;
using Networking::Protocol::CommitBatchMessage;
using Networking::Protocol::CommitMessage;
using Networking::Protocol::JsonWireCodec;
using Networking::Protocol::WireMessageKind;
using Server::Commands::AuthorityCommandPlan;
using Server::Commands::AuthorityCommandRejection;

// The counter delta a commit carries.
std::int64_t DeltaOf(const CommitMessage& commit) {
    if (commit.Events.size() != 1 || !commit.Events[0] || !commit.Events[0]->Payload) {
        return 0;
    }
    return ReadInteger(*commit.Events[0]->Payload, "d").value_or(0);
}

class CommitTransferTest : public ::testing::Test {
protected:
    // One commit-batch packet the host handed to its room transport.
    struct SentBatch {
        std::uint64_t MessageId = 0;
        std::vector<std::string> Receivers;
        std::vector<std::int64_t> Revisions;
        double At = 0.0;
    };

    void SetUp() override {
        auto& host = room.AddHost();
        for (const auto& guest : guests) {
            room.AddGuest(guest);
        }
        room.Start();
        room.StartGameplay();
        for (const auto& guest : guests) {
            room.Join(guest);
        }
        ASSERT_TRUE(room.StepUntil(
            [&] {
                return room.AllReady() && room.Member("guest1").Router().ClientGameplayStarted() &&
                       room.Member("guest2").Router().ClientGameplayStarted();
            },
            30.0))
            << host.Router().LastProtocolError();
        // Quiet: nothing left to confirm, and no batch sent within the batch interval.
        ASSERT_TRUE(room.StepUntil([&] { return host.Router().PendingCommitTransferCount() == 0; }, 5.0));
        room.StepFor(1.0);

        subscriptions.push_back(host.Router().AuthorityCommitPublished().Subscribe([this](const CommitMessage& commit) {
            published.push_back(commit);
            publishedAt[commit.Revision] = room.Bench().Now();
        }));
        for (const auto& member : room.Members()) {
            const std::string name = member->Name;
            subscriptions.push_back(member->Client().CommandCompleted().Subscribe(
                [this, name](const ClientCommandResultNotification& notification) {
                    results[name].push_back(notification);
                }));
        }
        tapStart = host.Tap->SentEnvelopes().size();
        for (const auto& guest : guests) {
            batchesSentBefore[guest] = host.Tap->DistinctSent(WireMessageKind::CommitBatch, guest);
        }
    }

    RoomMember& Host() { return room.Host(); }

    // Steps until `condition` holds, noting each frame's new commit-batch packets with the time they left.
    bool StepUntil(const std::function<bool()>& condition, double seconds) {
        return room.StepUntil(
            [&] {
                ScanBatches();
                return condition();
            },
            seconds);
    }

    void Step() {
        room.Bench().Step();
        ScanBatches();
    }

    void ScanBatches() {
        const auto& sent = Host().Tap->SentEnvelopes();
        for (; tapStart < sent.size(); ++tapStart) {
            if (sent[tapStart].Envelope.Kind != WireMessageKind::CommitBatch) {
                continue;
            }
            std::optional<CommitBatchMessage> batch;
            ASSERT_TRUE(codec.TryDecodePayload(sent[tapStart].Envelope.Payload, batch).Success());
            SentBatch record{sent[tapStart].Envelope.MessageId, sent[tapStart].Receivers, {}, room.Bench().Now()};
            std::sort(record.Receivers.begin(), record.Receivers.end());
            for (const auto& commit : batch->Commits) {
                record.Revisions.push_back(commit ? commit->Revision : -1);
            }
            batches.push_back(std::move(record));
        }
    }

    // The batch packets that carried `revision`.
    // The batches carried every published commit once and in order, no wire text passed `budget`, and every guest
    // applied `deltas`.
    void ExpectEachCommitOnceWithin(std::int32_t budget, const std::vector<std::int64_t>& deltas) {
        std::vector<std::int64_t> carried;
        for (const auto& batch : batches) {
            carried.insert(carried.end(), batch.Revisions.begin(), batch.Revisions.end());
        }
        std::vector<std::int64_t> expected;
        for (const auto& commit : published) {
            expected.push_back(commit.Revision);
        }
        EXPECT_EQ(carried, expected) << "a commit was sent twice or left out";
        for (const auto& sent : Host().Tap->SentWireTexts()) {
            EXPECT_LE(static_cast<std::int64_t>(sent.WireText.size()), budget);
        }
        for (const auto& guest : guests) {
            EXPECT_EQ(room.Member(guest).Replica.AppliedDeltas, deltas) << guest;
        }
    }

    std::vector<SentBatch> BatchesCarrying(std::int64_t revision) const {
        std::vector<SentBatch> found;
        for (const auto& batch : batches) {
            if (std::find(batch.Revisions.begin(), batch.Revisions.end(), revision) != batch.Revisions.end()) {
                found.push_back(batch);
            }
        }
        return found;
    }

    // Every replica holds the authority's value and nothing waits to be confirmed.
    bool Settled() {
        for (const auto& member : room.Members()) {
            if (member->Replica.Value != Host().Authority.Value ||
                member->Client().Replication().AppliedRevision() !=
                    Host().Composition->Server()->Commands().Revision()) {
                return false;
            }
        }
        return Host().Router().PendingCommitTransferCount() == 0;
    }

    // Queues a state change of the host's own systems, not caused by any command; `padding` rides in its event.
    void EnqueueSystemDelta(std::int64_t delta, const std::string& padding = {}) {
        auto& counter = Host().Authority;
        Host().Composition->Server()->Commands().EnqueueSystemPlan(
            "test.system." + std::to_string(delta),
            AuthorityCommandPlan::Accept([&counter, delta] { counter.Value += delta; },
                                         {{CounterEvent, 1, DeltaPayload(delta, padding)}}));
    }

    // Bytes of the plain (uncompressed) text of a batch of `commits` in the envelope of the sent batch `like`,
    // with the largest message id: written through the record mapping, not the router.
    std::size_t PlainBatchBytes(const SentBatch& like, const std::vector<CommitMessage>& commits) {
        for (const auto& sent : Host().Tap->SentEnvelopes()) {
            if (sent.Envelope.MessageId != like.MessageId) {
                continue;
            }
            std::optional<CommitBatchMessage> carried;
            EXPECT_TRUE(codec.TryDecodePayload(sent.Envelope.Payload, carried).Success());
            CommitBatchMessage batch{carried ? carried->SyncGeneration : 0, {}};
            for (const auto& commit : commits) {
                batch.Commits.emplace_back(commit);
            }
            auto envelope = sent.Envelope;
            envelope.MessageId = std::numeric_limits<std::uint64_t>::max();
            envelope.Payload = codec.EncodePayload(batch);
            return Networking::Protocol::Mapping::ToJsonText(envelope).size();
        }
        ADD_FAILURE() << "no batch " << like.MessageId;
        return 0;
    }

    std::optional<CommitMessage> PublishedWithDelta(std::int64_t delta) const {
        for (const auto& commit : published) {
            if (DeltaOf(commit) == delta) {
                return commit;
            }
        }
        return std::nullopt;
    }

    // When the commit carrying `delta` first left in a batch; none while it has not.
    std::optional<double> SentAt(std::int64_t delta) const {
        const auto commit = PublishedWithDelta(delta);
        if (!commit) {
            return std::nullopt;
        }
        const auto carriers = BatchesCarrying(commit->Revision);
        return carriers.empty() ? std::nullopt : std::optional<double>(carriers.front().At);
    }

    // Declared before the room so that they outlive it; the subscriptions go first.
    std::vector<CommitMessage> published;
    std::map<std::int64_t, double> publishedAt;
    std::map<std::string, std::vector<ClientCommandResultNotification>> results;
    std::vector<SentBatch> batches;
    std::size_t tapStart = 0;
    std::map<std::string, std::size_t> batchesSentBefore;
    JsonWireCodec codec;
    const std::vector<std::string> guests{"guest1", "guest2"};
    RouterRoom room;
    std::vector<Foundation::Subscription> subscriptions;
};

TEST_F(CommitTransferTest, InterleavedCommandsCommitInOneOrderEverywhereAndEachSenderHearsItsOwnResults) {
    const std::vector<std::string> senders{RouterRoom::HostId, "guest1", "guest2"};
    std::map<std::int64_t, std::string> senderOfDelta;
    std::map<std::string, std::int32_t> submitted;
    constexpr std::int32_t Rounds = 6;
    for (std::int32_t round = 0; round < Rounds; ++round) {
        // A different sender goes first each frame.
        for (std::size_t i = 0; i < senders.size(); ++i) {
            const auto& sender = senders[(static_cast<std::size_t>(round) + i) % senders.size()];
            const std::int64_t delta = static_cast<std::int64_t>(i + 1) * 1000 + round + 1;
            ASSERT_TRUE(room.Submit(sender, delta)) << sender;
            senderOfDelta[delta] = sender;
            ++submitted[sender];
        }
        if (round == 2) {
            // The counter handler refuses a command without a delta.
            ASSERT_TRUE(
                room.Member("guest1").Client().TrySubmitIntent(Client::Entry::ClientIntent{CounterCommand, 1, "{}"}));
            ++submitted["guest1"];
        }
        Step();
    }
    const auto answered = [&] {
        for (const auto& sender : senders) {
            if (static_cast<std::int32_t>(results[sender].size()) != submitted[sender]) {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(StepUntil([&] { return answered() && Settled(); }, 10.0)) << Host().Router().LastProtocolError();

    // The authority's order: consecutive revisions, one accepted command each, the refused one absent.
    ASSERT_EQ(published.size(), static_cast<std::size_t>(Rounds) * senders.size());
    std::vector<std::int64_t> authorityOrder;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < published.size(); ++i) {
        const auto& commit = published[i];
        EXPECT_EQ(commit.Revision, published.front().Revision + static_cast<std::int64_t>(i));
        EXPECT_EQ(commit.PreviousRevision, commit.Revision - 1);
        const std::int64_t delta = DeltaOf(commit);
        ASSERT_TRUE(senderOfDelta.contains(delta)) << "revision " << commit.Revision;
        EXPECT_EQ(commit.CauseClientInstanceId, room.Member(senderOfDelta[delta]).Options->ClientInstanceId);
        authorityOrder.push_back(delta);
        sum += delta;
    }
    EXPECT_EQ(Host().Authority.Value, sum);
    // Interleaved: the senders' commits do not simply follow one another.
    std::int32_t senderChanges = 0;
    for (std::size_t i = 1; i < authorityOrder.size(); ++i) {
        senderChanges += senderOfDelta[authorityOrder[i]] != senderOfDelta[authorityOrder[i - 1]] ? 1 : 0;
    }
    EXPECT_GT(senderChanges, 2);

    // Every replica, the host's own included, applied exactly those commits in exactly that order.
    for (const auto& member : room.Members()) {
        EXPECT_EQ(member->Replica.AppliedDeltas, authorityOrder) << member->Name;
        EXPECT_EQ(member->Replica.SnapshotsApplied, 1) << member->Name;
        EXPECT_EQ(member->Client().Replication().AppliedRevision(), published.back().Revision) << member->Name;
    }

    // Each sender heard every one of its commands: accepted ones at the revision that carried them.
    for (const auto& sender : senders) {
        const auto& instance = room.Member(sender).Options->ClientInstanceId;
        for (const auto& notification : results[sender]) {
            EXPECT_EQ(notification.Result.ClientInstanceId, instance);
            EXPECT_EQ(notification.Command.CommandSequence, notification.Result.CommandSequence);
            if (notification.Completion == ClientCommandCompletion::Rejected) {
                continue;
            }
            EXPECT_EQ(notification.Completion, ClientCommandCompletion::Accepted) << sender;
            EXPECT_EQ(notification.Result.Status, CommandResultStatus::Accepted) << sender;
            const auto commit = PublishedWithDelta(ReadInteger(notification.Command.Payload, "d").value_or(0));
            ASSERT_TRUE(commit) << sender << " seq " << notification.Command.CommandSequence;
            EXPECT_EQ(notification.Result.ResultingRevision, commit->Revision);
            EXPECT_EQ(commit->CauseCommandSequence, notification.Command.CommandSequence);
        }
    }

    // The refused command: its reason reached guest1 alone, and nothing of it was applied.
    std::vector<ClientCommandResultNotification> refused;
    for (const auto& sender : senders) {
        for (const auto& notification : results[sender]) {
            if (notification.Completion == ClientCommandCompletion::Rejected) {
                refused.push_back(notification);
                EXPECT_EQ(sender, "guest1");
            }
        }
    }
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].Result.Status, CommandResultStatus::Rejected);
    EXPECT_EQ(refused[0].Result.ReasonCode, static_cast<std::uint16_t>(AuthorityCommandRejection::InvalidPayload));
    EXPECT_EQ(refused[0].Result.Reason, "The counter command needs an integer \"d\".");
    EXPECT_EQ(refused[0].Command.Payload, "{}");
    std::int32_t refusalsSent = 0;
    for (const auto& sent : Host().Tap->SentEnvelopes()) {
        if (sent.Envelope.Kind != WireMessageKind::CommandResult) {
            continue;
        }
        std::optional<CommandResultMessage> result;
        ASSERT_TRUE(codec.TryDecodePayload(sent.Envelope.Payload, result).Success());
        if (result->CommandSequence == refused[0].Command.CommandSequence &&
            result->ClientInstanceId == "guest1-instance") {
            EXPECT_EQ(sent.Receivers, std::vector<std::string>{"guest1"});
            ++refusalsSent;
        }
    }
    EXPECT_EQ(refusalsSent, 1);
}

TEST_F(CommitTransferTest, GuestsWaitingForTheSameCommitsShareOneBatchPacket) {
    // Three commands in one frame: one tick commits them, and one packet carries the run to both guests.
    for (std::int64_t delta = 1; delta <= 3; ++delta) {
        ASSERT_TRUE(room.Submit(RouterRoom::HostId, delta));
    }
    ASSERT_TRUE(StepUntil([&] { return published.size() == 3 && Settled(); }, 5.0))
        << Host().Router().LastProtocolError();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].Receivers, (std::vector<std::string>{"guest1", "guest2"}));
    EXPECT_EQ(batches[0].Revisions,
              (std::vector<std::int64_t>{published[0].Revision, published[1].Revision, published[2].Revision}));

    // Commands of both guests in the next frames: still one packet per run, never one per guest.
    ASSERT_TRUE(room.Submit("guest1", 10));
    Step();
    ASSERT_TRUE(room.Submit("guest2", 20));
    ASSERT_TRUE(StepUntil([&] { return published.size() == 5 && Settled(); }, 5.0))
        << Host().Router().LastProtocolError();
    ASSERT_GE(batches.size(), 2u);
    std::vector<std::int64_t> carried;
    for (const auto& batch : batches) {
        EXPECT_EQ(batch.Receivers, (std::vector<std::string>{"guest1", "guest2"})) << "batch " << batch.MessageId;
        carried.insert(carried.end(), batch.Revisions.begin(), batch.Revisions.end());
    }
    std::vector<std::int64_t> expected;
    for (const auto& commit : published) {
        expected.push_back(commit.Revision);
    }
    EXPECT_EQ(carried, expected) << "a commit was sent twice or left out";
    for (const auto& guest : guests) {
        EXPECT_EQ(Host().Tap->DistinctSent(WireMessageKind::CommitBatch, guest) - batchesSentBefore[guest],
                  batches.size())
            << guest;
        EXPECT_EQ(room.Member(guest).Replica.AppliedDeltas, (std::vector<std::int64_t>{1, 2, 3, 10, 20})) << guest;
    }
}

TEST_F(CommitTransferTest, ASystemCommitWaitsAtMostTheBatchIntervalWhileACommandsCommitGoesAtTheNextPump) {
    const double interval = Host().Router().CommitBatchIntervalSeconds();
    const double frame = room.Bench().FrameSeconds();
    ASSERT_DOUBLE_EQ(interval, 0.2);

    // With no batch sent lately, a system commit has nothing to wait for.
    EnqueueSystemDelta(1);
    ASSERT_TRUE(StepUntil([&] { return SentAt(1).has_value(); }, 2.0));
    const double firstSent = *SentAt(1);
    EXPECT_DOUBLE_EQ(firstSent, publishedAt[PublishedWithDelta(1)->Revision]);

    // A command's commit within the interval after that batch still leaves in the pump that takes it.
    ASSERT_TRUE(room.Submit("guest1", 2));
    ASSERT_TRUE(StepUntil([&] { return SentAt(2).has_value(); }, 2.0));
    const double commandPublished = publishedAt[PublishedWithDelta(2)->Revision];
    const double commandSent = *SentAt(2);
    ASSERT_LT(commandPublished - firstSent, interval) << "the command came too late to show anything";
    EXPECT_DOUBLE_EQ(commandSent, commandPublished);

    // A system commit right after that batch waits, gathering a second one, but no longer than the interval.
    EnqueueSystemDelta(3);
    ASSERT_TRUE(StepUntil([&] { return PublishedWithDelta(3).has_value(); }, 1.0));
    const std::int64_t gathered = PublishedWithDelta(3)->Revision;
    ASSERT_LT(publishedAt[gathered] - commandSent, interval);
    EXPECT_TRUE(BatchesCarrying(gathered).empty()) << "a system commit left without waiting";
    Step();
    Step();
    EXPECT_TRUE(BatchesCarrying(gathered).empty()) << "a system commit left without waiting";
    EnqueueSystemDelta(4);
    ASSERT_TRUE(StepUntil([&] { return !BatchesCarrying(gathered).empty(); }, 1.0));
    const auto carrier = BatchesCarrying(gathered);
    ASSERT_EQ(carrier.size(), 1u);
    const double waited = carrier[0].At - publishedAt[gathered];
    EXPECT_GT(waited, 0.0);
    EXPECT_LE(waited, interval + frame / 2);
    const auto companion = PublishedWithDelta(4);
    ASSERT_TRUE(companion);
    EXPECT_LT(publishedAt[companion->Revision], carrier[0].At);
    EXPECT_EQ(carrier[0].Revisions, (std::vector<std::int64_t>{gathered, companion->Revision}));
    EXPECT_EQ(carrier[0].Receivers, (std::vector<std::string>{"guest1", "guest2"}));

    ASSERT_TRUE(StepUntil([&] { return Settled(); }, 5.0)) << Host().Router().LastProtocolError();
    for (const auto& member : room.Members()) {
        EXPECT_EQ(member->Replica.AppliedDeltas, (std::vector<std::int64_t>{1, 2, 3, 4})) << member->Name;
    }
}

// A batch large enough to be compressed that falls due in a frame where the authority ran its fixed step leaves in
// the next frame, a light one, so its encoding and compression stay out of the host's heaviest frames; a small
// batch, and a command's commit of any size, still leave in the frame that published them.
TEST_F(CommitTransferTest, ALargeSystemBatchDueInAFixedStepFrameLeavesInTheLightFrameAfterIt) {
    const double frame = room.Bench().FrameSeconds();
    ASSERT_LT(frame, 1.0 / Host().Composition->Options()->ServerTickRate) << "every frame runs a fixed step";
    const std::string large = MakeSnapshotPadding(2000, SnapshotPadding::Compressible);
    struct Case {
        const char* Name;
        bool Command;
        bool Large;
        std::int32_t FramesLater;
    };
    const Case cases[] = {
        {"small system commit", false, false, 0},
        {"large system commit", false, true, 1},
        {"large command commit", true, true, 0},
    };
    std::int64_t delta = 0;
    std::vector<std::int64_t> deltas;
    for (const auto& c : cases) {
        deltas.push_back(++delta);
        if (c.Command) {
            Host().Authority.EventPadding = c.Large ? large : std::string();
            ASSERT_TRUE(room.Submit("guest1", delta)) << c.Name;
        } else {
            EnqueueSystemDelta(delta, c.Large ? large : std::string());
        }
        ASSERT_TRUE(StepUntil([&] { return SentAt(delta).has_value(); }, 2.0)) << c.Name;
        const double publishedTime = publishedAt[PublishedWithDelta(delta)->Revision];
        EXPECT_NEAR(*SentAt(delta) - publishedTime, c.FramesLater * frame, 1e-9) << c.Name;
        EXPECT_EQ(BatchesCarrying(PublishedWithDelta(delta)->Revision).size(), 1u) << c.Name;
        ASSERT_TRUE(StepUntil([&] { return Settled(); }, 5.0)) << c.Name << ": " << Host().Router().LastProtocolError();
        Host().Authority.EventPadding.clear();
        room.StepFor(1.0);  // no batch lately for the next case
    }
    for (const auto& member : room.Members()) {
        EXPECT_EQ(member->Replica.AppliedDeltas, deltas) << member->Name;
    }
}

// Random printable ASCII without quotes or backslashes: gzip saves too little to pay for Base64, so a commit made
// of it travels plain, and each character is one byte at every level of escaping.
std::string Incompressible(std::size_t characters, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < characters) {
        const auto c = static_cast<char>(0x23 + random() % (0x7F - 0x23));
        if (c != '\\') {
            text.push_back(c);
        }
    }
    return text;
}

// Batches are sized from their commits' cached sizes, with the plain envelope text as the bound that always holds:
// two commits that compress badly share a batch exactly when the plain text of both, with the largest message id,
// fits the room's safe budget, to the byte.
TEST_F(CommitTransferTest, TwoCommitsShareABatchExactlyWhenTheirPlainEnvelopeFitsTheWireBudget) {
    const std::int32_t budget = Host().Tap->Limits().SafeMaxWireUtf8Bytes();
    const std::string first = Incompressible(1200, 3);
    std::int64_t secondPadding = 900;
    std::int64_t delta = 100;
    bool fitted = false;
    bool overflowed = false;
    for (int round = 0; round < 8 && !(fitted && overflowed); ++round) {
        // Both in one frame, so one tick commits them and the first waits for the second.
        const std::int64_t a = ++delta;
        const std::int64_t b = ++delta;
        EnqueueSystemDelta(a, first);
        EnqueueSystemDelta(b, Incompressible(static_cast<std::size_t>(secondPadding), 4));
        ASSERT_TRUE(StepUntil([&] { return SentAt(a) && SentAt(b) && Settled(); }, 5.0))
            << Host().Router().LastProtocolError();
        const auto commitA = *PublishedWithDelta(a);
        const auto commitB = *PublishedWithDelta(b);
        ASSERT_EQ(commitA.ServerTick, commitB.ServerTick);
        const auto carrierA = BatchesCarrying(commitA.Revision);
        const auto carrierB = BatchesCarrying(commitB.Revision);
        ASSERT_EQ(carrierA.size(), 1u);
        ASSERT_EQ(carrierB.size(), 1u);
        const auto plain = static_cast<std::int64_t>(PlainBatchBytes(carrierA[0], {commitA, commitB}));
        const bool shared = carrierA[0].MessageId == carrierB[0].MessageId;
        EXPECT_EQ(shared, plain <= budget) << "plain text of both: " << plain << " bytes, budget " << budget;
        fitted = fitted || plain == budget;
        overflowed = overflowed || plain == budget + 1;
        // Aim the next round at the budget exactly, then at one byte past it (padding adds byte for byte).
        secondPadding += (fitted ? budget + 1 : budget) - plain;
    }
    EXPECT_TRUE(fitted) << "no round met the budget to the byte";
    EXPECT_TRUE(overflowed) << "no round passed the budget by one byte";
    for (const auto& sent : Host().Tap->SentWireTexts()) {
        EXPECT_LE(static_cast<std::int64_t>(sent.WireText.size()), budget);
    }
}

// Commits that compress well share batches far past the plain bound, estimated from the last batch's compression,
// and no batch on the wire passes the budget: in order, each one once, every guest applying all of them.
TEST_F(CommitTransferTest, CommitsThatCompressWellFillBatchesPastThePlainBoundWithinTheWireBudget) {
    const std::int32_t budget = Host().Tap->Limits().SafeMaxWireUtf8Bytes();
    std::vector<std::int64_t> deltas;
    for (std::int64_t delta = 1; delta <= 24; ++delta) {
        deltas.push_back(delta);
        EnqueueSystemDelta(delta, MakeSnapshotPadding(400 + static_cast<std::size_t>(delta) * 37,
                                                      SnapshotPadding::Compressible, static_cast<std::uint32_t>(delta)));
    }
    ASSERT_TRUE(StepUntil([&] { return published.size() == deltas.size() && Settled(); }, 10.0))
        << Host().Router().LastProtocolError();
    bool pastPlainBound = false;
    for (const auto& batch : batches) {
        std::vector<CommitMessage> commits;
        for (const auto revision : batch.Revisions) {
            for (const auto& commit : published) {
                if (commit.Revision == revision) {
                    commits.push_back(commit);
                }
            }
        }
        pastPlainBound = pastPlainBound || static_cast<std::int64_t>(PlainBatchBytes(batch, commits)) > budget;
    }
    EXPECT_TRUE(pastPlainBound) << "no batch held more than its plain text allows";
    EXPECT_LT(batches.size(), deltas.size() / 2);
    ExpectEachCommitOnceWithin(budget, deltas);
}

// A large run is estimated from batches of its own size, not from a small batch between: after a burst of alike
// commits has left, and one small commit that compresses badly, the next such burst leaves in one batch.
TEST_F(CommitTransferTest, ABurstIsEstimatedFromBatchesOfItsSizeNotFromTheSmallBatchBeforeIt) {
    const std::int32_t budget = Host().Tap->Limits().SafeMaxWireUtf8Bytes();
    const std::string alike = MakeSnapshotPadding(600, SnapshotPadding::Compressible, 5);
    std::vector<std::int64_t> deltas;
    const auto burst = [&](std::int64_t first) {
        for (std::int64_t delta = first; delta < first + 24; ++delta) {
            deltas.push_back(delta);
            EnqueueSystemDelta(delta, alike);
        }
        ASSERT_TRUE(StepUntil([&] { return published.size() == deltas.size() && Settled(); }, 10.0))
            << Host().Router().LastProtocolError();
    };
    burst(1);
    deltas.push_back(100);
    EnqueueSystemDelta(100, MakeSnapshotPadding(700, SnapshotPadding::Compressible, 9));
    ASSERT_TRUE(StepUntil([&] { return published.size() == deltas.size() && Settled(); }, 10.0));
    const std::size_t before = published.size();
    burst(200);
    const auto carriers = BatchesCarrying(published[before].Revision);
    ASSERT_EQ(carriers.size(), 1u);
    EXPECT_EQ(carriers[0].Revisions.size(), 24u) << "the burst left in more than one batch";
    ExpectEachCommitOnceWithin(budget, deltas);
}

// After batches that compressed well, a run that compresses badly is estimated to fit past the plain bound and
// does not: it leaves cut back to what fits plain, the estimate learns from it, and the rest follows, each commit
// once, none past the budget.
TEST_F(CommitTransferTest, ARunCompressingWorseThanTheLastBatchLeavesInBatchesThatFitPlain) {
    const std::int32_t budget = Host().Tap->Limits().SafeMaxWireUtf8Bytes();
    std::vector<std::int64_t> deltas;
    for (std::int64_t delta = 1; delta <= 12; ++delta) {
        deltas.push_back(delta);
        EnqueueSystemDelta(delta, MakeSnapshotPadding(900, SnapshotPadding::Compressible, 11));
    }
    ASSERT_TRUE(StepUntil([&] { return published.size() == deltas.size() && Settled(); }, 10.0))
        << Host().Router().LastProtocolError();
    const std::size_t compressible = batches.size();
    // Together far past the plain bound, and nothing gzip can shorten.
    for (std::int64_t delta = 13; delta <= 18; ++delta) {
        deltas.push_back(delta);
        EnqueueSystemDelta(delta, Incompressible(1100, static_cast<std::uint32_t>(delta)));
    }
    ASSERT_TRUE(StepUntil([&] { return published.size() == deltas.size() && Settled(); }, 10.0))
        << Host().Router().LastProtocolError();
    ASSERT_GT(batches.size(), compressible + 1);
    EXPECT_GT(batches[compressible].Revisions.size(), 1u) << "the cut run keeps what fits plain";
    ExpectEachCommitOnceWithin(budget, deltas);
}

// The host's own client keeps up with its authority: a tick that commits several times reaches the host's replica
// in the next frame, as many commits a frame as may be on their way to it, so its queue never builds up into the
// backlog that stops the authority.
TEST_F(CommitTransferTest, TheHostsReplicaTakesEveryCommitOfATickInTheFramesItsLoopbackCarriesThem) {
    constexpr auto PerFrame = Networking::Multiplayer::MultiplayerSessionRouter::MaxLocalCommitsInFlight;
    ASSERT_GT(PerFrame, 1);
    auto& router = Host().Router();
    const auto& server = *Host().Composition->Server();
    std::int64_t delta = 0;
    std::vector<std::int64_t> expected;
    for (const std::int32_t burst : {3, PerFrame, 3 * PerFrame + 1}) {
        // One tick commits the whole burst.
        const std::size_t before = published.size();
        const auto tick = server.ServerTick();
        std::vector<std::int64_t> deltas;
        for (std::int32_t i = 0; i < burst; ++i) {
            deltas.push_back(++delta);
            EnqueueSystemDelta(delta);
        }
        ASSERT_TRUE(StepUntil([&] { return published.size() > before; }, 1.0));
        ASSERT_EQ(published.size(), before + static_cast<std::size_t>(burst)) << "burst " << burst;
        EXPECT_EQ(published.back().ServerTick, published[before].ServerTick) << "burst " << burst;
        EXPECT_EQ(published[before].ServerTick, tick + 1) << "burst " << burst;
        expected.insert(expected.end(), deltas.begin(), deltas.end());

        // Each following frame brings the host's replica up to PerFrame more of them, in order.
        const std::int64_t first = published[before].Revision;
        const std::int32_t frames = (burst + PerFrame - 1) / PerFrame;
        for (std::int32_t frame = 1; frame <= frames; ++frame) {
            EXPECT_FALSE(router.LocalCommitBackpressure()) << "burst " << burst << ", frame " << frame;
            Step();
            const std::int64_t reached = std::min<std::int64_t>(burst, static_cast<std::int64_t>(frame) * PerFrame);
            EXPECT_EQ(Host().Client().Replication().AppliedRevision(), first + reached - 1)
                << "burst " << burst << ", frame " << frame;
        }
        EXPECT_EQ(Host().Replica.AppliedDeltas, expected) << "burst " << burst;
        EXPECT_EQ(Host().Replica.Value, Host().Authority.Value) << "burst " << burst;
        EXPECT_EQ(router.GetPendingCommitCount(RouterRoom::HostId), 0) << "burst " << burst;
        ASSERT_TRUE(StepUntil([&] { return Settled(); }, 5.0)) << router.LastProtocolError();
    }
    // The guests took the same commits in the same order, and nobody needed a second snapshot.
    for (const auto& member : room.Members()) {
        EXPECT_EQ(member->Replica.AppliedDeltas, expected) << member->Name;
        EXPECT_EQ(member->Replica.SnapshotsApplied, 1) << member->Name;
    }
}

// The host's own client reads its commits through the in-process loopback: written plain where the plain text fits
// one message, compressed where only the compressed one does. Every device applies both.
TEST(HostLoopbackCommits, ArriveWhetherTheyFitPlainOrOnlyCompressed) {
    RouterRoom room;
    auto& host = room.AddHost();
    room.AddGuest("guest1");
    room.Start();
    room.StartGameplay();
    room.Join("guest1");
    ASSERT_TRUE(room.StepUntil([&] { return room.AllReady(); }, 30.0)) << host.Router().LastProtocolError();
    const auto converged = [&](std::int64_t value) {
        const auto& members = room.Members();
        return host.Authority.Value == value &&
               std::all_of(members.begin(), members.end(), [&](const auto& m) { return m->Replica.Value == value; });
    };
    std::int64_t value = 0;
    // 1,500 hexadecimal digits fit plain; 5,000 fit one message only compressed.
    for (const std::size_t characters : {std::size_t{1500}, std::size_t{5000}}) {
        host.Authority.EventPadding = MakeSnapshotPadding(characters, SnapshotPadding::Compressible);
        ASSERT_TRUE(room.Submit("guest1", 1));
        ++value;
        ASSERT_TRUE(room.StepUntil(
            [&] { return converged(value) && host.Router().PendingCommitTransferCount() == 0; }, 20.0))
            << characters << ": " << host.Router().LastProtocolError();
        // Taken by the host's client, the commit's wire text is no longer held by the router.
        EXPECT_EQ(host.Router().PendingLocalCommitEchoBytes(), 0) << characters;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Testing
