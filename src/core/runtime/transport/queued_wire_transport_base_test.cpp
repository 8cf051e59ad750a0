/*
 * Drives a recording transport through admission, pacing, scheduling, inbound traffic and its life
 * cycle on a fake clock, so each expected count follows from time the test moved itself. Running
 * starts a transport and drains its Started event, which lets a test count events from zero. A
 * test then enqueues packets, calls Egress for one tick and compares what was delivered, the
 * drained events and the diagnostics. The Deliver and OnStopHook callbacks script how a send ends
 * and look into a stop.
 */
#include "core/runtime/transport/queued_wire_transport_base.hpp"

#include "core/runtime/transport/transport_test_support_for_tests.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Networking::Transport {
namespace {

using Foundation::Scheduling::FakeMonotonicClock;
using Testing::DrainEvents;
using Testing::DrainInbound;
using Testing::Egress;
using Testing::Packet;
using Testing::RecordingTransport;
using Testing::StartNow;

// Fast limits: no rate limit in practice.
TransportLimits Unlimited(std::int32_t safeMax = 4096) { return TransportLimits(4096, safeMax, 1e6, 1e6, 1000); }

class QueuedWireTransportTest : public ::testing::Test {
protected:
    // Time stands still at one second unless a test moves it, which is why events carry the
    // timestamp 1000.
    std::shared_ptr<FakeMonotonicClock> _clock = std::make_shared<FakeMonotonicClock>(1.0);

    std::shared_ptr<RecordingTransport> Running(std::optional<TransportLimits> limits = std::nullopt) {
        auto transport = std::make_shared<RecordingTransport>(_clock, limits);
        StartNow(*transport);
        DrainEvents(*transport);  // the Started event
        return transport;
    }

    static TransportEnqueueError Enqueue(IWireTransport& transport, const OutboundWirePacket& packet) {
        // Starts as an error on purpose: an admission that returned true without writing None
        // would fail the comparison below.
        TransportEnqueueError error = TransportEnqueueError::QueueFull;
        const bool admitted = transport.TryEnqueue(packet, error);
        // Checked on each call made through this helper: the returned flag and the error have to
        // agree.
        EXPECT_EQ(admitted, error == TransportEnqueueError::None);
        return error;
    }
};

TEST_F(QueuedWireTransportTest, AdmissionAnswersWithTheFirstFailingCheck) {
    // 4096 safe bytes; "é" is two UTF-8 bytes, so 2048 of them fill the limit exactly.
    const std::string exactlySafe(4096, 'x');
    std::string multiByteSafe;
    for (int i = 0; i < 2048; ++i) {
        multiByteSafe += "\xC3\xA9";
    }
    const struct {
        const char* name;
        OutboundWirePacket packet;
        TransportEnqueueError expected;
    } cases[] = {
        {"empty text", Packet(1, ""), TransportEnqueueError::EmptyWireText},
        {"message id 0", Packet(0), TransportEnqueueError::InvalidMessageId},
        {"undefined priority", Packet(1, "{}", static_cast<TransportPriority>(4)),
         TransportEnqueueError::InvalidPriority},
        {"targeted without receivers",
         Packet(1, "{}", TransportPriority::Reliable, TransportTarget::Unchecked(TransportDeliveryMode::Targeted, {})),
         TransportEnqueueError::InvalidTarget},
        {"undefined mode",
         Packet(1, "{}", TransportPriority::Reliable,
                TransportTarget::Unchecked(static_cast<TransportDeliveryMode>(7), {"p2"})),
         TransportEnqueueError::InvalidTarget},
        {"ascii at the safe limit", Packet(1, exactlySafe), TransportEnqueueError::None},
        {"multi-byte text at the safe limit", Packet(2, multiByteSafe), TransportEnqueueError::None},
        {"one byte over the safe limit", Packet(3, multiByteSafe + "x"), TransportEnqueueError::Utf8BudgetExceeded},
        {"targeted", Packet(4, "{}", TransportPriority::Critical, TransportTarget::Targeted({"p2"})),
         TransportEnqueueError::None},
    };
    // One transport serves all the rows, so the admitted packets need ids of their own: 1, 2 and
    // 4. The refused rows can share id 1 with the first admitted one because a refusal leaves no
    // record.
    auto transport = Running();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Enqueue(*transport, c.packet), c.expected);
    }
}

