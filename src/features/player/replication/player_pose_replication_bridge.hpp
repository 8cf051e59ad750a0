#pragma once

// Pose replication over an IPlayerEphemeralChannel. Local samples are throttled (every sample for 0.2 s after a
// change, then one per second while nothing changes), rounded and offered as ephemeral state 1000 schema 2; the
// display name rides along until the authority echoes it back and again every 3 s. Remote states are validated,
// de-duplicated by wrap-around sequence per player and raised as RemotePoseReceived / RemoteFilmingReceived.
// Main thread only: the constructing thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/event.hpp"
#include "core/foundation/threading/main_thread_guard.hpp"
#include "features/player/replication/player_ephemeral_channel.hpp"
#include "features/player/shared/player_pose_bridges.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Features::Player::Replication {

class PlayerPoseReplicationBridge final : public Shared::IPlayerPoseReplicationBridge,
                                          public Shared::IFilmingPoseBridge {
public:
    static constexpr double IdleRefreshSeconds = 1.0;
    static constexpr double StopTailSeconds = 0.2;
    static constexpr double NameRefreshSeconds = 3.0;
    static constexpr double PositionThresholdSquared = 0.0001;
    static constexpr float AngleThresholdDegrees = 0.5f;

    using FilmingEvent =
        Foundation::Event<const std::string&, const std::optional<Shared::FilmingPose>&, const std::string&>;

    // ArgumentNullError ("channel", "codec"). The one-argument form decodes payloads with a JsonWireCodec limited to
    // 4,096 bytes and depth 32. The channel must outlive the bridge (or its Dispose).
    explicit PlayerPoseReplicationBridge(std::shared_ptr<IPlayerEphemeralChannel> channel);
    PlayerPoseReplicationBridge(std::shared_ptr<IPlayerEphemeralChannel> channel,
                                std::shared_ptr<const Networking::Protocol::IWireCodec> codec);
    ~PlayerPoseReplicationBridge() override;
    PlayerPoseReplicationBridge(const PlayerPoseReplicationBridge&) = delete;
    PlayerPoseReplicationBridge& operator=(const PlayerPoseReplicationBridge&) = delete;

    Foundation::Event<const Shared::RemotePlayerPoseFrame&>& RemotePoseReceived() override { return *_poseReceived; }
    Foundation::Event<const std::string&>& RemotePlayerRemoved() override { return *_playerRemoved; }
    FilmingEvent& RemoteFilmingReceived() override { return *_filmingReceived; }

    // Not disposed, the channel is ready and has a local player id. False also restarts the local sampling.
    bool IsReady() const override;
    void SubmitLocalPose(const Shared::PlayerPoseFrame& pose) override;
    // Every pose handed to SubmitLocalPose counts, published or not.
    std::uint32_t LastLocalSequence() const override { return _lastLocalSequence; }
    // Invalid poses are ignored.
    void SetLocalFilmingPose(const std::optional<Shared::FilmingPose>& pose) override;
    // Normalised; a different name is sent with the next sample.
    void SetLocalDisplayName(std::string_view name);
    const std::string& LocalDisplayName() const noexcept { return _localName; }

    // Unsubscribes, forgets the remote players and drops every listener. Idempotent.
    void Dispose();
    bool IsDisposed() const noexcept { return _disposed; }

private:
    // The local sampling state; mutable because a failed readiness check restarts it.
    struct Sampling {
        bool HasPublished = false;
        Shared::PlayerPoseFrame Published;
        std::string PublishedUnder;
        std::optional<Shared::FilmingPose> PublishedFilming;
        double LastObservedSampleTime = -1.0;
        double LastEncodedSampleTime = -1.0;
        double LastChangeSampleTime = -1.0;
        bool RefreshRequired = true;
        bool AwaitingEcho = false;
        std::uint32_t RefreshSequence = 0;
        double NextRefreshSampleTime = 0.0;
    };
    struct RemotePlayer {
        std::uint32_t Sequence = 0;
        std::string DisplayName;
    };

    void ResetLocalSampling() const;
    bool HasMeaningfulChange(const Shared::PlayerPoseFrame& pose) const;
    bool HasFilmingChange() const;
    void HandleAuthorityState(const Networking::Protocol::EphemeralMessage& state);
    void HandlePlayerRemoved(const std::string& playerId);

    std::shared_ptr<IPlayerEphemeralChannel> _channel;
    std::shared_ptr<const Networking::Protocol::IWireCodec> _codec;
    Foundation::Threading::MainThreadGuard _guard;
    std::map<std::string, RemotePlayer, std::less<>> _remotePlayers;
    std::string _localName;
    std::optional<Shared::FilmingPose> _filming;
    mutable Sampling _sampling;
    std::uint32_t _lastLocalSequence = 0;
    bool _disposed = false;

    Foundation::Subscription _stateSubscription;
    Foundation::Subscription _removedSubscription;
    // Shared, and raised through a copy, so that a listener may dispose this while it is raised.
    std::shared_ptr<Foundation::Event<const Shared::RemotePlayerPoseFrame&>> _poseReceived;
    std::shared_ptr<Foundation::Event<const std::string&>> _playerRemoved;
    std::shared_ptr<FilmingEvent> _filmingReceived;
};

}  // namespace Quorvane::Pellowick::Features::Player::Replication
