// The ephemeral state relay (poses and similar samples) in a room of a host and two guests.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/wire_codec.hpp"
#include "core/runtime/testing/pass_through_ephemeral_handler_for_tests.hpp"
#include "core/runtime/testing/router_room_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {
namespace {

using Networking::Multiplayer::MultiplayerSessionRouter;
using Networking::Protocol::EphemeralBatchMessage;
using Networking::Protocol::EphemeralMessage;
using Networking::Protocol::WireEnvelope;
using Networking::Protocol::WireMessageKind;

// SetUp registers handlers for types 1 to 18 on the host, so this type has none. A guest still
// takes such a sample; it is the host that does not relay it.
constexpr std::uint16_t UnregisteredType = 99;

// The payload repeats the sequence, so 7 gives {"x":7} and two samples with different sequences
// also differ in payload. That keeps them clear of the rule that holds unchanged payloads back. A
// player's own samples leave the entity id empty; receivers see them under the player's id.
EphemeralMessage Sample(std::uint16_t type, std::uint64_t sequence, std::string entityId = {}) {
    return EphemeralMessage{std::move(entityId), sequence, type, 1, "{\"x\":" + std::to_string(sequence) + "}"};
}

// Answers a pulse (a sample "{}") with the host's own state, as the features' pulse handlers do.
class RelayPulseAnswer final : public Server::Entry::IAuthorityEphemeralStateHandler {
public:
    static constexpr std::uint16_t Type = 18;
    std::uint16_t StateTypeId() const override { return Type; }
    std::uint16_t SchemaVersion() const override { return 1; }
    bool TryCanonicalize(std::string_view, double, const EphemeralMessage& incoming,
                         EphemeralMessage& canonical) override {
        // Everything but the payload is passed on as it came. Since "{}" is replaced by Answer,
        // each pulse gives the same text until a test assigns another one, while its sequence
        // keeps rising.
        canonical = incoming;
        canonical.Payload = incoming.Payload == "{}" ? Answer : incoming.Payload;
        return true;
    }
    std::string Answer = "{\"still\":1}";
};

class EphemeralRoom : public ::testing::Test {
protected:
    void SetUp() override {
        auto& host = room.AddHost();
        // Seventeen types are handled here, one more than a client will hold pending, so the
        // refusal of type 17 in the test of stale sequences does not come from a missing handler.
        for (std::uint16_t type = 1; type <= 17; ++type) {
            host.Composition->Server()->Ephemeral().Register(std::make_shared<PassThroughEphemeralHandler>(type));
        }
        host.Composition->Server()->Ephemeral().Register(pulseAnswer);
        // The guests are added but not joined to the session yet. Each test names the ones it
        // needs in JoinAndWait, which lets some of them watch a guest arriving later.
        room.AddGuest("guest1");
        room.AddGuest("guest2");
        room.Start();
        room.StartGameplay();
    }

    // Both ends are asked, because the member's router and the host's registry need not reach
    // readiness in the same step. The peer pointer is read only after TryGet has succeeded, by the
    // order of the conditions.
    bool Exchanging(const std::string& name) {
        const Server::Replication::AuthorityPeer* peer = nullptr;
        return room.Member(name).Router().CanExchangeEphemeral() &&
               room.Host().Composition->Server()->Peers().TryGet(name, peer) &&
               peer->State == Server::Replication::AuthorityPeerSyncState::Ready;
    }

    // All joins are started before the common wait, so the handshakes overlap, and the host's own
    // exchange is waited for too. A failed ASSERT_TRUE leaves just this helper, not the calling
    // test, which then goes on with the failure recorded. Called for a guest that is already in,
    // it makes that guest join again.
    void JoinAndWait(const std::vector<std::string>& names) {
        for (const auto& name : names) {
            room.Join(name);
        }
        ASSERT_TRUE(room.StepUntil(
            [&] {
                if (!Exchanging(RouterRoom::HostId)) {
                    return false;
                }
                for (const auto& name : names) {
                    if (!Exchanging(name)) {
                        return false;
                    }
                }
                return true;
            },
            30.0));
    }

    // Files each state under the receiver's name in order of arrival. Nothing sent before the call
    // is recorded, so tests that look at a joining guest subscribe before JoinAndWait. The
    // Subscription is kept in the fixture to hold the callback in place through the test.
    void Observe(const std::string& name) {
        subscriptions.push_back(room.Member(name).Router().AuthorityEphemeralReceived().Subscribe(
            [this, name](const EphemeralMessage& state) { received[name].push_back(state); }));
    }

    std::vector<EphemeralMessage> ReceivedFrom(const std::string& receiver, const std::string& entity) {
        std::vector<EphemeralMessage> result;
        for (const auto& state : received[receiver]) {
            if (state.EntityId == entity) {
                result.push_back(state);
            }
        }
        return result;
    }

    // Holds what the member has sent since its tap began, not since the last call. Tests that want
    // one phase note the size beforehand and subtract it.
    std::vector<EphemeralBatchMessage> SentBatches(const std::string& name) {
        return room.Member(name).Tap->SentPayloads<EphemeralBatchMessage>(WireMessageKind::Ephemeral);
    }