TEST_F(QueuedWireTransportTest, AdmissionFollowsTheTransportState) {
    auto transport = std::make_shared<RecordingTransport>(_clock);
    // Id 1 is refused here and admitted after the start, so a refusal does not use up an id.
    EXPECT_EQ(Enqueue(*transport, Packet(1)), TransportEnqueueError::NotRunning);
    StartNow(*transport);
    EXPECT_EQ(transport->State(), WireTransportState::Running);
    EXPECT_EQ(Enqueue(*transport, Packet(1)), TransportEnqueueError::None);
    transport->Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
    // A stopped transport answers like one that was not started yet; only disposal has an error of
    // its own.
    EXPECT_EQ(Enqueue(*transport, Packet(2)), TransportEnqueueError::NotRunning);
    transport->Dispose();
    EXPECT_EQ(transport->State(), WireTransportState::Disposed);
    EXPECT_EQ(Enqueue(*transport, Packet(3)), TransportEnqueueError::Disposed);
}

TEST_F(QueuedWireTransportTest, AnIdenticalPacketUnderOneIdQueuesOnceUntilItsSendAttempt) {
    auto transport = Running(Unlimited());
    EXPECT_EQ(Enqueue(*transport, Packet(7, "a")), TransportEnqueueError::None);
    EXPECT_EQ(Enqueue(*transport, Packet(7, "a")), TransportEnqueueError::None);
    // While id 7 waits, a change of text, priority or target is enough to refuse it; the two calls
    // above, identical in all three, both succeed.
    EXPECT_EQ(Enqueue(*transport, Packet(7, "b")), TransportEnqueueError::InvalidMessageId);
    EXPECT_EQ(Enqueue(*transport, Packet(7, "a", TransportPriority::Critical)),
              TransportEnqueueError::InvalidMessageId);
    EXPECT_EQ(Enqueue(*transport, Packet(7, "a", TransportPriority::Reliable, TransportTarget::Targeted({"p2"}))),
              TransportEnqueueError::InvalidMessageId);
    // Index 1 is the Reliable queue. Five calls were made and two succeeded, yet one packet waits.
    EXPECT_EQ(transport->CaptureDiagnostics().Queued[1], 1);

    // The send attempt drops the record of id 7, so the next identical packet is a new admission
    // and not a repeat.
    Egress(*transport);
    EXPECT_EQ(transport->Delivered.size(), 1u);
    EXPECT_EQ(Enqueue(*transport, Packet(7, "a")), TransportEnqueueError::None);  // a retry re-sends
    Egress(*transport);
    EXPECT_EQ(transport->Delivered.size(), 2u);
}

