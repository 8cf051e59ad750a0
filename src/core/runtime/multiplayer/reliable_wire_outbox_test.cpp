/*
 * Checks how ReliableWireOutbox carries a delivery from TryAdd through Pump to a single completion
 * callback, using scripted transports and hand-picked clock values instead of real time. Tests add
 * deliveries, pump one owner at a chosen second, feed back transport events or peer receipts, and
 * then compare the collected results with what the transport was offered. Because time is just an
 * argument, retry delays, time-outs and deadlines can be tested on their exact boundary. The later
 * tests cover budgets, cancellation, re-entrant callbacks, constructor limits and a transport that
 * knows whether it can reach a player.
 */
#include "core/runtime/multiplayer/reliable_wire_outbox.hpp"

#include "core/foundation/errors.hpp"
#include "core/runtime/transport/wire_transport_reach.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Networking::Multiplayer {
namespace {

using Transport::InboundWirePacket;
using Transport::OutboundWirePacket;
using Transport::TransportEnqueueError;
using Transport::TransportLimits;
using Transport::TransportPriority;
using Transport::TransportTarget;
using Transport::WireTransportEvent;
using Transport::WireTransportEventKind;
using Transport::WireTransportState;

// Answers every enqueue with `Answer` and counts what it accepted.
class ScriptedTransport final : public Transport::IWireTransport {
public:
    // Tests change this between pumps, so one delivery can meet different answers on successive
    // attempts.
    TransportEnqueueError Answer = TransportEnqueueError::None;
    // Message ids in the order they were accepted. A resend adds the same id again, so the size
    // counts network attempts and not distinct messages.
    std::vector<std::uint64_t> Accepted;
    // Counts refused packets too, which is how a test tells a retry that was refused from no retry
    // at all.
    std::int32_t Offered = 0;

    WireTransportState State() const override { return WireTransportState::Running; }
    std::string LocalPlayerId() const override { return "host"; }
    const TransportLimits& Limits() const override { return _limits; }
    bool TryEnqueue(const OutboundWirePacket& packet, TransportEnqueueError& error) override {
        ++Offered;
        error = Answer;
        if (Answer == TransportEnqueueError::None) {
            Accepted.push_back(packet.MessageId());
        }
        return Answer == TransportEnqueueError::None;
    }
    bool TryDequeue(InboundWirePacket&) override { return false; }
    bool TryDequeueEvent(WireTransportEvent&) override { return false; }

private:
    TransportLimits _limits;
};

// A transport whose connection to the player comes and goes (a reconnect under way while it is down); it takes
// every packet offered.
class ReconnectingTransport final : public Transport::IWireTransport, public Transport::IWireTransportReach {
public:
    // Starts out down, so a test must set it before the outbox can send anything.
    bool Connected = false;
    std::int32_t Offered = 0;

    WireTransportState State() const override { return WireTransportState::Running; }
    std::string LocalPlayerId() const override { return "host"; }
    const TransportLimits& Limits() const override { return _limits; }
    bool TryEnqueue(const OutboundWirePacket&, TransportEnqueueError& error) override {
        ++Offered;
        error = TransportEnqueueError::None;
        return true;
    }
    bool TryDequeue(InboundWirePacket&) override { return false; }
    bool TryDequeueEvent(WireTransportEvent&) override { return false; }
    // Reach depends on the player as well as the link: a delivery aimed at a name other than
    // "guest" stays unreachable even while connected.
    bool CanReach(std::string_view playerId) const override { return Connected && playerId == "guest"; }

private:
    TransportLimits _limits;
};

constexpr auto Client = ReliableDeliveryOwner::Client;
constexpr auto Server = ReliableDeliveryOwner::Server;
constexpr auto WelcomeKind = Protocol::WireMessageKind::Welcome;

// The default text is 7 UTF-8 bytes long, and the byte totals asserted below are multiples of
// that. Changing it changes those numbers.
OutboundWirePacket Packet(std::uint64_t id, std::string text = "{\"k\":1}") {
    return OutboundWirePacket(std::move(text), TransportTarget::Broadcast(), TransportPriority::Reliable, id, 0);
}

// Send outcomes pass the id of the message they answer; a transport-wide event such as Faulted
// passes 0.
WireTransportEvent Event(WireTransportEventKind kind, std::uint64_t id) {
    return WireTransportEvent(kind, id, 0, "", 0);
}

// GoogleTest builds a new fixture for each test, so message ids can start at 1 again without
// clashing with an earlier test.
class ReliableWireOutboxTest : public ::testing::Test {
protected:
    ReliableWireOutbox _outbox;
    std::shared_ptr<ScriptedTransport> _transport = std::make_shared<ScriptedTransport>();
    // Results from all deliveries made through Add, in completion order. They carry no message id,
    // so tests keep the order unambiguous.
    std::vector<ReliableDeliveryResult> _results;

