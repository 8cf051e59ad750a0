/*
 * Drives the bridge through a fake channel that records the states it accepts and lets a test
 * raise authority events by hand. Submit numbers each pose and tells from the recorded states
 * whether it was published; Echo and Receive play the authority's side. The clock is just the
 * sample time handed in, so throttling is checked without waiting. SetUp gives the bridge a name
 * and records everything it raises.
 */
#include "features/player/replication/player_pose_replication_bridge.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/player/replication/player_pose_wire_contract.hpp"

namespace Quorvane::Pellowick::Features::Player::Replication {
namespace {

using Networking::Protocol::EphemeralMessage;
using Shared::FilmingPose;
using Shared::PlayerPoseFrame;
using Shared::RemotePlayerPoseFrame;

// A refused state is not recorded, and Submit relies on that to tell a published pose from a held
// back one. The public flags let a test change readiness, acceptance and the local id between two
// samples.
class FakeChannel final : public IPlayerEphemeralChannel {
public:
    Foundation::Event<const EphemeralMessage&>& AuthorityStateReceived() override { return StateReceived; }
    Foundation::Event<const std::string&>& PlayerRemoved() override { return Removed; }
    bool IsReady() const override { return Ready; }
    std::string LocalPlayerId() const override { return LocalId; }
    bool TrySetLatestLocalState(const EphemeralMessage& state) override {
        if (!Accept) {
            return false;
        }
        Sent.push_back(state);
        return true;
    }

    bool Ready = true;
    bool Accept = true;
    std::string LocalId = "me";
    std::vector<EphemeralMessage> Sent;
    Foundation::Event<const EphemeralMessage&> StateReceived;
    Foundation::Event<const std::string&> Removed;
};

const Networking::Protocol::JsonWireCodec Codec;

// Uses EXPECT because a fatal assertion needs a void function; when decoding fails, the test is
// marked failed and goes on with an empty payload.
PlayerPosePayload PayloadOf(const EphemeralMessage& message) {
    std::optional<PlayerPosePayload> payload;
    EXPECT_TRUE(PlayerPosePayload::TryDecode(Codec, message.Payload, payload)) << message.Payload;
    return payload.value_or(PlayerPosePayload{});
}

// Height and pitch stay 0 and z stays 2, so two such poses differ only in what a test passes.
PlayerPoseFrame Pose(std::uint32_t sequence, double time, float x = 1.0f, float yaw = 0.0f) {
    return PlayerPoseFrame(sequence, x, 0.0f, 2.0f, yaw, 0.0f, time);
}

// The sequence is 64 bits wide here so that a test can send one beyond the 32 bits the bridge
// accepts.
EphemeralMessage State(const std::string& id, std::uint64_t sequence, const std::string& payload,
                       std::uint16_t schema = 2, std::uint16_t type = 1000) {
    return EphemeralMessage{id, sequence, type, schema, payload};
}

class PlayerPoseReplicationBridgeTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeChannel> _channel = std::make_shared<FakeChannel>();
    // Declared after _channel, which its initialiser reads.
    PlayerPoseReplicationBridge _bridge{_channel};
    std::vector<RemotePlayerPoseFrame> _poses;
    std::vector<std::string> _removed;
    std::vector<std::optional<FilmingPose>> _filming;
    // Declared after the bridge and the vectors, so it is destroyed first: the subscriptions end
    // while the events and the vectors their listeners fill still exist.
    std::vector<Foundation::Subscription> _subscriptions;
    std::uint32_t _sequence = 0;

    void SetUp() override {
        _bridge.SetLocalDisplayName("  Ann ");
        _subscriptions.push_back(
            _bridge.RemotePoseReceived().Subscribe([this](const RemotePlayerPoseFrame& f) { _poses.push_back(f); }));
        _subscriptions.push_back(
            _bridge.RemotePlayerRemoved().Subscribe([this](const std::string& id) { _removed.push_back(id); }));
        _subscriptions.push_back(
            _bridge.RemoteFilmingReceived().Subscribe([this](const std::string&, const std::optional<FilmingPose>& pose,
                                                             const std::string&) { _filming.push_back(pose); }));
    }

    // Submits `pose` under the next sequence; true when it was published.
    bool Submit(PlayerPoseFrame pose) {
        // Replaces whatever sequence the pose came with. The counter also advances for poses that
        // are not published, so after a successful Submit it is the sequence of the last sent
        // state.
        pose.Sequence = ++_sequence;
        const auto before = _channel->Sent.size();
        _bridge.SubmitLocalPose(pose);
        return _channel->Sent.size() > before;
    }
    bool Submit(double time, float x = 1.0f, float yaw = 0.0f) { return Submit(Pose(0, time, x, yaw)); }