TEST_F(QueuedWireTransportTest, EveryAdmittedPacketYieldsExactlyOneSendEvent) {
    auto transport = Running(Unlimited());
    // The remainder by 3 picks the outcome: 0 throws, 1 refuses with a reason, 2 succeeds. Ids 1
    // to 30 give ten of each, hence 20 failures and 10 successes below.
    transport->Deliver = [](const OutboundWirePacket& packet, std::string& detail) {
        if (packet.MessageId() % 3 == 0) {
            throw std::runtime_error("socket closed");
        }
        if (packet.MessageId() % 3 == 1) {
            detail = "refused";
            return false;
        }
        return true;
    };
    for (std::uint64_t id = 1; id <= 30; ++id) {
        // The remainder by 4 spreads the ids over all four queues, so both kinds of failure meet
        // every priority.
        ASSERT_EQ(Enqueue(*transport, Packet(id, "{}", static_cast<TransportPriority>(id % 4))),
                  TransportEnqueueError::None);
        // The repeat succeeds without being queued: 60 calls must lead to 30 events.
        ASSERT_EQ(Enqueue(*transport, Packet(id, "{}", static_cast<TransportPriority>(id % 4))),
                  TransportEnqueueError::None);
    }
    Egress(*transport);

    // The weighted schedule sends the ids out of their numeric order, so events are grouped by id
    // before they are compared.
    std::map<std::uint64_t, std::vector<WireTransportEvent>> byId;
    for (const auto& transportEvent : DrainEvents(*transport)) {
        byId[transportEvent.MessageId()].push_back(transportEvent);
    }
    ASSERT_EQ(byId.size(), 30u);
    for (const auto& [id, events] : byId) {
        ASSERT_EQ(events.size(), 1u) << id;
        const auto& only = events.front();
        switch (id % 3) {
            case 0:
                EXPECT_EQ(only.Kind(), WireTransportEventKind::SendFailed);
                EXPECT_EQ(only.Detail(), "socket closed");
                break;
            case 1:
                EXPECT_EQ(only.Kind(), WireTransportEventKind::SendFailed);
                EXPECT_EQ(only.Detail(), "refused");
                break;
            default:
                EXPECT_EQ(only.Kind(), WireTransportEventKind::SendSucceeded);
                EXPECT_EQ(only.Detail(), "");
        }
        // The clock was not moved from 1.0 seconds, which is 1000 milliseconds.
        EXPECT_EQ(only.Timestamp(), 1000);
    }
    const auto snapshot = transport->CaptureDiagnostics();
    EXPECT_EQ(snapshot.SendAttempts, 30);
    EXPECT_EQ(snapshot.SendSucceeded, 10);
    EXPECT_EQ(snapshot.SendFailed, 20);
}

TEST_F(QueuedWireTransportTest, WeightedScheduleSendsCriticalThriceReliableTwiceThenSnapshotAndEphemeral) {
    auto transport = Running(Unlimited());
    std::uint64_t id = 1;
    // Filled from Ephemeral up to Critical, the reverse of the wanted order, so a transport that
    // sent by arrival would start with E.
    for (int priority = 3; priority >= 0; --priority) {
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(Enqueue(*transport, Packet(id++, "{}", static_cast<TransportPriority>(priority))),
                      TransportEnqueueError::None);
        }
    }
    // The limits allow 1000 sends a tick and a million tokens, so all 40 packets leave in one call
    // and neither pacing rule disturbs the order.
    Egress(*transport);
    ASSERT_EQ(transport->Delivered.size(), 40u);
    // Three full rounds send 9 C, 6 R, 3 S and 3 E. The fourth sends the last C and skips its two
    // other slots, the fifth sends the last two R, and five S and five E remain to alternate.
    std::string order;
    for (const auto& packet : transport->Delivered) {
        // The letters stand in the order of the enum's values, 0 to 3.
        order += "CRSE"[static_cast<int>(packet.Priority())];
    }
    // Seven-slot rounds while all four queues are busy; then empty priorities are skipped.
    EXPECT_EQ(order,
              "CCCRRSE"
              "CCCRRSE"
              "CCCRRSE"
              "CRRSE"
              "RRSE"
              "SESESESESE");
}

TEST_F(QueuedWireTransportTest, OnlyEphemeralPacketsLeaveWithoutIdleSlots) {
    // The last argument caps a tick at 5 sends; tokens are plentiful, so the cap alone decides.
    auto transport = Running(TransportLimits(4096, 4096, 1e6, 1e6, 5));
    for (std::uint64_t id = 1; id <= 12; ++id) {
        ASSERT_EQ(Enqueue(*transport, Packet(id, "{}", TransportPriority::Ephemeral)), TransportEnqueueError::None);
    }
    Egress(*transport);
    // Ephemeral has one slot in seven. Were an empty slot to cost a send, five sends would not
    // bring out five packets; empty slots are passed over within a single take.
    EXPECT_EQ(transport->Delivered.size(), 5u);
    Egress(*transport);
    EXPECT_EQ(transport->Delivered.size(), 10u);
    // Twelve were queued and two ticks took ten, in the order of their admission; 11 and 12 still
    // wait.
    for (std::size_t i = 0; i < transport->Delivered.size(); ++i) {
        EXPECT_EQ(transport->Delivered[i].MessageId(), i + 1);
    }
}