    MultiplayerSessionRouter& Router(const std::string& name) { return room.Member(name).Router(); }

    // Members are destroyed in reverse order, so the subscriptions end before the room whose
    // routers they listen to.
    RouterRoom room;
    std::shared_ptr<RelayPulseAnswer> pulseAnswer = std::make_shared<RelayPulseAnswer>();
    std::vector<Foundation::Subscription> subscriptions;
    std::map<std::string, std::vector<EphemeralMessage>> received;
};

TEST_F(EphemeralRoom, PosesReachTheOtherDevicesAtTheSendRate) {
    JoinAndWait({"guest1", "guest2"});
    Observe(RouterRoom::HostId);
    Observe("guest2");
    const double seconds = 2.0;
    std::uint64_t sequence = 0;
    const auto frames = static_cast<int>(seconds / room.Bench().FrameSeconds());
    // A new sample is set in each frame, which is more often than the router sends, so most are
    // replaced before they leave. What is measured is the send rate and not the rate of setting.
    for (int frame = 0; frame < frames; ++frame) {
        ASSERT_TRUE(Router("guest1").TrySetLatestClientEphemeral(Sample(1, ++sequence)));
        room.Bench().Step();
    }
    // Gives the last sample time to be sent and relayed; the check on the newest sequence below
    // depends on it.
    room.StepFor(0.3);

    for (const std::string receiver : {RouterRoom::HostId, "guest2"}) {
        const auto poses = ReceivedFrom(receiver, "guest1");
        EXPECT_GE(poses.size(), 15u) << receiver;
        // At 10 sends a second, 2.0 seconds allow 20 states, and 2 more are granted for the edges,
        // which makes 22. The floor of 15 catches a relay that works but loses its pace.
        EXPECT_LE(poses.size(), static_cast<std::size_t>(seconds * 10) + 2) << receiver;
        EXPECT_EQ(poses.back().Sequence, sequence) << receiver;  // the latest sample wins
        for (std::size_t i = 1; i < poses.size(); ++i) {
            EXPECT_TRUE(MultiplayerSessionRouter::IsNewerEphemeralSequence(poses[i].Sequence, poses[i - 1].Sequence));
        }
    }
    // The same bound on the sender's own batches shows that the guest itself limits the rate, and
    // not just the host when it relays.
    EXPECT_LE(SentBatches("guest1").size(), static_cast<std::size_t>(seconds * 10) + 2);
}

// A pulse whose answer stayed the same goes out about once a second instead of at the send rate; a changed answer
// goes out at once, a device that becomes Ready still gets it, a sample that is no pulse goes every time, and an
// unchanged pose of a type not echoed is held back like an unchanged answer.
TEST_F(EphemeralRoom, AnUnchangedPulseAnswerOrPoseIsSentAgainOnlyOnceASecond) {
    JoinAndWait({"guest1"});
    Observe("guest1");
    std::uint64_t sequence = 0;
    // The sequence rises with each frame while the payload stays as given, so whatever is held
    // back is held back for its payload and not as a stale sequence.
    const auto pulseFor = [&](double seconds, const std::string& payload) {
        const auto frames = static_cast<int>(seconds / room.Bench().FrameSeconds());
        for (int frame = 0; frame < frames; ++frame) {
            ASSERT_TRUE(Router(RouterRoom::HostId)
                            .TrySetLatestClientEphemeral(EphemeralMessage{"", ++sequence, RelayPulseAnswer::Type, 1,
                                                                          payload}));
            room.Bench().Step();
        }
    };
    const double seconds = 3.0;
    pulseFor(seconds, "{}");
    const auto unchanged = ReceivedFrom("guest1", RouterRoom::HostId);
    EXPECT_GE(unchanged.size(), 3u) << "an unchanged answer is still refreshed";
    // Three seconds of pulses may bring 3 to 5 answers; at the send rate there would be about 30.
    EXPECT_LE(unchanged.size(), static_cast<std::size_t>(seconds) + 2);

    pulseAnswer->Answer = "{\"still\":2}";
    // 0.3 seconds is well under the one-second refresh, so a changed answer that had to wait for
    // the full interval would usually not arrive in time.
    pulseFor(0.3, "{}");
    ASSERT_FALSE(ReceivedFrom("guest1", RouterRoom::HostId).empty());
    EXPECT_EQ(ReceivedFrom("guest1", RouterRoom::HostId).back().Payload, "{\"still\":2}") << "a change goes at once";

    Observe("guest2");
    JoinAndWait({"guest2"});
    pulseFor(0.5, "{}");
    const auto joined = ReceivedFrom("guest2", RouterRoom::HostId);
    ASSERT_FALSE(joined.empty()) << "a device that became Ready gets the unchanged answer";
    EXPECT_EQ(joined.back().Payload, "{\"still\":2}");

    // The same sample that is no pulse is relayed at the send rate: its sender may wait for each echo.
    const std::size_t before = ReceivedFrom("guest2", RouterRoom::HostId).size();
    // A second at the send rate brings about ten relays, so at least 8 shows that nothing was held
    // back. An unchanged answer would have come about once.
    pulseFor(1.0, "{\"same\":1}");
    EXPECT_GE(ReceivedFrom("guest2", RouterRoom::HostId).size() - before, 8u);

    // Once its echo is suppressed, the type that was just relayed each time falls under the rule
    // for unchanged payloads: 2.0 seconds may bring 3 states at most, instead of about 20.
    Router(RouterRoom::HostId).SuppressEphemeralEcho(RelayPulseAnswer::Type);
    const std::size_t poses = ReceivedFrom("guest2", RouterRoom::HostId).size();
    pulseFor(2.0, "{\"same\":1}");
    EXPECT_LE(ReceivedFrom("guest2", RouterRoom::HostId).size() - poses, 3u);
}

TEST_F(EphemeralRoom, BatchesCarryFourStatesAndRotateFairly) {
    JoinAndWait({"guest1", "guest2"});
    Observe("guest2");
    // All six types are set before the room steps, so they are pending together at the first flush
    // and the split into batches is fixed.
    for (std::uint16_t type = 1; type <= 6; ++type) {
        ASSERT_TRUE(Router("guest1").TrySetLatestClientEphemeral(Sample(type, 1)));
    }
    room.StepFor(1.0);

    const auto batches = SentBatches("guest1");
    ASSERT_GE(batches.size(), 2u);
    std::vector<std::uint16_t> first;
    std::vector<std::uint16_t> second;
    for (const auto& item : batches[0].Items) {
        first.push_back(item->StateTypeId);
    }
    for (const auto& item : batches[1].Items) {
        second.push_back(item->StateTypeId);
    }
    EXPECT_EQ(first, (std::vector<std::uint16_t>{1, 2, 3, 4}));
    // The second batch goes on where the first stopped. A sender that began at type 1 each time
    // would starve 5 and 6 whenever four earlier types were pending.
    EXPECT_EQ(second, (std::vector<std::uint16_t>{5, 6}));

    // The authority's broadcasts to guest2 rotate the same way, at most 4 a batch.
    std::set<std::uint16_t> types;
    for (const auto& state : ReceivedFrom("guest2", "guest1")) {
        types.insert(state.StateTypeId);
    }
    // Distinct types are counted, so it does not matter how the host spread them over its batches
    // or whether one was repeated.
    EXPECT_EQ(types.size(), 6u);
    for (const auto& batch : SentBatches(RouterRoom::HostId)) {
        EXPECT_LE(batch.Items.size(), 4u);
    }
}

// A type the host does not echo reaches everyone but its sender, each device getting one packet a flush however
// many players' samples ride in it; other types still come back, and the sender hears of each of its samples
// handed to the transport.
TEST_F(EphemeralRoom, NoPeerReceivesItsOwnStateOfATypeNotEchoed) {
    JoinAndWait({"guest1", "guest2"});
    // Set on the host alone, because it is the host's relay that decides who receives a sample.
    // Type 2 is sent alongside as the control that still comes back.
    Router(RouterRoom::HostId).SuppressEphemeralEcho(1);
    for (const auto& name : {RouterRoom::HostId, "guest1", "guest2"}) {
        Observe(name);
    }
    std::vector<std::uint64_t> sent;
    subscriptions.push_back(Router("guest1").ClientEphemeralSent().Subscribe([&](const EphemeralMessage& state) {
        if (state.StateTypeId == 1) {
            sent.push_back(state.Sequence);
        }
    }));
    const std::size_t hostBatchesBefore = SentBatches(RouterRoom::HostId).size();
    std::uint64_t sequence = 0;
    for (int frame = 0; frame < 60; ++frame) {
        ++sequence;
        for (const auto& name : {RouterRoom::HostId, "guest1", "guest2"}) {
            ASSERT_TRUE(Router(name).TrySetLatestClientEphemeral(Sample(1, sequence)));
        }
        ASSERT_TRUE(Router("guest1").TrySetLatestClientEphemeral(Sample(2, sequence)));
        room.Bench().Step();
    }
    room.StepFor(0.5);

    const auto types = [&](const std::string& receiver, const std::string& entity) {
        std::set<std::uint16_t> seen;
        for (const auto& state : ReceivedFrom(receiver, entity)) {
            seen.insert(state.StateTypeId);
        }
        return seen;
    };
    for (const std::string player : {RouterRoom::HostId, "guest1", "guest2"}) {
        for (const std::string receiver : {RouterRoom::HostId, "guest1", "guest2"}) {
            SCOPED_TRACE(receiver + " hearing " + player);
            // Checks the nine pairs of player and receiver: type 1 must be heard exactly where the
            // two differ. The host is among them, so its own samples do not come back to it
            // either.
            EXPECT_EQ(types(receiver, player).contains(1), receiver != player);
        }
    }
    EXPECT_TRUE(types("guest1", "guest1").contains(2)) << "an echoed type still comes back";
    EXPECT_EQ(ReceivedFrom("guest2", "guest1").back().Sequence, sequence) << "the latest sample still wins";
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), sequence);

    // On the wire: no packet to a guest holds its own state of that type and a guest gets at most one packet a
    // flush; two guests' samples arriving together go out in the same flush.
    std::map<std::pair<std::uint64_t, std::string>, int> packetsPerFlush;
    std::map<std::uint64_t, std::set<std::string>> posesPerFlush;
    const auto readWire = [&](std::size_t from) {
        const auto& wire = room.Host().Tap->SentEnvelopes();
        for (std::size_t i = from; i < wire.size(); ++i) {
            const auto& packet = wire[i];
            std::optional<EphemeralBatchMessage> batch;
            if (packet.Envelope.Kind != WireMessageKind::Ephemeral ||
                !Networking::Protocol::JsonWireCodec{}.TryDecodePayload(packet.Envelope.Payload, batch).Success()) {
                continue;
            }
            // The batch timestamp stands for the flush: packets with the same one are counted as
            // sent in the same flush. The map key adds the guest, since each may get a packet of
            // its own.
            const auto flush = static_cast<std::uint64_t>(batch->TimestampMilliseconds);
            for (const auto& item : batch->Items) {
                if (item->StateTypeId == 1) {
                    posesPerFlush[flush].insert(item->EntityId);
                }
            }
            for (const std::string guest : {"guest1", "guest2"}) {
                // A packet with an empty receiver list is counted for both guests; one with a list
                // counts only for those named in it.
                if (!packet.Receivers.empty() && std::ranges::find(packet.Receivers, guest) == packet.Receivers.end()) {
                    continue;
                }
                ++packetsPerFlush[{flush, guest}];
                for (const auto& item : batch->Items) {
                    EXPECT_FALSE(item->EntityId == guest && item->StateTypeId == 1) << guest;
                }
            }
        }
    };
    readWire(0);
    EXPECT_GT(SentBatches(RouterRoom::HostId).size(), hostBatchesBefore);

    // Nothing steps between the first reading of the wire and this mark, so the second reading
    // starts exactly where the first ended. packetsPerFlush keeps its counts for the check over
    // both phases, while posesPerFlush is cleared to see the last pair of samples alone.
    const std::size_t together = room.Host().Tap->SentEnvelopes().size();
    posesPerFlush.clear();
    ++sequence;
    for (const auto& name : {"guest1", "guest2"}) {
        ASSERT_TRUE(Router(name).TrySetLatestClientEphemeral(Sample(1, sequence)));
    }
    room.StepFor(0.5);
    readWire(together);
    for (const auto& [flush, packets] : packetsPerFlush) {
        EXPECT_LE(packets, 1) << flush.second << " at " << flush.first;
    }
    // Each guest set one sample in the same frame, and the 0.5 seconds stay below the refresh of
    // unchanged poses. One flush is thus all there should be, with both players in it.
    ASSERT_EQ(posesPerFlush.size(), 1u) << "the two guests' samples went in separate flushes";
    EXPECT_EQ(posesPerFlush.begin()->second, (std::set<std::string>{"guest1", "guest2"}));
}