    const EphemeralMessage& Last() const { return _channel->Sent.back(); }
    // Comes back under the id "me", so it counts as an echo only while LocalId has that value. The
    // coordinates just have to be valid, since the bridge reads no more than the name and the
    // sequence from its own echo.
    void Echo(const std::string& name, std::uint64_t sequence) {
        _channel->StateReceived.Raise(State("me", sequence, R"({"x":1,"y":0,"z":2,"yw":0,"p":0,"n":")" + name + "\"}"));
    }
    void Receive(const EphemeralMessage& state) { _channel->StateReceived.Raise(state); }
};

TEST_F(PlayerPoseReplicationBridgeTest, PublishesEveryStepOfTheStopTailThenOncePerSecond) {
    std::vector<double> published;
    for (int step = 0; step <= 60; ++step) {  // 3 s of an idle player at 20 Hz
        const double time = step * 0.05;
        if (Submit(time)) {
            published.push_back(time);
        }
    }
    // Five samples up to the end of the tail, then 1.2 and 2.2; the next would be 3.2. The refresh
    // time of 3.0 adds no eighth, because no echo was raised and the bridge is still awaiting the
    // first one.
    ASSERT_EQ(published.size(), 7u);
    const double expected[] = {0.0, 0.05, 0.1, 0.15, 0.2, 1.2, 2.2};
    for (std::size_t i = 0; i < published.size(); ++i) {
        EXPECT_NEAR(published[i], expected[i], 1e-9);
    }
    const auto& first = _channel->Sent.front();
    // The bridge leaves the entity id of its own states empty.
    EXPECT_EQ(first.EntityId, "");
    EXPECT_EQ(first.StateTypeId, 1000);
    EXPECT_EQ(first.StateSchemaVersion, 2);
    EXPECT_EQ(first.Sequence, 1u);
}

TEST_F(PlayerPoseReplicationBridgeTest, OnlyMeaningfulChangesRestartTheTail) {
    ASSERT_TRUE(Submit(0.0));
    // Publishing also moves the baseline, so the following samples are measured from x = 1.005.
    ASSERT_TRUE(Submit(0.15, 1.005f));          // inside the tail: published though unchanged
    EXPECT_FALSE(Submit(0.6, 1.009f));          // 9 mm from the published pose: no change
    EXPECT_FALSE(Submit(0.7, 1.005f, 0.4f));    // 0.4 degrees
    EXPECT_FALSE(Submit(0.8, 1.005f, 359.8f));  // -0.2 degrees across the wrap
    // The yaw is 0.6 degrees from the published 0, over the threshold of 0.5.
    EXPECT_TRUE(Submit(0.9, 1.005f, 0.6f));     // turning
    EXPECT_TRUE(Submit(1.0, 1.03f, 0.6f));      // moving
    // The last change was at 1.0, so 1.2 is just the end of the tail and 1.3 lies past it.
    EXPECT_TRUE(Submit(1.2, 1.03f, 0.6f));      // tail after the move
    EXPECT_FALSE(Submit(1.3, 1.03f, 0.6f));

    auto carrying = Pose(0, 1.4, 1.03f, 0.6f);
    carrying.CarryYaw = 0.06f;  // rounds to 0.1: no longer neutral, though under the angle threshold
    EXPECT_TRUE(Submit(carrying));
    EXPECT_FLOAT_EQ(PayloadOf(Last()).CarryYaw, 0.1f);
}

TEST_F(PlayerPoseReplicationBridgeTest, SampleTimesAreUniqueAndABackwardClockRestarts) {
    ASSERT_TRUE(Submit(1.2345));
    EXPECT_EQ(PayloadOf(Last()).SampleTimeSeconds, 1.234);  // floored to milliseconds
    // The jump to x = 5 does not help: a sample no later than the published one is dropped before
    // any comparison of poses.
    EXPECT_FALSE(Submit(1.2345, 5.0f));                     // same sample time
    ASSERT_TRUE(Submit(1.2346, 5.0f));
    EXPECT_EQ(PayloadOf(Last()).SampleTimeSeconds, 1.2346);  // 1.234 again would not be newer
    // Ends the name refresh, so that the name seen after the clock goes back can come only from
    // the restart.
    Echo("Ann", _sequence);
    ASSERT_TRUE(Submit(1.3, 6.0f));
    EXPECT_FALSE(PayloadOf(Last()).DisplayName);

    ASSERT_TRUE(Submit(0.5, 6.0f));  // the clock went back: restart, published at once with the name
    EXPECT_EQ(PayloadOf(Last()).DisplayName, "Ann");
    EXPECT_EQ(PayloadOf(Last()).SampleTimeSeconds, 0.5);
}