TEST_F(QueuedWireTransportTest, TokenBucketSendsTheBurstThenTheRefillButNeverMoreThanEightATick) {
    auto transport = Running();  // defaults: 30 per second, burst 3, 8 per tick
    std::uint64_t id = 1;
    for (int priority = 0; priority < 4; ++priority) {
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(Enqueue(*transport, Packet(id++, "{}", static_cast<TransportPriority>(priority))),
                      TransportEnqueueError::None);
        }
    }
    // The burst gives three tokens. The fourth round finds none, and since these packets are
    // broadcasts no receiver's own bucket can step in, so the tick ends as rate limited.
    Egress(*transport);
    EXPECT_EQ(transport->Delivered.size(), 3u);
    EXPECT_EQ(transport->CaptureDiagnostics().RateLimitedTicks, 1);

    // A thirtieth of a second at 30 per second earns exactly one token, so one more packet leaves.
    _clock->Advance(1.0 / 30.0);
    Egress(*transport);
    EXPECT_EQ(transport->Delivered.size(), 4u);

    // Ten seconds would earn 300 tokens, but the bucket holds 3, so the total goes from 4 to 7.
    _clock->Advance(10.0);  // refills only to the burst capacity
    Egress(*transport);
    EXPECT_EQ(transport->Delivered.size(), 7u);

    // A burst of 100 leaves tokens to spare, so the cap of 8 ends the tick.
    const TransportLimits deepBucket(4096, 4096, 30.0, 100.0);
    auto deep = Running(deepBucket);
    for (std::uint64_t packet = 1; packet <= 20; ++packet) {
        ASSERT_EQ(Enqueue(*deep, Packet(packet)), TransportEnqueueError::None);
    }
    Egress(*deep);
    EXPECT_EQ(deep->Delivered.size(), 8u);
    // Stopping at the cap is not a rate limit: the loop ended with tokens left, so the counter
    // stays at zero.
    EXPECT_EQ(deep->CaptureDiagnostics().RateLimitedTicks, 0);
}

TEST_F(QueuedWireTransportTest, OnceTheSharedBucketIsSpentASingleReceiversSnapshotPacketsGoOnItsOwnBudget) {
    auto transport = Running();  // defaults: 30 per second, burst 3, 8 per tick
    std::uint64_t id = 1;
    // More Reliable packets than the test can send, so the shared tokens stay in demand and a
    // snapshot cannot get one just because nothing else waits.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(Enqueue(*transport, Packet(id++, "{}", TransportPriority::Reliable)), TransportEnqueueError::None);
    }
    // A joining player's transfer, one broadcast snapshot packet between, then another player's transfer.
    const auto to = [](const char* receiver) { return TransportTarget::Targeted({receiver}); };
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(Enqueue(*transport, Packet(id++, "{}", TransportPriority::Snapshot, to("late"))),
                  TransportEnqueueError::None);
    }
    ASSERT_EQ(Enqueue(*transport, Packet(id++, "{}", TransportPriority::Snapshot)), TransportEnqueueError::None);
    ASSERT_EQ(Enqueue(*transport, Packet(id++, "{}", TransportPriority::Snapshot, to("other"))),
              TransportEnqueueError::None);
    const auto sentTo = [&](const std::string& receiver) {
        std::size_t count = 0;
        for (const auto& packet : transport->Delivered) {
            // Each match adds one, as true converts to 1. The mode is tested as well so that the
            // broadcast packet cannot count as sent to a single receiver.
            count += packet.Priority() == TransportPriority::Snapshot && packet.Target().Includes(receiver) &&
                     packet.Target().Mode() == TransportDeliveryMode::Targeted;
        }
        return count;
    };

    // The shared burst of 3 goes by the weighted order (Reliable, Reliable, the first of "late"), then the rest of
    // "late" on its own budget; the broadcast packet then leads the snapshot queue and ends the tick.
    Egress(*transport);
    // Two Reliable and one Snapshot packet on shared tokens, then three Snapshot packets on the
    // receiver's own: six in all, below the cap of 8.
    EXPECT_EQ(transport->Delivered.size(), 6u);
    EXPECT_EQ(sentTo("late"), 4u);
    // The tick counts as rate limited although the second bucket let packets through, because it
    // ended with packets waiting and neither bucket serving them.
    EXPECT_EQ(transport->CaptureDiagnostics().RateLimitedTicks, 1);

    // A broadcast has no budget of its own: while it waits for its shared slot, "other" waits behind it.
    for (int tick = 0; tick < 2; ++tick) {
        // Each step earns one shared token. The schedule stood after its Snapshot slot, so the
        // first two tokens go to its two Reliable slots and the total goes from 6 to 8.
        _clock->Advance(1.0 / 30.0);
        Egress(*transport);
    }
    EXPECT_EQ(transport->Delivered.size(), 8u);
    EXPECT_EQ(sentTo("other"), 0u);
    // The third token meets the Snapshot slot and frees the broadcast. The packet behind it now
    // leads the queue and leaves in the same tick on its receiver's new bucket, so the total rises
    // by two.
    _clock->Advance(1.0 / 30.0);
    Egress(*transport);
    EXPECT_EQ(transport->Delivered.size(), 10u);
    EXPECT_EQ(sentTo("other"), 1u);
}

