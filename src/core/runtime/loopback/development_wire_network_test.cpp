/*
 * Sends packets between endpoints of one simulated network under a hand-moved clock, and checks
 * what arrives, when it arrives and what the sender is told. A test queues a packet, runs the
 * sender's egress, then drains the sender's events and the receivers' inbound queues. Egress ends
 * by pumping the network, so undelayed packets arrive without a separate Pump, while delayed ones
 * wait until the clock has moved and something pumps again. Drains empty what they read, so each
 * check sees only what came since the last one.
 */
#include "core/runtime/loopback/development_wire_network.hpp"

#include "core/runtime/transport/transport_test_support_for_tests.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <tuple>
#include <vector>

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
using Transport::WireTransportState;
using Transport::Testing::DrainEvents;
using Transport::Testing::DrainInbound;
using Transport::Testing::Egress;
using Transport::Testing::Packet;
using Transport::Testing::StartNow;

const TransportLimits Fast(4096, 4096, 1e6, 1e6, 1000);

class DevelopmentNetworkTest : public ::testing::Test {
protected:
    // Must stay declared before _network, which is built from it: members are initialised in
    // declaration order.
    std::shared_ptr<FakeMonotonicClock> _clock = std::make_shared<FakeMonotonicClock>();
    DevelopmentWireNetwork _network{_clock};

    // Discards the events of the start itself, so a test that later expects exactly one event
    // after one send counts only its own.
    std::shared_ptr<DevelopmentWireEndpoint> Started(
        const std::string& playerId, DevelopmentNetworkConditions conditions = DevelopmentNetworkConditions::Direct()) {
        auto endpoint = _network.CreateEndpoint(playerId, "network.development." + playerId, conditions, Fast);
        StartNow(*endpoint);
        DrainEvents(*endpoint);
        return endpoint;
    }

    // Asserts only that the packet was queued; a failed delivery shows up later as an event.
    // ASSERT_TRUE needs a void function and on failure leaves just this helper, so the calling
    // test carries on.
    static void Send(DevelopmentWireEndpoint& from, std::uint64_t id, std::string text = "{}",
                     TransportTarget target = {}) {
        TransportEnqueueError error;
        ASSERT_TRUE(
            from.TryEnqueue(Packet(id, std::move(text), TransportPriority::Reliable, std::move(target)), error));
        Egress(from);
    }

    // Takes all waiting events and keeps the last, so a second call reports only newer ones.
    // "(none)" tells a missing event apart from an event with an empty detail.
    static std::string LastDetail(DevelopmentWireEndpoint& endpoint) {
        auto events = DrainEvents(endpoint);
        return events.empty() ? "(none)" : events.back().Detail();
    }

    static std::vector<std::string> Texts(DevelopmentWireEndpoint& endpoint) {
        std::vector<std::string> texts;
        for (const auto& packet : DrainInbound(endpoint)) {
            texts.push_back(packet.WireText());
        }
        return texts;
    }
};

TEST_F(DevelopmentNetworkTest, ADirectBroadcastArrivesWithinTheSendersEgress) {
    auto a = Started("a");
    auto b = Started("b");
    _clock->Set(3.0);
    Send(*a, 1, "hello");
    const auto received = DrainInbound(*b);
    ASSERT_EQ(received.size(), 1u);
    // The 3.0 seconds on the clock become a receive stamp of 3000 milliseconds.
    EXPECT_EQ(received[0], InboundWirePacket("a", "hello", 1, 3000));
    EXPECT_EQ(a->Statistics(), (DevelopmentWireStatistics{1, 1, 0, 0, 0}));
    EXPECT_EQ(b->Statistics(), (DevelopmentWireStatistics{0, 0, 0, 1, 0}));
    EXPECT_EQ(_network.ActiveEndpointCount(), 2);
}

