#pragma once

// The presentation's view of pose replication and the filming mode's view of the same channel.

#include "core/foundation/event.hpp"
#include "features/player/shared/player_pose_frame.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace Quorvane::Pellowick::Features::Player::Shared {

// The free camera of the filming mode: position x, y, z (metres), yaw and pitch (degrees). nullopt: no camera.
using FilmingPose = std::array<float, 5>;

class IPlayerPoseReplicationBridge {
public:
    virtual ~IPlayerPoseReplicationBridge() = default;

    // A newer pose of another player arrived.
    virtual Foundation::Event<const RemotePlayerPoseFrame&>& RemotePoseReceived() = 0;
    // That player's poses end; the presentation removes the player.
    virtual Foundation::Event<const std::string&>& RemotePlayerRemoved() = 0;
    // Poses can be exchanged now.
    virtual bool IsReady() const = 0;
    // Offers the local player's newest pose for sending.
    virtual void SubmitLocalPose(const PlayerPoseFrame& pose) = 0;
    // The sequence of the last local pose offered (0 before any). The bridge lives as long as the runtime; a new
    // local avatar continues after it, because the relay refuses every pose that is not newer than the last one.
    // A bridge that does not keep it answers 0 and each avatar starts again at 1.
    virtual std::uint32_t LastLocalSequence() const { return 0; }
};

class IFilmingPoseBridge {
public:
    virtual ~IFilmingPoseBridge() = default;

    // Raised with every accepted pose of another player: player id, filming pose, display name.
    virtual Foundation::Event<const std::string&, const std::optional<FilmingPose>&, const std::string&>&
    RemoteFilmingReceived() = 0;
    // The filming pose that travels with the local player's next poses.
    virtual void SetLocalFilmingPose(const std::optional<FilmingPose>& pose) = 0;
};

}  // namespace Quorvane::Pellowick::Features::Player::Shared