TEST_F(EphemeralRoom, ClientRefusesStaleSequencesAndASeventeenthType) {
    JoinAndWait({"guest1"});
    auto& guest = Router("guest1");
    // 4294967295 is the largest 32-bit value. While both numbers fit in 32 bits the comparison
    // wraps, so the 1 that follows is two steps ahead and is taken; a second 1 is equal and
    // refused.
    EXPECT_TRUE(guest.TrySetLatestClientEphemeral(Sample(1, 4294967295ULL)));
    EXPECT_TRUE(guest.TrySetLatestClientEphemeral(Sample(1, 1)));  // wrapped in 32 bits
    EXPECT_FALSE(guest.TrySetLatestClientEphemeral(Sample(1, 1)));
    // 4294967296 no longer fits in 32 bits, so the comparison is the plain 64-bit one and the
    // following 1 is older.
    EXPECT_TRUE(guest.TrySetLatestClientEphemeral(Sample(2, 4294967296ULL)));
    EXPECT_FALSE(guest.TrySetLatestClientEphemeral(Sample(2, 1)));  // older in 64 bits
    // Types 1 and 2 are already held, so these fourteen bring the client to 16, and type 17 finds
    // no place.
    for (std::uint16_t type = 3; type <= 16; ++type) {
        EXPECT_TRUE(guest.TrySetLatestClientEphemeral(Sample(type, 1))) << type;
    }
    EXPECT_FALSE(guest.TrySetLatestClientEphemeral(Sample(17, 1)));
    EXPECT_FALSE(guest.TrySetLatestClientEphemeral(Sample(0, 1)));
    EXPECT_FALSE(guest.TrySetLatestClientEphemeral(EphemeralMessage{"", 1, 1, 1, " "}));
}

