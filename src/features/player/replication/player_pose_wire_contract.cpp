/*
 * Turns a local pose into the JSON payload and a received payload back into a pose, and holds the
 * range checks for both. Outgoing data passes through FromPose, which rounds it, and WireMapping,
 * which names its JSON members. Incoming text passes through TryDecode and then ToPose and
 * ValidFilming. Of these steps only ValidFilming checks ranges, so a frame from ToPose still has
 * to go through IsWithinProtocolBounds.
 */
#include "features/player/replication/player_pose_wire_contract.hpp"

#include <cmath>

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Player::Replication {

namespace Mapping = Networking::Protocol::Mapping;
using Shared::FilmingPose;
using Shared::PlayerPoseFrame;

namespace {

// Reads exactly five floats in the order x, y, z, yaw, pitch, so the pointer must cover that many.
// The limits are inclusive: a pitch of 89 passes, 89.5 does not.
bool WithinFilmingBounds(const float* values) noexcept {
    for (int index = 0; index < 5; ++index) {
        if (!PlayerPoseFrame::IsFiniteValue(values[index])) {
            return false;
        }
    }
    return std::fabs(values[0]) <= PlayerPoseWireContract::MaximumAbsolutePosition &&
           std::fabs(values[1]) <= PlayerPoseWireContract::MaximumAbsolutePosition &&
           std::fabs(values[2]) <= PlayerPoseWireContract::MaximumAbsolutePosition &&
           std::fabs(values[3]) <= PlayerPoseWireContract::MaximumAbsoluteYaw &&
           std::fabs(values[4]) <= PlayerPoseWireContract::MaximumAbsolutePitch;
}

}  // namespace

bool PlayerPoseWireContract::IsWithinProtocolBounds(const PlayerPoseFrame& pose) noexcept {
    return pose.IsFinite() && std::fabs(pose.PositionX) <= MaximumAbsolutePosition &&
           std::fabs(pose.PositionY) <= MaximumAbsolutePosition &&
           std::fabs(pose.PositionZ) <= MaximumAbsolutePosition && std::fabs(pose.Yaw) <= MaximumAbsoluteYaw &&
           std::fabs(pose.Pitch) <= MaximumAbsolutePitch;
}

bool PlayerPoseWireContract::IsValidFilmingPose(const FilmingPose& pose) noexcept {
    return WithinFilmingBounds(pose.data());
}

bool PlayerPoseWireContract::IsValidFilmingPose(const std::vector<float>& values) noexcept {
    // The size test has to come first: it stops the evaluation before a shorter or empty vector is
    // read past its end.
    return values.size() == 5 && WithinFilmingBounds(values.data());
}

// With one decimal, 0.25 scales to 2.5 and gives 0.2, while 0.75 scales to 7.5 and gives 0.8.
float RoundHalfEven(float value, int decimals) noexcept {
    const double scale = std::pow(10.0, decimals);
    // nearbyint follows the default rounding mode, round-to-nearest-even.
    return static_cast<float>(std::nearbyint(static_cast<double>(value) * scale) / scale);
}

// The sequence is not part of the payload; ToPose takes it back from its caller.
PlayerPosePayload PlayerPosePayload::FromPose(const PlayerPoseFrame& pose, std::optional<double> encodedSampleTime,
                                              std::optional<std::string> displayName,
                                              const std::optional<FilmingPose>& filming) {
    PlayerPosePayload payload;
    payload.PositionX = RoundHalfEven(pose.PositionX, 3);
    payload.PositionY = RoundHalfEven(pose.PositionY, 3);
    payload.PositionZ = RoundHalfEven(pose.PositionZ, 3);
    payload.Yaw = RoundHalfEven(pose.Yaw, 1);
    payload.Pitch = RoundHalfEven(pose.Pitch, 1);
    payload.SampleTimeSeconds = encodedSampleTime;
    payload.DisplayName = std::move(displayName);
    // A carry angle that rounds to zero leaves the JSON altogether: 0.04 becomes 0.0, which
    // WireMapping omits as the default.
    payload.CarryPitch = RoundHalfEven(pose.CarryPitch, 1);
    payload.CarryYaw = RoundHalfEven(pose.CarryYaw, 1);
    payload.CarryRoll = RoundHalfEven(pose.CarryRoll, 1);
    if (filming) {
        // Filming values are copied unrounded and unchecked; ValidFilming tests them on the
        // receiving side.
        payload.Filming = std::vector<float>(filming->begin(), filming->end());
    }
    return payload;
}

bool PlayerPosePayload::TryDecode(const Networking::Protocol::IWireCodec& codec, std::string_view text,
                                  std::optional<PlayerPosePayload>& payload) {
    // Cleared first so that the early return cannot leave a payload from a previous call.
    payload.reset();
    // Measured before the codec runs, so oversized text is never parsed. Exactly 4096 bytes still
    // passes.
    if (text.size() > static_cast<std::size_t>(PlayerPoseWireContract::PayloadDecodeLimitUtf8Bytes)) {
        return false;
    }
    return codec.TryDecodePayload(text, payload).Success() && payload.has_value();
}

PlayerPoseFrame PlayerPosePayload::ToPose(std::uint32_t sequence) const noexcept {
    return PlayerPoseFrame(sequence, PositionX, PositionY, PositionZ, Yaw, Pitch,
                           SampleTimeSeconds.value_or(PlayerPoseFrame::NoSampleTime), CarryPitch, CarryYaw, CarryRoll);
}

// A list of the wrong length or out of range counts as absent, and the rest of the payload stays
// usable.
std::optional<FilmingPose> PlayerPosePayload::ValidFilming() const {
    if (!Filming || !PlayerPoseWireContract::IsValidFilmingPose(*Filming)) {
        return std::nullopt;
    }
    FilmingPose pose{};
    std::copy(Filming->begin(), Filming->end(), pose.begin());
    return pose;
}

const Mapping::RecordMap<PlayerPosePayload>& WireMapping(Mapping::Tag<PlayerPosePayload>) {
    using T = PlayerPosePayload;
    using Mapping::FieldRule;
    // Built once on the first call and shared afterwards. Members without OmitWhenDefault are
    // written even when they are 0. The short names are the wire format, so sender and receiver
    // must agree on them.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::PositionX>("x")
                                .Add<&T::PositionY>("y")
                                .Add<&T::PositionZ>("z")
                                .Add<&T::Yaw>("yw")
                                .Add<&T::Pitch>("p")
                                .Add<&T::SampleTimeSeconds>("t", FieldRule::OmitWhenDefault)
                                .Add<&T::DisplayName>("n", FieldRule::OmitWhenDefault)
                                .Add<&T::CarryPitch>("cx", FieldRule::OmitWhenDefault)
                                .Add<&T::CarryYaw>("cy", FieldRule::OmitWhenDefault)
                                .Add<&T::CarryRoll>("cz", FieldRule::OmitWhenDefault)
                                .Add<&T::Filming>("fc", FieldRule::OmitWhenDefault);
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Player::Replication
