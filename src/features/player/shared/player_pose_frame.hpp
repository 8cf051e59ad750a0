#pragma once

// One pose sample of a player, a remote player's pose with its id and name, and the schema numbers of the
// pose state. Pure values, no engine or network dependency.

#include <cstdint>
#include <string>

namespace Quorvane::Pellowick::Features::Player::Shared {

struct PlayerPoseFrame {
    std::uint32_t Sequence = 0;
    float PositionX = 0.0f;
    float PositionY = 0.0f;
    float PositionZ = 0.0f;
    float Yaw = 0.0f;    // heading of the body, degrees
    float Pitch = 0.0f;  // pitch of the view, degrees
    // Local rotation of the held item's socket (Euler degrees within -180 to 180; all 0 with empty hands).
    float CarryPitch = 0.0f;
    float CarryYaw = 0.0f;
    float CarryRoll = 0.0f;
    // The sender's unscaled sample clock; exactly -1 means "no sample time".
    double SampleTimeSeconds = NoSampleTime;

    static constexpr double NoSampleTime = -1.0;
    static constexpr double MaximumSampleTimeSeconds = 1'000'000'000.0;
    static constexpr float MaximumCarryAngle = 180.0f;

    PlayerPoseFrame() = default;
    PlayerPoseFrame(std::uint32_t sequence, float positionX, float positionY, float positionZ, float yaw, float pitch,
                    double sampleTimeSeconds = NoSampleTime, float carryPitch = 0.0f, float carryYaw = 0.0f,
                    float carryRoll = 0.0f) noexcept
        : Sequence(sequence), PositionX(positionX), PositionY(positionY), PositionZ(positionZ), Yaw(yaw),
          Pitch(pitch), CarryPitch(carryPitch), CarryYaw(carryYaw), CarryRoll(carryRoll),
          SampleTimeSeconds(sampleTimeSeconds) {}

    bool HasSampleTime() const noexcept { return SampleTimeSeconds >= 0.0; }
    // Every value finite, carry angles within +-180 and the sample time -1 or within 0 to 1e9. Positions and
    // view angles are not bounded here; the replication bounds do that.
    bool IsFinite() const noexcept;

    static bool IsFiniteValue(float value) noexcept;
    // candidate - baseline modulo 2^32, read as a signed 32-bit number, is positive.
    static constexpr bool IsSequenceNewer(std::uint32_t candidate, std::uint32_t baseline) noexcept {
        return static_cast<std::int32_t>(candidate - baseline) > 0;
    }

    friend bool operator==(const PlayerPoseFrame&, const PlayerPoseFrame&) = default;
};

// Another player's pose as the presentation receives it. The display name is already normalised
// (PlayerDisplayName::Normalize) and may be empty.
class RemotePlayerPoseFrame {
public:
    // Raises ArgumentError ("playerId") for a blank id: "A remote pose requires a player ID."
    RemotePlayerPoseFrame(std::string playerId, PlayerPoseFrame pose, std::string displayName = {});

    const std::string& PlayerId() const noexcept { return _playerId; }
    const PlayerPoseFrame& Pose() const noexcept { return _pose; }
    const std::string& DisplayName() const noexcept { return _displayName; }

    friend bool operator==(const RemotePlayerPoseFrame&, const RemotePlayerPoseFrame&) = default;

private:
    std::string _playerId;
    PlayerPoseFrame _pose;
    std::string _displayName;
};

struct PlayerPoseSchemas {
    PlayerPoseSchemas() = delete;

    static constexpr std::uint16_t StateTypeId = 1000;  // ephemeral state type of player poses
    static constexpr std::uint16_t Legacy = 1;
    static constexpr std::uint16_t Current = 2;

    static constexpr bool IsSupported(std::uint16_t schema) noexcept { return schema == Legacy || schema == Current; }
};

}  // namespace Quorvane::Pellowick::Features::Player::Shared