// The wire text of the largest batch `samples` could leave a guest in (the highest batch sequence and timestamp), as
// the guest's router would write it.
std::size_t WrittenBatchBytes(const MultiplayerSessionRouter& guest, const std::vector<EphemeralMessage>& samples) {
    const Networking::Protocol::JsonWireCodec codec;
    // The largest sequence and timestamp have the most digits, so no later batch with the same
    // samples can be longer. A size that depended on the current values would let a sample in now
    // that no longer fitted once the counters had grown.
    EphemeralBatchMessage batch{MultiplayerSessionRouter::MaximumEphemeralBatchSequence,
                                std::numeric_limits<std::int64_t>::max(),
                                {}};
    for (const auto& sample : samples) {
        batch.Items.emplace_back(sample);
    }
    using Router = MultiplayerSessionRouter;
    // The id an ephemeral batch travels under is its batch sequence with the mask bits set, here
    // for the highest sequence.
    constexpr std::uint64_t messageId = Router::MaximumEphemeralBatchSequence | Router::EphemeralTransportMessageIdMask;
    const WireEnvelope envelope(guest.SessionId(), guest.AuthorityEpoch(), messageId, WireMessageKind::Ephemeral,
                                static_cast<std::uint16_t>(WireMessageKind::Ephemeral), Router::MessageSchemaVersion,
                                Networking::Protocol::WireFlags::None, codec.EncodePayload(batch));
    return codec.Encode(envelope).size();
}