// A joining player's last steps are Critical: for a second after its snapshot packets left on its own budget, the
// head of the Critical queue for it alone leaves on that budget too, never ahead of an earlier Critical packet.
TEST_F(QueuedWireTransportTest, AReceiversOwnBudgetSendsItsCriticalHeadForASecondAfterItsSnapshotPackets) {
    auto transport = Running();  // defaults: 30 per second, burst 3, 8 per tick
    std::uint64_t id = 1;
    // These keep the shared bucket busy, so what leaves beyond its tokens must have gone on a
    // receiver's own.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(Enqueue(*transport, Packet(id++, "{}", TransportPriority::Reliable)), TransportEnqueueError::None);
    }
    const auto to = [](const char* receiver) { return TransportTarget::Targeted({receiver}); };
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(Enqueue(*transport, Packet(id++, "{}", TransportPriority::Snapshot, to("late"))),
                  TransportEnqueueError::None);
    }
    Egress(*transport);  // the shared burst, then the rest of "late" on its own budget
    // Two Reliable packets and all four snapshots. The last three snapshots opened the receiver's
    // bucket and set the time from which its hold is counted.
    ASSERT_EQ(transport->Delivered.size(), 6u);

    // Two for "late", one for "other" (no budget of its own), one more for "late" behind it.
    const std::uint64_t first = id;
    for (const char* receiver : {"late", "late", "other", "late"}) {
        ASSERT_EQ(Enqueue(*transport, Packet(id++, "{}", TransportPriority::Critical, to(receiver))),
                  TransportEnqueueError::None);
    }
    // The clock has not moved, so there is no shared token, and both packets sent here leave on
    // the receiver's own bucket.
    Egress(*transport);
    ASSERT_EQ(transport->Delivered.size(), 8u);
    // Exactly the first two left. The third has no bucket and stays at the head, and the fourth
    // waits behind it although its receiver still has tokens.
    EXPECT_EQ(transport->Delivered[6].MessageId(), first);
    EXPECT_EQ(transport->Delivered[7].MessageId(), first + 1);

    // A second on, "late" has its whole budget back but no snapshot packet went on it lately: once the shared
    // tokens are spent, its Critical packets wait for them like everybody's.
    _clock->Advance(1.1);
    // Spends the three refilled shared tokens on the two Critical packets left and one Reliable
    // one, so the next tick starts without any.
    Egress(*transport);
    const auto sent = transport->Delivered.size();
    ASSERT_EQ(Enqueue(*transport, Packet(id++, "{}", TransportPriority::Critical, to("late"))),
              TransportEnqueueError::None);
    Egress(*transport);
    // The last Snapshot packet is 1.1 seconds old, past the hold of 1.0, so a full bucket of its
    // own does not help the packet.
    EXPECT_EQ(transport->Delivered.size(), sent);
}

