/*
 * Runs a scripted pair in one direction, from "a" to "b", under a hand-moved clock. Each test
 * fills the script, sends numbered packets and compares the texts that arrive, in order. Each send
 * runs the sender's egress, which also pumps the link, so a separate Pump is needed only after the
 * clock has moved.
 */
#include "core/runtime/loopback/scripted_wire_transport.hpp"

#include "core/runtime/transport/transport_test_support_for_tests.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Networking::Loopback {
namespace {

using Foundation::Scheduling::FakeMonotonicClock;
using Transport::TransportEnqueueError;
using Transport::TransportLimits;
using Transport::TransportPriority;
using Transport::TransportTarget;
using Transport::WireTransportEventKind;
using Transport::Testing::DrainEvents;
using Transport::Testing::DrainInbound;
using Transport::Testing::Egress;
using Transport::Testing::Packet;
using Transport::Testing::StartNow;

class ScriptedPairTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeMonotonicClock> _clock = std::make_shared<FakeMonotonicClock>();
    // Built from _clock, so it must stay declared after it.
    ScriptedWireTransportPair _pair{"a", "b", _clock, TransportLimits(4096, 4096, 1e6, 1e6, 100)};

    void SetUp() override {
        StartNow(*_pair.First());
        StartNow(*_pair.Second());
        // Only the sender's events are read by the tests, so only these are cleared.
        DrainEvents(*_pair.First());
    }

    void Send(std::uint64_t id, TransportTarget target = {}) {
        TransportEnqueueError error;
        ASSERT_TRUE(_pair.First()->TryEnqueue(
            Packet(id, "m" + std::to_string(id), TransportPriority::Reliable, std::move(target)), error));
        Egress(*_pair.First());
    }

    // Empties the receiver's queue, so each call returns only what arrived since the last one, and
    // checks the sender id on the way.
    std::vector<std::string> Received() {
        std::vector<std::string> texts;
        for (const auto& packet : DrainInbound(*_pair.Second())) {
            EXPECT_EQ(packet.TrustedSenderPlayerId(), "a");
            texts.push_back(packet.WireText());
        }
        return texts;
    }
};

TEST_F(ScriptedPairTest, TheScriptDecidesEachPacketsFateAndAnEmptyScriptPasses) {
    _pair.EnqueueAction(ScriptedDeliveryAction::Drop());
    _pair.EnqueueAction(ScriptedDeliveryAction::Duplicate(3));
    _pair.EnqueueAction(ScriptedDeliveryAction::Pass(0.5));
    Send(1);
    Send(2);
    Send(3);
    Send(4);
    // Packet 1 is dropped, 2 arrives three times, and 3 waits half a second, so 4, which finds the
    // script empty, overtakes it.
    EXPECT_EQ(Received(), (std::vector<std::string>{"m2", "m2", "m2", "m4"}));
    EXPECT_EQ(_pair.PendingDeliveryCount(), 1);
    _clock->Advance(0.5);
    EXPECT_EQ(_pair.Pump(), 1);
    EXPECT_EQ(Received(), (std::vector<std::string>{"m3"}));
    for (const auto& transportEvent : DrainEvents(*_pair.First())) {
        EXPECT_EQ(transportEvent.Kind(), WireTransportEventKind::SendSucceeded);  // a drop is a sent packet
    }
}

TEST_F(ScriptedPairTest, AMistargetedPacketFailsWithoutUsingAnAction) {
    _pair.EnqueueAction(ScriptedDeliveryAction::Drop());
    Send(1, TransportTarget::Targeted({"c"}));
    const auto events = DrainEvents(*_pair.First());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Detail(), "The scripted receiver is not included in the target list.");
    // Addressed correctly, this packet takes the Drop that the failed send left in the script.
    Send(2, TransportTarget::Targeted({"b"}));
    EXPECT_TRUE(Received().empty());  // the drop was still waiting for this packet
}

TEST_F(ScriptedPairTest, DelayedCopiesArriveByDueTimeThenSubmissionOrder) {
    _pair.EnqueueAction(ScriptedDeliveryAction::Pass(0.2));
    _pair.EnqueueAction(ScriptedDeliveryAction::Pass(0.1));
    Send(1);
    Send(2);
    Send(3);
    EXPECT_EQ(Received(), (std::vector<std::string>{"m3"}));
    // Passes both due times, 0.1 s for m2 and 0.2 s for m1, so a single pump hands over both, and
    // the due time outranks the order of sending.
    _clock->Advance(0.25);
    _pair.Pump();
    EXPECT_EQ(Received(), (std::vector<std::string>{"m2", "m1"}));

    _pair.EnqueueAction(ScriptedDeliveryAction::Pass(1.0));
    Send(4);
    // Packet 4 has already taken the last action, so what this removes is its pending delivery.
    // The clock then passes the due time to show that it is gone and not just late.
    _pair.ClearScriptAndPendingDeliveries();
    _clock->Advance(2.0);
    EXPECT_EQ(_pair.Pump(), 0);
}

TEST_F(ScriptedPairTest, AStoppedReceiverFailsTheSend) {
    _pair.Second()->Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
    Send(1);
    EXPECT_EQ(DrainEvents(*_pair.First()).back().Detail(), "The scripted receiver is not running.");
}

TEST(ScriptedDeliveryAction, RefusesImpossibleActions) {
    EXPECT_THROW(ScriptedDeliveryAction(false, 0), Foundation::ArgumentOutOfRangeError);
    // The factories go through the checking constructor, so they refuse the same values.
    EXPECT_THROW(ScriptedDeliveryAction::Pass(-1), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(ScriptedDeliveryAction::Duplicate(2, std::numeric_limits<double>::quiet_NaN()),
                 Foundation::ArgumentOutOfRangeError);
    EXPECT_EQ(ScriptedDeliveryAction::Drop(), ScriptedDeliveryAction(true, 1, 0));
    EXPECT_THROW(ScriptedWireTransportPair("a", "b", nullptr), Foundation::ArgumentNullError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Loopback
