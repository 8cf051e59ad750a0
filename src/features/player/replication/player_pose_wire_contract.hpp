#pragma once

// The player pose on ephemeral state 1000: its JSON payload, the bounds every device applies to it and the
// rounding the sender uses. Pure values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/player/shared/player_pose_bridges.hpp"
#include "features/player/shared/player_pose_frame.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Features::Player::Replication {

struct PlayerPoseWireContract {
    PlayerPoseWireContract() = delete;

    static constexpr std::uint16_t StateTypeId = Shared::PlayerPoseSchemas::StateTypeId;
    static constexpr std::uint16_t SchemaVersion = Shared::PlayerPoseSchemas::Current;
    static constexpr std::int32_t MaximumPlayerIdCharacters = 128;
    static constexpr float MaximumAbsolutePosition = 10000.0f;
    static constexpr float MaximumAbsoluteYaw = 360.0f;
    static constexpr float MaximumAbsolutePitch = 89.0f;
    // The decode limits of the payload codec.
    static constexpr std::int32_t PayloadDecodeLimitUtf8Bytes = 4096;
    static constexpr std::int32_t PayloadMaxJsonDepth = 32;

    // IsFinite holds and |x|, |y|, |z| <= 10000, |yaw| <= 360, |pitch| <= 89.
    static bool IsWithinProtocolBounds(const Shared::PlayerPoseFrame& pose) noexcept;
    // Five finite values: |position| <= 10000, |yaw| <= 360, |pitch| <= 89.
    static bool IsValidFilmingPose(const Shared::FilmingPose& pose) noexcept;
    static bool IsValidFilmingPose(const std::vector<float>& values) noexcept;
};

// The JSON object in the payload text. Members in this order; a member is left out while it holds its default.
struct PlayerPosePayload {
    float PositionX = 0.0f;                     // "x", metres to the millimetre
    float PositionY = 0.0f;                     // "y"
    float PositionZ = 0.0f;                     // "z"
    float Yaw = 0.0f;                           // "yw", degrees to a tenth
    float Pitch = 0.0f;                         // "p"
    std::optional<double> SampleTimeSeconds;    // "t"; absent: no sample time
    std::optional<std::string> DisplayName;     // "n"; absent: the name is not sent with this sample
    float CarryPitch = 0.0f;                    // "cx"; absent when 0
    float CarryYaw = 0.0f;                      // "cy"
    float CarryRoll = 0.0f;                     // "cz"
    std::optional<std::vector<float>> Filming;  // "fc"; absent: no filming camera

    // The payload of a local pose: position rounded to 3 decimals, angles to 1 decimal (halves to even).
    static PlayerPosePayload FromPose(const Shared::PlayerPoseFrame& pose, std::optional<double> encodedSampleTime,
                                      std::optional<std::string> displayName,
                                      const std::optional<Shared::FilmingPose>& filming);
    // Decodes with the codec; text over 4,096 UTF-8 bytes or not a payload object gives false. Never raises.
    static bool TryDecode(const Networking::Protocol::IWireCodec& codec, std::string_view text,
                          std::optional<PlayerPosePayload>& payload);
    // The pose frame of a received payload under the message's sequence.
    Shared::PlayerPoseFrame ToPose(std::uint32_t sequence) const noexcept;
    // The filming pose when "fc" holds a valid one, else nullopt.
    std::optional<Shared::FilmingPose> ValidFilming() const;

    friend bool operator==(const PlayerPosePayload&, const PlayerPosePayload&) = default;
};

const Networking::Protocol::Mapping::RecordMap<PlayerPosePayload>& WireMapping(
    Networking::Protocol::Mapping::Tag<PlayerPosePayload>);

// value rounded to `decimals` decimals, halves to even.
float RoundHalfEven(float value, int decimals) noexcept;

}  // namespace Quorvane::Pellowick::Features::Player::Replication