TEST_F(QueuedWireTransportTest, AFullPriorityQueueRefusesWithOneOverflowEventAndOthersStillAdmit) {
    auto transport = Running();
    // The default limit is 256 packets per priority, so this loop fills the Snapshot queue to the
    // last place.
    for (std::uint64_t id = 1; id <= 256; ++id) {
        ASSERT_EQ(Enqueue(*transport, Packet(id, "{}", TransportPriority::Snapshot)), TransportEnqueueError::None);
    }
    EXPECT_EQ(Enqueue(*transport, Packet(257, "{}", TransportPriority::Snapshot)), TransportEnqueueError::QueueFull);
    // Each priority has its own queue and limits, so a full Snapshot queue does not hold up a
    // Critical packet.
    EXPECT_EQ(Enqueue(*transport, Packet(258, "{}", TransportPriority::Critical)), TransportEnqueueError::None);

    const auto events = DrainEvents(*transport);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Kind(), WireTransportEventKind::QueueOverflow);
    // The event names the refused packet, not one of the 256 that are waiting.
    EXPECT_EQ(events[0].MessageId(), 257u);
    EXPECT_EQ(events[0].Detail(), "Outbound Snapshot queue is full.");
    EXPECT_EQ(transport->CaptureDiagnostics().QueueOverflows, 1);
}

TEST_F(QueuedWireTransportTest, InboundRefusalsRaiseTheirEventsAndLeaveGapsInTheReceiveOrder) {
    // The last argument lets two texts wait inbound, so a third one overflows; the hard limit is
    // 4096 bytes.
    auto transport = Running(TransportLimits(4096, 4096, 30.0, 3.0, 8, 2));
    // One byte over the hard limit: it is counted and raises Faulted but gets no receive order, so
    // the next accepted text is still number 1.
    EXPECT_FALSE(transport->TryAcceptInbound("p2", std::string(4097, 'x'), 5));
    // A blank sender and an empty text are turned away before anything is counted, and neither
    // raises an event.
    EXPECT_FALSE(transport->TryAcceptInbound(" ", "{}", 5));
    EXPECT_FALSE(transport->TryAcceptInbound("p2", "", 5));
    EXPECT_TRUE(transport->TryAcceptInbound("p2", "a", 5));
    EXPECT_TRUE(transport->TryAcceptInbound("p3", "b", 6));
    EXPECT_FALSE(transport->TryAcceptInbound("p2", "c", 7));  // queue of two is full
    InboundWirePacket first;
    ASSERT_TRUE(transport->TryDequeue(first));
    // Reading one text makes room for the next; the queue had to be full for the refusal above.
    EXPECT_EQ(first.WireText(), "a");
    EXPECT_TRUE(transport->TryAcceptInbound("p2", "d", 8));

    const auto inbound = DrainInbound(*transport);
    ASSERT_EQ(inbound.size(), 2u);
    EXPECT_EQ(inbound[0], InboundWirePacket("p3", "b", 2, 6));
    EXPECT_EQ(inbound[1], InboundWirePacket("p2", "d", 4, 8));  // order 3 was refused

    const auto events = DrainEvents(*transport);
    // Four texts were refused but two events follow: one for the oversized text and one for the
    // full queue.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Kind(), WireTransportEventKind::Faulted);
    EXPECT_EQ(events[0].Detail(), "Inbound wire exceeded the hard UTF-8 byte limit.");
    EXPECT_EQ(events[1].Kind(), WireTransportEventKind::QueueOverflow);
    EXPECT_EQ(events[1].MessageId(), 0u);
    EXPECT_EQ(events[1].Detail(), "Inbound queue is full; the protocol session must resynchronize.");

    const auto snapshot = transport->CaptureDiagnostics();
    EXPECT_EQ(snapshot.ReceivedPackets, 5);  // the oversized text counts as received
    // The oversized 4097 bytes and one byte each for a, b, c and d; c counts although the queue
    // refused it.
    EXPECT_EQ(snapshot.ReceivedUtf8Bytes, 4097 + 4);
}

