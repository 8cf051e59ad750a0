/*
 * Checks the two-ended in-memory transport: a packet enqueued on one end is handed to the other
 * during the sender's egress, and the outcome comes back as an event on the sender. The tests
 * build a pair on a fake clock, start the ends, send through a shared helper and then drain the
 * receiver's inbound queue or an end's events. They cover targeting, a peer that is not running, a
 * full inbox, identity binding and argument checks.
 */
#include "core/runtime/loopback/serialized_loopback_pair.hpp"

#include "core/runtime/transport/transport_test_support_for_tests.hpp"

#include <gtest/gtest.h>

namespace Quorvane::Pellowick::Networking::Loopback {
namespace {

using Foundation::Scheduling::FakeMonotonicClock;
using Transport::InboundWirePacket;
using Transport::TransportEnqueueError;
using Transport::TransportLimits;
using Transport::TransportPriority;
using Transport::TransportTarget;
using Transport::WireTransportEvent;
using Transport::WireTransportEventKind;
using Transport::Testing::DrainEvents;
using Transport::Testing::DrainInbound;
using Transport::Testing::Egress;
using Transport::Testing::Packet;
using Transport::Testing::StartNow;

class LoopbackPairTest : public ::testing::Test {
protected:
    // The clock stands at 2.5 seconds, which is why packets and events are expected to carry the
    // timestamp 2500.
    std::shared_ptr<FakeMonotonicClock> _clock = std::make_shared<FakeMonotonicClock>(2.5);

    // Enqueuing alone delivers nothing here; the egress step afterwards passes the packet to the
    // peer and produces the result event, so a caller can inspect both ends straight after this
    // returns.
    static void Send(SerializedLoopbackEndpoint& from, std::uint64_t id, TransportTarget target = {}) {
        TransportEnqueueError error;
        ASSERT_TRUE(from.TryEnqueue(Packet(id, "{\"n\":1}", TransportPriority::Reliable, std::move(target)), error));
        Egress(from);
    }

    // Draining empties the queue, so earlier events are discarded and a second call without new
    // traffic yields a default event.
    static WireTransportEvent LastEvent(SerializedLoopbackEndpoint& endpoint) {
        auto events = DrainEvents(endpoint);
        return events.empty() ? WireTransportEvent() : events.back();
    }
};

TEST_F(LoopbackPairTest, DeliversWithinTheSendersEgressWithTheSenderAsTrustedIdentity) {
    SerializedLoopbackPair pair("host", "guest", _clock);
    EXPECT_EQ(pair.First()->ModuleId(), "network.loopback.first");
    EXPECT_EQ(pair.Second()->ModuleId(), "network.loopback.second");
    StartNow(*pair.First());
    StartNow(*pair.Second());

    Send(*pair.First(), 1);
    // An explicit target list that contains the peer's identity behaves like the untargeted send
    // before it.
    Send(*pair.First(), 2, TransportTarget::Targeted({"guest"}));
    const auto received = DrainInbound(*pair.Second());
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], InboundWirePacket("host", "{\"n\":1}", 1, 2500));
    EXPECT_EQ(received[1].ReceiveOrder(), 2);
    EXPECT_EQ(LastEvent(*pair.First()).Kind(), WireTransportEventKind::SendSucceeded);

    // The receiver here is "host", so a list naming just "somebody" excludes it. The enqueue still
    // succeeds; the refusal shows up as a SendFailed event for message 3, and nothing reaches the
    // first end.
    Send(*pair.Second(), 3, TransportTarget::Targeted({"somebody"}));
    EXPECT_EQ(LastEvent(*pair.Second()),
              WireTransportEvent(WireTransportEventKind::SendFailed, 3, 0,
                                 "The loopback peer is not included in the target list.", 2500));
    EXPECT_TRUE(DrainInbound(*pair.First()).empty());
}

TEST_F(LoopbackPairTest, APeerThatIsNotRunningFailsTheSend) {
    SerializedLoopbackPair pair("host", "guest", _clock);
    StartNow(*pair.First());
    Send(*pair.First(), 1);
    EXPECT_EQ(LastEvent(*pair.First()).Detail(), "The loopback peer is not running.");

    // A peer that was started and then stopped must give the same failure as one that never
    // started.
    StartNow(*pair.Second());
    pair.Second()->Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
    Send(*pair.First(), 2);
    EXPECT_EQ(LastEvent(*pair.First()).Detail(), "The loopback peer is not running.");
}

TEST_F(LoopbackPairTest, AFullPeerInboxRejectsThePacketAndThePeerReportsTheOverflow) {
    SerializedLoopbackPair pair("host", "guest", _clock, TransportLimits(4096, 4096, 1e6, 1e6, 8, 1));
    StartNow(*pair.First());
    StartNow(*pair.Second());
    DrainEvents(*pair.Second());
    // The first packet is left undrained and fills the peer's inbox, so the second is refused.
    // Both ends learn of it: the sender through its failed send, the peer through QueueOverflow.
    Send(*pair.First(), 1);
    Send(*pair.First(), 2);
    EXPECT_EQ(LastEvent(*pair.First()).Detail(), "The loopback peer rejected the packet.");
    const auto peerEvent = LastEvent(*pair.Second());
    EXPECT_EQ(peerEvent.Kind(), WireTransportEventKind::QueueOverflow);
    EXPECT_EQ(peerEvent.Detail(), "Inbound queue is full; the protocol session must resynchronize.");
}

TEST_F(LoopbackPairTest, EndsBoundToOneIdentityPassTargetedPacketsBothWays) {
    InMemoryWireTransportPair pair("pending-host-client", "pending-host-authority", _clock);
    EXPECT_EQ(pair.First()->ModuleId(), "network.inmemory.first");
    EXPECT_EQ(pair.Second()->ModuleId(), "network.inmemory.second");
    StartNow(*pair.First());
    StartNow(*pair.Second());
    // Both ends take the same identity, replacing the differing names given at construction, so a
    // packet targeted at "host" must be accepted in either direction.
    pair.First()->BindRuntimeIdentity("host");
    pair.Second()->BindRuntimeIdentity("host");

    Send(*pair.First(), 1, TransportTarget::Targeted({"host"}));
    Send(*pair.Second(), 2, TransportTarget::Targeted({"host"}));
    EXPECT_EQ(DrainInbound(*pair.Second()).size(), 1u);
    EXPECT_EQ(DrainInbound(*pair.First()).size(), 1u);

    // Traffic has already passed, so a different identity must be refused. FAIL is reached just
    // when the call does not throw.
    try {
        pair.First()->BindRuntimeIdentity("other");
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "A transport identity cannot change after traffic has started.");
    }
}

TEST_F(LoopbackPairTest, BindingChecksItsPeer) {
    SerializedLoopbackPair pair("a", "b", _clock);
    try {
        // The pair's constructor has already joined its ends, so joining them again must throw,
        // even with the same peer.
        pair.First()->BindPeer(pair.Second());
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "The loopback endpoint is already paired.");
    }
    SerializedLoopbackEndpoint lone("network.lone", "c", _clock);
    EXPECT_THROW(lone.BindPeer(nullptr), Foundation::ArgumentNullError);
    EXPECT_THROW(SerializedLoopbackPair("a", "b", nullptr), Foundation::ArgumentNullError);
    EXPECT_THROW(SerializedLoopbackPair("a", "", _clock), Foundation::ArgumentError);
    EXPECT_THROW(SerializedLoopbackPair("a", "b", _clock, std::nullopt, " bad"), Foundation::ArgumentError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Loopback