TEST_F(PlayerPoseReplicationBridgeTest, NameTravelsUntilEchoedAndAgainAfterThreeSeconds) {
    ASSERT_TRUE(Submit(0.0));
    // The refresh began with this sample, so echoes count from this sequence on.
    const auto refreshSequence = _sequence;
    EXPECT_EQ(PayloadOf(Last()).DisplayName, "Ann");  // normalised
    // The position changes with each sample here, so the throttle holds none back and every
    // payload can be checked for the name.
    ASSERT_TRUE(Submit(0.1, 2.0f));
    EXPECT_EQ(PayloadOf(Last()).DisplayName, "Ann");  // no echo yet

    Echo("Bob", refreshSequence);      // another name: not our echo
    Echo("Ann", refreshSequence - 1);  // older than the refresh
    ASSERT_TRUE(Submit(0.2, 3.0f));
    EXPECT_EQ(PayloadOf(Last()).DisplayName, "Ann");
    // The echoed name is normalised before it is compared, so the leading space does no harm.
    Echo(" Ann", refreshSequence);
    ASSERT_TRUE(Submit(0.3, 4.0f));
    EXPECT_FALSE(PayloadOf(Last()).DisplayName);

    // The refresh began at 0.0, so the next is due at 3.0, and 2.9 is still too early.
    ASSERT_TRUE(Submit(2.9, 5.0f));
    EXPECT_FALSE(PayloadOf(Last()).DisplayName);
    ASSERT_TRUE(Submit(3.0, 6.0f));  // periodic refresh
    EXPECT_EQ(PayloadOf(Last()).DisplayName, "Ann");
    Echo("Ann", _sequence);
    _bridge.SetLocalDisplayName("Cy");  // a new name goes with the next sample
    ASSERT_TRUE(Submit(3.6));
    EXPECT_EQ(PayloadOf(Last()).DisplayName, "Cy");
}

TEST_F(PlayerPoseReplicationBridgeTest, ARefusedStateReArmsTheNameAndPosesWithoutTimeAlwaysCarryIt) {
    // The refused state was the one that started the refresh. The sample at 0.1 must therefore
    // start it again and still counts as the first, since nothing has been published.
    _channel->Accept = false;
    EXPECT_FALSE(Submit(0.0));
    _channel->Accept = true;
    ASSERT_TRUE(Submit(0.1));
    EXPECT_EQ(PayloadOf(Last()).DisplayName, "Ann");
    Echo("Ann", _sequence);

    _channel->Sent.clear();
    // The three poses are identical, yet all go out, because the idle throttle applies only to
    // poses with a sample time.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Submit(PlayerPoseFrame(0, 1, 0, 2, 0, 0)));  // no sample time: a restart, then never throttled
        EXPECT_FALSE(PayloadOf(Last()).SampleTimeSeconds);
        EXPECT_EQ(PayloadOf(Last()).DisplayName, "Ann");
    }
}

TEST_F(PlayerPoseReplicationBridgeTest, ReadinessIdChangesAndBoundsGuardPublishing) {
    // The first two lie just outside the position and pitch limits, while -10000 is still inside.
    // The refused ones leave no trace in the sampling, so the third may reuse the time 0.0.
    EXPECT_FALSE(Submit(PlayerPoseFrame(0, 10000.5f, 0, 0, 0, 0, 0.0)));
    EXPECT_FALSE(Submit(PlayerPoseFrame(0, 0, 0, 0, 0, 89.5f, 0.0)));
    ASSERT_TRUE(Submit(PlayerPoseFrame(0, -10000.0f, 0, 0, 0, 0, 0.0)));
    Echo("Ann", _sequence);
    ASSERT_TRUE(Submit(0.1, 2.0f));
    EXPECT_FALSE(PayloadOf(Last()).DisplayName);

    _channel->Ready = false;
    EXPECT_FALSE(_bridge.IsReady());
    EXPECT_FALSE(Submit(0.2, 3.0f));
    _channel->Ready = true;
    // The sample at 0.2 was turned away while the channel was not ready, so the same time is
    // accepted now.
    ASSERT_TRUE(Submit(0.2, 3.0f));
    EXPECT_EQ(PayloadOf(Last()).DisplayName, "Ann");  // readiness lost: the name goes again
    Echo("Ann", _sequence);

    _channel->LocalId = "";
    EXPECT_FALSE(_bridge.IsReady());
    _channel->LocalId = "me2";
    ASSERT_TRUE(Submit(0.3, 3.0f));  // unchanged pose, but under a new id
    // The name is what shows the restart. The sample at 0.3 lies within the tail begun at 0.2 and
    // would have gone out anyway, but without a name after the echo.
    EXPECT_EQ(PayloadOf(Last()).DisplayName, "Ann");
}