// Appends whole copies, so a multi-byte character is not cut in two and the text stays valid
// UTF-8. The size in bytes is times multiplied by the filler's: three copies of a two-byte
// character make 6.
std::string Repeated(std::string_view filler, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += filler;
    }
    return text;
}

// A sample is taken exactly while the batch it would travel in, written out in full, fits the transport's budget:
// the router sizes batches from each sample's own text, and must agree with the writing to the byte, whatever the
// payload's escapes. A payload that cannot be written is refused.
TEST_F(EphemeralRoom, ASampleIsTakenExactlyWhileItsWrittenBatchFitsTheBudget) {
    JoinAndWait({"guest1"});
    auto& guest = Router("guest1");
    const std::size_t budget = static_cast<std::size_t>(guest.ClientTransport()->Limits().SafeMaxWireUtf8Bytes());
    struct Case {
        const char* Name;
        std::string Filler;
    };
    // Each case takes a type of its own, so sequence 1 is not stale there. The eight cases use
    // types 1 to 8 and the last check uses 9, which stays within the 16 a client holds.
    std::uint16_t type = 1;
    for (const auto& c : std::vector<Case>{{"plain", "a"},
                                           {"quotes", "\""},
                                           {"backslashes", "\\"},
                                           {"newlines and tabs", "\n\tx"},
                                           {"control characters", "\x01\x1f"},
                                           {"two-byte characters", "\xc3\xa9"},
                                           {"four-byte characters", "\xf0\x9f\x98\x80"},
                                           {"a mixture", "x\"\\\x02\xe2\x82\xac"}}) {
        // The loop tries one more copy than it has accepted, so it ends with the largest count
        // that fits, and times + 1 is the first that does not.
        std::size_t times = 1;
        while (WrittenBatchBytes(guest, {EphemeralMessage{"", 1, type, 1, Repeated(c.Filler, times + 1)}}) <= budget) {
            ++times;
        }
        // The sample that is too large goes first. Since the smaller one with the same type and
        // sequence is taken right after, a refusal must leave no trace of its sequence. Samples of
        // earlier cases are still pending, so each is judged by the batch it would fill alone.
        EXPECT_FALSE(guest.TrySetLatestClientEphemeral(EphemeralMessage{"", 1, type, 1, Repeated(c.Filler, times + 1)}))
            << c.Name;
        EXPECT_TRUE(guest.TrySetLatestClientEphemeral(EphemeralMessage{"", 1, type, 1, Repeated(c.Filler, times)}))
            << c.Name;
        ++type;
    }
    // The byte 0xff does not occur in valid UTF-8, so this payload cannot be written as JSON text,
    // however short it is.
    EXPECT_FALSE(guest.TrySetLatestClientEphemeral(EphemeralMessage{"", 1, type, 1, "{\"x\":\"\xff\"}"}));
}

// Pending samples share a batch while the batch written out fits the budget, and no further: two that fit together
// to the byte leave in one packet, two a byte larger in two.
TEST_F(EphemeralRoom, PendingSamplesShareABatchExactlyWhileItFits) {
    JoinAndWait({"guest1"});
    auto& guest = Router("guest1");
    const std::size_t budget = static_cast<std::size_t>(guest.ClientTransport()->Limits().SafeMaxWireUtf8Bytes());
    // The first payload grows by quotes, which are escaped when written, and the second stays
    // small. A router that counted raw characters would put the limit in the wrong place.
    const auto pair = [](std::uint16_t first, std::uint64_t sequence, std::size_t length) {
        return std::vector<EphemeralMessage>{{"", sequence, first, 1, "{\"q\":\"" + std::string(length, '"') + "\"}"},
                                             {"", sequence, static_cast<std::uint16_t>(first + 1), 1, "{\"r\":1}"}};
    };
    std::size_t length = 1;
    while (WrittenBatchBytes(guest, pair(1, 1, length + 1)) <= budget) {
        ++length;
    }
    struct Case {
        std::size_t Length;
        std::size_t Batches;
    };
    std::uint64_t sequence = 1;
    // The second case has one quote more and uses sequence 2. Both sequences have one digit, so
    // the extra quote is the whole difference in size between one batch and two.
    for (const auto& c : std::vector<Case>{{length, 1}, {length + 1, 2}}) {
        const std::size_t before = SentBatches("guest1").size();
        for (const auto& sample : pair(1, sequence, c.Length)) {
            ASSERT_TRUE(guest.TrySetLatestClientEphemeral(sample)) << c.Length;
        }
        room.StepFor(1.0);
        EXPECT_EQ(SentBatches("guest1").size() - before, c.Batches) << c.Length;
        ++sequence;
    }
}