    // Adds a delivery with handshake "hs-1" and generation 3, the values a peer receipt must
    // repeat. Without the receipt flag, a successful send event is enough to complete it.
    bool Add(std::uint64_t id, ReliableDeliveryOwner owner = Client, std::string target = "guest", double now = 0.0,
             bool receipt = false, const void* tag = nullptr) {
        return _outbox.TryAdd(
            owner, _transport, Packet(id), WelcomeKind, std::move(target), tag,
            [this](ReliableDeliveryResult result) { _results.push_back(result); }, now, receipt, "hs-1", 3);
    }
};

TEST_F(ReliableWireOutboxTest, AnAlwaysFullTransportEndsInTheDeadlineWithoutAnAttempt) {
    _transport->Answer = TransportEnqueueError::QueueFull;
    ASSERT_TRUE(Add(1, Client, "guest", 10.0));
    // Quarter-second steps are exact in binary floating point, so the loop pumps precisely 480
    // times, from 10.0 to 129.75, with no rounding drift near the deadline.
    for (double now = 10.0; now < 130.0; now += 0.25) {
        EXPECT_EQ(_outbox.Pump(Client, now, 64), 0);
    }
    EXPECT_TRUE(_results.empty());
    EXPECT_EQ(_transport->Offered, 480);  // retried every 0.25 s
    // The deadline runs from the time of adding: 10 + 120 = 130. It is inclusive, so the pump at
    // exactly 130.0 ends the delivery. Refused offers used up no attempts, otherwise
    // AttemptsExhausted would have come first.
    EXPECT_EQ(_outbox.Pump(Client, 130.0, 64), 0);
    EXPECT_EQ(_results, (std::vector{ReliableDeliveryResult::DeadlineExceeded}));
    // Completion must hand back both the slot and the bytes, or the budget would leak with every
    // finished delivery.
    EXPECT_EQ(_outbox.Count(), 0);
    EXPECT_EQ(_outbox.Utf8Bytes(), 0);
}

TEST_F(ReliableWireOutboxTest, ATransportThatNeverAnswersExhaustsTheAttemptsLongBeforeTheDeadline) {
    ASSERT_TRUE(Add(1));
    double exhaustedAt = -1;
    // Stops at the first result, so exhaustedAt is the first whole second at which the outbox gave
    // up.
    for (double now = 0.0; now <= 120.0 && exhaustedAt < 0; now += 1.0) {
        _outbox.Pump(Client, now, 64);
        if (!_results.empty()) {
            exhaustedAt = now;
        }
    }
    EXPECT_EQ(_results, (std::vector{ReliableDeliveryResult::AttemptsExhausted}));
    EXPECT_EQ(exhaustedAt, 50.0);  // sends at 0, 10, 20, 30, 40; the 10 s time-out after the last
    // Parentheses matter here: they build five copies of id 1, whereas braces would build the two
    // values 5 and 1.
    EXPECT_EQ(_transport->Accepted, (std::vector<std::uint64_t>(5, 1)));
}

TEST_F(ReliableWireOutboxTest, ASendEventCompletesOrRetriesTheDelivery) {
    ASSERT_TRUE(Add(1));
    ASSERT_TRUE(Add(2));
    EXPECT_EQ(_outbox.Pump(Client, 0.0, 64), 2);
    EXPECT_TRUE(_outbox.HandleTransportEvent(_transport.get(), Event(WireTransportEventKind::SendSucceeded, 1), 0.1));
    EXPECT_EQ(_results, (std::vector{ReliableDeliveryResult::Succeeded}));

    EXPECT_TRUE(_outbox.HandleTransportEvent(_transport.get(), Event(WireTransportEventKind::SendFailed, 2), 0.1));
    // The failure at 0.1 starts the 0.25 s retry delay, so message 2 is due at 0.35. One pump just
    // before and one at that time pin the boundary.
    EXPECT_EQ(_outbox.Pump(Client, 0.34, 64), 0);
    EXPECT_EQ(_outbox.Pump(Client, 0.35, 64), 1);
    // Message 1 left the outbox when it succeeded, so a repeated event for it finds nothing and is
    // reported as not handled.
    EXPECT_FALSE(_outbox.HandleTransportEvent(_transport.get(), Event(WireTransportEventKind::SendSucceeded, 1), 1));
    // Message 2 is still tracked, yet Started is not the outcome of a send, so it must not touch
    // the delivery.
    EXPECT_FALSE(_outbox.HandleTransportEvent(_transport.get(), Event(WireTransportEventKind::Started, 2), 1));
    EXPECT_FALSE(_outbox.HandleTransportEvent(nullptr, Event(WireTransportEventKind::SendFailed, 2), 1));

    // Attempts 3 to 5 each fail; the failure of the fifth exhausts the delivery.
    for (int attempt = 2; attempt <= 4; ++attempt) {
        // Fails message 2 at 2, 3 and 4 s and resends it half a second later, past the 0.25 s
        // delay. These are its sends three, four and five.
        _outbox.HandleTransportEvent(_transport.get(), Event(WireTransportEventKind::SendFailed, 2), attempt);
        _outbox.Pump(Client, attempt + 0.5, 64);
    }
    EXPECT_EQ(_results.size(), 1u);
    // One send of message 1 plus five of message 2.
    EXPECT_EQ(_transport->Accepted.size(), 6u);
    // The fifth failure completes the delivery inside the event handler itself; no further pump is
    // needed.
    _outbox.HandleTransportEvent(_transport.get(), Event(WireTransportEventKind::SendFailed, 2), 9);
    EXPECT_EQ(_results.back(), ReliableDeliveryResult::AttemptsExhausted);
}

TEST_F(ReliableWireOutboxTest, AReceiptCompletesOnlyWhenKindSenderHandshakeAndGenerationMatch) {
    ASSERT_TRUE(Add(1, Server, "guest", 0.0, true));
    ASSERT_EQ(_outbox.Pump(Server, 0.0, 64), 1);
    // With a receipt required, a successful send does not complete the delivery. It starts the 2 s
    // wait for the receipt instead, so the resend falls due at 0.5 + 2 = 2.5.
    _outbox.HandleTransportEvent(_transport.get(), Event(WireTransportEventKind::SendSucceeded, 1), 0.5);
    EXPECT_TRUE(_results.empty());
    EXPECT_EQ(_outbox.Pump(Server, 2.4, 64), 0);
    EXPECT_EQ(_outbox.Pump(Server, 2.5, 64), 1);  // no receipt within 2 s: sent again

    // Fields in order: message id, kind, handshake id and generation. They equal what Add stored
    // for message 1.
    const Protocol::ControlReceiptMessage matching{1, WelcomeKind, "hs-1", 3};
    // Each row differs from the matching receipt in one respect, so a comparison dropped from the
    // outbox shows up under that row's name.
    const struct {
        const char* name;
        std::string sender;
        Protocol::ControlReceiptMessage receipt;
    } mismatches[] = {
        {"kind", "guest", {1, Protocol::WireMessageKind::CommandResult, "hs-1", 3}},
        {"sender", "intruder", matching},
        {"handshake", "guest", {1, WelcomeKind, "hs-2", 3}},
        {"generation", "guest", {1, WelcomeKind, "hs-1", 4}},
        {"message", "guest", {9, WelcomeKind, "hs-1", 3}},
    };
    for (const auto& c : mismatches) {
        EXPECT_FALSE(_outbox.HandlePeerReceipt(_transport.get(), c.sender, c.receipt)) << c.name;
    }
    // Deliveries are keyed by transport and message id, so the right receipt arriving on a
    // different transport must find nothing.
    EXPECT_FALSE(_outbox.HandlePeerReceipt(std::make_shared<ScriptedTransport>().get(), "guest", matching));
    EXPECT_EQ(_outbox.Count(), 1);

    EXPECT_TRUE(_outbox.HandlePeerReceipt(_transport.get(), "guest", matching));  // while in flight
    EXPECT_EQ(_results, (std::vector{ReliableDeliveryResult::Succeeded}));
    // The first receipt removed the delivery, so a duplicate is ignored and cannot complete it
    // twice.
    EXPECT_FALSE(_outbox.HandlePeerReceipt(_transport.get(), "guest", matching));
}

TEST_F(ReliableWireOutboxTest, AReceiptDoesNotCompleteADeliveryThatNeedsNone) {
    ASSERT_TRUE(Add(1, Server, "guest"));
    // The receipt agrees with the delivery in id, kind, sender, handshake and generation. It is
    // turned down although nothing in it differs, and the delivery stays tracked.
    EXPECT_FALSE(_outbox.HandlePeerReceipt(_transport.get(), "guest", {1, WelcomeKind, "hs-1", 3}));
    EXPECT_EQ(_outbox.Count(), 1);
}

TEST_F(ReliableWireOutboxTest, ATransportWideFaultReArmsOnlyThatTransportsDeliveries) {
    auto other = std::make_shared<ScriptedTransport>();
    ASSERT_TRUE(Add(1));
    // The same id 1 on a second transport, so a re-arm that looked at ids alone would wrongly
    // resend this one too.
    ASSERT_TRUE(_outbox.TryAdd(Client, other, Packet(1), WelcomeKind, "guest", nullptr, {}, 0.0));
    ASSERT_EQ(_outbox.Pump(Client, 0.0, 64), 2);
    // The return value is false because no single delivery was answered, but the event still has
    // an effect: in-flight sends on this transport become due again at 1.0 + 0.25 = 1.25.
    EXPECT_FALSE(_outbox.HandleTransportEvent(_transport.get(), Event(WireTransportEventKind::Faulted, 0), 1.0));
    EXPECT_EQ(_outbox.Pump(Client, 1.2, 64), 0);
    EXPECT_EQ(_outbox.Pump(Client, 1.25, 64), 1);
    EXPECT_EQ(_transport->Accepted.size(), 2u);
    EXPECT_EQ(other->Accepted.size(), 1u);
}

TEST_F(ReliableWireOutboxTest, ARefusalOtherThanFullOrNotRunningIsPermanent) {
    ASSERT_TRUE(Add(1));
    _transport->Answer = TransportEnqueueError::NotRunning;
    // NotRunning is treated as temporary: there is no result yet, and the next offer follows 0.25
    // s later.
    EXPECT_EQ(_outbox.Pump(Client, 0.0, 64), 0);
    EXPECT_TRUE(_results.empty());
    _transport->Answer = TransportEnqueueError::Utf8BudgetExceeded;
    // The offer at 0.25 is refused for good, and the completion runs within that same pump. Pump
    // returns the number of accepted sends, hence 0.
    EXPECT_EQ(_outbox.Pump(Client, 0.25, 64), 0);
    EXPECT_EQ(_results, (std::vector{ReliableDeliveryResult::PermanentTransportRejection}));
}

TEST_F(ReliableWireOutboxTest, OneTargetsBacklogHoldsOnlyItsOwnWindowOfUnansweredSends) {
    // A flood of 20 for one guest, then one message for another guest and one for every peer.
    for (std::uint64_t id = 1; id <= 20; ++id) {
        ASSERT_TRUE(Add(id, Server, "flood"));
    }
    ASSERT_TRUE(Add(21, Server, "quiet"));
    ASSERT_TRUE(Add(22, Server, ""));
    const auto window = static_cast<std::size_t>(ReliableWireOutbox::MaxInFlightPerTarget);
    // Expected order: the first window of the flood, then 21 and 22. A full window is skipped over
    // and does not block later deliveries for other targets.
    std::vector<std::uint64_t> expected;
    for (std::uint64_t id = 1; id <= window; ++id) {
        expected.push_back(id);
    }
    expected.push_back(21);
    expected.push_back(22);
    EXPECT_EQ(_outbox.Pump(Server, 0.0, 64), static_cast<std::int32_t>(window) + 2);
    EXPECT_EQ(_transport->Accepted, expected);
    EXPECT_EQ(_outbox.Pump(Server, 0.1, 64), 0) << "the flood waits for its window, not for a retry";

    // Each answered send lets exactly one more of the flood go.
    for (std::uint64_t id = 1; id <= 3; ++id) {
        _outbox.HandleTransportEvent(_transport.get(), Event(WireTransportEventKind::SendSucceeded, id), 0.2);
    }
    // Three answered sends open three places, taken by the next three flood messages in order of
    // adding, so the last id accepted is window + 3.
    EXPECT_EQ(_outbox.Pump(Server, 0.2, 64), 3);
    EXPECT_EQ(_transport->Accepted.back(), window + 3);
    // A send that times out frees its place for its own resend, not for another message.
    EXPECT_EQ(_outbox.Pump(Server, 10.2, 64), static_cast<std::int32_t>(window) + 2);
    EXPECT_EQ(_outbox.Pump(Server, 10.2, 64), 0);
}

TEST_F(ReliableWireOutboxTest, PumpServesOneOwnerUpToItsAdmissions) {
    for (std::uint64_t id = 1; id <= 5; ++id) {
        ASSERT_TRUE(Add(id, Server));
    }
    ASSERT_TRUE(Add(6, Client));
    // The third argument caps the sends of one pump. The other two Server deliveries stay due and
    // go out in the next call at the same time.
    EXPECT_EQ(_outbox.Pump(Server, 0.0, 3), 3);
    EXPECT_EQ(_transport->Accepted, (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(_outbox.Pump(Server, 0.0, 64), 2);
    EXPECT_EQ(_outbox.Pump(Client, 0.0, 64), 1);
    // Zero admissions and a negative time are errors of the caller and throw; they are not treated
    // as a pump with nothing to do.
    EXPECT_THROW(_outbox.Pump(Client, 0.0, 0), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(_outbox.Pump(Client, -1.0, 1), Foundation::ArgumentOutOfRangeError);

    // Deadline completions do not count against the admissions.
    ReliableWireOutbox outbox;
    for (std::uint64_t id = 1; id <= 4; ++id) {
        ASSERT_TRUE(outbox.TryAdd(Client, _transport, Packet(id), WelcomeKind, "", nullptr, {}, 0.0));
    }
    // All four deliveries expire in one pump although it allows a single admission. Otherwise a
    // small cap could delay failures well past their deadline.
    EXPECT_EQ(outbox.Pump(Client, 120.0, 1), 0);
    EXPECT_EQ(outbox.Count(), 0);
}

TEST_F(ReliableWireOutboxTest, TryAddRefusesInvalidPacketsAndTracksOneKeyPerTransport) {
    // A message id of 0 or an empty text gives a plain false and leaves nothing tracked, while the
    // duplicate id below throws.
    EXPECT_FALSE(Add(0));
    EXPECT_FALSE(_outbox.TryAdd(Client, _transport, Packet(1, ""), WelcomeKind, "guest", nullptr, {}, 0.0));
    ASSERT_TRUE(Add(1));
    // A try block instead of EXPECT_THROW, because the text of the error is checked as well.
    try {
        Add(1);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "A reliable wire message id is already tracked for this transport.");
    }
    EXPECT_TRUE(_outbox.TryAdd(Client, std::make_shared<ScriptedTransport>(), Packet(1), WelcomeKind, "guest", nullptr,
                               {}, 0.0));
    EXPECT_EQ(_outbox.Count(), 2);
    // Two tracked packets of 7 bytes each. The refused and duplicate additions above must not have
    // been counted.
    EXPECT_EQ(_outbox.Utf8Bytes(), 14);
    EXPECT_THROW(_outbox.TryAdd(Client, nullptr, Packet(2), WelcomeKind, "", nullptr, {}, 0.0),
                 Foundation::ArgumentNullError);
    // NaN fails every ordered comparison, so a plain range check could let it through and the
    // delivery would never become due or expire.
    EXPECT_THROW(Add(2, Client, "guest", std::numeric_limits<double>::quiet_NaN()),
                 Foundation::ArgumentOutOfRangeError);
}

TEST_F(ReliableWireOutboxTest, EachOwnerAndTargetHasItsOwnBudget) {
    for (std::uint64_t id = 1; id <= 256; ++id) {
        ASSERT_TRUE(Add(id, Server, "slow"));
    }
    // The limit of 256 applies to the pair of owner and target: the same target under Client and
    // another target under Server still have room.
    EXPECT_FALSE(Add(257, Server, "slow"));
    EXPECT_TRUE(Add(258, Server, "other"));
    EXPECT_TRUE(Add(259, Client, "slow"));
    EXPECT_EQ(_outbox.CountFor(Server, "slow"), 256);

    _outbox.CancelTarget("slow", Server);
    EXPECT_EQ(_outbox.CountFor(Server, "slow"), 0);
    EXPECT_EQ(_outbox.CountFor(Client, "slow"), 1);
    EXPECT_TRUE(Add(257, Server, "slow"));

    // 128 texts of 4 KiB fill the 512 KiB of one target.
    ReliableWireOutbox outbox;
    const std::string big(4096, 'x');
    for (std::uint64_t id = 1; id <= 128; ++id) {
        ASSERT_TRUE(outbox.TryAdd(Server, _transport, Packet(id, big), WelcomeKind, "", nullptr, {}, 0.0));
    }
    // 128 x 4096 = 524288 bytes is exactly full, so a single byte more is refused. With 128
    // deliveries the count limit of 256 is not the cause.
    EXPECT_FALSE(outbox.TryAdd(Server, _transport, Packet(129, "x"), WelcomeKind, "", nullptr, {}, 0.0));
    EXPECT_TRUE(outbox.TryAdd(Client, _transport, Packet(129, "x"), WelcomeKind, "", nullptr, {}, 0.0));

    // The constructor limits cover the whole outbox, across targets: 10 + 11 = 21 bytes exceeds
    // 20, while 10 + 10 = 20 just fits. After that both the count of 2 and the bytes are used up.
    ReliableWireOutbox small(2, 20);
    EXPECT_TRUE(small.TryAdd(Client, _transport, Packet(1, std::string(10, 'x')), WelcomeKind, "a", nullptr, {}, 0.0));
    EXPECT_FALSE(small.TryAdd(Client, _transport, Packet(2, std::string(11, 'x')), WelcomeKind, "b", nullptr, {}, 0.0));
    EXPECT_TRUE(small.TryAdd(Client, _transport, Packet(3, std::string(10, 'x')), WelcomeKind, "b", nullptr, {}, 0.0));
    EXPECT_FALSE(small.TryAdd(Client, _transport, Packet(4, "x"), WelcomeKind, "c", nullptr, {}, 0.0));
}

TEST_F(ReliableWireOutboxTest, CancellingNeverCallsBack) {
    // Tags are compared by address, so two variables of equal value still serve as different tags.
    const int tagA = 0;
    const int tagB = 0;
    ASSERT_TRUE(Add(1, Client, "a", 0.0, false, &tagA));
    ASSERT_TRUE(Add(2, Client, "b", 0.0, false, &tagB));
    ASSERT_TRUE(Add(3, Server, "a", 0.0, false, &tagB));
    ASSERT_TRUE(Add(4, Server, "c"));
    ASSERT_TRUE(Add(5, Client, "d"));
    // Deliveries 4 and 5 were added with a null tag, yet cancelling the null tag must not remove
    // them. An empty target likewise leaves the named targets alone.
    _outbox.CancelTag(nullptr);
    _outbox.CancelTarget("");
    EXPECT_EQ(_outbox.Count(), 5);

    _outbox.CancelTag(&tagA);
    EXPECT_EQ(_outbox.Count(), 4);
    // Without an owner the cancel covers both owners. Delivery 1 is already gone, so this removes
    // 3, which belongs to Server.
    _outbox.CancelTarget("a");
    EXPECT_EQ(_outbox.Count(), 3);
    _outbox.CancelOwner(Server);
    EXPECT_EQ(_outbox.Count(), 2);
    _outbox.Clear();
    EXPECT_EQ(_outbox.Count(), 0);
    EXPECT_EQ(_outbox.Utf8Bytes(), 0);
    EXPECT_TRUE(_results.empty());
    // A late answer to a cancelled delivery is not handled and must not revive its callback.
    EXPECT_FALSE(_outbox.HandleTransportEvent(_transport.get(), Event(WireTransportEventKind::SendSucceeded, 2), 0));
    EXPECT_TRUE(_results.empty());
}

TEST_F(ReliableWireOutboxTest, ACompletionMayCancelAndAddDeliveriesDuringThePump) {
    ReliableWireOutbox& outbox = _outbox;
    std::vector<std::string> log;
    const auto add = [&](std::uint64_t id, double now, ReliableWireOutbox::Completion completion) {
        return outbox.TryAdd(Client, _transport, Packet(id), WelcomeKind, "guest", nullptr, std::move(completion), now);
    };
    ASSERT_TRUE(add(1, 0.0, [&](ReliableDeliveryResult) {
        log.push_back("1 done");
        EXPECT_EQ(outbox.Count(), 2);  // the delivery has already left
        outbox.CancelTarget("guest");
        // Adding from inside a callback must work while Pump is still going through its
        // deliveries. The start time of 200.0 keeps message 4 clear of the deadline at the current
        // pump time of 120.
        EXPECT_TRUE(add(4, 200.0, [&](ReliableDeliveryResult) { log.push_back("4 done"); }));
    }));
    ASSERT_TRUE(add(2, 0.0, [&](ReliableDeliveryResult) { log.push_back("2 done"); }));
    ASSERT_TRUE(add(3, 0.0, [&](ReliableDeliveryResult) { log.push_back("3 done"); }));
    // All three are past their deadline, but the callback of message 1 cancels 2 and 3 before
    // their turn. Pump must notice and skip them, so "2 done" and "3 done" never appear.
    EXPECT_EQ(outbox.Pump(Client, 120.0, 64), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"1 done"}));
    EXPECT_EQ(outbox.Count(), 1);
    EXPECT_EQ(outbox.CountFor(Client, "guest"), 1);
}

TEST(ReliableWireOutbox, ConstructionNamesTheFirstBadLimit) {
    // Returns the name of the rejected parameter, or a marker text when nothing was thrown, so a
    // missing check fails with a readable difference.
    const auto param = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const Foundation::ArgumentOutOfRangeError& error) {
            return error.ParamName();
        }
        return std::string("(no error)");
    };
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    // Both limits are bad here and the first is the one named. The following cases repair one
    // argument after another, which pins the order of the checks.
    EXPECT_EQ(param([] { ReliableWireOutbox(0, 0); }), "maxCount");
    EXPECT_EQ(param([] { ReliableWireOutbox(1, 0, 0); }), "maxUtf8Bytes");
    EXPECT_EQ(param([] { ReliableWireOutbox(1, 1, 0); }), "maxNetworkAttempts");
    EXPECT_EQ(param([] { ReliableWireOutbox(1, 1, 1, 0); }), "retryDelaySeconds");
    EXPECT_EQ(param([=] { ReliableWireOutbox(1, 1, 1, 1, NaN); }), "inFlightTimeoutSeconds");
    EXPECT_EQ(param([] { ReliableWireOutbox(1, 1, 1, 1, 1, -1); }), "deliveryDeadlineSeconds");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Multiplayer