TEST_F(QueuedWireTransportTest, AThrowingDeliveryFailsThatPacketOnlyAndTheTickGoesOn) {
    auto transport = Running(Unlimited());
    transport->Deliver = [](const OutboundWirePacket& packet, std::string&) {
        // Both packets have the same priority, so id 1 goes first and its exception falls ahead of
        // the other delivery.
        if (packet.MessageId() == 1) {
            throw std::runtime_error("boom");
        }
        return true;
    };
    ASSERT_EQ(Enqueue(*transport, Packet(1)), TransportEnqueueError::None);
    ASSERT_EQ(Enqueue(*transport, Packet(2)), TransportEnqueueError::None);
    Egress(*transport);
    const auto events = DrainEvents(*transport);
    ASSERT_EQ(events.size(), 2u);
    // The text of the exception becomes the detail of the event, which is all the sender learns of
    // the failure.
    EXPECT_EQ(events[0], WireTransportEvent(WireTransportEventKind::SendFailed, 1, 0, "boom", 1000));
    EXPECT_EQ(events[1], WireTransportEvent(WireTransportEventKind::SendSucceeded, 2, 0, "", 1000));
}

TEST_F(QueuedWireTransportTest, StopClearsWaitingPacketsWithoutSendEventsAndKeepsTheStoppedEvent) {
    auto transport = Running();
    // Starts as Running, so the check below also fails if the hook was not called at all.
    WireTransportState stateInHook = WireTransportState::Running;
    transport->OnStopHook = [&] { stateInHook = transport->State(); };
    ASSERT_EQ(Enqueue(*transport, Packet(1)), TransportEnqueueError::None);
    ASSERT_TRUE(transport->TryAcceptInbound("p2", "{}", 0));
    transport->Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);

    // The state changes before the hook runs, so nothing new is admitted while the transport
    // closes.
    EXPECT_EQ(stateInHook, WireTransportState::Stopped);
    EXPECT_TRUE(DrainInbound(*transport).empty());
    const auto events = DrainEvents(*transport);
    // The waiting packet gets no SendFailed: a sender has to take Stopped as the end of all
    // packets it has not heard about.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Kind(), WireTransportEventKind::Stopped);
    const auto snapshot = transport->CaptureDiagnostics();
    EXPECT_EQ(snapshot.Queued[1], 0);
    // Clearing a queue is not an attempt, so the counter stays at zero.
    EXPECT_EQ(snapshot.SendAttempts, 0);
}

TEST_F(QueuedWireTransportTest, AFullEventQueueDropsEventsButTheCountersStillCount) {
    // The last argument leaves room for two events. Running has drained Started already, so both
    // places are free for the sends.
    auto transport = Running(TransportLimits(4096, 4096, 1e6, 1e6, 100, 1024, 1048576, 256, 524288, 2));
    for (std::uint64_t id = 1; id <= 5; ++id) {
        ASSERT_EQ(Enqueue(*transport, Packet(id)), TransportEnqueueError::None);
    }
    Egress(*transport);
    EXPECT_EQ(DrainEvents(*transport).size(), 2u);
    // The queue kept two of five outcomes, while the counter, raised before the event is queued,
    // has all five.
    EXPECT_EQ(transport->CaptureDiagnostics().SendSucceeded, 5);
}