TEST_F(DevelopmentNetworkTest, DisconnectedEndsFailSendsAndLoseTheirPendingDeliveries) {
    auto a = Started("a", DevelopmentNetworkConditions(100));
    auto b = Started("b", DevelopmentNetworkConditions(100));
    Send(*a, 1);
    Send(*b, 2);
    EXPECT_EQ(_network.PendingDeliveryCount(), 2);

    // One packet is on its way to b and one comes from b. Both are discarded, so the count goes
    // from 2 to 0 at once, without a pump.
    b->SetConnected(false);
    EXPECT_EQ(_network.PendingDeliveryCount(), 0);
    Send(*a, 3);
    EXPECT_EQ(LastDetail(*a), "No connected development endpoint matched the transport target.");
    Send(*b, 4);
    EXPECT_EQ(LastDetail(*b), "The development sender is disconnected.");

    // Reconnecting must not revive the discarded packets. A full second is well past their 100 ms
    // latency, so a Pump of 0 means they are lost and not merely late.
    b->SetConnected(true);
    _clock->Advance(1.0);
    EXPECT_EQ(_network.Pump(), 0);
    EXPECT_EQ(a->Statistics().FailedSends, 1);
    EXPECT_EQ(b->Statistics().FailedSends, 1);
}

TEST_F(DevelopmentNetworkTest, LatencyHoldsDeliveriesAndEqualDueTimesKeepSubmissionOrder) {
    auto a = Started("a", DevelopmentNetworkConditions(100));
    auto b = Started("b");
    Send(*a, 1, "first");
    Send(*a, 2, "second");
    // Both packets were sent at the same instant and are due 100 ms later. At 99 ms neither may
    // arrive; the next millisecond reaches the due time itself, which already counts as due.
    _clock->Advance(0.099);
    EXPECT_EQ(_network.Pump(), 0);
    _clock->Advance(0.001);
    EXPECT_EQ(_network.Pump(), 2);
    EXPECT_EQ(Texts(*b), (std::vector<std::string>{"first", "second"}));
}

TEST_F(DevelopmentNetworkTest, FullLossSucceedsAtTheSenderAndDeliversNothing) {
    auto a = Started("a", DevelopmentNetworkConditions(0, 0, 1.0));
    auto b = Started("b");
    auto c = Started("c");
    Send(*a, 1);
    const auto events = DrainEvents(*a);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Kind(), WireTransportEventKind::SendSucceeded);
    // The broadcast matches b and c and loses both, so one send gives two dropped deliveries but a
    // single event.
    EXPECT_EQ(a->Statistics().DroppedDeliveries, 2);
    EXPECT_TRUE(DrainInbound(*b).empty());
    EXPECT_TRUE(DrainInbound(*c).empty());
}

TEST_F(DevelopmentNetworkTest, JitterBeyondTheLatencyNeverDelaysBelowZero) {
    auto a = Started("a", DevelopmentNetworkConditions(1, 1000, 0, 7));
    auto b = Started("b");
    for (std::uint64_t id = 1; id <= 20; ++id) {
        Send(*a, id);
    }
    // The clock has not moved since the sends, so only packets whose delay came out as zero can be
    // here yet.
    const auto early = DrainInbound(*b).size();
    EXPECT_GT(early, 0u);  // samples with a negative sum arrive at once
    // 1 ms of latency plus at most 1000 ms of jitter makes 1001 ms the longest possible delay, so
    // nothing may be outstanding after this pump.
    _clock->Advance(1.001);
    _network.Pump();
    EXPECT_EQ(early + DrainInbound(*b).size(), 20u);
}

TEST_F(DevelopmentNetworkTest, TargetedSendsReachOnlyTheirReceivers) {
    auto a = Started("a");
    auto b = Started("b");
    auto c = Started("c");
    Send(*a, 1, "{}", TransportTarget::Targeted({"c"}));
    EXPECT_TRUE(DrainInbound(*b).empty());
    EXPECT_EQ(DrainInbound(*c).size(), 1u);
    // A target list that matches nobody fails the send; it does not succeed with zero deliveries.
    Send(*a, 2, "{}", TransportTarget::Targeted({"nobody"}));
    EXPECT_EQ(LastDetail(*a), "No connected development endpoint matched the transport target.");
}