TEST_F(PlayerPoseReplicationBridgeTest, FilmingPoseTravelsAndCountsAsChange) {
    ASSERT_TRUE(Submit(0.0));
    EXPECT_FALSE(PayloadOf(Last()).Filming);
    // The tail is over and the pose never moves in this test, so from here on only a filming
    // change gets a sample out before the idle refresh.
    EXPECT_FALSE(Submit(0.5));
    _bridge.SetLocalFilmingPose(FilmingPose{0, 0, 0, 400, 0});  // invalid: ignored
    EXPECT_FALSE(Submit(0.6));
    _bridge.SetLocalFilmingPose(FilmingPose{1, 2, 3, 4, 5});
    ASSERT_TRUE(Submit(0.7));
    EXPECT_EQ(PayloadOf(Last()).Filming, (std::vector<float>{1, 2, 3, 4, 5}));
    // The position differs by 0.005 against a limit of 0.01, the fourth value by 0.4 against 0.5.
    _bridge.SetLocalFilmingPose(FilmingPose{1.005f, 2, 3, 4.4f, 5});  // below both thresholds
    EXPECT_FALSE(Submit(1.0));
    // Ending the filming counts as a change in itself, with no values to compare.
    _bridge.SetLocalFilmingPose(std::nullopt);
    ASSERT_TRUE(Submit(1.1));
    EXPECT_FALSE(PayloadOf(Last()).Filming);
}

TEST_F(PlayerPoseReplicationBridgeTest, RemoteStatesAreValidatedBeforeAnythingIsRaised) {
    const std::string good = R"({"x":1,"y":2,"z":3,"yw":4,"p":5})";
    // Each entry breaks one rule, in the order the bridge checks them: state type, schema,
    // sequence range, player id, then the payload and its bounds. Sequence 4294967296 is one past
    // the 32-bit range and would otherwise wrap to 0.
    const EphemeralMessage ignored[] = {
        State("p2", 1, good, 2, 1001),
        State("p2", 1, good, 3),
        State("p2", 1, good, 0),
        State("p2", 4294967296ull, good),
        State("", 1, good),
        State("  ", 1, good),
        State(std::string(129, 'a'), 1, good),
        State("p2", 1, "{"),
        State("p2", 1, R"({"x":10000.5,"y":0,"z":0,"yw":0,"p":0})"),
        State("p2", 1, R"({"x":0,"y":0,"z":0,"yw":0,"p":89.5})"),
        State("p2", 1, R"({"x":0,"y":0,"z":0,"yw":0,"p":0,"cx":181})"),
        State("p2", 1, R"({"x":0,"y":0,"z":0,"yw":0,"p":0,"t":-0.5})"),
    };
    for (const auto& state : ignored) {
        Receive(state);
    }
    EXPECT_TRUE(_poses.empty());
    EXPECT_TRUE(_filming.empty());

    // The longest id and the highest sequence that are still accepted. The carry angles missing
    // from the payload read as 0, and a player who never sent a name has the empty one.
    Receive(State(std::string(128, 'a'), 4294967295ull, R"({"x":1,"y":2,"z":3,"yw":4,"p":5,"t":7.5,"cz":-3})"));
    ASSERT_EQ(_poses.size(), 1u);
    EXPECT_EQ(_poses[0].Pose(), PlayerPoseFrame(4294967295u, 1, 2, 3, 4, 5, 7.5, 0, 0, -3));
    EXPECT_EQ(_poses[0].DisplayName(), "");
}

TEST_F(PlayerPoseReplicationBridgeTest, RemoteSequencesWrapAndRestartAfterRemoval) {
    const std::string pose = R"({"x":1,"y":2,"z":3,"yw":4,"p":5})";
    Receive(State("p2", 4294967295ull, pose));
    Receive(State("p2", 0, pose));  // across the wrap: newer
    Receive(State("p2", 8, pose));
    Receive(State("p2", 7, pose));  // older
    Receive(State("p2", 8, pose));  // repeat
    ASSERT_EQ(_poses.size(), 3u);
    EXPECT_EQ(_poses.back().Pose().Sequence, 8u);

    // The empty id is not valid and "me" is the local player, so of the three only "p2" reaches
    // the listeners.
    _channel->Removed.Raise("");
    _channel->Removed.Raise("me");
    _channel->Removed.Raise("p2");
    EXPECT_EQ(_removed, std::vector<std::string>{"p2"});
    // Sequence 7 was refused above as older than 8; it is taken now because the removal forgot the
    // player's last sequence.
    Receive(State("p2", 7, pose));
    ASSERT_EQ(_poses.size(), 4u);
    EXPECT_EQ(_poses.back().Pose().Sequence, 7u);

    Receive(State("me", 100, pose));  // our own echo is never a remote pose
    EXPECT_EQ(_poses.size(), 4u);
}