TEST_F(QueuedWireTransportTest, IdentityRebindsOnlyBeforeTraffic) {
    auto fresh = Running();
    // Running alone does not block the change; traffic does.
    fresh->RebindLocalPlayerId("host");
    EXPECT_EQ(fresh->LocalPlayerId(), "host");
    EXPECT_THROW(fresh->RebindLocalPlayerId(" "), Foundation::ArgumentError);

    auto received = Running();
    ASSERT_TRUE(received->TryAcceptInbound("p2", "{}", 0));
    // Empties the inbound queue first, so the refusal must come from the receive order, which
    // stays at 1 after the text has been read.
    DrainInbound(*received);
    try {
        received->RebindLocalPlayerId("host");
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "A transport identity cannot change after traffic has started.");
    }

    auto sending = Running();
    // Here nothing was received; a packet waiting outbound is enough to refuse the change.
    ASSERT_EQ(Enqueue(*sending, Packet(1)), TransportEnqueueError::None);
    EXPECT_THROW(sending->RebindLocalPlayerId("host"), Foundation::InvalidOperationError);

    sending->Dispose();
    // The state is tested before the traffic, so a disposed transport reports its disposal.
    EXPECT_THROW(sending->RebindLocalPlayerId("host"), Foundation::ObjectDisposedError);
}

TEST_F(QueuedWireTransportTest, DiagnosticsReportQueuesAndTheAgeOfTheOldestPacket) {
    auto transport = Running();
    // The last two arguments are the message id and the time of enqueueing in milliseconds; the
    // two Ephemeral packets are stamped 250 and 900.
    ASSERT_EQ(Enqueue(*transport, OutboundWirePacket("abc", {}, TransportPriority::Ephemeral, 1, 250)),
              TransportEnqueueError::None);
    ASSERT_EQ(Enqueue(*transport, OutboundWirePacket("de", {}, TransportPriority::Ephemeral, 2, 900)),
              TransportEnqueueError::None);
    ASSERT_EQ(Enqueue(*transport, OutboundWirePacket("f", {}, TransportPriority::Critical, 3, 5000)),
              TransportEnqueueError::None);
    ASSERT_TRUE(transport->TryAcceptInbound("p2", "{}", 0));
    // At 2.0 seconds the packet stamped 250 ms is 2.0 - 0.25 = 1.75 seconds old, and that oldest
    // one sets the figure, not the one stamped 900.
    _clock->Set(2.0);
    const auto snapshot = transport->CaptureDiagnostics();
    EXPECT_EQ(snapshot.TimestampSeconds, 2.0);
    EXPECT_EQ(snapshot.Queued[3], 2);
    // Three bytes of abc and two of de.
    EXPECT_EQ(snapshot.QueuedBytes[3], 5);
    EXPECT_DOUBLE_EQ(snapshot.OldestQueuedSeconds[3], 1.75);
    EXPECT_EQ(snapshot.OldestQueuedSeconds[0], 0.0);  // stamped in the future: never negative
    // Nothing waits in the Reliable queue, and an empty queue reports an age of zero.
    EXPECT_EQ(snapshot.OldestQueuedSeconds[1], 0.0);
    EXPECT_EQ(snapshot.InboundCount, 1);
}

TEST_F(QueuedWireTransportTest, ConstructionChecksItsArguments) {
    try {
        // The exception leaves the constructor, so FAIL is reached only if the blank id was
        // accepted.
        RecordingTransport transport(_clock, std::nullopt, "  ");
        FAIL();
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_EQ(error.ParamName(), "localPlayerId");
        EXPECT_STREQ(error.what(), "A local player id is required.");
    }
    try {
        // The player id is checked before the clock, so this case relies on the helper's default
        // id being a valid one.
        RecordingTransport transport(nullptr);
        FAIL();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "clock");
    }
    RecordingTransport transport(_clock);
    // Leaving the limits out has to equal the default limits in full, not just in the values the
    // other tests happen to use.
    EXPECT_EQ(transport.Limits(), TransportLimits());
    EXPECT_EQ(transport.TickPhases(), Foundation::Lifecycle::RuntimePhaseMask::TransportEgress);
    EXPECT_EQ(transport.State(), WireTransportState::Created);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Transport