// A run of three endpoints with latency, jitter and loss: what arrives where and when.
std::vector<std::tuple<std::string, std::string, std::string, std::int64_t>> SimulatedRun() {
    // Clock and network are new for each call, so no random state or pending packet carries over
    // from one run to the next.
    auto clock = std::make_shared<FakeMonotonicClock>();
    DevelopmentWireNetwork network(clock);
    std::vector<std::shared_ptr<DevelopmentWireEndpoint>> endpoints = {
        network.CreateEndpoint("a", "network.dev.a", DevelopmentNetworkConditions(40, 30, 0.2, 11), Fast),
        network.CreateEndpoint("b", "network.dev.b", DevelopmentNetworkConditions(80, 60, 0.1, 12), Fast),
        network.CreateEndpoint("c", "network.dev.c", DevelopmentNetworkConditions(10, 5, 0.3, 13), Fast),
    };
    for (auto& endpoint : endpoints) {
        StartNow(*endpoint);
    }
    std::vector<std::tuple<std::string, std::string, std::string, std::int64_t>> deliveries;
    std::uint64_t id = 1;
    // Sixty steps of 1/60 s cover one simulated second, in which each endpoint broadcasts once per
    // step.
    for (int frame = 0; frame < 60; ++frame) {
        clock->Advance(1.0 / 60.0);
        for (auto& endpoint : endpoints) {
            TransportEnqueueError error;
            endpoint->TryEnqueue(Packet(id, "m" + std::to_string(id)), error);
            ++id;
            Egress(*endpoint);
        }
        // Draining in a fixed endpoint order, after all three have sent, makes the position in the
        // list depend only on the simulation, so two runs can be compared element by element.
        for (auto& endpoint : endpoints) {
            for (const auto& packet : DrainInbound(*endpoint)) {
                deliveries.emplace_back(endpoint->LocalPlayerId(), packet.TrustedSenderPlayerId(), packet.WireText(),
                                        packet.ReceivedAtTimestamp());
            }
        }
    }
    return deliveries;
}

TEST(DevelopmentWireNetwork, AFixedSeedGivesTheSameDeliveriesOnEveryRun) {
    const auto first = SimulatedRun();
    const auto second = SimulatedRun();
    EXPECT_EQ(first, second);
    // Each sender has 60 × 2 = 120 matches. Loss rates of 0.2, 0.1 and 0.3 take about 24 + 12 + 36
    // = 72 of them, which leaves about 288, well inside both bounds.
    EXPECT_GT(first.size(), 200u);  // 360 matches, about a fifth lost, the last ones still in flight
    EXPECT_LT(first.size(), 340u);
}

TEST_F(DevelopmentNetworkTest, TheSameSeedDrawsTheSameSequenceAndLatencyChangesKeepIt) {
    const auto arrivals = [this](const std::string& sender, const std::string& receiver, bool changeLatency) {
        auto a = Started(sender, DevelopmentNetworkConditions(0, 0, 0.5, 99));
        auto b = Started(receiver);
        std::vector<std::string> texts;
        for (std::uint64_t id = 1; id <= 40; ++id) {
            // The new conditions repeat the seed. If that restarted the sequence, packets from 20
            // on would meet the draws of the first packets again and the list would differ from
            // the plain run.
            if (changeLatency && id == 20) {
                a->SetConditions(DevelopmentNetworkConditions(50, 0, 0.5, 99));
            }
            Send(*a, id, std::to_string(id));
        }
        // Equals the 50 ms latency set above, so the delayed packets are in before the list is
        // read. In the other runs it changes nothing.
        _clock->Advance(0.05);
        _network.Pump();
        texts = Texts(*b);
        // Without these stops the old endpoints would still be connected and would receive the
        // next call's broadcasts as well.
        a->Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
        b->Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
        return texts;
    };
    const auto plain = arrivals("a", "b", false);
    EXPECT_EQ(arrivals("c", "d", false), plain);
    EXPECT_EQ(arrivals("e", "f", true), plain);
    // If everything or nothing arrived, the equalities above would hold without showing anything
    // about the draws.
    EXPECT_LT(plain.size(), 40u);
    EXPECT_GT(plain.size(), 0u);
}