namespace Quorvane::Pellowick::Networking::Multiplayer {
namespace {

TEST(ReliableWireOutboxReach, APlayerOutOfReachCostsNoAttemptUntilTheConnectionIsBack) {
    ReliableWireOutbox outbox;
    auto transport = std::make_shared<ReconnectingTransport>();
    std::vector<ReliableDeliveryResult> results;
    ASSERT_TRUE(outbox.TryAdd(
        Client, transport, Packet(1), WelcomeKind, "guest", nullptr,
        [&](ReliableDeliveryResult result) { results.push_back(result); }, 0.0, false, "hs-1", 3));
    // Far longer than five retries of 0.25 s: the send waits for the connection instead of failing.
    for (double now = 0.0; now < 10.0; now += 0.25) {
        // Forty pumps pass without a single offer to the transport, so neither the attempt count
        // nor the transport's queue is touched while the player is away.
        outbox.Pump(Client, now, 64);
    }
    EXPECT_EQ(transport->Offered, 0);
    EXPECT_TRUE(results.empty());
    transport->Connected = true;
    // The first pump after the connection returns sends at once; no leftover retry delay holds it
    // back.
    EXPECT_EQ(outbox.Pump(Client, 10.0, 64), 1);
    EXPECT_TRUE(outbox.HandleTransportEvent(transport.get(), Event(WireTransportEventKind::SendSucceeded, 1), 10.1));
    EXPECT_EQ(results, (std::vector{ReliableDeliveryResult::Succeeded}));

    // Out of reach for good: the deadline still ends it.
    ASSERT_TRUE(outbox.TryAdd(
        Client, transport, Packet(2), WelcomeKind, "guest", nullptr,
        [&](ReliableDeliveryResult result) { results.push_back(result); }, 20.0, false, "hs-1", 3));
    transport->Connected = false;
    // The second delivery was added at 20, so its deadline is 140. The loop runs slightly beyond
    // that.
    for (double now = 20.0; now <= 141.0; now += 1.0) {
        outbox.Pump(Client, now, 64);
    }
    EXPECT_EQ(results.back(), ReliableDeliveryResult::DeadlineExceeded);
    // The one offer belongs to message 1. Message 2 expired without ever reaching the transport.
    EXPECT_EQ(transport->Offered, 1);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Multiplayer
