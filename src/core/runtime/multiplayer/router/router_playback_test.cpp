// The sound and visual-effect relay in a room of a host and two guests.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/protocol/wire_codec.hpp"
#include "core/runtime/multiplayer/router/playback_wire_mapping.hpp"
#include "core/runtime/testing/router_room_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {
namespace {

using Audio::AudioPlaybackMessage;
using Audio::AudioPlaybackRequest;
using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimeTickContext;
using Networking::Multiplayer::MultiplayerSessionRouter;
using Networking::Protocol::JsonWireCodec;
using Networking::Protocol::WireEnvelope;
using Networking::Protocol::WireFlags;
using Networking::Protocol::WireMessageKind;
using VisualEffects::VisualEffectPlaybackRequest;

// Every test starts with a host and two guests in gameplay, all able to exchange playback. What
// each client played, and why it refused something, is collected under the member's name.
class PlaybackRoom : public ::testing::Test {
protected:
    void SetUp() override {
        room.AddHost();
        for (const auto& guest : guests) {
            room.AddGuest(guest);
        }
        room.Start();
        room.StartGameplay();
        for (const auto& guest : guests) {
            room.Join(guest);
        }
        // Both sides must agree: the client can exchange, and the host lists it as Ready. A
        // broadcast skips other peers without an error, so a test starting too early could see
        // full acceptance with too few recipients.
        ASSERT_TRUE(room.StepUntil(
            [&] {
                for (const auto& member : room.Members()) {
                    const Server::Replication::AuthorityPeer* peer = nullptr;
                    if (!member->Router().CanExchangeEphemeral() ||
                        !room.Host().Composition->Server()->Peers().TryGet(member->Name, peer) ||
                        peer->State != Server::Replication::AuthorityPeerSyncState::Ready) {
                        return false;
                    }
                }
                return true;
            },
            30.0));
        for (const auto& member : room.Members()) {
            const std::string name = member->Name;
            // The name is captured by value because the loop variable is gone when the event is
            // raised.
            subscriptions.push_back(member->Router().ClientAudioReceived().Subscribe(
                [this, name](const AudioPlaybackRequest& request) { played[name].push_back(request.SoundId); }));
            subscriptions.push_back(member->Router().AudioPresentationRejected().Subscribe(
                [this, name](const std::string&, const std::string& reason) { rejected[name].push_back(reason); }));
        }
    }

    MultiplayerSessionRouter& Host() { return room.Host().Router(); }
    MultiplayerSessionRouter& Guest() { return room.Member("guest1").Router(); }

    // An audio message as the host would send it to guest1, slipped into guest1's transport.
    void InjectAudio(std::uint64_t messageId, const std::string& eventId, const AudioPlaybackRequest& request) {
        // The generation, session and epoch are guest1's current ones, so the message passes those
        // checks in AdmitPlayback and the outcome depends on the ids and the request under test.
        const Server::Replication::AuthorityPeer* peer = nullptr;
        ASSERT_TRUE(room.Host().Composition->Server()->Peers().TryGet("guest1", peer));
        const JsonWireCodec codec;
        const AudioPlaybackMessage message{eventId, peer->SyncGeneration, request};
        // The host is given as sender, so these messages share a de-duplication window with its
        // real traffic. The tests use ids from 1 << 30 upwards to stay clear of the real ones.
        room.Member("guest1").Tap->InjectInbound(
            RouterRoom::HostId, codec.Encode(WireEnvelope(Guest().SessionId(), Guest().AuthorityEpoch(), messageId,
                                                          WireMessageKind::AudioPlayback, 51, 1, WireFlags::None,
                                                          codec.EncodePayload(message))));
    }