TEST_F(DevelopmentNetworkTest, OnePlayerIdJoinsOnceAndLeavesOnStop) {
    auto a = Started("a");
    // Creating a second endpoint for the same player is allowed; the clash is found only when it
    // starts, as a faulted result and not as an exception.
    auto twin = _network.CreateEndpoint("a", "network.development.twin", DevelopmentNetworkConditions::Direct());
    twin->InitializeAsync({}).Result();
    const auto start = twin->StartAsync({});
    ASSERT_TRUE(start.IsFaulted());
    EXPECT_EQ(Foundation::ErrorMessage(start.Error()), "Development player 'a' is already connected.");
    EXPECT_EQ(twin->State(), WireTransportState::Faulted);

    // The faulted twin never joined, so it has no connection to change.
    try {
        twin->SetConnected(false);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Start the development endpoint before changing its connection.");
    }
    a->Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
    EXPECT_EQ(_network.ActiveEndpointCount(), 0);
    EXPECT_FALSE(a->IsConnected());
}

TEST_F(DevelopmentNetworkTest, ADisposedNetworkRefusesUseAndFaultsRunningEndpoints) {
    auto a = Started("a");
    auto b = Started("b");
    _network.Dispose();
    EXPECT_EQ(_network.ActiveEndpointCount(), 0);
    EXPECT_THROW(_network.Pump(), Foundation::ObjectDisposedError);
    EXPECT_THROW(_network.CreateEndpoint("c", "network.c", DevelopmentNetworkConditions::Direct()),
                 Foundation::ObjectDisposedError);

    TransportEnqueueError error;
    // Queuing still works after the disposal. The egress then shows it twice: the packet's own
    // failure is recorded as a SendFailed event, and the closing pump throws to the caller.
    ASSERT_TRUE(a->TryEnqueue(Packet(1), error));
    EXPECT_THROW(Egress(*a), Foundation::ObjectDisposedError);  // the pump at the end of the egress
    const auto events = DrainEvents(*a);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Kind(), WireTransportEventKind::SendFailed);
    EXPECT_EQ(events[0].Detail(), "Cannot access a disposed object.");
}

TEST(DevelopmentNetworkConditions, RangesNameTheParameter) {
    // Returns the parameter named by the error, or a marker text that matches no expected name
    // when nothing is thrown. The explicit std::string keeps the deduced return type the same on
    // both paths.
    const auto param = [](auto action) {
        try {
            action();
        } catch (const Foundation::ArgumentOutOfRangeError& error) {
            return error.ParamName();
        }
        return std::string("(no error)");
    };
    EXPECT_EQ(param([] { DevelopmentNetworkConditions(-1); }), "latencyMilliseconds");
    EXPECT_EQ(param([] { DevelopmentNetworkConditions(0, std::numeric_limits<double>::infinity()); }),
              "jitterMilliseconds");
    // Just above the upper bound; 1.0 itself is valid and means full loss.
    EXPECT_EQ(param([] { DevelopmentNetworkConditions(0, 0, 1.01); }), "dropRate");
    EXPECT_EQ(DevelopmentNetworkConditions::Direct(5), DevelopmentNetworkConditions(0, 0, 0, 5));
    EXPECT_THROW(DevelopmentWireNetwork(nullptr), Foundation::ArgumentNullError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Loopback