TEST_F(PlayerPoseReplicationBridgeTest, RemoteNamesFollowTheSchemaRules) {
    const std::string named = R"({"x":1,"y":2,"z":3,"yw":4,"p":5,"n":"  Bea  "})";
    const std::string unnamed = R"({"x":1,"y":2,"z":3,"yw":4,"p":5})";
    Receive(State("p2", 1, named));
    Receive(State("p2", 2, unnamed));     // schema 2 without "n": keeps the name
    Receive(State("p2", 3, unnamed, 1));  // schema 1 without "n": the empty name
    Receive(State("p2", 4, named, 1));
    ASSERT_EQ(_poses.size(), 4u);
    EXPECT_EQ(_poses[0].DisplayName(), "Bea");
    EXPECT_EQ(_poses[1].DisplayName(), "Bea");
    EXPECT_EQ(_poses[2].DisplayName(), "");
    EXPECT_EQ(_poses[3].DisplayName(), "Bea");

    Receive(State("p3", 1, R"({"x":1,"y":2,"z":3,"yw":4,"p":5,"fc":[1,2,3,4,5]})"));
    Receive(State("p3", 2, R"({"x":1,"y":2,"z":3,"yw":4,"p":5,"fc":[1,2,3,4,500]})"));
    // The four states of "p2" each raised a filming event without a pose, so those of "p3" are at
    // index 4 and 5.
    ASSERT_EQ(_filming.size(), 6u);
    EXPECT_EQ(_filming[4], (FilmingPose{1, 2, 3, 4, 5}));
    EXPECT_EQ(_filming[5], std::nullopt);  // an invalid camera is dropped, the pose is not
    EXPECT_EQ(_poses.size(), 6u);
}

TEST_F(PlayerPoseReplicationBridgeTest, OtherThreadsAreRefusedAndDisposeEndsEverything) {
    std::string message;
    // The fixture, and the bridge with it, was built on the test's own thread, so this call comes
    // from a foreign one. The join makes the message complete before it is read.
    std::thread([&] {
        try {
            _bridge.SubmitLocalPose(Pose(1, 0.0));
        } catch (const Foundation::InvalidOperationError& error) {
            message = error.what();
        }
    }).join();
    EXPECT_NE(message.find("SubmitLocalPose"), std::string::npos) << message;
    // The thread check comes first in SubmitLocalPose, so the channel was never reached.
    EXPECT_TRUE(_channel->Sent.empty());

    _bridge.Dispose();
    _bridge.Dispose();
    EXPECT_FALSE(_bridge.IsReady());
    EXPECT_FALSE(_channel->StateReceived.HasSubscribers());
    // The fixture still holds its subscriptions, but they belong to the events that Dispose
    // replaced.
    EXPECT_FALSE(_bridge.RemotePoseReceived().HasSubscribers());
    EXPECT_FALSE(Submit(0.0));
    Receive(State("p2", 1, R"({"x":1,"y":2,"z":3,"yw":4,"p":5})"));
    EXPECT_TRUE(_poses.empty());

    EXPECT_THROW(PlayerPoseReplicationBridge(nullptr), Foundation::ArgumentNullError);
    EXPECT_THROW(PlayerPoseReplicationBridge(_channel, nullptr), Foundation::ArgumentNullError);
}

TEST_F(PlayerPoseReplicationBridgeTest, AListenerMayDisposeTheBridgeWhileItIsRaised) {
    auto disposing = _bridge.RemoteFilmingReceived().Subscribe(
        [this](const std::string&, const std::optional<FilmingPose>&, const std::string&) { _bridge.Dispose(); });
    // One state leads to two raises, and the filming one comes first. Dispose swaps the events
    // during that raise, so it also shows that the event being raised stays alive until it
    // returns.
    Receive(State("p2", 1, R"({"x":1,"y":2,"z":3,"yw":4,"p":5})"));
    EXPECT_TRUE(_bridge.IsDisposed());
    EXPECT_TRUE(_poses.empty());  // disposed before the pose was raised
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Player::Replication