TEST(EphemeralSequences, NewerFollowsWrapAround) {
    struct Case {
        std::uint64_t Candidate;
        std::uint64_t Baseline;
        bool Newer;
    };
    constexpr std::uint64_t maxBatch = MultiplayerSessionRouter::MaximumEphemeralBatchSequence;
    // The wrap applies only while both values fit in 32 bits: 1 follows 4294967295 but not
    // 4294967296. Beyond that range the larger number is the newer one.
    for (const auto& c : std::vector<Case>{{2, 1, true},
                                           {1, 2, false},
                                           {1, 1, false},
                                           {1, 4294967295ULL, true},
                                           {1, 4294967296ULL, false},
                                           {4294967297ULL, 4294967296ULL, true}}) {
        EXPECT_EQ(MultiplayerSessionRouter::IsNewerEphemeralSequence(c.Candidate, c.Baseline), c.Newer)
            << c.Candidate << " after " << c.Baseline;
    }
    // Batch sequences wrap from their maximum to 1, and 0 is not newer than 1 nor 1 newer than 0.
    // The last two rows mark the edge of the half range: a lead of exactly 2^62 over the baseline
    // still counts as newer, while 2^62 + 1 counts as older.
    for (const auto& c : std::vector<Case>{{2, 1, true},
                                           {1, maxBatch, true},
                                           {0, 1, false},
                                           {1, 0, false},
                                           {5, 5, false},
                                           {1, 2, false},
                                           {(std::uint64_t{1} << 62) + 1, 1, true},
                                           {(std::uint64_t{1} << 62) + 2, 1, false}}) {
        EXPECT_EQ(MultiplayerSessionRouter::IsNewerEphemeralBatchSequence(c.Candidate, c.Baseline), c.Newer)
            << c.Candidate << " after " << c.Baseline;
    }
}

TEST_F(EphemeralRoom, UnhandledAndAuthorityOwnedTypesAreNotRelayed) {
    JoinAndWait({"guest1", "guest2"});
    Observe("guest2");
    // The host claims type 5 for one entity of its own; a second entity under the same type is
    // refused. The pause that follows lets this state go out before guest1 tries the type as a
    // player.
    ASSERT_TRUE(Router(RouterRoom::HostId).TrySetAuthorityOriginEphemeral(Sample(5, 1, "shelf-1")));
    EXPECT_FALSE(Router(RouterRoom::HostId).TrySetAuthorityOriginEphemeral(Sample(5, 2, "shelf-2")));
    room.StepFor(0.3);
    // All three samples are accepted by guest1, so the sorting happens on the host: 99 has no
    // handler, 5 belongs to the authority, and only type 1 is stored and relayed.
    ASSERT_TRUE(Router("guest1").TrySetLatestClientEphemeral(Sample(UnregisteredType, 1)));
    ASSERT_TRUE(Router("guest1").TrySetLatestClientEphemeral(Sample(5, 1)));
    ASSERT_TRUE(Router("guest1").TrySetLatestClientEphemeral(Sample(1, 1)));
    room.StepFor(1.0);

    std::set<std::uint16_t> types;
    for (const auto& state : ReceivedFrom("guest2", "guest1")) {
        types.insert(state.StateTypeId);
    }
    EXPECT_EQ(types, (std::set<std::uint16_t>{1}));
    EXPECT_EQ(ReceivedFrom("guest2", "shelf-1").size(), 1u);
    std::optional<EphemeralMessage> stored;
    EXPECT_FALSE(Router(RouterRoom::HostId).TryGetAuthorityEphemeralState("guest1", UnregisteredType, stored));
    EXPECT_FALSE(Router(RouterRoom::HostId).TryGetAuthorityEphemeralState("guest1", 5, stored));
    ASSERT_TRUE(Router(RouterRoom::HostId).TryGetAuthorityEphemeralState("guest1", 1, stored));
    EXPECT_EQ(stored->EntityId, "guest1");
    // The guest's router keeps no authority store to read from, so it finds nothing even for its
    // own player.
    EXPECT_FALSE(Router("guest1").TryGetAuthorityEphemeralState("guest1", 1, stored));
    // Read in place, the same states and refusals.
    EXPECT_EQ(Router(RouterRoom::HostId).FindAuthorityEphemeralState("guest1", UnregisteredType), nullptr);
    EXPECT_EQ(Router(RouterRoom::HostId).FindAuthorityEphemeralState("guest1", 5), nullptr);
    const auto* inPlace = Router(RouterRoom::HostId).FindAuthorityEphemeralState("guest1", 1);
    ASSERT_NE(inPlace, nullptr);
    EXPECT_EQ(*inPlace, *stored);
    EXPECT_EQ(Router("guest1").FindAuthorityEphemeralState("guest1", 1), nullptr);
}