    // Declared before the subscriptions, so it is destroyed after them.
    RouterRoom room;
    const std::vector<std::string> guests{"guest1", "guest2"};
    std::vector<Foundation::Subscription> subscriptions;
    std::map<std::string, std::vector<std::string>> played;
    std::map<std::string, std::vector<std::string>> rejected;
};

TEST_F(PlaybackRoom, ABroadcastSoundReachesEveryReadyClientExactlyOnce) {
    const auto result = Host().Broadcast(AudioPlaybackRequest::Sfx2D("orders.delivered", 0.7f));
    ASSERT_TRUE(result.AllAccepted()) << result.Error;
    // This order is the order of admission; The129thRecipientWithinOneSecondIsRefused depends on
    // the host coming last.
    EXPECT_EQ(result.AcceptedTargets, (std::vector<std::string>{"guest1", "guest2", "host"}));
    // 128 bits written as hexadecimal digits of 4 bits each make 32 characters.
    EXPECT_EQ(result.EventId.size(), 32u);
    room.StepFor(3.0);
    for (const auto& member : room.Members()) {
        EXPECT_EQ(played[member->Name], std::vector<std::string>{"orders.delivered"}) << member->Name;
    }

    // A repeat of the same event under a new message id is still played once.
    InjectAudio(1u << 30, result.EventId, AudioPlaybackRequest::Sfx2D("orders.delivered"));
    room.StepFor(0.5);
    // The new message id gets past the deduplicator, so it is the remembered event id that stops
    // the second playing.
    EXPECT_EQ(played["guest1"].size(), 1u);
}

TEST_F(PlaybackRoom, DispatchRefusalsAreReportedInTheResult) {
    // No peer matches the name, so the target is reported by the check after the dispatch loop.
    const auto unknown = Host().ToClient("stranger", AudioPlaybackRequest::Sfx2D("orders.placed"));
    EXPECT_EQ(unknown.RejectedTargets, std::vector<std::string>{"stranger"});
    EXPECT_EQ(unknown.Error, "Audio was not admitted for the target clients.");
    EXPECT_EQ(Host().ToClient(" ", AudioPlaybackRequest::Sfx2D("orders.placed")).Error,
              "A target player ID is required.");
    EXPECT_EQ(Host().Broadcast(AudioPlaybackRequest::Sfx2D("Orders.Placed")).Error, "Invalid audio request.");
    // The invalid request is refused before an event id is drawn.
    EXPECT_TRUE(Host().Broadcast(AudioPlaybackRequest::Sfx2D("Orders.Placed")).EventId.empty());
    VisualEffectPlaybackRequest zeroRotation;
    zeroRotation.EffectId = "cleaning.puff";
    // This field alone makes the request invalid: an effect with just an id and default values is
    // accepted in the later tests.
    zeroRotation.RotationW = 0.0f;
    EXPECT_EQ(Host().Broadcast(zeroRotation).Error, "Invalid visual effect request.");
    EXPECT_EQ(Guest().Broadcast(AudioPlaybackRequest::Sfx2D("orders.placed")).Error,
              "Authority session is not running.");

    std::string thrown;
    // The exception is caught inside the worker, since one that left the thread function would
    // terminate the process. The join makes it well defined to read the text afterwards.
    std::thread worker([&] {
        try {
            Host().Broadcast(AudioPlaybackRequest::Sfx2D("orders.placed"));
        } catch (const Foundation::InvalidOperationError& error) {
            thrown = error.what();
        }
    });
    worker.join();
    EXPECT_EQ(thrown, "Server audio must run on the runtime thread.");
}

TEST_F(PlaybackRoom, The129thRecipientWithinOneSecondIsRefused) {
    // Three recipients a broadcast: the 43rd broadcast reaches the 129th recipient.
    for (int i = 0; i < 42; ++i) {
        // No step is taken between the broadcasts, so the clock stands still and all 42 × 3 = 126
        // admissions fall into one window.
        ASSERT_TRUE(Host().Broadcast(AudioPlaybackRequest::Sfx2D("ui.click")).AllAccepted()) << i;
    }
    // Admissions 127 and 128 go to the guests; the host would be number 129 and is rejected.
    const auto partial = Host().Broadcast(AudioPlaybackRequest::Sfx2D("ui.click"));
    EXPECT_EQ(partial.AcceptedTargets.size(), 2u);
    EXPECT_EQ(partial.RejectedTargets, std::vector<std::string>{"host"});
    EXPECT_EQ(partial.Error, "Partial audio admission; inspect rejected targets.");
    // Effects count apart from sounds.
    VisualEffectPlaybackRequest puff;
    puff.EffectId = "cleaning.puff";
    EXPECT_TRUE(Host().Broadcast(puff).AllAccepted());
    room.StepFor(1.0);
    // The window opened no later than the first broadcast, and a full second is enough because the
    // comparison is >=.
    EXPECT_TRUE(Host().Broadcast(AudioPlaybackRequest::Sfx2D("ui.click")).AllAccepted()) << "a new window";
}

TEST_F(PlaybackRoom, AMessageWaitingOverThreeSecondsIsRefusedAsStale) {
    // Waits in guest1's transport until the ingress phase is run by hand below. That queues it
    // with the current time but does not present it, so the clock can be moved on in between.
    InjectAudio(1u << 30, std::string(32, 'a'), AudioPlaybackRequest::Sfx2D("ui.click"));
    // Received in one phase, presented only after a stall of 3.5 s.
    Guest().Tick(RuntimePhase::TransportIngress, RuntimeTickContext(0, 0, 0.016, room.Bench().Now(), false, 0.0));
    room.Bench().Advance(3.5);
    room.Bench().Step();
    EXPECT_TRUE(played["guest1"].empty());
    EXPECT_EQ(rejected["guest1"], std::vector<std::string>{"expired-or-stale"});
}

TEST_F(PlaybackRoom, ALateMusicChangeNeverOverridesANewerOne) {
    constexpr std::uint64_t Base = 1u << 30;
    // Sets the music mark to Base + 41. The next message is music with a lower id and is dropped;
    // the third has a lower id still but is a plain sound, so the mark does not concern it.
    InjectAudio(Base + 41, std::string(32, 'b'), AudioPlaybackRequest::Music("music.day"));
    InjectAudio(Base + 40, std::string(32, 'c'), AudioPlaybackRequest::Music("music.night"));
    InjectAudio(Base + 39, std::string(32, 'd'), AudioPlaybackRequest::Sfx2D("ui.click"));
    room.StepFor(0.1);
    EXPECT_EQ(played["guest1"], (std::vector<std::string>{"music.day", "ui.click"}));
}

TEST_F(PlaybackRoom, ASixtyFifthQueuedMessageIsRefusedAsQueueFull) {
    for (int i = 0; i < 65; ++i) {
        char id[33];
        // Numbers the events from 1 as 32 hexadecimal digits, which with the closing zero fill the
        // 33 characters. Distinct ids matter, as a repeated event would be dropped before it
        // reached the queue.
        std::snprintf(id, sizeof id, "%032x", i + 1);
        InjectAudio((1u << 30) + static_cast<std::uint64_t>(i), id, AudioPlaybackRequest::Sfx2D("ui.click"));
    }
    // A single step receives all 65 before the queue is drained. Spread over several steps they
    // would never fill it.
    room.Bench().Step();
    EXPECT_EQ(played["guest1"].size(), 64u);
    EXPECT_EQ(rejected["guest1"], std::vector<std::string>{"queue-full"});
    EXPECT_EQ(Guest().LastProtocolError(), "Client audio presentation queue is full.");
}

TEST_F(PlaybackRoom, AVisualEffectReachesEachClientAndReportsEachDelivery) {
    std::vector<std::string> effects;
    auto received = Guest().ClientVisualEffectReceived().Subscribe(
        [&](const VisualEffectPlaybackRequest& request) { effects.push_back(request.EffectId); });
    std::vector<std::string> completed;
    // Dispatch and the delivery event are used through the interface that authority code sees, not
    // through the router type.
    VisualEffects::IServerVisualEffects& sink = Host();
    auto done = sink.DeliveryCompleted().Subscribe(
        [&](const std::string&, const std::string& playerId) { completed.push_back(playerId); });
    VisualEffectPlaybackRequest puff;
    puff.EffectId = "cleaning.puff";
    const auto result = sink.ToClient("guest1", puff);
    ASSERT_TRUE(result.AllAccepted()) << result.Error;
    room.StepFor(2.0);
    EXPECT_EQ(effects, std::vector<std::string>{"cleaning.puff"});
    // One entry, because only guest1 was addressed; a broadcast would report each recipient
    // separately.
    EXPECT_EQ(completed, std::vector<std::string>{"guest1"});
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Testing