TEST_F(EphemeralRoom, ANewReadyPeerReceivesEveryPlayerState) {
    JoinAndWait({"guest1"});
    ASSERT_TRUE(Router(RouterRoom::HostId).TrySetLatestClientEphemeral(Sample(1, 7)));
    ASSERT_TRUE(Router("guest1").TrySetLatestClientEphemeral(Sample(1, 3)));
    ASSERT_TRUE(Router("guest1").TrySetLatestClientEphemeral(Sample(2, 4)));
    room.StepFor(1.0);
    // With nothing pending, and no sample set after this, what guest2 hears later can only come
    // from the states the host has kept.
    ASSERT_EQ(Router(RouterRoom::HostId).PendingAuthorityPoseTypeCount(), 0);

    Observe("guest2");
    JoinAndWait({"guest2"});
    room.StepFor(1.0);
    // A set of entity, type and sequence, so a state sent more than once counts once, while a
    // missing, foreign or outdated one still breaks the comparison.
    std::set<std::pair<std::string, std::uint64_t>> states;
    for (const auto& state : received["guest2"]) {
        states.emplace(state.EntityId + "/" + std::to_string(state.StateTypeId), state.Sequence);
    }
    EXPECT_EQ(states, (std::set<std::pair<std::string, std::uint64_t>>{
                          {"host/1", 7}, {"guest1/1", 3}, {"guest1/2", 4}}));
}

TEST_F(EphemeralRoom, ALostTransportReportDoesNotStallPosesForGood) {
    JoinAndWait({"guest1", "guest2"});
    Observe("guest2");
    bool dropped = false;
    room.Member("guest1").Tap->DropSent([&dropped](const WireEnvelope& envelope) {
        if (envelope.Kind != WireMessageKind::Ephemeral || dropped) {
            return false;
        }
        dropped = true;  // accepted, then neither sent nor failed
        return true;
    });
    std::uint64_t sequence = 0;
    const auto poseFor = [&](double seconds) {
        const auto frames = static_cast<int>(seconds / room.Bench().FrameSeconds());
        for (int frame = 0; frame < frames; ++frame) {
            ASSERT_TRUE(Router("guest1").TrySetLatestClientEphemeral(Sample(1, ++sequence)));
            room.Bench().Step();
        }
    };
    poseFor(0.5);
    ASSERT_TRUE(dropped);
    // The lost packet is still counted as under way, because neither success nor failure was
    // reported for it. Sending has to go on in spite of it.
    EXPECT_EQ(Router("guest1").PoseTransportInFlightCount(), 1);
    const auto before = ReceivedFrom("guest2", "guest1").size();
    poseFor(2.0);
    // Two seconds at 10 a second would bring about 20 states. Asking for more than 5 leaves room
    // for a pause before the lost report is given up, but not for a lasting stall.
    EXPECT_GT(ReceivedFrom("guest2", "guest1").size(), before + 5);
}

// What one device hears of one player: its states' sequences and "gone" for each removal, in order.
class RejoinRoom : public EphemeralRoom {
protected:
    // States and removals are written to the same list, so their order can be checked as well as
    // their number. The other players' states are left out.
    void Listen(const std::string& receiver, const std::string& player) {
        auto& router = Router(receiver);
        subscriptions.push_back(
            router.AuthorityEphemeralReceived().Subscribe([this, receiver, player](const EphemeralMessage& state) {
                if (state.EntityId == player) {
                    heard[receiver].push_back(std::to_string(state.Sequence));
                }
            }));
        subscriptions.push_back(
            router.EphemeralPlayerRemoved().Subscribe([this, receiver, player](const std::string& id) {
                if (id == player) {
                    heard[receiver].push_back("gone");
                }
            }));
    }

    void SendPoses(const std::string& name, std::uint64_t from, std::uint64_t to) {
        for (std::uint64_t sequence = from; sequence <= to; ++sequence) {
            ASSERT_TRUE(Router(name).TrySetLatestClientEphemeral(Sample(1, sequence))) << sequence;
            // 0.15 seconds is longer than the tenth of a second between sends, so each pose leaves
            // before the next replaces it. The tests that compare exact lists of sequences rely on
            // that.
            room.StepFor(0.15);
        }
    }

    // What the receiver heard after the first `skip` entries.
    std::vector<std::string> HeardSince(const std::string& receiver, std::size_t skip) {
        const auto& all = heard[receiver];
        // The min keeps the start inside the list: skipping 5 of 3 entries gives an empty result
        // instead of an iterator past the end.
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(skip, all.size())), all.end()};
    }

    std::map<std::string, std::vector<std::string>> heard;
};

TEST_F(RejoinRoom, EveryDeviceForgetsARejoinedPlayersStatesBeforeItsNewOnes) {
    JoinAndWait({"guest1", "guest2"});
    Listen("guest2", "guest1");
    Listen(RouterRoom::HostId, "guest1");
    SendPoses("guest1", 1, 8);
    ASSERT_EQ(heard["guest2"].back(), "8");
    const auto before = heard["guest2"].size();
    const auto hostBefore = heard[RouterRoom::HostId].size();
    // The join notice is the relay's own: it reaches no feature and a client cannot send one.
    EXPECT_FALSE(
        Router("guest1").TrySetLatestClientEphemeral(Sample(MultiplayerSessionRouter::JoinNoticeStateTypeId, 100)));
    for (const auto& state : received["guest2"]) {
        EXPECT_NE(state.StateTypeId, MultiplayerSessionRouter::JoinNoticeStateTypeId);
    }

    // guest1 comes back with a new handshake; its device counts its poses from 1 again.
    JoinAndWait({"guest1"});
    // The poses start again at 1, below the 8 already heard. Without the removal in front of them
    // they would be refused as stale, so the expected lists need "gone" first and then each new
    // sequence.
    SendPoses("guest1", 1, 3);
    EXPECT_EQ(HeardSince("guest2", before), (std::vector<std::string>{"gone", "1", "2", "3"}));
    EXPECT_EQ(HeardSince(RouterRoom::HostId, hostBefore), (std::vector<std::string>{"gone", "1", "2", "3"}));

    // More poses of the same join change nothing.
    const auto settled = heard["guest2"].size();
    SendPoses("guest1", 4, 5);
    EXPECT_EQ(HeardSince("guest2", settled), (std::vector<std::string>{"4", "5"}));
}

TEST_F(RejoinRoom, ALostNoticeGoesAgainWithThePlayersNextStates) {
    JoinAndWait({"guest1", "guest2"});
    Listen("guest2", "guest1");
    SendPoses("guest1", 1, 8);
    const auto before = heard["guest2"].size();
    JoinAndWait({"guest1"});
    bool dropped = false;
    room.Host().Tap->DropSent([&dropped](const WireEnvelope& envelope) {
        if (envelope.Kind != WireMessageKind::Ephemeral || dropped ||
            envelope.Payload.find("guest1") == std::string::npos) {
            return false;
        }
        dropped = true;  // the first batch with guest1's notice and pose
        return true;
    });
    SendPoses("guest1", 1, 10);
    ASSERT_TRUE(dropped);
    const auto after = HeardSince("guest2", before);
    ASSERT_GE(after.size(), 2u);
    // The first thing to get through must still be the removal, so the notice has to be repeated
    // until it arrives. The count of one shows that the repeats that follow are not taken for
    // further joins.
    EXPECT_EQ(after.front(), "gone");
    EXPECT_EQ(std::count(after.begin(), after.end(), "gone"), 1);
    EXPECT_EQ(after.back(), "10");
}

TEST_F(RejoinRoom, EveryDeviceForgetsAPlayerWhoLeftAtOnce) {
    JoinAndWait({"guest1", "guest2"});
    Listen("guest2", "guest1");
    Listen(RouterRoom::HostId, "guest1");
    SendPoses("guest1", 1, 4);
    ASSERT_EQ(heard["guest2"].back(), "4");
    const auto before = heard["guest2"].size();
    const auto hostBefore = heard[RouterRoom::HostId].size();
    // Marks where the batches sent before the removal end; the loop below uses it to tell join
    // notices from the departure.
    const auto sentBefore = SentBatches(RouterRoom::HostId).size();

    ASSERT_TRUE(Router(RouterRoom::HostId).RemovePeerFromSession("guest1"));
    room.StepFor(1.0);
    EXPECT_EQ(HeardSince("guest2", before), std::vector<std::string>{"gone"});
    EXPECT_EQ(HeardSince(RouterRoom::HostId, hostBefore), std::vector<std::string>{"gone"});

    // The departure travels in the join notice's place, under a generation above every earlier one: a device
    // that reads only the generation takes it for a new join and forgets the player too.
    std::uint64_t joined = 0;
    std::optional<EphemeralMessage> departure;
    const auto batches = SentBatches(RouterRoom::HostId);
    for (std::size_t i = 0; i < batches.size(); ++i) {
        for (const auto& item : batches[i].Items) {
            if (item && item->EntityId == "guest1" &&
                item->StateTypeId == MultiplayerSessionRouter::JoinNoticeStateTypeId) {
                if (i < sentBefore) {
                    // Before the mark the highest generation is kept; after it the last matching
                    // item stands as the departure.
                    joined = std::max(joined, item->Sequence);
                } else {
                    departure = item;
                }
            }
        }
    }
    ASSERT_TRUE(departure);
    EXPECT_GT(departure->Sequence, joined);
    EXPECT_NE(departure->Payload.find("\"left\""), std::string::npos);

    // Said once: nothing more of the player follows.
    room.StepFor(3.0);
    EXPECT_EQ(HeardSince("guest2", before), std::vector<std::string>{"gone"});
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Testing
